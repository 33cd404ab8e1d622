/*
 * Tests CSetupScheduleDlg on its own: which days are ticked and shown, how grid selections made
 * with mouse and keys are stamped with a recording mode letter, how the grid's letters flow into
 * the page's CScheduleTable, and what SaveScheduleFile writes to config/Schedule.dat. Open builds
 * the page, waits until it is active and attaches a GridDriver. Tests that need a week on disk
 * write it before calling Open. Cells are named by zero-based camera and hour, while the grid's
 * item accessors count the heading row and column and so take one more for each.
 */
#include "basefixture.h"
#include "fixedclock.h"
#include "griddriver.h"

#include "app/configapp.h"
#include "controls/colorref.h"
#include "pages/camera/gridschedulesetup.h"
#include "pages/camera/setupscheduledlg.h"
#include "store/recordingmode.h"
#include "store/scheduletable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <set>
#include <utility>

namespace {

using Cell = std::pair<int, int>;  // camera, hour
using Cells = std::set<Cell>;

constexpr int kDays = CScheduleTable::kDays;
constexpr int kHours = CScheduleTable::kHours;

// QDate::dayOfWeek counts Monday as 1 through Sunday as 7. The remainder by 7 turns Sunday into 0
// to match the table's Sunday-to-Saturday order, so a Wednesday gives 3.
int Today()
{
    return QDate::currentDate().dayOfWeek() % 7;
}

class SchedulePageTest : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        // Sixteen cameras, unless a test sets another count before Open.
        GetConfigApp().m_HwInfo.cameraCount = 16;
    }

    void TearDown() override
    {
        page.reset();
        BaseFixture::TearDown();
    }

    void Open(QSize size = QSize(790, 640))
    {
        page = std::make_unique<CSetupScheduleDlg>(nullptr);
        page->Create();
        page->resize(size);
        page->show();
        page->activateWindow();
        // The keyboard steps need the page to hold focus, so setup fails if it never becomes
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        grid = page->Grid();
        drive = std::make_unique<GridDriver>(grid, GridDriver::BodyCells);
    }

    QCheckBox* DayBox(int day) const
    {
        static const char* const names[kDays] = {"sunCheck", "monCheck", "tueCheck", "wedCheck",
                                                 "thuCheck", "friCheck", "satCheck"};
        return page->findChild<QCheckBox*>(names[day]);
    }
    void ClickDay(int day) const { QTest::mouseClick(DayBox(day), Qt::LeftButton); }
    QAbstractButton* Button(const char* name) const { return page->findChild<QAbstractButton*>(name); }
    void Press(const char* name) const { QTest::mouseClick(Button(name), Qt::LeftButton); }

    // Builds a seven-character map of the day boxes, with the day's digit where ticked and '-'
    // where not, so Monday alone reads "-1-----".
    QString Ticked() const
    {
        QString days;
        for (int day = 0; day < kDays; ++day)
            days += DayBox(day)->isChecked() ? QChar(u'0' + day) : QChar(u'-');
        return days;
    }

    QString SchedulePath() const { return PathInBase("config/Schedule.dat"); }
    QByteArray FileBytes() const { return ReadFile("config/Schedule.dat"); }

    // Cells of the shown grid whose letter is not `letter`.
    Cells Not(char letter) const
    {
        Cells cells;
        // Only the shown cameras are scanned, so cells of cameras beyond the count never appear in
        // the result.
        for (int camera = 0; camera < grid->CameraCount(); ++camera)
            for (int hour = 0; hour < kHours; ++hour)
                if (grid->LetterAt(camera, hour) != letter)
                    cells.insert({camera, hour});
        return cells;
    }

    std::unique_ptr<CSetupScheduleDlg> page;
    CGridScheduleSetup* grid = nullptr;
    std::unique_ptr<GridDriver> drive;
};

// Sunday to Saturday hold N, C, M, S, A, O and an unknown byte "X".
QByteArray WeekOfLetters()
{
    QByteArray week;
    for (char letter : {'N', 'C', 'M', 'S', 'A', 'O', 'X'})
        week += QByteArray(CScheduleTable::kDaySize, letter);
    return week;
}

