/*
 * Drives CGridView through real key and mouse events, using QTest and the GridDriver helper, and
 * checks cell text, the current cell, the selection and the signals the grid sends. The
 * GridViewTest fixture builds one heading row, one heading column and a different kind of cell in
 * each body column, the same in every body row. It then spies on cellChanged, so each test can
 * tell edits by the user from changes made by the program. Many tests run steps in order on one
 * cell, each step starting from the state the last one left. Grid numbering counts the heading row
 * and column as 0, while header sections and the accessible table count body cells only, so their
 * indices are one lower.
 */
#include "griddriver.h"

#include "controls/gridview.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Cells = std::vector<CGridCellId>;

// One heading row and one heading column; five body rows; body columns:
// 1 editable text, 2 plain text, 3 list, 4 check box, 5 slider, 6 arrow.
enum Column { kEditable = 1, kPlain, kList, kCheck, kSlider, kArrow, kColumns };
// Includes heading row 0, so the body rows are 1 to 5; kColumns likewise gives body columns 1 to
// 6.
constexpr int kRows = 6;

class GridViewTest : public ::testing::Test
{
protected:
    // Every body row gets the same cells. kGridEditableParam as item data is what lets the
    // kEditable column be edited; the kPlain column has none and stays read-only. The list's
    // choices are separated by newlines ("NO" and "NC"), the slider runs from 0 to 30 starting at
    // 10, and the arrow runs from 0 to 10 starting at 5. The headings read H0 to H6, and each row
    // heading shows its row number.
    void SetUp() override
    {
        grid = std::make_unique<CGridView>();
        grid->resize(640, 240);
        grid->SetRowCount(kRows);
        grid->SetColumnCount(kColumns);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        for (int c = 0; c < kColumns; ++c) {
            grid->SetColumnWidth(c, 90);
            grid->SetItemText(0, c, QString("H%1").arg(c));
        }
        for (int r = 1; r < kRows; ++r) {
            grid->SetItemText(r, 0, QString::number(r));
            grid->SetItemData(r, kEditable, kGridEditableParam);
            grid->SetItemText(r, kEditable, "old");
            grid->SetItemText(r, kPlain, "plain");
            grid->SetCellType(r, kList, GridCellType::List, "NO\nNC\n");
            grid->SetItemText(r, kList, "NO");
            grid->SetCellType(r, kCheck, GridCellType::Check);
            grid->SetItemFormat(r, kCheck, Qt::AlignCenter);
            grid->SetItemText(r, kCheck, "0");
            grid->SetCellType(r, kSlider, GridCellType::Slider);
            grid->SetCellRange(r, kSlider, 0, 30);
            grid->SetItemText(r, kSlider, "10");
            grid->SetCellType(r, kArrow, GridCellType::Arrow);
            grid->SetCellRange(r, kArrow, 0, 10);
            grid->SetItemText(r, kArrow, "5");
        }
        // The window must be active, not only shown, for QTest key clicks to reach the grid; the
        // assertion stops the set-up otherwise.
        grid->show();
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        grid->setFocus();
        // The spy starts only after the set-up, so none of its SetItemText calls can count as a
        // change.
        changed = std::make_unique<QSignalSpy>(grid.get(), &CGridView::cellChanged);
        drive = std::make_unique<GridDriver>(grid.get());
    }

    void TearDown() override
    {
        // The spy and the driver both refer to the grid, so they are destroyed before it.
        changed.reset();
        drive.reset();
        grid.reset();
        GridDriver::Settle();
    }

    bool Editing() const { return grid->IsEditing(); }

    // An ASSERT_EQ that fails inside a void helper leaves only this helper, and the test goes on.
    // Each recorded signal's first two arguments must match the given cells in order. The spy is
    // then cleared so the next step counts from zero.
    void ExpectChanges(std::initializer_list<CGridCellId> cells, const char* what)
    {
        ASSERT_EQ(changed->count(), int(cells.size())) << what;
        int i = 0;
        for (const CGridCellId& cell : cells) {
            EXPECT_EQ(changed->at(i).at(0).toInt(), cell.row) << what;
            EXPECT_EQ(changed->at(i).at(1).toInt(), cell.col) << what;
            ++i;
        }
        changed->clear();
    }

    std::unique_ptr<CGridView> grid;
    std::unique_ptr<QSignalSpy> changed;
    std::unique_ptr<GridDriver> drive;
};

enum class Trigger { DoubleClick, F2, Letter, Digit, Space };

TEST_F(GridViewTest, EditorOpensOnlyWhereTheCellKindAllowsIt)
{
    struct Case { int col; Trigger trigger; bool opens; const char* what; };
    const Case cases[] = {
        {kEditable, Trigger::DoubleClick, true, "editable text, double-click"},
        {kEditable, Trigger::F2, true, "editable text, F2"},
        {kEditable, Trigger::Letter, true, "editable text, typed letter"},
        {kPlain, Trigger::DoubleClick, false, "plain text, double-click"},
        {kPlain, Trigger::F2, false, "plain text, F2"},
        {kPlain, Trigger::Letter, false, "plain text, typed letter"},
        {kList, Trigger::F2, true, "list, F2"},
        {kList, Trigger::Space, true, "list, Space"},
        {kList, Trigger::Letter, false, "list, typed letter"},
        {kCheck, Trigger::F2, false, "check box, F2"},
        {kCheck, Trigger::DoubleClick, false, "check box, double-click"},
        {kSlider, Trigger::F2, true, "slider, F2"},
        {kSlider, Trigger::DoubleClick, false, "slider, double-click"},
        {kSlider, Trigger::Digit, false, "slider, typed digit"},
        {kArrow, Trigger::F2, true, "arrow, F2"},
        {kArrow, Trigger::Digit, true, "arrow, typed digit"},
        {kArrow, Trigger::Letter, false, "arrow, typed letter"},
    };
    // Each case starts at body row 2 with one trigger and closes any editor before the next case.
    // The same grid is used throughout, so each case starts from what the last one left.
    for (const Case& c : cases) {
        grid->SetCurrentCell(2, c.col);
        switch (c.trigger) {
        case Trigger::DoubleClick:
            drive->DoubleClick(2, c.col);
            break;
        case Trigger::F2:
            QTest::keyClick(grid.get(), Qt::Key_F2);
            break;
        case Trigger::Letter:
            QTest::keyClick(grid.get(), Qt::Key_N);
            break;
        case Trigger::Digit:
            QTest::keyClick(grid.get(), Qt::Key_7);
            break;
        case Trigger::Space:
            QTest::keyClick(grid.get(), Qt::Key_Space);
            break;
        }
        EXPECT_EQ(Editing(), c.opens) << c.what;
        drive->CloseEditor();
    }
    // Even the typed letter that opened the editable cell did not change it, so closing the editor
    // between cases kept "old".
    EXPECT_EQ(grid->GetItemText(2, kEditable), "old");
}

