/*
 * Exercises the special-day page with 16 cameras: listing plan files from the Specialday folder,
 * showing a chosen day's plan in the grid, staging a plan as a .tmp file each time a day is added,
 * counting pending changes, making them final through SaveSpecialDayFiles and removing staged
 * files when the page closes without an apply. The fixture plants raw files, opens the page and
 * drives the grid through GridDriver and the list, picker and buttons by object name. The remote
 * tests put a FakeSession in the application and point the fixture's folder at the session's local
 * folder, then check the requests the page sends and the changes it hands to the apply.
 */
#include "basefixture.h"
#include "fakesession.h"
#include "fixedclock.h"
#include "griddriver.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "controls/colorref.h"
#include "entry/requestwaiter.h"
#include "pages/camera/gridschedulesetup.h"
#include "pages/camera/setupspecialdaydlg.h"
#include "store/recordingmode.h"
#include "store/specialdaystore.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// A plan holds one letter per camera row and hour; the grid shows only the first 16 × 24 = 384 of
// them here.
constexpr int kPlan = CSpecialDayStore::kPlanSize;
constexpr int kHours = 24;

// A plan with its first 16 camera rows of one letter and the rest of another.
QByteArray Plan(char first16, char rest)
{
    // E.g. Plan('O', 'S') is 384 'O' bytes then kPlan − 384 'S' bytes.
    return QByteArray(16 * kHours, first16) + QByteArray(kPlan - 16 * kHours, rest);
}