TEST_F(SchedulePageTest, OpensOnTodayAndEachDayBoxShowsItsDayInItsColours)
{
    WriteFile("config/Schedule.dat", WeekOfLetters());
    Open();
    // Saturday's unknown byte is shown as 'N', as the last entry says.
    const char shown[kDays] = {'N', 'C', 'M', 'S', 'A', 'O', 'N'};
    QString todayOnly(kDays, u'-');
    todayOnly[Today()] = QChar(u'0' + Today());
    EXPECT_EQ(Ticked(), todayOnly);
    EXPECT_EQ(page->ShownDay(), Today());
    EXPECT_TRUE(Not(shown[Today()]).empty());

    // Covers both ends of the week and Wednesday twice. With multi-select off, each click leaves
    // only that day ticked and shown.
    for (int day : {1, 6, 0, 3, 3}) {  // a box clicked twice stays ticked
        ClickDay(day);
        QString only(kDays, u'-');
        only[day] = QChar(u'0' + day);
        EXPECT_EQ(Ticked(), only) << day;
        EXPECT_EQ(page->ShownDay(), day);
        EXPECT_TRUE(Not(shown[day]).empty()) << day;
        const QColor colour = ColorFromRef(RecordingMode::Colour(shown[day]));
        // A body cell and the last cell, in item coordinates that count the headings, both take
        // the mode colour of the shown day's letter.
        EXPECT_EQ(grid->GetItemFgColour(5, 7), colour) << day;
        EXPECT_EQ(grid->GetItemFgColour(grid->CameraCount(), kHours), colour) << day;
    }
    EXPECT_EQ(page->CountScheduleChanges(), 0) << "showing changes nothing";
}

TEST_F(SchedulePageTest, OpensOnTheApplicationsTodayNotTheSystems)
{
    WriteFile("config/Schedule.dat", WeekOfLetters());
    // 2030-06-02 is a Sunday; the week runs Sunday (0) to Saturday (6).
    for (int day = 0; day < kDays; ++day) {
        SCOPED_TRACE(day);
        // Each pass opens the page while a FixedClock holds a date of that week, and the ticked
        // and shown day must follow it rather than the system date.
        const FixedClock clock(QDate(2030, 6, 2).addDays(day));
        Open();
        QString only(kDays, u'-');
        only[day] = QChar(u'0' + day);
        EXPECT_EQ(Ticked(), only);
        EXPECT_EQ(page->ShownDay(), day);
        // The page goes before this pass's clock does.
        page.reset();
    }
}

TEST_F(SchedulePageTest, GridHasACellForEachCameraAndHourWithItsHeadings)
{
    GetConfigApp().m_HwInfo.cameraCount = 4;
    Open();
    // Four cameras give five rows and 24 hours give 25 columns, the extra row and column being the
    // headings.
    EXPECT_EQ(grid->GetRowCount(), 5);
    EXPECT_EQ(grid->GetColumnCount(), 25);
    EXPECT_EQ(grid->GetItemText(0, 0), QStringLiteral("All"));
    EXPECT_EQ(grid->GetItemText(0, 1), QStringLiteral("1"));
    EXPECT_EQ(grid->GetItemText(0, 24), QStringLiteral("24"));
    EXPECT_EQ(grid->GetItemText(4, 0), QStringLiteral("Cam4"));
    EXPECT_EQ(grid->GetItemBkColour(0, 3), QColor(240, 240, 240));
    EXPECT_EQ(grid->GetItemFormat(2, 2), Qt::Alignment(Qt::AlignCenter));
    EXPECT_EQ(grid->GetItemFont(2, 2).pixelSize(), 14);
    EXPECT_EQ(grid->GetItemFont(2, 2).weight(), QFont::ExtraBold);
    EXPECT_EQ(grid->GetItemFont(0, 2).pixelSize(), 12);
    EXPECT_EQ(grid->GetItemFont(0, 2).weight(), QFont::Black);
    EXPECT_TRUE(Not('M').empty()) << "no file: motion everywhere";
}