TEST_F(GridViewTest, TypedCharacterStartsTheEditAndEnterCommits)
{
    std::vector<bool> editingWhenTyped;
    // Connected before any key is sent, so the lambda records whether editing had begun at the
    // moment the signal arrived.
    QObject::connect(grid.get(), &CGridView::characterTyped, grid.get(),
            [&](int, int, QChar) { editingWhenTyped.push_back(Editing()); });
    QSignalSpy typed(grid.get(), &CGridView::characterTyped);

    grid->SetCurrentCell(2, kEditable);
    // A typed 'X' both announces itself through characterTyped and opens the editor holding only
    // that character.
    QTest::keyClick(grid.get(), 'X');
    ASSERT_TRUE(Editing());
    auto* line = drive->Editor<QLineEdit>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "X") << "the typed character replaces the text";
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(typed.at(0).at(1).toInt(), int(kEditable));
    EXPECT_EQ(typed.at(0).at(2).value<QChar>(), QChar('X'));
    // The result {false} means the signal came exactly once and before the editor opened.
    EXPECT_EQ(editingWhenTyped, std::vector<bool>{false}) << "the page hears of the key before editing starts";

    QTest::keyClicks(line, "yz");
    EXPECT_EQ(changed->count(), 0) << "nothing is reported before the commit";
    // Return commits the three characters, reports the one cell and moves the current cell down a
    // row.
    QTest::keyClick(line, Qt::Key_Return);
    GridDriver::Settle();
    EXPECT_FALSE(Editing());
    EXPECT_EQ(grid->GetItemText(2, kEditable), "Xyz");
    ExpectChanges({{2, kEditable}}, "Enter commits");
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{3, kEditable})) << "Enter moves down";
}

TEST_F(GridViewTest, EscapeCancelsTheEdit)
{
    grid->SetCurrentCell(2, kEditable);
    // F2 opens the editor with the cell's text, unlike a typed character, which replaces it.
    // Escape then throws away the typed "new".
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* line = drive->Editor<QLineEdit>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "old");
    QTest::keyClicks(line, "new");
    QTest::keyClick(line, Qt::Key_Escape);
    GridDriver::Settle();
    EXPECT_FALSE(Editing());
    EXPECT_EQ(grid->GetItemText(2, kEditable), "old");
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{2, kEditable}));
}

TEST_F(GridViewTest, CommitWithoutChangeIsNotReported)
{
    grid->SetCurrentCell(2, kEditable);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(drive->Editor<QLineEdit>(), nullptr);
    // Return on the unchanged "old" commits an equal value, so no change is reported.
    QTest::keyClick(drive->Editor<QLineEdit>(), Qt::Key_Return);
    GridDriver::Settle();
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(GridViewTest, TabCommitsAndMovesOnWithoutOpeningAList)
{
    grid->SetCurrentCell(2, kEditable);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QTest::keyClicks(drive->Editor<QLineEdit>(), "tabbed");
    // Tab commits "tabbed" and moves one column right to kPlain, which is not editable, so editing
    // stops there.
    QTest::keyClick(drive->Editor<QLineEdit>(), Qt::Key_Tab);
    GridDriver::Settle();
    EXPECT_EQ(grid->GetItemText(2, kEditable), "tabbed");
    ExpectChanges({{2, kEditable}}, "Tab commits");
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{2, kPlain}));
    EXPECT_FALSE(Editing()) << "plain text cannot be edited";

    // From one editable text to the next the edit goes on; into a list it only moves.
    grid->SetItemData(3, kPlain, kGridEditableParam);
    grid->SetCurrentCell(3, kEditable);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QTest::keyClick(drive->Editor<QLineEdit>(), Qt::Key_Tab);
    GridDriver::Settle();
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{3, kPlain}));
    ASSERT_TRUE(Editing());
    QTest::keyClick(drive->Editor<QLineEdit>(), Qt::Key_Tab);
    GridDriver::Settle();
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{3, kList}));
    EXPECT_FALSE(Editing());
    // Nothing was typed in either editor, so both commits compare equal and nothing is reported.
    EXPECT_EQ(changed->count(), 0) << "nothing was changed on the way";
}

TEST_F(GridViewTest, DoubleClickIsReportedOnEveryBodyCell)
{
    // cellDoubleClicked carries the row and column. It fires for the plain cell, which opens no
    // editor, just as for the editable cell, which opens one showing its current text.
    QSignalSpy doubled(grid.get(), &CGridView::cellDoubleClicked);
    drive->DoubleClick(3, kPlain);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.at(0).at(0).toInt(), 3);
    EXPECT_EQ(doubled.at(0).at(1).toInt(), int(kPlain));
    EXPECT_FALSE(Editing());

    drive->DoubleClick(4, kEditable);
    EXPECT_EQ(doubled.count(), 2);
    EXPECT_TRUE(Editing());
    auto* line = drive->Editor<QLineEdit>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "old");
}

TEST_F(GridViewTest, DeleteEmptiesOnlyEditableText)
{
    // Delete on a read-only cell neither clears it nor reports it. On an editable cell it empties
    // the text and reports the cell.
    grid->SetCurrentCell(2, kPlain);
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(2, kPlain), "plain");
    EXPECT_EQ(changed->count(), 0);

    grid->SetCurrentCell(2, kEditable);
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(2, kEditable), "");
    ExpectChanges({{2, kEditable}}, "Delete");
}

