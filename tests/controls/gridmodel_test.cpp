/*
 * Exercises CGridModel, a Qt item model over a grid whose first rows and columns can be fixed
 * headings. Body cells map to model indexes shifted past the headings, and heading texts come back
 * through headerData. Each cell carries a type, text, parameter, label, range and choices. Two
 * paths change a cell: the program's Set... calls, which store without reporting, and setData,
 * which checks the value against the cell's type and emits cellEdited with grid coordinates. The
 * free functions ColorFromRef, ColorToRef and NearestChoice are checked on their own.
 */
#include "controls/gridmodel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A grid of 4 x 5 cells with one heading row and one heading column.
class GridModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.SetRowCount(4);
        model.SetColumnCount(5);
        model.SetFixedRowCount(1);
        model.SetFixedColumnCount(1);
    }

    // The fixture is rebuilt for each test, so texts, joins and types never carry over from one
    // test to the next.
    CGridModel model;
};

TEST(GridColorRef, ConvertsBothWays)
{
    // A reference packs red in the low byte, green in the next byte and blue in the third:
    // 16716800 is 0xFF1400, which gives blue 0xFF, green 0x14 and red 0.
    struct Case { quint32 ref; QColor colour; };
    const Case cases[] = {
        {0, QColor(0, 0, 0)},
        {255, QColor(255, 0, 0)},               // 0x0000FF is red
        {37632, QColor(0, 0x93, 0)},            // 0x009300
        {16716800, QColor(0, 0x14, 0xFF)},      // 0xFF1400 is blue-ish
        {0xF0F0F0, QColor(240, 240, 240)},
        {16646399, QColor(0xFF, 0x00, 0xFE)},   // 0xFE00FF
    };
    // Each case is checked in both directions, so the conversion must round-trip exactly.
    for (const Case& c : cases) {
        EXPECT_EQ(ColorFromRef(c.ref), c.colour) << c.ref;
        EXPECT_EQ(ColorToRef(c.colour), c.ref) << c.ref;
    }
    // Bits above the blue byte carry no colour.
    EXPECT_EQ(ColorFromRef(0xFF0000FF), QColor(255, 0, 0));
}

TEST_F(GridModelTest, BodyIndexesSkipTheHeadings)
{
    // With one fixed row and one fixed column, the 4 x 5 grid leaves a 3 x 4 body, and rowCount
    // and columnCount count only that body.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    // SetText takes grid coordinates with the headings included, so grid row 0 and grid column 0
    // can be written even though they have no body index.
    ASSERT_TRUE(model.SetText(2, 3, "body"));
    ASSERT_TRUE(model.SetText(0, 3, "heading"));
    ASSERT_TRUE(model.SetText(2, 0, "row heading"));

    // Grid cell (2, 3) becomes model index (1, 2): one is taken off each coordinate for the
    // heading, and GridRow and GridColumn add it back.
    const QModelIndex index = model.IndexOf(2, 3);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(index.row(), 1);
    EXPECT_EQ(index.column(), 2);
    EXPECT_EQ(index.data().toString(), "body");
    EXPECT_EQ(model.GridRow(index), 2);
    EXPECT_EQ(model.GridColumn(index), 3);

    // A heading cell, or a grid row past the last one (row 4 of 4), gives an invalid index.
    EXPECT_FALSE(model.IndexOf(0, 3).isValid());
    EXPECT_FALSE(model.IndexOf(2, 0).isValid());
    EXPECT_FALSE(model.IndexOf(4, 1).isValid());
    // Heading texts are reached through the body column or row they stand over: horizontal section
    // 2 is grid column 3, and vertical section 1 is grid row 2.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "heading");
    EXPECT_EQ(model.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), "row heading");

    // Grid coordinates out of range, including a negative column, make SetText return false.
    EXPECT_FALSE(model.SetText(4, 0, "x"));
    EXPECT_FALSE(model.SetText(0, -1, "x"));
}