TEST_F(SchedulePageTest, ColumnsShareTheClientWidth)
{
    struct Case { int cameras; int width; };
    // Cases cover up to and beyond 16 cameras at several widths, since the reserve taken off the
    // client width is 70 up to 16 cameras and 90 beyond. With 16 cameras and a client width of
    // 600, w is 530, each hour column is 530 / 24 = 22, and column 0 is 530 - 528 + 70 = 72.
    for (const Case c : {Case{4, 790}, Case{16, 640}, Case{17, 790}, Case{64, 701}}) {
        GetConfigApp().m_HwInfo.cameraCount = uint32_t(c.cameras);
        Open(QSize(c.width, 640));
        const int client = grid->GetClientWidth();
        const int w = client - (c.cameras > 16 ? 90 : 70);
        for (int hour = 1; hour <= kHours; ++hour)
            EXPECT_EQ(grid->GetColumnWidth(hour), w / 24) << c.cameras << " cameras, hour " << hour;
        EXPECT_EQ(grid->GetColumnWidth(0), w - 24 * (w / 24) + 70) << c.cameras;

        page->resize(c.width + 37, 640);  // and again on every resize
        // The resize reaches the grid through the event loop, so pending events are processed
        // before the widths are read.
        QCoreApplication::processEvents();
        const int wider = grid->GetClientWidth() - (c.cameras > 16 ? 90 : 70);
        ASSERT_GT(grid->GetClientWidth(), client);
        EXPECT_EQ(grid->GetColumnWidth(kHours), wider / 24) << c.cameras;
        EXPECT_EQ(grid->GetColumnWidth(0), wider - 24 * (wider / 24) + 70) << c.cameras;
    }
}

// Selections made with the mouse or the keyboard, then stamped with a typed
// letter or a mode button: exactly the selected cells change.
TEST_F(SchedulePageTest, SelectionsAndWhatTheModeReaches)
{
    Open();
    // All cells from (c1, h1) to (c2, h2), both corners included.
    const auto block = [](int c1, int h1, int c2, int h2) {
        Cells cells;
        for (int c = c1; c <= c2; ++c)
            for (int h = h1; h <= h2; ++h)
                cells.insert({c, h});
        return cells;
    };
    struct Case
    {
        const char* what;
        std::function<void()> select;
        char letter;
        std::function<void()> stamp;  // empty: the letter is typed into the grid
        Cells expected;
    };
    const Case cases[] = {
        {"one cell, button", [&] { drive->Click(2, 5); }, 'C', [&] { Press("continuousButton"); }, {{2, 5}}},
        {"a new click starts afresh", [&] { drive->Click(2, 5); drive->Click(7, 9); }, 'S', {}, {{7, 9}}},
        {"Ctrl adds a cell", [&] { drive->Click(2, 5); drive->Click(7, 9, Qt::ControlModifier); }, 'A', {},
         {{2, 5}, {7, 9}}},
        {"drag makes a block", [&] { drive->Drag(1, 3, 4, 6); }, 'o', {}, block(1, 3, 4, 6)},
        {"hour heading 1: hour 0 of every camera", [&] { drive->ClickColumnHeading(0); }, 'N',
         [&] { Press("noRecordButton"); }, block(0, 0, 15, 0)},
        {"camera heading 3: every hour of camera index 2", [&] { drive->ClickRowHeading(2); }, 'S',
         [&] { Press("sensorButton"); }, block(2, 0, 2, 23)},
        {"corner: everything", [&] { drive->ClickCorner(); }, 'A', [&] { Press("sensorAndMotionButton"); },
         block(0, 0, 15, 23)},
        {"keys: arrows and Shift", [&] {
             drive->Click(0, 0);
             drive->Key(Qt::Key_Down);
             drive->Key(Qt::Key_Right);
             drive->Key(Qt::Key_Right, Qt::ShiftModifier);
             drive->Key(Qt::Key_Down, Qt::ShiftModifier);
         }, 'C', {}, block(1, 1, 2, 2)},
        {"keys: Ctrl+A", [&] { drive->Click(0, 0); drive->Key(Qt::Key_A, Qt::ControlModifier); }, 'O', {},
         block(0, 0, 15, 23)},
        {"motion button", [&] { drive->Click(15, 23); }, 'M', [&] { Press("motionButton"); }, {{15, 23}}},
        {"sensor or motion button", [&] { drive->Click(15, 22); }, 'O', [&] { Press("sensorOrMotionButton"); },
         {{15, 22}}},
    };
    for (const Case& c : cases) {
        // Cases may give a lowercase letter, as 'o' in the drag case. Typing it must still stamp
        // the uppercase mode, so the expectations use the uppercase form.
        const char letter = char(QChar(QLatin1Char(c.letter)).toUpper().toLatin1());
        // A background the letter stands out from.
        const char background = letter == 'N' ? 'C' : 'N';
        // Selecting every cell and typing the background resets the whole grid, so each case
        // starts from a uniform grid with no selection.
        drive->ClickCorner();
        drive->Key(background);
        ASSERT_TRUE(Not(background).empty()) << c.what;
        ASSERT_TRUE(grid->GetSelectedCells().empty()) << c.what;

        c.select();
        if (c.stamp)
            c.stamp();
        else
            drive->Key(c.letter);
        // Exactly the expected cells differ from the background, so any extra cell means the
        // selection reached too far.
        EXPECT_EQ(Not(background), c.expected) << c.what;
        for (const auto& [camera, hour] : c.expected)
            EXPECT_EQ(grid->GetItemFgColour(camera + 1, hour + 1), ColorFromRef(RecordingMode::Colour(letter))) << c.what;
        EXPECT_TRUE(grid->GetSelectedCells().empty()) << c.what << ": the stamp clears the selection";
        // The day shown took the grid as it is.
        const QByteArrayView day = page->Table().Day(Today());
        // No day was clicked, so today is the shown day. The first 16 * kHours bytes of its row
        // are the 16 cameras' cells.
        EXPECT_EQ(day.first(16 * kHours).toByteArray(), grid->Letters()) << c.what;
    }
}