TEST_F(GridViewTest, ListOpensOnAClickAndPickingCommits)
{
    // A single click is enough to open a list cell. Its popup is open at once, with the entry that
    // matches the cell's text as the current one.
    drive->Click(3, kList);
    GridDriver::Settle();
    ASSERT_TRUE(Editing());
    auto* list = drive->Editor<QComboBox>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "NO");
    EXPECT_EQ(list->itemText(1), "NC");
    EXPECT_EQ(list->currentIndex(), 0);
    ASSERT_TRUE(list->view()->isVisible()) << "the list drops down at once";

    // Down and then Return in the popup pick "NC", which commits, closes the editor and reports
    // the cell.
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    GridDriver::Settle();
    EXPECT_FALSE(Editing());
    EXPECT_EQ(grid->GetItemText(3, kList), "NC");
    ExpectChanges({{3, kList}}, "a different entry");

    // Picking the entry the cell already shows changes nothing.
    grid->SetCurrentCell(3, kList);
    // Space opens the list again, now showing "NC". Return picks that same entry, so the text
    // stays and nothing is reported.
    QTest::keyClick(grid.get(), Qt::Key_Space);
    GridDriver::Settle();
    list = drive->Editor<QComboBox>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "NC");
    QTest::keyClick(list->view(), Qt::Key_Return);
    GridDriver::Settle();
    EXPECT_EQ(grid->GetItemText(3, kList), "NC");
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(GridViewTest, ListTextOutsideTheChoicesStaysUntilPicked)
{
    grid->SetItemText(2, kList, "??");
    drive->Click(2, kList);
    GridDriver::Settle();
    auto* list = drive->Editor<QComboBox>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), -1);
    ASSERT_TRUE(list->view()->isVisible());
    QTest::keyClick(list->view(), Qt::Key_Escape);
    GridDriver::Settle();
    EXPECT_FALSE(Editing()) << "closing the list without a pick ends the edit";
    EXPECT_EQ(grid->GetItemText(2, kList), "??");
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(GridViewTest, CheckBoxTogglesByClickAndSpace)
{
    // The steps run in order on cell (2, kCheck), each from the state the last one left: "0" to
    // "1", back to "0", Space to "1", then two actions that must leave "1". The box is centred by
    // the AlignCenter given in the set-up, so a click 3 pixels in from the cell's top-left corner
    // misses it.
    struct Step { const char* what; std::function<void()> act; const char* text; bool reported; };
    const Step steps[] = {
        {"click ticks", [&] { drive->Click(2, kCheck); }, "1", true},
        {"click again clears", [&] { drive->Click(2, kCheck); }, "0", true},
        {"Space ticks", [&] { QTest::keyClick(grid.get(), Qt::Key_Space); }, "1", true},
        {"Ctrl+click only selects", [&] { drive->Click(2, kCheck, Qt::ControlModifier); }, "1", false},
        {"a click beside the box", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                                           drive->CellRect(2, kCheck).topLeft() + QPoint(3, 3)); },
         "1", false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(grid->GetItemText(2, kCheck), step.text) << step.what;
        // GetCheck must agree with the text after each step: "1" means ticked and anything else
        // means not ticked.
        EXPECT_EQ(grid->GetCheck(2, kCheck), QString(step.text) == "1") << step.what;
        if (step.reported)
            ExpectChanges({{2, kCheck}}, step.what);
        else
            EXPECT_EQ(changed->count(), 0) << step.what;
        // Clearing here also covers the unreported steps, whose count was expected to be zero.
        changed->clear();
    }
    // The Ctrl+click and the click beside the box also leave the current cell on (2, kCheck).
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{2, kCheck})) << "a click on the box also makes it current";
}

TEST_F(GridViewTest, SliderFollowsTheDragAndReportsOnRelease)
{
    const QRect cell = drive->CellRect(2, kSlider);
    // A press 2 pixels from the left edge sets the value to the minimum at once, before any move.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
    EXPECT_EQ(grid->GetItemValue(2, kSlider), 0);
    QTest::mouseMove(grid->viewport(), QPoint(cell.center().x(), cell.center().y()));
    const int middle = grid->GetItemValue(2, kSlider);
    // A move to the centre gives a value near the middle of 0 to 30; the wide bounds allow for the
    // handle and any margins.
    EXPECT_GT(middle, 5);
    EXPECT_LT(middle, 25);
    // 40 pixels past the cell, the value stops at the maximum of 30, and nothing is reported until
    // the button is released.
    QTest::mouseMove(grid->viewport(), QPoint(cell.right() + 40, cell.center().y()));
    EXPECT_EQ(grid->GetItemValue(2, kSlider), 30) << "past the end is the maximum";
    EXPECT_EQ(changed->count(), 0) << "nothing is reported while the button is down";
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() + 40, cell.center().y()));
    EXPECT_EQ(grid->GetItemText(2, kSlider), "30");
    ExpectChanges({{2, kSlider}}, "release");
    // The drag keeps the selection to the one cell it started on rather than spanning cells.
    EXPECT_TRUE(grid->GetSelectedCells() == (Cells{{2, kSlider}})) << "the drag does not select";

    // Let go where it started: no change.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 1, cell.center().y()));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 1, cell.center().y()));
    EXPECT_EQ(grid->GetItemText(2, kSlider), "30");
    EXPECT_EQ(changed->count(), 0);

    // Keys step it.
    QTest::keyClick(grid.get(), Qt::Key_Minus);
    EXPECT_EQ(grid->GetItemText(2, kSlider), "29");
    ExpectChanges({{2, kSlider}}, "minus key");
    QTest::keyClick(grid.get(), Qt::Key_Plus);
    QTest::keyClick(grid.get(), Qt::Key_Plus);
    EXPECT_EQ(grid->GetItemText(2, kSlider), "30");
    ExpectChanges({{2, kSlider}}, "plus key, once: the second is past the maximum");
}

