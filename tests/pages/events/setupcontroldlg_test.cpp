/*
 * Tests the output page. It has one grid row per output the board reports, times split into hour
 * and minute lists, and rules for what a save stages. Preset writes stored values before Open.
 * Cells are read from the grid and edited through GridDriver as an operator would. Stored and
 * Staged read back what a save left. A recurring rule is that rows nobody touched are never
 * written, whatever their cells show.
 */
#include "eventpagefixture.h"

#include "pages/events/gridcontrolsetup.h"
#include "pages/events/setupcontroldlg.h"
#include "store/configdatabase.h"

#include <QAccessible>
#include <QPushButton>

namespace {

using Grid = CGridControlSetup;

class SetupControlDlgTest : public EventPageFixture<CSetupControlDlg>
{
protected:
    Grid* grid() const { return page->Grid(); }
    QString Cell(int output, int column) const { return grid()->Text(output, column); }
    // Joins the hour cell and the minute cell to its right as hour:minute with no padding, so 7
    // and 0 read 7:0.
    QString Time(int output, int hourColumn) const
    {
        return Cell(output, hourColumn) + u':' + Cell(output, hourColumn + 1);
    }
};

TEST_F(SetupControlDlgTest, OneRowPerOutputOfTheBoard)
{
    // Runs with 0, 16 and 64 outputs. Row 0 and column 0 of the grid are headings, so item o is
    // grid row o+1 and column col is grid column col+1.
    for (uint32_t outputs : {0u, 16u, 64u}) {
        Board(0, outputs);
        Open();
        ASSERT_EQ(grid()->OutputCount(), int(outputs));
        EXPECT_EQ(grid()->GridModel().rowCount(), int(outputs));
        for (int o = 0; o < int(outputs); ++o)
            ASSERT_EQ(grid()->GetItemText(o + 1, 0), QString::number(o + 1));
        for (int col = 0; col < Grid::ColCount; ++col)
            EXPECT_GT(grid()->GetColumnWidth(col + 1), 0) << outputs << " outputs, column " << col;
        // Saving a freshly opened page must succeed and stage nothing, even with zero outputs.
        EXPECT_TRUE(page->SaveControlData());
        EXPECT_EQ(Staged(), 0u) << outputs << " outputs: unset rows hold their defaults, nothing to apply";
        page.reset();
    }
}

TEST_F(SetupControlDlgTest, HeadingsJoinTheHourAndMinuteOfEachTime)
{
    Board(0, 2);
    Open();
    // Eight keys: column 0 is the row heading. Each hour and minute pair repeats one key, because
    // their two heading cells merge into one cell two wide.
    const char* keys[] = {"U010001", "U010002", "U010003", "U010004", "U010005", "U010005", "U010006", "U010006"};
    for (int col = 0; col <= Grid::ColCount; ++col)
        EXPECT_EQ(grid()->GetItemText(0, col), GetLangText(keys[col])) << col;
    EXPECT_EQ(grid()->GridModel().MergeAt(0, Grid::ColOnMinute + 1), QRect(Grid::ColOnHour + 1, 0, 2, 1));
    EXPECT_EQ(grid()->GridModel().MergeAt(0, Grid::ColOffHour + 1), QRect(Grid::ColOffHour + 1, 0, 2, 1));
    // Hour lists hold 24 entries, and minute lists hold 60 ending at 59. The dwell list steps by 1
    // up to 10, then by 10 up to 60.
    EXPECT_EQ(grid()->GetChoices(1, Grid::ColOnHour + 1).size(), 24);
    EXPECT_EQ(grid()->GetChoices(1, Grid::ColOnMinute + 1).size(), 60);
    EXPECT_EQ(grid()->GetChoices(1, Grid::ColOffMinute + 1).constLast(), "59");
    EXPECT_EQ(grid()->GetChoices(1, Grid::ColDwell + 1),
              QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30", "40", "50", "60"}));
}

TEST_F(SetupControlDlgTest, StoredMinutesShowAsTheySplitAndStayAsStoredUntilTouched)
{
    // A time outside the day shows as hour t/60 and minute t-60*(t/60), so
    // the operator sees what the recorder holds; an apply of rows nobody
    // touched writes nothing, whatever the cells can show.
    const struct { const char* stored; const char* shown; } cases[] = {
        {"90", "1:30"},       {"1439", "23:59"}, {"0", "0:0"},     {"abc", "0:0"},
        {"1500", "25:0"},     {"-30", "0:-30"},  {"-90", "-1:-30"}, {"720 min", "12:0"},
        {nullptr, "0:0"},
    };
    // One output per case, so case o is preset on row o, with the same text for both of its times.
    const int n = int(std::size(cases));
    Board(0, uint32_t(n));
    for (int o = 0; o < n; ++o) {
        // The null case presets nothing, to show a row with no stored time.
        if (cases[o].stored) {
            Preset(Setting::ControlAutoOnTime.code, o, cases[o].stored);
            Preset(Setting::ControlAutoOffTime.code, o, cases[o].stored);
        }
    }
    Open();
    // Saving right after loading stages nothing, even for texts the cells cannot hold, such as abc
    // or 1500.
    page->SaveControlData();
    EXPECT_EQ(Staged(), 0u);
    for (int o = 0; o < n; ++o) {
        const auto& c = cases[o];
        const QString what = QStringLiteral("stored %1").arg(c.stored ? c.stored : "nothing");
        EXPECT_EQ(Time(o, Grid::ColOnHour), c.shown) << what.toStdString();
        EXPECT_EQ(Time(o, Grid::ColOffHour), c.shown) << what.toStdString();
        const QString kept = c.stored ? QString::fromLatin1(c.stored) : kNone;
        EXPECT_EQ(Stored(Setting::ControlAutoOnTime.code, o), kept) << what.toStdString();
        EXPECT_EQ(Stored(Setting::ControlAutoOffTime.code, o), kept) << what.toStdString();
    }

    // A touched time is stored from its cells; the other time of the row stays.
    ASSERT_TRUE(drive->Pick(3, Grid::ColOnHour, "7"));
    ASSERT_TRUE(drive->Pick(4, Grid::ColOffMinute, "15"));
    page->SaveControlData();
    // Row 3 loaded as 0:0 from abc, so hour 7 gives 7*60+0 = 420. Row 4 loaded as 25:0, so off
    // minute 15 gives 25*60+15 = 1515, while its on time keeps 1500.
    EXPECT_EQ(Stored(Setting::ControlAutoOnTime.code, 3), "420");
    EXPECT_EQ(Stored(Setting::ControlAutoOffTime.code, 3), "abc");
    EXPECT_EQ(Stored(Setting::ControlAutoOffTime.code, 4), "1515") << "no value is checked against the day";
    EXPECT_EQ(Stored(Setting::ControlAutoOnTime.code, 4), "1500");

    // Picking what loading showed is no change either.
    ASSERT_TRUE(drive->Pick(3, Grid::ColOnHour, "0"));
    // Row 3's cells now match what loading showed, and Stored gives abc again rather than the 420
    // staged by the previous save.
    page->SaveControlData();
    EXPECT_EQ(Stored(Setting::ControlAutoOnTime.code, 3), "abc");
}

TEST_F(SetupControlDlgTest, TimesPickedFromTheListsAreStoredAsMinutesSinceMidnight)
{
    // Output 2 starts at 600, so picking 0:0 is a real change and 0 must be stored rather than
    // skipped.
    Board(0, 3);
    Preset(Setting::ControlAutoOnTime.code, 2, "600");
    Open();
    const struct { int output; int hourColumn; const char* hour; const char* minute; const SettingRow& setting; const char* stored; } picks[] = {
        {0, Grid::ColOnHour, "23", "59", Setting::ControlAutoOnTime, "1439"},
        {1, Grid::ColOnHour, "7", "30", Setting::ControlAutoOnTime, "450"},
        {1, Grid::ColOffHour, "19", "0", Setting::ControlAutoOffTime, "1140"},
        {2, Grid::ColOnHour, "0", "0", Setting::ControlAutoOnTime, "0"},
        // An off time before the on time is the operator's choice.
        {0, Grid::ColOffHour, "1", "0", Setting::ControlAutoOffTime, "60"},
    };
    for (const auto& p : picks) {
        ASSERT_TRUE(drive->Pick(p.output, p.hourColumn, p.hour)) << p.output;
        ASSERT_TRUE(drive->Pick(p.output, p.hourColumn + 1, p.minute)) << p.output;
    }
    // Picks alone stage nothing; only the StoreSettings(true) call below writes them.
    EXPECT_EQ(Staged(), 0u) << "nothing before the apply";
    page->StoreSettings(true);
    // Each expected value is hour*60+minute. For example, 23:59 gives 1439, and an off time of
    // 1:00 gives 60 even though it is earlier than that row's on time.
    for (const auto& p : picks)
        EXPECT_EQ(Stored(p.setting.code, p.output), p.stored) << p.hour << ':' << p.minute;
}

TEST_F(SetupControlDlgTest, UsePositionAndDwellTime)
{
    Board(0, 3);
    Preset(Setting::UseControl.code, 0, "0");
    Preset(Setting::ControlPosition.code, 0, "Siren");
    Preset(Setting::ControlDwellTime.code, 0, "20");
    Preset(Setting::ControlDwellTime.code, 1, "15");
    Open();
    EXPECT_EQ(Cell(0, Grid::ColUse), "0");
    EXPECT_EQ(Cell(0, Grid::ColPosition), "Siren");
    EXPECT_EQ(Cell(0, Grid::ColDwell), "20");
    EXPECT_EQ(Cell(1, Grid::ColDwell), "10") << "a stored dwell time between two entries shows the smaller";
    EXPECT_EQ(Cell(2, Grid::ColUse), "1");
    EXPECT_EQ(Cell(2, Grid::ColDwell), "5") << "the dwell time's own default";

    // A click on the Use cell flips output 1 from the preset 0 to 1, with no list or editor
    // involved.
    drive->Click(0, Grid::ColUse);
    ASSERT_TRUE(drive->Type(2, Grid::ColPosition, "Gate lamp"));
    ASSERT_TRUE(drive->Pick(2, Grid::ColDwell, "60"));
    page->SaveControlData();
    EXPECT_EQ(Stored(Setting::UseControl.code, 0), "1");
    EXPECT_EQ(Stored(Setting::ControlPosition.code, 2), "Gate lamp");
    EXPECT_EQ(Stored(Setting::ControlDwellTime.code, 2), "60");
    EXPECT_EQ(Stored(Setting::ControlDwellTime.code, 1), "15") << "shown as 10, but nobody chose it";

    // A 150-character position is cut to the store's value limit as it is typed.
    ASSERT_TRUE(drive->Type(1, Grid::ColPosition, QString(150, 'p')));
    EXPECT_EQ(Cell(1, Grid::ColPosition).size(), CConfigDatabase::kValueLimit);
}

TEST_F(SetupControlDlgTest, ResetShowsTheDefaultsAndStoresNothing)
{
    Board(0, 2);
    for (int o = 0; o < 2; ++o) {
        Preset(Setting::UseControl.code, o, "0");
        Preset(Setting::ControlPosition.code, o, "Lamp");
        Preset(Setting::ControlDwellTime.code, o, "30");
        Preset(Setting::ControlAutoOnTime.code, o, "450");
        Preset(Setting::ControlAutoOffTime.code, o, "1140");
    }
    Open();
    // Reset fills every cell with its default without staging anything. The save after it writes
    // those defaults, e.g. 0 for output 2's off time and 5 for its dwell time.
    QTest::mouseClick(Child<QPushButton>("resetButton"), Qt::LeftButton);
    for (int o = 0; o < 2; ++o) {
        // The defaults by column: use 1, an empty position, dwell 5, and 0 for each hour and
        // minute.
        const char* defaults[] = {"1", "", "5", "0", "0", "0", "0"};
        for (int col = 0; col < Grid::ColCount; ++col)
            EXPECT_EQ(Cell(o, col), defaults[col]) << "output " << o + 1 << ", column " << col;
    }
    EXPECT_EQ(Staged(), 0u);
    page->SaveControlData();
    EXPECT_EQ(Stored(Setting::ControlAutoOffTime.code, 1), "0");
    EXPECT_EQ(Stored(Setting::ControlDwellTime.code, 1), "5");
}

TEST_F(SetupControlDlgTest, CaptionsKeyboardAndAccessibleNames)
{
    Board(0, 2);
    Open();
    auto* reset = Child<QPushButton>("resetButton");
    EXPECT_EQ(reset->text(), GetLangText("U010007"));
    EXPECT_EQ(reset->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    // The grid's accessible name is the U010001 heading text, and its table interface names each
    // cell by its shown text.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(grid());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(QAccessible::Name), GetLangText("U010001"));
    QAccessibleTableInterface* table = view->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->cellAt(1, Grid::ColUse)->text(QAccessible::Name), GetLangText("U010002"));
    EXPECT_EQ(table->cellAt(1, Grid::ColDwell)->text(QAccessible::Name), "5");
    EXPECT_EQ(grid()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

} // namespace