TEST_F(SchedulePageTest, AnUnknownByteShowsAsBlackNAndStaysUntilItsDayIsStamped)
{
    QByteArray week(CScheduleTable::kSize, 'M');
    // Offset takes day, camera and hour: Monday, camera 0, hour 5 gets a byte no mode uses.
    week[CScheduleTable::Offset(1, 0, 5)] = 'X';
    WriteFile("config/Schedule.dat", week);
    Open();
    ClickDay(1);
    EXPECT_EQ(grid->LetterAt(0, 5), 'N');
    // Item (1, 6) is camera 0, hour 5 once the headings are counted.
    EXPECT_EQ(grid->GetItemFgColour(1, 6), QColor(Qt::black));

    ClickDay(2);  // another day stamped
    drive->Click(3, 3);
    drive->Key('C');
    // Stamping Tuesday leaves Monday's stored byte alone, and saving writes it back as it was.
    EXPECT_EQ(page->Table().At(1, 0, 5), 'X');
    ASSERT_TRUE(page->SaveScheduleFile());
    EXPECT_EQ(FileBytes().at(CScheduleTable::Offset(1, 0, 5)), 'X');

    ClickDay(1);  // its own day stamped elsewhere: the grid as shown is taken
    drive->Click(9, 9);
    drive->Key('S');
    // Once a stamp on Monday takes Monday's whole grid, the unknown byte becomes the 'N' it was
    // shown as, so two cells now differ from the file.
    EXPECT_EQ(page->Table().At(1, 0, 5), 'N');
    EXPECT_EQ(page->Table().At(1, 9, 9), 'S');
    EXPECT_EQ(page->CountScheduleChanges(), 2);
}