// A note stands at the right end of a slider cell: it is drawn there, the
// slider keeps to the rest of the cell, a press on the note leaves the value
// alone, and a screen reader hears it after the value.
TEST_F(GridViewTest, ANoteStandsBesideTheSlider)
{
    const QRect cell = drive->CellRect(2, kSlider);
    const QImage plain = grid->viewport()->grab(cell).toImage();
    // "max 8" is a note and not a value: the cell's text stays "10" until the click below.
    grid->SetItemNote(2, kSlider, "max 8");
    EXPECT_EQ(grid->GetItemNote(2, kSlider), "max 8");
    const QImage noted = grid->viewport()->grab(cell).toImage();
    // noteWidth is the note's advance in the grid's font. Only the rightmost noteWidth pixel
    // columns of the cell image are compared before and after the note is set.
    const int noteWidth = grid->fontMetrics().horizontalAdvance("max 8");
    int changedRight = 0;  // pixels that differ in the note's part of the cell
    for (int y = 0; y < noted.height(); ++y)
        for (int x = noted.width() - noteWidth; x < noted.width(); ++x)
            changedRight += noted.pixel(x, y) != plain.pixel(x, y);
    EXPECT_GT(changedRight, 10) << "the note is drawn at the right end";

    const int y = cell.center().y();
    // 3 pixels from the right edge lies on the note, so the value stays 10.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, y));
    EXPECT_EQ(grid->GetItemText(2, kSlider), "10") << "a press on the note is none on the slider";
    EXPECT_EQ(changed->count(), 0);
    // A point 14 pixels left of where the note starts already maps to the maximum of 30, so the
    // groove must end before the note.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - noteWidth - 14, y));
    EXPECT_EQ(grid->GetItemText(2, kSlider), "30") << "the slider ends where the note begins";
    ExpectChanges({{2, kSlider}}, "press beside the note");

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(grid.get());
    // cellAt counts body cells, so table row 1 and column kSlider - 1 are grid cell (2, kSlider).
    // Its name joins the value and the note with a comma.
    QAccessibleInterface* accessible = view->tableInterface()->cellAt(1, kSlider - 1);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "30, max 8");
}

TEST_F(GridViewTest, SliderEditorByKeyboard)
{
    // F2 on a slider cell opens a QAbstractSlider editor at the cell's value. Each Right key adds
    // one, taking it from 10 to 12, and Return commits.
    grid->SetCurrentCell(2, kSlider);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* slider = drive->Editor<QAbstractSlider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 10);
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Return);
    GridDriver::Settle();
    EXPECT_EQ(grid->GetItemText(2, kSlider), "12");
    ExpectChanges({{2, kSlider}}, "slider editor");
}

TEST_F(GridViewTest, ArrowCellStepsWithinItsRange)
{
    const QRect cell = drive->CellRect(2, kArrow);
    // The up and down points sit 4 pixels in from the right edge, 3 pixels from the top and from
    // the bottom.
    const QPoint up(cell.right() - 4, cell.top() + 3);
    const QPoint down(cell.right() - 4, cell.bottom() - 3);
    struct Step { QPoint where; const char* text; bool reported; };
    const Step steps[] = {
        {up, "6", true}, {up, "7", true}, {down, "6", true},
        {cell.center(), "6", false},  // the number itself is no arrow
    };
    // Each click steps by one from the value the previous step left: 5 to 6, to 7, back to 6. A
    // click on the number itself changes nothing.
    for (const Step& step : steps) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, step.where);
        EXPECT_EQ(grid->GetItemText(2, kArrow), step.text);
        EXPECT_EQ(changed->count(), step.reported ? 1 : 0) << step.text;
        changed->clear();
    }
    // At the maximum of 10, a click on up changes nothing and reports nothing.
    grid->SetItemText(2, kArrow, "10");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, up);
    EXPECT_EQ(grid->GetItemText(2, kArrow), "10");
    EXPECT_EQ(changed->count(), 0) << "nothing past the maximum";

    // A typed number replaces the value.
    drive->Type(2, kArrow, "3");
    EXPECT_EQ(grid->GetItemText(2, kArrow), "3");
    ExpectChanges({{2, kArrow}}, "typed number");
}

TEST_F(GridViewTest, ProgramChangesAreNotReported)
{
    // SetItemText and SetCheck called from code change the cells without emitting cellChanged.
    // SetCheck(true) writes "1" as the text.
    grid->SetItemText(2, kEditable, "by program");
    grid->SetCheck(2, kCheck, true);
    grid->SetItemText(2, kList, "NC");
    EXPECT_EQ(changed->count(), 0);
    EXPECT_TRUE(grid->GetCheck(2, kCheck));
    EXPECT_EQ(grid->GetItemText(2, kCheck), "1");
}

TEST_F(GridViewTest, LeftPressIsReportedWithItsCell)
{
    QSignalSpy pressed(grid.get(), &CGridView::cellPressed);
    // A right-button press and release on a body cell do not emit cellPressed.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, drive->CellCentre(4, kPlain));
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, drive->CellCentre(4, kPlain));
    EXPECT_EQ(pressed.count(), 0);
    // A left press emits cellPressed, with the grid row and column, before the button is released.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, drive->CellCentre(4, kPlain));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 4);
    EXPECT_EQ(pressed.at(0).at(1).toInt(), int(kPlain));
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{4, kPlain})) << "the cell is current when the page hears of it";
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, drive->CellCentre(4, kPlain));
}

TEST_F(GridViewTest, KeysMoveLikeASpreadsheet)
{
    grid->SetColumnWidth(kList, 0);  // hidden columns are stepped over
    struct Step { int key; Qt::KeyboardModifiers mods; CGridCellId to; };
    const Step steps[] = {
        {Qt::Key_Right, {}, {1, kPlain}},
        {Qt::Key_Right, {}, {1, kCheck}},
        {Qt::Key_Down, {}, {2, kCheck}},
        {Qt::Key_Return, {}, {3, kCheck}},
        {Qt::Key_Left, {}, {3, kPlain}},
        {Qt::Key_Tab, {}, {3, kCheck}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {3, kPlain}},
        {Qt::Key_Home, {}, {3, kEditable}},
        {Qt::Key_End, {}, {3, kArrow}},
        {Qt::Key_Up, {}, {2, kArrow}},
        {Qt::Key_Right, {}, {2, kArrow}},  // stays at the edge
    };
    // Starting from (1, kEditable): Right reaches kPlain, then skips the zero-width kList to reach
    // kCheck. Return moves down like Down. Home and End go to the first and last body columns,
    // never to the heading column. Right at the last column stays put. None of these moves reports
    // a change.
    grid->SetCurrentCell(1, kEditable);
    for (const Step& step : steps) {
        QTest::keyClick(grid.get(), Qt::Key(step.key), step.mods);
        // step.key is printed as a number, which identifies the step that failed.
        EXPECT_EQ(grid->GetCurrentCell(), step.to) << step.key;
    }
    EXPECT_EQ(changed->count(), 0);
}