class SpecialDayPageTest : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        GetConfigApp().m_HwInfo.cameraCount = 16;
        folder = PathInBase("Specialday/");
    }

    void TearDown() override
    {
        // The page goes first, so its closing cleanup runs while m_pSession still points at a live
        // session; clearing the pointer afterwards leaves the next test without one.
        page.reset();
        CConfigApp& app = GetConfigApp();
        delete app.m_pSession;
        app.m_pSession = nullptr;
        BaseFixture::TearDown();
    }

    void Open()
    {
        page = std::make_unique<CSetupSpecialDayDlg>(nullptr);
        page->Create();
        page->resize(790, 640);
        page->show();
        page->activateWindow();
        // Key clicks on the list need the window active; this ASSERT ends only Open, and the
        // caller then sees the members it did not set.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        grid = page->Grid();
        drive = std::make_unique<GridDriver>(grid, GridDriver::BodyCells);
        list = page->findChild<QListWidget*>("dayList");
        picker = page->findChild<QDateEdit*>("datePicker");
    }

    void Plant(const QString& name, const QByteArray& data) const
    {
        // Creates the folder on demand and writes the bytes as they are; the byte count written is
        // not checked.
        QDir().mkpath(folder);
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray Read(const QString& name) const { return ReadFile("Specialday/" + name); }
    QStringList Files() const { return QDir(folder).entryList(QDir::Files); }

    QStringList Items() const
    {
        QStringList items;
        for (int row = 0; row < list->count(); ++row)
            items << list->item(row)->text();
        return items;
    }
    QStringList Selected() const
    {
        QStringList items;
        for (const QListWidgetItem* item : list->selectedItems())
            items << item->text();
        return items;
    }
    void ClickItem(int row) const
    {
        // Clicks the item's centre in the viewport, as a mouse would, so the page reacts to the
        // selection change.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    void Press(const char* name) const { QTest::mouseClick(page->findChild<QPushButton*>(name), Qt::LeftButton); }
    void AddDay(const QDate& date) const
    {
        picker->setDate(date);
        Press("addButton");
    }

    QString folder;
    std::unique_ptr<CSetupSpecialDayDlg> page;
    CGridScheduleSetup* grid = nullptr;
    std::unique_ptr<GridDriver> drive;
    QListWidget* list = nullptr;
    QDateEdit* picker = nullptr;
};

TEST_F(SpecialDayPageTest, ListsTheStoredDaysAndShowsTheOneChosen)
{
    QByteArray newYear = Plan('O', 'O');
    // Byte 5 is row 0, hour 5; the checks below expect it shown as 'N' in grid cell (1,6) with a
    // black colour, while the next hour, cell (1,7), keeps the colour of 'O'.
    newYear[5] = 'X';
    Plant("2026-01-01.ss", newYear);
    Plant("2026-02-02.ss", Plan('S', 'S'));
    // Neither the impossible date nor the name that is not a date is listed.
    Plant("2026-13-45.ss", Plan('M', 'M'));
    Plant("notes.ss", Plan('M', 'M'));
    Open();
    EXPECT_EQ(Items(), (QStringList{"2026-01-01", "2026-02-02"}));
    EXPECT_EQ(picker->date(), QDate::currentDate());
    // With no day chosen, the grid shows a new plan: every camera row is 'C'.
    EXPECT_EQ(grid->Letters(), QByteArray(16 * kHours, 'C')) << "a new plan records continuously";
    EXPECT_EQ(grid->GetItemFgColour(3, 3), ColorFromRef(RecordingMode::Colour('C')));

    ClickItem(0);
    EXPECT_EQ(picker->date(), QDate(2026, 1, 1));
    QByteArray shown = Plan('O', 'O').first(16 * kHours);
    shown[5] = 'N';
    EXPECT_EQ(grid->Letters(), shown);
    EXPECT_EQ(grid->GetItemFgColour(1, 6), QColor(Qt::black));
    EXPECT_EQ(grid->GetItemFgColour(1, 7), ColorFromRef(RecordingMode::Colour('O')));

    QTest::keyClick(list, Qt::Key_Down);  // the keyboard chooses as well
    EXPECT_EQ(picker->date(), QDate(2026, 2, 2));
    EXPECT_EQ(grid->Letters(), QByteArray(16 * kHours, 'S'));
    // Choosing by click and by key wrote nothing, so no change is pending.
    EXPECT_EQ(page->CountSpecialDayChanges(), 0);
    EXPECT_EQ(Read("2026-01-01.ss"), newYear) << "showing changes nothing";
}

TEST_F(SpecialDayPageTest, ThePickerOpensOnTheApplicationsToday)
{
    // The page takes today from the application's clock, which FixedClock sets, not from the
    // system date.
    const FixedClock clock(QDate(2031, 12, 24));
    Open();
    EXPECT_EQ(picker->date(), QDate(2031, 12, 24));
}

TEST_F(SpecialDayPageTest, AddingADayTwiceListsItOnceAndStagesTheNewPlan)
{
    Plant("2026-01-01.ss", Plan('O', 'O'));
    Open();
    drive->Click(0, 0);
    drive->Key('M');
    // No day was shown, so the staged plan is the new all-'C' plan with the one edit at byte 0.
    AddDay(QDate(2026, 12, 25));
    EXPECT_EQ(Items(), (QStringList{"2026-01-01", "2026-12-25"}));
    EXPECT_TRUE(Selected().isEmpty());
    QByteArray staged(kPlan, 'C');
    staged[0] = 'M';
    EXPECT_EQ(Read("2026-12-25.tmp"), staged);

    drive->Click(1, 1);
    Press("sensorButton");
    AddDay(QDate(2026, 12, 25));
    // Three adds touch two days, and the count below is 2, one per day; re-adding 2026-12-25
    // overwrote its .tmp with the latest grid.
    AddDay(QDate(2026, 1, 1));  // a listed day: staged, not listed again
    EXPECT_EQ(Items(), (QStringList{"2026-01-01", "2026-12-25"}));
    // The press after selecting cell (1,1) put 'S' at plan byte 24 + 1 = 25.
    staged[kHours + 1] = 'S';
    EXPECT_EQ(Read("2026-12-25.tmp"), staged);
    EXPECT_EQ(Read("2026-01-01.tmp"), staged);
    EXPECT_EQ(Read("2026-01-01.ss"), Plan('O', 'O')) << "nothing final before the apply";
    EXPECT_EQ(page->CountSpecialDayChanges(), 2);

    // A staged plan is what the day shows from now on.
    ClickItem(0);
    // After staging, showing 2026-01-01 reads its .tmp rather than its .ss.
    EXPECT_EQ(grid->Letters(), staged.first(16 * kHours));
}

TEST_F(SpecialDayPageTest, AMarkedDayIsStagedButNotListed)
{
    // A .spd file for that date keeps the added day off the list, though its plan is still staged
    // and counted.
    Plant("2026-04-04.spd", "");
    Open();
    AddDay(QDate(2026, 4, 4));
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_EQ(Read("2026-04-04.tmp"), QByteArray(kPlan, 'C'));
    EXPECT_EQ(page->CountSpecialDayChanges(), 1);
}

TEST_F(SpecialDayPageTest, ADayThatCannotBeStagedIsNeitherListedNorCounted)
{
    Open();
    // A plain file at the folder's path stops the folder being made, so staging fails and one
    // message box names the .tmp path.
    ASSERT_TRUE(QFile(PathInBase("Specialday")).open(QIODevice::WriteOnly));  // a file where the folder goes
    AddDay(QDate(2026, 12, 25));
    ASSERT_EQ(prompter->boxes.size(), 1);
    EXPECT_TRUE(prompter->boxes[0].text.contains("2026-12-25.tmp")) << prompter->boxes[0].text.toStdString();
    EXPECT_EQ(prompter->boxes[0].caption, GetLangText("A010019"));
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_EQ(page->CountSpecialDayChanges(), 0);
}

TEST_F(SpecialDayPageTest, DeletingTheFirstItemLeavesNoSelectionAndShowsNoPlan)
{
    Plant("2026-01-01.ss", Plan('O', 'O'));
    Plant("2026-02-02.ss", Plan('S', 'S'));
    Plant("2026-03-03.ss", Plan('A', 'A'));
    Open();
    Press("deleteButton");  // nothing selected: nothing happens
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(page->CountSpecialDayChanges(), 0);

    ClickItem(0);
    Press("deleteButton");
    EXPECT_EQ(Items(), (QStringList{"2026-02-02", "2026-03-03"}));
    EXPECT_TRUE(Selected().isEmpty());
    // Deleting row 0 leaves no row before it, so nothing is selected and the grid and picker keep
    // the deleted day's plan and date.
    EXPECT_EQ(grid->Letters(), QByteArray(16 * kHours, 'O')) << "the grid keeps what it showed";
    EXPECT_EQ(picker->date(), QDate(2026, 1, 1));

    ClickItem(1);
    // Deleting row 1 selects row 0, the one before, and shows its plan and date.
    Press("deleteButton");  // the one before is chosen and shown
    EXPECT_EQ(Items(), QStringList{"2026-02-02"});
    EXPECT_EQ(Selected(), QStringList{"2026-02-02"});
    EXPECT_EQ(grid->Letters(), QByteArray(16 * kHours, 'S'));
    EXPECT_EQ(picker->date(), QDate(2026, 2, 2));
    EXPECT_EQ(page->CountSpecialDayChanges(), 2);
    // Two deletes are pending; all three .ss files stay until the apply.
    EXPECT_EQ(Files().size(), 3u) << "files go at the apply";
}

// With 16 cameras the grid fills only the first 16 rows of a staged plan;
// the others keep the bytes last read into the plan.
TEST_F(SpecialDayPageTest, RowsBeyondTheCamerasKeepTheBytesLastRead)
{
    struct Case { const char* what; bool showFirst; char rest; };
    // Each pass replants the file and opens a new page, then resets it so the next pass starts
    // from disk again.
    for (const Case c : {Case{"no day shown", false, 'C'}, Case{"a day shown", true, 'S'}}) {
        Plant("2026-05-05.ss", Plan('O', 'S'));
        Open();
        if (c.showFirst)
            ClickItem(0);
        drive->Click(0, 0);
        drive->Key('N');
        AddDay(QDate(2026, 6, 6));
        // Rows 0–15 come from the grid; rows beyond keep the last read plan's bytes, 'C' from the
        // new plan or 'S' from the shown file.
        QByteArray expected = Plan(c.showFirst ? 'O' : 'C', c.rest);
        expected[0] = 'N';
        EXPECT_EQ(Read("2026-06-06.tmp"), expected) << c.what;
        EXPECT_EQ(page->Plan(), expected) << c.what;
        page.reset();
    }
}

TEST_F(SpecialDayPageTest, ApplyMakesTheChangesFinalAndLeavesNothingPending)
{
    Plant("2026-01-01.ss", Plan('O', 'O'));
    Plant("2026-02-02.ss", Plan('S', 'S'));
    Open();
    ClickItem(0);
    Press("deleteButton");
    AddDay(QDate(2026, 7, 7));
    AddDay(QDate(2026, 8, 8));
    // Changes touch three days: 2026-01-01 deleted, 2026-07-07 added, 2026-08-08 added then
    // deleted, so the apply leaves no file for 2026-08-08.
    list->setCurrentRow(list->count() - 1);  // 2026-08-08, added and deleted before the apply
    Press("deleteButton");
    ASSERT_EQ(page->CountSpecialDayChanges(), 3);

    QString why;
    EXPECT_TRUE(page->SaveSpecialDayFiles(&why)) << why.toStdString();
    EXPECT_EQ(page->CountSpecialDayChanges(), 0);
    EXPECT_EQ(Files(), (QStringList{"2026-02-02.ss", "2026-07-07.ss"}));
    // After deleting 2026-01-01 the grid still held its all-'O' rows, and the rows beyond kept its
    // bytes, so the whole added plan is 'O'.
    EXPECT_EQ(Read("2026-07-07.ss"), QByteArray(kPlan, 'O')) << "the grid showed 2026-01-01 when it was added";
    EXPECT_EQ(Items(), (QStringList{"2026-02-02", "2026-07-07"})) << "the list keeps its items";
}

TEST_F(SpecialDayPageTest, ClosingWithoutApplyRemovesTheStagedPlansOnly)
{
    Plant("2026-01-01.ss", Plan('O', 'O'));
    Plant("2026-03-03.spd", "");
    Open();
    ClickItem(0);
    drive->ClickCorner();
    drive->Key('A');
    AddDay(QDate(2026, 1, 1));
    AddDay(QDate(2026, 9, 9));
    // The .ss, the .spd and two .tmp files, one per added day.
    ASSERT_EQ(Files().size(), 4u);
    // Closing without an apply removes both .tmp files; the .ss keeps its bytes although
    // 2026-01-01 was staged with an edit.
    page.reset();
    EXPECT_EQ(Files(), (QStringList{"2026-01-01.ss", "2026-03-03.spd"}));
    EXPECT_EQ(Read("2026-01-01.ss"), Plan('O', 'O'));
}

// Remote mode: the page lists the recorder's days from its list, fetches a
// plan when it is shown, gives the apply the days to put and delete on the
// recorder (the apply sends them; the page's own save then only brings the
// local copies along), and leaves none of the copies behind when it closes.
TEST_F(SpecialDayPageTest, RemoteDaysComeFromTheRecordersListAndGoBackThroughTheSession)
{
    CConfigApp& app = GetConfigApp();
    auto* session = new FakeSession;
    app.m_pSession = session;
    app.m_nConfigType = 0;
    // Planted files now go where the session's copies live, not under the base folder.
    folder = CSpecialDayStore::FolderIn(session->LocalFolder());
    ASSERT_FALSE(session->LocalFolder().isEmpty());
    // The list runs entries together with no separator; the entries between the two dates are not
    // valid dates, and only the dates are listed.
    Plant("Special.lst", "2026-01-01../../evil2026-13-452026-02-02");
    Plant("2026-02-02.ss", Plan('S', 'S'));  // as the fetch leaves it
    // Taken before opening so the end of the test can show that nothing was left beside the base
    // folder's existing entries.
    const QStringList outsideBefore = QDir(BaseDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Open();
    EXPECT_EQ(Items(), (QStringList{"2026-01-01", "2026-02-02"}));

    ClickItem(1);
    EXPECT_EQ(grid->Letters(), QByteArray(16 * kHours, 'S'));
    ClickItem(0);  // the recorder's fetch brought nothing: nothing shown
    EXPECT_EQ(grid->Letters(), QByteArray(16 * kHours, 'S'));
    // Each showing sends one ReqConfigFile for that day's plan, in the order shown.
    EXPECT_EQ(session->Matching("ReqConfigFile"),
              (QStringList{"ReqConfigFile Specialday/2026-02-02.ss", "ReqConfigFile Specialday/2026-01-01.ss"}));

    ClickItem(1);
    Press("deleteButton");
    AddDay(QDate(2026, 10, 10));
    std::vector<CSpecialDayStore::PeerChange> changes;
    // The deletion comes first and carries no content; the added day carries a full plan of
    // kPlanSize bytes.
    ASSERT_TRUE(page->StagedSpecialDays()->PeerChanges(changes));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].file, "2026-02-02.ss");
    EXPECT_FALSE(changes[0].content);
    EXPECT_EQ(changes[1].file, "2026-10-10.ss");
    EXPECT_EQ(changes[1].content.value_or(QByteArray()).size(), CSpecialDayStore::kPlanSize);
    ASSERT_TRUE(page->SaveSpecialDayFiles());
    // In remote mode the save sends no commands; it only brings the local copies along.
    EXPECT_TRUE(session->Matching("SendCommand").isEmpty());
    EXPECT_EQ(page->CountSpecialDayChanges(), 0);

    page.reset();
    // Closing leaves no copies in the session's folder and nothing new beside the base folder.
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
    EXPECT_EQ(QDir(BaseDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
}

// A recorder that never answers the fetch of a plan, waited for as the network client does.
class SilentPlanSession : public FakeSession
{
public:
    int ReqConfigFile(const QString& folder, const QString& file) override
    {
        FakeSession::ReqConfigFile(folder, file);
        CClientLink::Pending pending;
        // Records the request, then waits up to 10000 ms on a pending request that nothing
        // answers; only an Answered result returns 1.
        return CRequestWaiter::Wait(pending, 10000, folder + u'/' + file) == CExtClientMgr::WaitResult::Answered ? 1 : 0;
    }
};

TEST_F(SpecialDayPageTest, ACancelledFetchOfAPlanShowsNothingNew)
{
    CConfigApp& app = GetConfigApp();
    auto* session = new SilentPlanSession;
    app.m_pSession = session;
    app.m_nConfigType = 0;
    folder = CSpecialDayStore::FolderIn(session->LocalFolder());
    Plant("Special.lst", "2026-01-012026-02-02");
    Plant("2026-02-02.ss", Plan('S', 'S'));  // a copy from before
    Open();
    const QByteArray before = grid->Letters();

    // The first progress shown is cancelled straight away, so the wait for the plan ends
    // unanswered and the grid keeps what it showed before.
    prompter->cancelProgressAfter = {0};
    ClickItem(1);
    EXPECT_EQ(grid->Letters(), before);
    ASSERT_EQ(prompter->progresses.size(), 1);
    EXPECT_TRUE(prompter->progresses[0].cancelled);
    EXPECT_EQ(prompter->progresses[0].texts,
              QStringList{QStringLiteral("Reading the special day: Specialday/2026-02-02.ss\u2026")});
    EXPECT_EQ(session->Matching("ReqConfigFile"), QStringList{"ReqConfigFile Specialday/2026-02-02.ss"});
}

} // namespace