TEST_F(GridModelTest, ResizingKeepsCellsThatStayAndDropsTheRest)
{
    model.SetText(1, 1, "a");
    model.SetText(3, 4, "corner of the body");
    model.SetText(2, 2, "b");
    // The join covers grid rows 1-2 and columns 3-4; dropping to 4 columns removes column 4, so
    // the join no longer fits.
    ASSERT_TRUE(model.Merge(1, 3, 2, 4));

    model.SetColumnCount(4);
    EXPECT_EQ(model.CellAt(1, 1)->text, "a");
    EXPECT_EQ(model.CellAt(2, 2)->text, "b");
    // A cell in a removed column is gone, so CellAt gives null rather than an empty cell.
    EXPECT_EQ(model.CellAt(3, 4), nullptr);
    EXPECT_TRUE(model.Merges().empty()) << "a join that no longer fits goes";

    model.SetColumnCount(5);
    EXPECT_EQ(model.CellAt(3, 4)->text, "") << "a regrown cell starts empty";

    // SetRowCount counts the heading row too: 2 grid rows leave a body of 1 row.
    model.SetRowCount(2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.CellAt(1, 1)->text, "a");

    // Fewer rows than fixed rows caps the fixed count.
    model.SetRowCount(0);
    EXPECT_EQ(model.GetFixedRowCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(GridModelTest, JoinsStayWithinHeadingsOrBody)
{
    struct Case { int r1, c1, r2, c2; bool ok; const char* what; };
    const Case cases[] = {
        {0, 1, 0, 2, true, "two column headings"},
        {0, 3, 0, 3, false, "a single cell"},
        {0, 0, 1, 0, false, "corner with a row heading"},
        {0, 4, 1, 4, false, "column heading with a body cell"},
        {1, 0, 1, 1, false, "row heading with a body cell"},
        {1, 0, 2, 0, true, "two row headings"},
        {2, 2, 3, 3, true, "a body block"},
        {3, 3, 3, 4, false, "overlaps the body block"},
        {0, 4, 0, 5, false, "beyond the last column"},
        {0, 2, 0, 3, false, "overlaps the first join"},
    };
    // Merge takes two corners in grid coordinates. It succeeds only when the block holds at least
    // two cells, lies wholly in the column headings, the row headings or the body, stays inside
    // the grid and overlaps no earlier join. The cases run in order, so later ones meet the joins
    // that earlier ones made.
    for (const Case& c : cases)
        EXPECT_EQ(model.Merge(c.r1, c.c1, c.r2, c.c2), c.ok) << c.what;
    // MergeAt gives the join holding a cell as a QRect with x the column and y the row, so the
    // first join, row 0 columns 1-2, is QRect(1, 0, 2, 1); a cell in no join gives a 1 x 1 rect of
    // its own.
    EXPECT_EQ(model.MergeAt(0, 2), QRect(1, 0, 2, 1));
    EXPECT_EQ(model.MergeAt(3, 3), QRect(2, 2, 2, 2));
    EXPECT_EQ(model.MergeAt(1, 4), QRect(4, 1, 1, 1));

    // A join that a change of the fixed count would split goes.
    model.SetFixedRowCount(3);
    // With 3 fixed rows, the body block at rows 2-3 would straddle heading row 2 and body row 3,
    // so it is removed and (3, 3) stands alone.
    EXPECT_EQ(model.MergeAt(3, 3), QRect(3, 3, 1, 1));
    EXPECT_EQ(model.MergeAt(0, 2), QRect(1, 0, 2, 1)) << "still wholly in the headings";
}

TEST_F(GridModelTest, EditableMarker)
{
    struct Case { int row, col; GridCellType type; qint64 param; const char* label; bool editable; };
    const Case cases[] = {
        {1, 1, GridCellType::Text, 0, "", false},
        {1, 2, GridCellType::Text, kGridEditableParam, "", true},
        {1, 3, GridCellType::Text, 0, kGridEditableLabel, true},
        {1, 4, GridCellType::Text, 119, "celltype_is_editable", false},
        {2, 1, GridCellType::List, 0, "", true},
        {2, 2, GridCellType::Slider, 0, "", true},
        {2, 3, GridCellType::Arrow, 0, "", true},
        {2, 4, GridCellType::Check, kGridEditableParam, "", false},
        {0, 2, GridCellType::Text, kGridEditableParam, "", false},  // headings are never edited
        {3, 0, GridCellType::List, 0, "", false},
    };
    // Each case works on its own cell, so no case changes what a later case sees.
    for (const Case& c : cases) {
        model.SetType(c.row, c.col, c.type, "a\n");
        model.SetParam(c.row, c.col, c.param);
        model.SetLabel(c.row, c.col, c.label);
        // A text cell becomes editable only through kGridEditableParam or kGridEditableLabel, and
        // other parameters or labels leave it read-only. List, slider and arrow cells are editable
        // without any marker, while a check cell stays read-only even with the marker.
        EXPECT_EQ(model.IsEditable(c.row, c.col), c.editable) << c.row << "," << c.col;
        const QModelIndex index = model.IndexOf(c.row, c.col);
        // Heading cells have no model index, so for them only IsEditable is checked.
        if (index.isValid()) {
            EXPECT_EQ(bool(model.flags(index) & Qt::ItemIsEditable), c.editable) << c.row << "," << c.col;
        }
    }
}

TEST_F(GridModelTest, ChoiceTextSplitsAtEachNewline)
{
    struct Case { QString text; QStringList choices; };
    const Case cases[] = {
        {"NO\nNC\n", {"NO", "NC"}},
        {"Not use\n1\n", {"Not use", "1"}},
        {"a\nb", {"a", "b"}},
        {"", {}},
        {"\n", {""}},
    };
    // The text splits at each line feed, and one trailing line feed adds no empty entry:
    // "NO\nNC\n" gives two choices, "\n" gives one empty choice and "" gives none.
    for (const Case& c : cases) {
        model.SetType(1, 1, GridCellType::List, c.text);
        EXPECT_EQ(model.CellAt(1, 1)->choices, c.choices) << c.text.toStdString();
    }
    // Another kind of cell keeps no choices.
    model.SetType(1, 1, GridCellType::Text, "a\nb\n");
    EXPECT_TRUE(model.CellAt(1, 1)->choices.isEmpty());
}

TEST_F(GridModelTest, CheckStateLivesInTheText)
{
    model.SetType(1, 1, GridCellType::Check, QString());
    struct Case { QString text; bool checked; };
    // A text of 1 or 2, with or without blanks around it, ticks the box, while 0, empty text and a
    // word leave it clear; CheckStateRole reports the same state as GetCheck.
    const Case cases[] = {{"1", true}, {"0", false}, {"", false}, {" 1 ", true}, {"2", true}, {"x", false}};
    for (const Case& c : cases) {
        model.SetText(1, 1, c.text);
        EXPECT_EQ(model.GetCheck(1, 1), c.checked) << c.text.toStdString();
        EXPECT_EQ(model.IndexOf(1, 1).data(Qt::CheckStateRole).value<Qt::CheckState>(),
                  c.checked ? Qt::Checked : Qt::Unchecked);
    }
    // The operator's tick writes the canonical texts.
    model.setData(model.IndexOf(1, 1), Qt::Checked, Qt::CheckStateRole);
    // A tick through setData stores "1" or "0" as the text, whatever text was there before.
    EXPECT_EQ(model.CellAt(1, 1)->text, "1");
    model.setData(model.IndexOf(1, 1), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(model.CellAt(1, 1)->text, "0");
}

// The operator's path (setData) reports changes; the program's (Set...) does not.
TEST_F(GridModelTest, OnlyOperatorChangesAreReported)
{
    model.SetType(1, 1, GridCellType::List, "0\n1\n2\n");
    model.SetText(1, 1, "0");
    model.SetType(1, 2, GridCellType::Slider, QString());
    model.SetRange(1, 2, 0, 30);
    model.SetText(1, 3, "plain");
    model.SetParam(1, 4, kGridEditableParam);
    // The cells are set up before the spy, so none of these program changes are counted.
    QSignalSpy edited(&model, &CGridModel::cellEdited);

    // This changes the list cell from "0" to "2" and still emits nothing.
    model.SetText(1, 1, "2");
    EXPECT_EQ(edited.count(), 0);

    struct Case { int row, col; QString value; bool accepted; QString text; bool reported; const char* what; };
    const Case cases[] = {
        {1, 1, "1", true, "1", true, "a listed choice"},
        {1, 1, "1", true, "1", false, "the same choice again"},
        {1, 1, "7", false, "1", false, "not in the list"},
        {1, 2, "45", true, "30", true, "slider value above the range is capped"},
        {1, 2, "-3", true, "0", true, "and below it raised"},
        {1, 2, "abc", false, "0", false, "not a number"},
        {1, 3, "typed", false, "plain", false, "text without the editable marker"},
        {1, 4, "typed", true, "typed", true, "text with the marker"},
    };
    // The spy is cleared for each case, and the cases run in order on the same cells: the second
    // case repeats the stored "1", so setData accepts it but reports nothing. The slider is held
    // to the 0-30 range set above.
    for (const Case& c : cases) {
        edited.clear();
        EXPECT_EQ(model.setData(model.IndexOf(c.row, c.col), c.value, Qt::EditRole), c.accepted) << c.what;
        EXPECT_EQ(model.CellAt(c.row, c.col)->text, c.text) << c.what;
        ASSERT_EQ(edited.count(), c.reported ? 1 : 0) << c.what;
        if (c.reported) {
            // The signal carries grid coordinates, here row 1, rather than the model index's row
            // 0.
            EXPECT_EQ(edited.at(0).at(0).toInt(), c.row);
            EXPECT_EQ(edited.at(0).at(1).toInt(), c.col);
        }
    }
}

TEST_F(GridModelTest, ValueIsTheTextKeptInRange)
{
    model.SetType(1, 1, GridCellType::Arrow, QString());
    model.SetRange(1, 1, 1, 10);
    struct Case { QString text; int value; };
    // GetValue reads the text as a number and pulls it into the range: "0" gives 1, "11" gives 10,
    // and empty or non-numeric text gives 1, the same as 0 would.
    const Case cases[] = {{"5", 5}, {"0", 1}, {"11", 10}, {"", 1}, {"x", 1}};
    for (const Case& c : cases) {
        model.SetText(1, 1, c.text);
        EXPECT_EQ(model.GetValue(1, 1), c.value) << c.text.toStdString();
    }
    EXPECT_FALSE(model.SetRange(1, 1, 5, 4)) << "an empty range is refused";
}

TEST(GridNearestChoice, ATextOutsideTheListStandsForItsNearestEntry)
{
    const QStringList types{"NO", "NC"};
    const QStringList dwell{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30", "40", "50", "60"};
    const QStringList mixed{"Not use", "1", "2"};
    struct Case { const QStringList* choices; QString text; QString shown; const char* what; };
    const Case cases[] = {
        {&types, "NC", "NC", "an entry stays"},
        {&types, "nc", "NC", "case does not count"},
        {&types, " NC ", "NC", "nor blanks around it"},
        {&types, "N/C", "NO", "no entry like it: the first"},
        {&types, "", "NO", "empty: the first"},
        {&dwell, "15", "10", "between two: the smaller"},
        {&dwell, "16", "20", "nearer the upper"},
        {&dwell, "100", "60", "above the list: the last"},
        {&dwell, "0", "1", "below the list: the first"},
        {&dwell, "-7", "1", "a negative number"},
        {&dwell, "25s", "20", "leading digits count"},
        {&dwell, "abc", "1", "no number reads as 0"},
        {&dwell, "99999999999999999999", "60", "digits beyond any integer"},
        {&mixed, "7", "Not use", "a list with a word is no number list"},
        {&mixed, "not USE", "Not use", "but still matches without case"},
    };
    // A text first matches an entry, ignoring case and the blanks around it. Only when every entry
    // is a number does an unmatched text count as a number, read from its leading digits, with 0
    // for none and the last entry for one too large for an integer. It then takes the nearest
    // entry, the smaller one on a tie: 15 lies 5 from both 10 and 20 and gives 10. Otherwise it
    // shows the first entry.
    for (const Case& c : cases)
        EXPECT_EQ(NearestChoice(*c.choices, c.text), c.shown) << c.what;
    // With no entries, the text comes back unchanged.
    EXPECT_EQ(NearestChoice({}, "x"), "x") << "a list without entries changes nothing";
}

TEST_F(GridModelTest, AListHoldingOnlyItsChoicesTakesTheNearestOneFromTheProgram)
{
    model.SetType(1, 1, GridCellType::List, "1\n5\n10\n");
    model.SetText(1, 1, "7");
    EXPECT_EQ(model.CellAt(1, 1)->text, "7") << "an ordinary list shows any text";
    // Switching the option on applies it at once: 7 lies 2 from 5 and 3 from 10, so the text
    // becomes "5".
    ASSERT_TRUE(model.SetNearestChoice(1, 1, true));
    EXPECT_EQ(model.CellAt(1, 1)->text, "5") << "switching it on takes the text it holds";
    QSignalSpy edited(&model, &CGridModel::cellEdited);
    model.SetText(1, 1, "9");
    // From then on SetText snaps to an entry too, because 9 lies nearer 10 than 5.
    EXPECT_EQ(model.CellAt(1, 1)->text, "10");
    EXPECT_EQ(edited.count(), 0) << "still the program's change";
    // setData does not snap: the operator's value must already be an entry, so "9" is refused and
    // "10" stays.
    EXPECT_FALSE(model.setData(model.IndexOf(1, 1), "9", Qt::EditRole)) << "the operator picks entries only";
    EXPECT_EQ(model.CellAt(1, 1)->text, "10");
    model.SetType(1, 1, GridCellType::List, "NO\nNC\n");
    // The new choices are words and hold no "10", so the text falls back to the first entry.
    EXPECT_EQ(model.CellAt(1, 1)->text, "NO") << "new choices take the nearest too";
    // Cell (9, 9) lies outside the 4 x 5 grid, so the call fails.
    EXPECT_FALSE(model.SetNearestChoice(9, 9, true));
}

TEST_F(GridModelTest, EditableTextTakesOneLineWithinItsLimit)
{
    model.SetParam(1, 1, kGridEditableParam);
    model.SetTextLimit(1, 1, 5);
    model.SetParam(1, 2, kGridEditableParam);
    struct Case { int col; QString value; bool accepted; const char* what; };
    const Case cases[] = {
        {1, "abcde", true, "as long as the limit"},
        {1, "abcdef", false, "one character more"},
        {1, "a\nb", false, "a line feed"},
        {1, "a\rb", false, "a carriage return"},
        {2, QString(500, 'x'), true, "no limit set"},
        {2, "one\ntwo", false, "every cell is one line"},
    };
    // Each case first resets the text to "before" with SetText, so a refused setData can be seen
    // to leave the old text. The limit counts characters, so "abcde" fits and "abcdef" does not,
    // and a line feed or carriage return is refused in any editable text cell, with or without a
    // limit.
    for (const Case& c : cases) {
        model.SetText(1, c.col, "before");
        EXPECT_EQ(model.setData(model.IndexOf(1, c.col), c.value, Qt::EditRole), c.accepted) << c.what;
        EXPECT_EQ(model.CellAt(1, c.col)->text, c.accepted ? c.value : QString("before")) << c.what;
    }
    // The limit is also offered to views through TextLimitRole on the cell's index.
    EXPECT_EQ(model.IndexOf(1, 1).data(CGridModel::TextLimitRole).toInt(), 5);
    // The program's own texts are not cut: a stored text shows as it is.
    model.SetText(1, 1, "stored\nlong text");
    // SetText skips both the limit and the one-line rule.
    EXPECT_EQ(model.CellAt(1, 1)->text, "stored\nlong text");
    EXPECT_FALSE(model.SetTextLimit(1, 1, -1));
}

TEST_F(GridModelTest, ACheckBoxIsNamedByItsColumnHeading)
{
    model.SetText(0, 2, "Use");
    model.SetType(1, 2, GridCellType::Check, QString());
    model.SetType(1, 3, GridCellType::Slider, QString());
    model.SetText(1, 3, "42");
    model.SetText(1, 4, "text");
    // A check cell's accessible text is the text of the heading over its column, from grid row 0;
    // a slider gives its own text, and a plain text cell gives no value for the role at all.
    EXPECT_EQ(model.IndexOf(1, 2).data(Qt::AccessibleTextRole).toString(), "Use");
    EXPECT_EQ(model.IndexOf(1, 3).data(Qt::AccessibleTextRole).toString(), "42");
    EXPECT_FALSE(model.IndexOf(1, 4).data(Qt::AccessibleTextRole).isValid()) << "text cells speak their text";
}

} // namespace