// Selection with multi-selection on: each case starts from no selection.
TEST_F(GridViewTest, SelectionBlocksFromClicks)
{
    grid->SetMultiSelection(true);
    QHeaderView* top = grid->horizontalHeader();
    QHeaderView* side = grid->verticalHeader();
    auto* corner = grid->findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    // Header sections are one lower than grid numbers: grid column kList is section 2 and grid row
    // 2 is section 1. Each click lands in the middle of its section.
    const auto heading = [&](int col, Qt::KeyboardModifiers mods = {}) {
        const int s = col - 1;
        QTest::mouseClick(top->viewport(), Qt::LeftButton, mods,
                          QPoint(top->sectionViewportPosition(s) + top->sectionSize(s) / 2, top->height() / 2));
    };
    const auto rowHeading = [&](int row, Qt::KeyboardModifiers mods = {}) {
        const int s = row - 1;
        QTest::mouseClick(side->viewport(), Qt::LeftButton, mods,
                          QPoint(side->width() / 2, side->sectionViewportPosition(s) + side->sectionSize(s) / 2));
    };
    // column and block list cells row by row, left to right. GetSelectedCells is compared with ==
    // as a vector, so this order matters.
    const auto column = [](int col) {
        Cells cells;
        for (int r = 1; r < kRows; ++r)
            cells.push_back({r, col});
        return cells;
    };
    const auto block = [](int r1, int c1, int r2, int c2) {
        Cells cells;
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                cells.push_back({r, c});
        return cells;
    };
    // twoColumns alternates kPlain and kCheck within each row, for the same reason.
    Cells twoColumns;
    for (int r = 1; r < kRows; ++r) {
        twoColumns.push_back({r, kPlain});
        twoColumns.push_back({r, kCheck});
    }

    struct Case { const char* what; std::function<void()> act; Cells expected; };
    // A row heading selects body columns 1 to 6 of its row. The corner button, found as a
    // QAbstractButton child of the view, selects the whole body. Ctrl adds to the selection, and
    // Shift extends from the last clicked cell to a block.
    const Case cases[] = {
        {"body cell", [&] { drive->Click(3, kPlain); }, {{3, kPlain}}},
        {"column heading", [&] { heading(kList); }, column(kList)},
        {"row heading", [&] { rowHeading(2); }, block(2, 1, 2, kColumns - 1)},
        {"corner", [&] { corner->click(); }, block(1, 1, kRows - 1, kColumns - 1)},
        {"Ctrl adds a cell", [&] { drive->Click(2, kPlain); drive->Click(4, kArrow, Qt::ControlModifier); },
         {{2, kPlain}, {4, kArrow}}},
        {"Shift extends to a block", [&] { drive->Click(2, kPlain); drive->Click(3, kCheck, Qt::ShiftModifier); },
         block(2, kPlain, 3, kCheck)},
        {"Ctrl adds a column", [&] { heading(kPlain); heading(kCheck, Qt::ControlModifier); }, twoColumns},
        {"a new click starts afresh", [&] { heading(kPlain); drive->Click(5, kEditable); }, {{5, kEditable}}},
    };
    for (const Case& c : cases) {
        // Each case starts from no selection, so each expected list is the whole selection.
        grid->clearSelection();
        c.act();
        EXPECT_TRUE(grid->GetSelectedCells() == c.expected) << c.what;
        for (const CGridCellId& cell : c.expected)
            EXPECT_TRUE(grid->IsCellSelected(cell.row, cell.col)) << c.what;
    }
    // Heading row 0 is not reported as selected after any of these clicks.
    EXPECT_FALSE(grid->IsCellSelected(0, 1)) << "headings are never selected";
}

TEST_F(GridViewTest, HeadingClicksAreReported)
{
    QSignalSpy rowClicks(grid.get(), &CGridView::fixedRowClicked);
    QSignalSpy columnClicks(grid.get(), &CGridView::fixedColumnClicked);
    QSignalSpy cornerClicks(grid.get(), &CGridView::cornerClicked);
    QSignalSpy selection(grid.get(), &CGridView::selectionBlocksChanged);
    grid->SetMultiSelection(true);

    QHeaderView* top = grid->horizontalHeader();
    // Section 3 of the horizontal header is grid column 4, and this click on a column heading is
    // reported through fixedRowClicked with that grid column.
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                      QPoint(top->sectionViewportPosition(3) + 5, top->height() / 2));
    ASSERT_EQ(rowClicks.count(), 1);
    EXPECT_EQ(rowClicks.at(0).at(0).toInt(), 4) << "grid column of section 3";

    QHeaderView* side = grid->verticalHeader();
    // Section 1 of the vertical header is grid row 2, and the click is reported through
    // fixedColumnClicked.
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {},
                      QPoint(side->width() / 2, side->sectionViewportPosition(1) + 5));
    ASSERT_EQ(columnClicks.count(), 1);
    EXPECT_EQ(columnClicks.at(0).at(0).toInt(), 2) << "grid row of section 1";

    grid->findChild<QAbstractButton*>()->click();
    EXPECT_EQ(cornerClicks.count(), 1);
    // A column, a row and the whole body are selected in turn, so at least three
    // selectionBlocksChanged signals arrive.
    EXPECT_GE(selection.count(), 3);
}