// Day boxes, "Multi select" and "Select All": which days are ticked and shown.
TEST_F(SchedulePageTest, DayBoxesMultiSelectAndSelectAll)
{
    WriteFile("config/Schedule.dat", WeekOfLetters());
    Open();
    QString todayOnly(kDays, u'-');
    todayOnly[Today()] = QChar(u'0' + Today());
    auto* multi = page->findChild<QCheckBox*>("multiSelectCheck");
    auto* all = Button("selectAllButton");
    ASSERT_TRUE(all->isCheckable());

    // Each step acts, then checks the ticked days, both check states, the shown day, and the first
    // cell's letter against the shown day's letter in WeekOfLetters.
    struct Step { const char* what; std::function<void()> act; QString ticked; bool multi; bool all; int shown; };
    const Step steps[] = {
        {"Mon", [&] { ClickDay(1); }, "-1-----", false, false, 1},
        {"Multi select", [&] { QTest::mouseClick(multi, Qt::LeftButton); }, "-1-----", true, false, 1},
        {"Wed joins and is shown", [&] { ClickDay(3); }, "-1-3---", true, false, 3},
        {"Wed leaves: the lowest ticked is shown", [&] { ClickDay(3); }, "-1-----", true, false, 1},
        {"Mon leaves too: nothing reloaded", [&] { ClickDay(1); }, "-------", true, false, 1},
        {"Select All ticks every day, grid kept", [&] { QTest::mouseClick(all, Qt::LeftButton); }, "0123456", true,
         true, 1},
        {"a day box unticks Select All", [&] { ClickDay(5); }, "01234-6", true, false, 0},
        {"Select All again", [&] { QTest::mouseClick(all, Qt::LeftButton); }, "0123456", true, true, 0},
        {"Select All off: today only", [&] { QTest::mouseClick(all, Qt::LeftButton); }, todayOnly, false, false,
         Today()},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Ticked(), s.ticked) << s.what;
        EXPECT_EQ(multi->isChecked(), s.multi) << s.what;
        EXPECT_EQ(all->isChecked(), s.all) << s.what;
        EXPECT_EQ(page->ShownDay(), s.shown) << s.what;
        const char shown[kDays] = {'N', 'C', 'M', 'S', 'A', 'O', 'N'};
        EXPECT_EQ(grid->LetterAt(0, 0), shown[s.shown]) << s.what;
    }
}

TEST_F(SchedulePageTest, MultiSelectCopiesTheWholeShownGridIntoEveryTickedDay)
{
    WriteFile("config/Schedule.dat", WeekOfLetters());
    Open();
    QTest::mouseClick(page->findChild<QCheckBox*>("multiSelectCheck"), Qt::LeftButton);
    ClickDay(Today());  // unticks today: the grid starts from the days ticked below
    ClickDay(3);
    ClickDay(1);  // Mon and Wed ticked, Mon shown
    ASSERT_EQ(page->ShownDay(), 1);
    drive->Click(0, 0);
    Press("sensorButton");

    // Monday's grid after the stamp is all 'C' from the file except camera 0, hour 0, which is now
    // 'S'.
    QByteArray monday(CScheduleTable::kDaySize, 'C');
    monday[0] = 'S';
    QByteArray expected = WeekOfLetters();
    // Only the first 16 * kHours bytes are copied into Monday and Wednesday. The bytes after them
    // keep each day's own letter.
    for (int day : {1, 3})
        expected.replace(day * CScheduleTable::kDaySize, 16 * kHours, monday.first(16 * kHours));
    EXPECT_EQ(page->Table().Table(), expected);
    EXPECT_EQ(page->CountScheduleChanges(), 16 * kHours);  // one on Monday, all but one on Wednesday
}

TEST_F(SchedulePageTest, CamerasBeyondTheCountAreWrittenBackUnchanged)
{
    GetConfigApp().m_HwInfo.cameraCount = 4;
    QByteArray week(CScheduleTable::kSize, 'M');
    for (int day = 0; day < kDays; ++day)
        for (int i = 4 * kHours; i < CScheduleTable::kDaySize; ++i)
            week[day * CScheduleTable::kDaySize + i] = "SAOXN"[i % 5];
    WriteFile("config/Schedule.dat", week);
    Open();
    ASSERT_EQ(grid->CameraCount(), 4);
    // Select All ticks every day, so stamping the whole shown grid with 'C' changes 4 cameras by
    // 24 hours on all seven days, which is 672 changes.
    QTest::mouseClick(Button("selectAllButton"), Qt::LeftButton);
    drive->ClickCorner();
    Press("continuousButton");
    EXPECT_EQ(page->CountScheduleChanges(), kDays * 4 * kHours);
    ASSERT_TRUE(page->SaveScheduleFile());

    QByteArray expected = week;
    for (int day = 0; day < kDays; ++day)
        expected.replace(day * CScheduleTable::kDaySize, 4 * kHours, QByteArray(4 * kHours, 'C'));
    EXPECT_EQ(FileBytes(), expected);
    EXPECT_EQ(page->CountScheduleChanges(), 0);
}

} // namespace