TEST_F(GridViewTest, SingleSelectionKeepsOneCell)
{
    ASSERT_FALSE(grid->GetMultiSelection());
    drive->Click(2, kPlain);
    // Without multi-selection, Ctrl+click does not add a cell; only the last clicked cell stays
    // selected.
    drive->Click(4, kArrow, Qt::ControlModifier);
    EXPECT_TRUE(grid->GetSelectedCells() == (Cells{{4, kArrow}}));

    // A heading moves the current cell into its column or row.
    QHeaderView* top = grid->horizontalHeader();
    // A click on a column heading keeps row 4 and moves to grid column kPlain. A click on row
    // heading section 0 then keeps kPlain, moves to row 1 and selects that cell only.
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                      QPoint(top->sectionViewportPosition(kPlain - 1) + 5, top->height() / 2));
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{4, kPlain}));
    QHeaderView* side = grid->verticalHeader();
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, QPoint(5, side->sectionViewportPosition(0) + 5));
    EXPECT_EQ(grid->GetCurrentCell(), (CGridCellId{1, kPlain}));
    EXPECT_TRUE(grid->GetSelectedCells() == (Cells{{1, kPlain}}));

    // With row selection, a click selects the whole body row, columns 1 to 6. A click on a row
    // heading moves the current cell to that row: section 4 is grid row 5.
    grid->SetRowSelection(true);
    drive->Click(3, kPlain);
    Cells row;
    for (int c = 1; c < kColumns; ++c)
        row.push_back({3, c});
    EXPECT_TRUE(grid->GetSelectedCells() == row);
    EXPECT_EQ(grid->GetCurrentCell().row, 3);
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, QPoint(5, side->sectionViewportPosition(4) + 5));
    EXPECT_EQ(grid->GetCurrentCell().row, 5) << "a row heading picks its row";
}

TEST_F(GridViewTest, SelectCellsKeepsToTheBody)
{
    grid->SetMultiSelection(true);
    // The range is cut to the body: rows and columns numbered 0 are dropped, leaving (1, 1) to (2,
    // 2), four cells in row order.
    grid->SelectCells(0, 0, 2, 2);
    EXPECT_TRUE(grid->GetSelectedCells() == (Cells{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    // Only (5, 6) of this range exists. The true argument keeps the earlier four cells, making
    // five.
    grid->SelectCells(5, 6, 9, 9, true);
    EXPECT_EQ(grid->GetSelectedCells().size(), 5u);
    EXPECT_TRUE(grid->IsCellSelected(5, 6));
    // A range made only of heading cells leaves nothing selected, including the cells selected
    // before.
    grid->SelectCells(0, 0, 0, 6);
    EXPECT_TRUE(grid->GetSelectedCells().empty()) << "only headings: nothing";
}

// A grid that keeps two cells in step, as a page's own grid does.
class PairedGrid : public CGridView
{
public:
    std::vector<QString> seenBySignal;

protected:
    // Called by Setup. Builds three rows and three columns with one heading row and one heading
    // column; column 1 is a list of "0", "10" and "20", and both body columns start at "0".
    void OnSetup() override
    {
        SetRowCount(3);
        SetColumnCount(3);
        SetFixedRowCount(1);
        SetFixedColumnCount(1);
        for (int r = 1; r < 3; ++r) {
            SetCellType(r, 1, GridCellType::List, "0\n10\n20\n");
            SetItemText(r, 1, "0");
            SetItemText(r, 2, "0");
        }
    }
    // Copies column 1 into column 2 before calling the base. The test below shows that cellChanged
    // goes out from the base, so a listener already sees the copy.
    void OnCellChanged(int row, int col) override
    {
        if (col == 1)
            SetItemText(row, 2, GetItemText(row, 1));
        CGridView::OnCellChanged(row, col);
    }
};

TEST(GridViewDerived, ReactsBeforeThePageHearsAndSetupStartsAfresh)
{
    PairedGrid grid;
    grid.resize(300, 150);
    // The test calls Setup itself, before the grid is shown.
    grid.Setup();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    std::vector<QString> seen;
    QObject::connect(&grid, &CGridView::cellChanged, &grid,
                     [&](int row, int) { seen.push_back(grid.GetItemText(row, 2)); });

    // setData through the model with EditRole stands for an edit by the user: cellChanged fires,
    // and by then column 2 already reads "20".
    ASSERT_TRUE(grid.GridModel().setData(grid.GridModel().IndexOf(2, 1), "20", Qt::EditRole));
    EXPECT_EQ(seen, std::vector<QString>{"20"});

    // Text, colour and a merge are changed after the set-up. Calling Setup again must drop all of
    // them, not only rerun OnSetup.
    grid.SetItemText(1, 2, "stale");
    grid.SetItemFgColour(1, 2, Qt::red);
    ASSERT_TRUE(grid.MergeCells(0, 1, 0, 2));
    grid.Setup();
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetItemText(1, 2), "0");
    EXPECT_FALSE(grid.GetItemFgColour(1, 2).isValid());
    // MergeAt returns x as the column and y as the row, so the unjoined cell at row 0, column 1
    // gives QRect(1, 0, 1, 1).
    EXPECT_EQ(grid.GridModel().MergeAt(0, 1), QRect(1, 0, 1, 1));
}

TEST(GridViewLayout, SizesInGridNumbering)
{
    CGridView grid;
    grid.resize(400, 200);
    grid.SetRowCount(4);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    // Grid column 0 and grid row 0 are the headings, so their sizes become the vertical header's
    // width and the horizontal header's height. View column n is grid column n + 1, and view row n
    // is grid row n + 1.
    grid.SetColumnWidth(0, 70);
    grid.SetColumnWidth(1, 50);
    // A width of 0 hides the column in the view.
    grid.SetColumnWidth(2, 0);
    grid.SetRowHeight(0, 30);
    grid.SetRowHeight(2, 40);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    EXPECT_EQ(grid.verticalHeader()->width(), 70) << "the heading column is as wide as column 0";
    EXPECT_EQ(grid.horizontalHeader()->height(), 30) << "the heading row is as high as row 0";
    EXPECT_EQ(grid.columnWidth(0), 50);
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.GetColumnWidth(2), 0);
    EXPECT_EQ(grid.rowHeight(1), 40);
    // GetClientWidth is the widget's width less the frame on each side.
    EXPECT_EQ(grid.GetClientWidth(), grid.width() - 2 * grid.frameWidth());

    // Growing keeps the sizes already given; a width brings a hidden column back.
    grid.SetRowCount(8);
    grid.SetColumnCount(6);
    EXPECT_EQ(grid.columnWidth(0), 50);
    EXPECT_EQ(grid.rowHeight(1), 40);
    grid.SetColumnWidth(2, 25);
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.columnWidth(1), 25);

    // A joined body block is one cell of the view.
    ASSERT_TRUE(grid.MergeCells(2, 3, 3, 4));
    const QRect joined = grid.visualRect(grid.GridModel().IndexOf(2, 3));
    // (less the grid line the view keeps out of a span)
    EXPECT_NEAR(joined.width(), grid.columnWidth(2) + grid.columnWidth(3), 1);
    EXPECT_NEAR(joined.height(), grid.rowHeight(1) + grid.rowHeight(2), 1);

    // No fixed rows: no heading row at all.
    grid.SetFixedRowCount(0);
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
    EXPECT_EQ(grid.GridModel().rowCount(), 8);
}

TEST_F(GridViewTest, TheTextEditorTakesOneLineWithinTheLimit)
{
    // The limit is 5 characters, for cell (2, kEditable) only.
    grid->SetTextLimit(2, kEditable, 5);
    struct Case { const char* what; QString typed; QString pasted; QString shown; };
    // Each pasted line break, "\n" or "\r\n", becomes one blank before the limit applies:
    // "12\n34\n56" becomes "12 34 56" and is cut to its first five characters, "12 34".
    const Case cases[] = {
        {"typing stops at the limit", "abcdefgh", QString(), "abcde"},
        {"a pasted line break becomes a blank", QString(), "ab\ncd", "ab cd"},
        {"a pasted Windows line break as well", QString(), "a\r\nb", "a b"},
        {"a pasted text is cut at the limit", QString(), "12\n34\n56", "12 34"},
    };
    for (const Case& c : cases) {
        // Each case empties the cell and opens it with F2, so the editor starts blank.
        grid->SetItemText(2, kEditable, "");
        grid->SetCurrentCell(2, kEditable);
        QTest::keyClick(grid.get(), Qt::Key_F2);
        auto* line = drive->Editor<QLineEdit>();
        ASSERT_NE(line, nullptr) << c.what;
        if (!c.typed.isEmpty())
            QTest::keyClicks(line, c.typed);
        if (!c.pasted.isEmpty()) {
            // The clipboard is filled and paste() is called on the editor directly, with no key
            // involved.
            QGuiApplication::clipboard()->setText(c.pasted);
            line->paste();
        }
        EXPECT_EQ(line->text(), c.shown) << c.what << ": the editor shows what will be kept";
        // Return must commit exactly what the editor showed.
        QTest::keyClick(line, Qt::Key_Return);
        GridDriver::Settle();
        EXPECT_EQ(grid->GetItemText(2, kEditable), c.shown) << c.what;
    }
}

TEST_F(GridViewTest, CellsAreReachableThroughTheViewsAccessibility)
{
    grid->setAccessibleName("Sensors");
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(grid.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(QAccessible::Name), "Sensors");
    QAccessibleTableInterface* table = view->tableInterface();
    ASSERT_NE(table, nullptr);
    // The accessible table counts body rows and columns only: 5 and 6.
    EXPECT_EQ(table->rowCount(), kRows - 1);
    EXPECT_EQ(table->columnCount(), kColumns - 1);

    grid->SetItemText(2, kCheck, "1");
    // The body cells of grid row 2 are named by their text, except the check box, which is named
    // by its column heading "H4".
    const struct { int col; QString name; } cells[] = {
        {kEditable, "old"}, {kList, "NO"}, {kCheck, "H4"}, {kSlider, "10"}, {kArrow, "5"},
    };
    for (const auto& c : cells) {
        QAccessibleInterface* cell = table->cellAt(1, c.col - 1);
        ASSERT_NE(cell, nullptr) << c.col;
        EXPECT_EQ(cell->text(QAccessible::Name), c.name) << c.col;
    }
    // After the "1" set above, the check box cell reports itself as both checkable and checked.
    QAccessibleInterface* box = table->cellAt(1, kCheck - 1);
    EXPECT_TRUE(box->state().checkable);
    EXPECT_TRUE(box->state().checked);
    // StrongFocus lets the view take focus both by Tab and by a click.
    EXPECT_EQ(grid->focusPolicy(), Qt::StrongFocus);
}

// A heading cut short in its column shows its whole text as a tooltip and
// is named by it; one that is shown whole has no tooltip. A joined heading
// names every column it covers.
TEST(GridViewHeadings, ACutHeadingHasItsWholeTextAsTooltipAndName)
{
    CGridView grid;
    grid.resize(500, 200);
    grid.SetRowCount(3);
    grid.SetColumnCount(5);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    // All five columns are 50 wide. Grid column 1's long heading must be cut, "Use" fits, and
    // columns 3 and 4 share one joined heading.
    const QString cut = "Pre-alarm recording (sec)";
    grid.SetItemText(0, 0, "Camera recording heading");
    grid.SetItemText(0, 1, cut);
    grid.SetItemText(0, 2, "Use");
    grid.SetItemText(0, 3, "Frame rate per second (fps)");
    ASSERT_TRUE(grid.MergeCells(0, 3, 0, 4));
    for (int c = 0; c < 5; ++c)
        grid.SetColumnWidth(c, 50);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QHeaderView* header = grid.horizontalHeader();
    // Sends a ToolTip help event at pos straight to the widget and returns the text of the tooltip
    // then shown, or an empty string when none is shown.
    const auto tooltipAt = [](QWidget* widget, const QPoint& pos) {
        // Away at once: hideText lets a tooltip linger.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel"))
                top->hide();
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const auto sectionCentre = [&](int section) {
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
    };
    // Section 0 is grid column 1, whose heading is cut, so its tooltip is the whole text.
    EXPECT_EQ(tooltipAt(header->viewport(), sectionCentre(0)), cut);
    EXPECT_EQ(tooltipAt(header->viewport(), sectionCentre(1)), "") << "shown whole";
    EXPECT_EQ(tooltipAt(header->viewport(), sectionCentre(3)), "Frame rate per second (fps)")
        << "the join, from its second column";
    QWidget* corner = grid.findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    // The corner shows the text of grid cell (0, 0) as its tooltip.
    EXPECT_EQ(tooltipAt(corner, corner->rect().center()), "Camera recording heading");
    QToolTip::hideText();

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(view, nullptr);
    // The first child is the corner, then a heading per column.
    const QString names[] = {cut, "Use", "Frame rate per second (fps)", "Frame rate per second (fps)"};
    // Children 1 to 4 are the headings of grid columns 1 to 4, and both joined columns carry the
    // joined text.
    for (int section = 0; section < 4; ++section) {
        QAccessibleInterface* heading = view->child(1 + section);
        ASSERT_NE(heading, nullptr) << section;
        EXPECT_EQ(heading->role(), QAccessible::ColumnHeader) << section;
        EXPECT_EQ(heading->text(QAccessible::Name), names[section]) << section;
    }
}

// A column the program leaves unsized is as wide as its heading; a sized
// one keeps its width.
TEST(GridViewHeadings, UnsizedColumnsFitTheirHeadings)
{
    CGridView grid;
    grid.resize(600, 200);
    grid.SetRowCount(4);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    QFont bold = grid.font();
    bold.setBold(true);
    grid.SetItemText(0, 1, "Post-alarm recording (sec)");
    grid.SetItemFont(0, 1, bold);
    grid.SetItemText(0, 2, "Dwell time (sec)");
    grid.SetColumnWidth(2, 40);
    grid.SetItemText(0, 3, "A");
    grid.SetItemText(2, 0, "Camera sixteen");
    // These are checked before the grid is shown. The unsized column is at least the bold
    // heading's advance plus 7, the sized column keeps 40, and "A" leaves the default of 64.
    const int needed = QFontMetrics(bold).horizontalAdvance("Post-alarm recording (sec)") + 7;
    EXPECT_GE(grid.GetColumnWidth(1), needed);
    EXPECT_EQ(grid.GetColumnWidth(2), 40);
    EXPECT_EQ(grid.GetColumnWidth(3), 64) << "a short heading keeps the usual width";
    EXPECT_GE(grid.GetColumnWidth(0), grid.fontMetrics().horizontalAdvance("Camera sixteen") + 7)
        << "the heading column fits its row headings";

    // It follows a new heading text.
    grid.SetItemText(0, 1, "Post");
    EXPECT_EQ(grid.GetColumnWidth(1), 64);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.columnWidth(0), 64) << "the view's section follows";
}

TEST(GridViewLayout, SharedColumnsFillTheWidthBesideTheScrollBar)
{
    CGridView grid;
    grid.resize(400, 200);
    // With no horizontal scroll bar, a change in the available width can only come from the
    // vertical scroll bar or from resizing.
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.SetRowCount(3);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    // 70 pixels are set aside, and the rest is shared 33, 0 and 67 per cent among grid columns 1
    // to 3.
    grid.SetColumnShares(70, {33, 0, 67});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const auto expectShares = [&grid](const char* what) {
        // For example, if available were 396, then w = 326, column 1 gets 326 × 33 / 100 = 107 and
        // column 3 gets 218. The heading column takes 396 − 107 − 218 = 71, absorbing the integer
        // rounding.
        const int available = grid.viewport()->width() + grid.verticalHeader()->width();
        const int w = available - 70;
        EXPECT_EQ(grid.GetColumnWidth(1), w * 33 / 100) << what;
        EXPECT_EQ(grid.GetColumnWidth(2), 0) << what;
        EXPECT_TRUE(grid.isColumnHidden(1)) << what;
        EXPECT_EQ(grid.GetColumnWidth(3), w * 67 / 100) << what;
        EXPECT_EQ(grid.GetColumnWidth(0) + grid.GetColumnWidth(1) + grid.GetColumnWidth(3), available)
            << what << ": the heading column takes what the shares leave";
        // The widths add up to the available space, so the header fits within the viewport.
        EXPECT_LE(grid.horizontalHeader()->length(), grid.viewport()->width()) << what << ": nothing to scroll sideways";
    };
    expectShares("few rows");
    const int wide = grid.GetColumnWidth(3);

    // 40 rows bring in the vertical scroll bar, which narrows the viewport. processEvents lets the
    // layout run; the shares are then worked out again from the narrower width, so column 3 gets
    // less.
    grid.SetRowCount(40);
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid.verticalScrollBar()->isVisible());
    expectShares("with the scroll bar");
    EXPECT_LT(grid.GetColumnWidth(3), wide);

    // Widening the grid recomputes the shares the same way.
    grid.resize(600, 200);
    QCoreApplication::processEvents();
    expectShares("wider");
}

TEST(GridViewKeyboard, TabLeavesTheGridPastItsLastCell)
{
    QWidget window;
    // The grid sits between two buttons in the focus chain, which the checks below rely on.
    auto* before = new QPushButton("before", &window);
    auto* grid = new CGridView(&window);
    auto* after = new QPushButton("after", &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(grid);
    layout->addWidget(after);
    grid->SetRowCount(3);
    grid->SetColumnCount(3);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    grid->setFocus();
    grid->SetCurrentCell(1, 1);
    // Tab walks the body cells row by row and stays in the grid until the last cell; one more Tab
    // gives focus to the next widget.
    const CGridCellId walk[] = {{1, 2}, {2, 1}, {2, 2}};
    for (const CGridCellId& cell : walk) {
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_EQ(grid->GetCurrentCell(), cell);
        EXPECT_EQ(QApplication::focusWidget(), grid);
    }
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "past the last cell";

    // Focus has left the grid, so it is given back before starting again from the first cell,
    // where Shift+Backtab moves focus to the widget before.
    grid->setFocus();
    grid->SetCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before) << "before the first cell";
}

} // namespace
