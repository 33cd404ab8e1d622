/*
 * Exercises the CDlgConfigMain setup window against fakes: a FakeHost that records each message
 * the dialog posts, a FakePageSet whose factories build FakePages on first show and count
 * creations, a FakeSession that records the requests made in remote mode, and a scripted prompter
 * that logs message boxes and answers from a queue. Each test opens the dialog through the
 * fixture's Open, drives it by task commands, button clicks, OnApply/OnClose or injected frame
 * events, then checks recorded messages, boxes, registry values and stored settings. The
 * application object from GetConfigApp is shared global state, so set-up and tear-down must
 * restore its host pointer, session and mode. FrameRoutingTest adds a shown dialog with preview
 * pages and feeds it frames.
 */
#include "fakehost.h"
#include "fakepages.h"
#include "fakesession.h"
#include "scriptedprompter.h"
#include "settingsfixture.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "setupwnd/childcamdispdlg.h"
#include "setupwnd/infobarctrl.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/taskpane.h"
#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/settingcatalogue.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using Msg = FakeHost::Message;
// Message type of the numbered host commands; the command number travels in wParam and its
// argument, such as a camera or a mask, in lParam.
constexpr uint32_t kHost = WM_HOST_COMMAND;

// Shared fixture: every test gets a fake host wired into the application object and a dialog it
// can rebuild with a chosen set of pages.
class DlgConfigMainTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The dialog reports to whatever m_pDvrWnd points at, so pointing it at the fake host lets
        // each test read the posted messages from host.messages.
        GetConfigApp().m_pDvrWnd = &host;
        // What the registry holds when nothing was stored: no restart notice on apply.
        GetConfigApp().m_HwInfo.videoStandard = 2;
    }
    void TearDown() override
    {
        // The dialog is destroyed first, so it is gone before the host pointer and session it was
        // wired to are cleared.
        dialog.reset();
        GetConfigApp().m_pDvrWnd = nullptr;
        // The application object owns the session, so it is deleted through that pointer and
        // nulled; loop tests do the same between cases.
        delete GetConfigApp().m_pSession;
        GetConfigApp().m_pSession = nullptr;
        SettingsFixture::TearDown();
    }

    // Builds a fresh dialog whose factories cover only the listed pages, all eleven by default;
    // pages without a factory get disabled tasks. Assigning the member destroys any earlier
    // dialog. A page reads its fakes.setup entry when it is created, so setup must be in place
    // before that page is first shown, not necessarily before Open.
    CDlgConfigMain& Open(std::initializer_list<int> pages = {CDlgConfigMain::PageCamera, CDlgConfigMain::PageFrame,
                                                             CDlgConfigMain::PageSchedule, CDlgConfigMain::PageMotion,
                                                             CDlgConfigMain::PageSensor, CDlgConfigMain::PageControl,
                                                             CDlgConfigMain::PageUser, CDlgConfigMain::PageSystem,
                                                             CDlgConfigMain::PageNetwork, CDlgConfigMain::PageInfoLog,
                                                             CDlgConfigMain::PageSpecialDay})
    {
        // The factories are taken from fakes at this moment, so tests that replace fakes must do
        // it before calling Open.
        dialog = std::make_unique<CDlgConfigMain>(nullptr, fakes.Factories(pages));
        return *dialog;
    }

    // Remote mode is config type 0 here. The fixture keeps a raw pointer only to read recorded
    // requests; deletion goes through m_pSession.
    void UseRemote()
    {
        GetConfigApp().m_nConfigType = 0;
        session = new FakeSession;
        GetConfigApp().m_pSession = session;
    }

    // Stages a camera setting the way a page does when it stores its edits.
    void StageOnStore(int index, const char* code, const char* value)
    {
        // The value is written only when the dialog asks the page to store, so the change appears
        // at apply or close time. code and value are captured as raw pointers and must outlive the
        // dialog; literals and the case arrays below do.
        fakes.setup[index] = [code, value](FakePage& page) {
            page.onStore = [code, value](bool) { SaveSetting(*FindSettingRow(code), 0, value); };
        };
    }

    void AddUser(const char* id)
    {
        // Writes a user record straight into the user database, so the user file reports a change
        // without any page taking part.
        GetConfigApp().m_UserDB.SaveModData("900001", id, id);
    }

    // Looks the button up by object name; null if the dialog has none by that name.
    QPushButton* Button(const char* name) { return dialog->findChild<QPushButton*>(name); }

    FakeHost host;
    FakePageSet fakes;
    FakeSession* session = nullptr;  // owned by the application object
    // Held as a member so TearDown controls when it dies; each Open replaces it.
    std::unique_ptr<CDlgConfigMain> dialog;
};

TEST_F(DlgConfigMainTest, OpeningBeginsWithTheCameraPageAndTellsTheHost)
{
    // The preview page shows the application's current camera, so this value must reach the host
    // later as command 1's argument.
    GetConfigApp().m_nCurCamera = 5;
    fakes.setup[CDlgConfigMain::PageCamera] = [](FakePage& p) { p.preview = true; };
    CDlgConfigMain& dlg = Open();
    ASSERT_FALSE(host.messages.isEmpty());
    // Command 0 is the first message the host receives on opening, and it is sent once.
    EXPECT_EQ(host.messages.first(), (Msg{kHost, 0, 0}));
    EXPECT_EQ(host.Commands(kHost, 0).size(), 1);
    // Opening also tells the host which dialog to talk back to.
    EXPECT_EQ(host.dialog, &dlg);
    EXPECT_EQ(dlg.CurrentPage(), CDlgConfigMain::PageCamera);
    // Only the camera page, the first shown, is built at open.
    EXPECT_EQ(fakes.creations[CDlgConfigMain::PageCamera], 1);
    // The page's picture shows the dialog's camera. The host learns where
    // the picture goes once the dialog is on screen, and which camera it
    // shows only then, after the place, as at every later page switch.
    EXPECT_EQ(fakes.created[CDlgConfigMain::PageCamera]->Preview()->Camera(), 5);
    EXPECT_TRUE(host.Commands(kHost, 1).isEmpty());
    EXPECT_TRUE(host.Commands(kHost, 2).isEmpty());
    dlg.show();
    // The place command goes out only after show, through the event loop, hence the wait of up to
    // a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Commands(kHost, 2).size() == 1; }, 1000));
    // Command 1 carries camera 5, the current camera set above.
    EXPECT_EQ(host.Commands(kHost, 1), (QList<Msg>{{kHost, 1, 5}}));
    // Returns the index of the first kHost message carrying the command, or the list size if there
    // is none; comparing two indexes tells which came first.
    const auto step = [&](uintptr_t command) {
        return std::find_if(host.messages.cbegin(), host.messages.cend(),
                            [command](const Msg& m) { return m.message == kHost && m.wParam == command; })
            - host.messages.cbegin();
    };
    EXPECT_LT(step(2), step(1)) << "placed before shown";
    EXPECT_EQ(fakes.creations.count(CDlgConfigMain::PageFrame), 0u);  // created on first show only
    // The info bar shows the camera task's title text.
    EXPECT_EQ(dlg.findChild<CInfobarCtrl*>()->GetTitle(), GetLangText("M010002"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("DVR Config"));
    // The window has a fixed 1024 by 768 size and stays above other windows.
    EXPECT_EQ(dlg.size(), QSize(1024, 768));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);

    // A page opened later: placed, then shown.
    fakes.setup[CDlgConfigMain::PageFrame] = [](FakePage& p) { p.preview = true; };
    // Cleared so step() and the counts below see only this page switch.
    host.messages.clear();
    dlg.ShowPage(CDlgConfigMain::PageFrame);
    ASSERT_EQ(host.Commands(kHost, 1).size(), 1);
    ASSERT_EQ(host.Commands(kHost, 2).size(), 1);
    EXPECT_LT(step(2), step(1)) << "placed before shown";
}

TEST_F(DlgConfigMainTest, ReadsDiskMasksFromTheRegistry)
{
    GetConfigApp().m_Reg.WriteInt("SITEINFO", "DATAHDDMASK", 0x18);
    GetConfigApp().m_Reg.WriteInt("CURRENT_DRV", "CURRENT_DRV", 4);
    // Opening alone copies both registry values into the application object; 0x18 and 4 come back
    // unchanged.
    Open();
    EXPECT_EQ(GetConfigApp().m_nDataHddMask, 0x18);
    EXPECT_EQ(GetConfigApp().m_nCurrentDrive, 4);
}

TEST_F(DlgConfigMainTest, TaskPaneListsTenSetupTasksLocallyAndNoNetworkRemotely)
{
    // Local mode (1) lists ten setup tasks, remote mode (0) nine.
    struct Case { int mode; int tasks; } cases[] = {{1, 10}, {0, 9}};
    for (const Case& c : cases) {
        GetConfigApp().m_nConfigType = c.mode;
        CDlgConfigMain& dlg = Open();
        CTaskPane* pane = dlg.findChild<CTaskPane*>();
        ASSERT_TRUE(pane);
        // Two expanded groups: header, tasks, header, the log task.
        EXPECT_EQ(pane->count(), c.tasks + 3) << c.mode;
        EXPECT_TRUE(pane->IsGroup(0));
        // The second header sits right after the last task: row 11 locally, row 10 remotely.
        EXPECT_TRUE(pane->IsGroup(c.tasks + 1));
        EXPECT_EQ(pane->IsExpanded(GetLangText("M010001")), 1);
        EXPECT_EQ(pane->IsExpanded(GetLangText("M020001")), 1);
        // Destroyed so the next case's Open builds a new pane in the new mode.
        dialog.reset();
    }
}

TEST_F(DlgConfigMainTest, TaskCommandsShowPagesAndCreateEachOnce)
{
    CDlgConfigMain& dlg = Open();
    CTaskPane* pane = dlg.findChild<CTaskPane*>();
    // The frame command is sent twice to show that returning to a built page reuses it.
    emit pane->taskCommand(32793);   // recording frame
    emit pane->taskCommand(32792);   // camera
    emit pane->taskCommand(32793);
    EXPECT_EQ(dlg.CurrentPage(), CDlgConfigMain::PageFrame);
    EXPECT_EQ(fakes.creations[CDlgConfigMain::PageFrame], 1);
    EXPECT_EQ(fakes.creations[CDlgConfigMain::PageCamera], 1);
    // Only the current page is visible; the camera page is kept but hidden.
    EXPECT_TRUE(fakes.created[CDlgConfigMain::PageFrame]->isVisibleTo(&dlg));
    EXPECT_FALSE(fakes.created[CDlgConfigMain::PageCamera]->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.findChild<CInfobarCtrl*>()->GetTitle(), GetLangText("M010003"));
    // Pages fill the page area.
    EXPECT_EQ(fakes.created[CDlgConfigMain::PageFrame]->geometry(), QRect(QPoint(0, 0), dlg.PageArea()->size()));
}

TEST_F(DlgConfigMainTest, PagesNotInThisBuildHaveTheirTasksDisabled)
{
    // Only the camera page has a factory in this build.
    CDlgConfigMain& dlg = Open({CDlgConfigMain::PageCamera});
    CTaskPane* pane = dlg.findChild<CTaskPane*>();
    // Row 0 is the setup group's header, rows 1-10 its tasks.
    ASSERT_TRUE(pane->GetTask(1));
    EXPECT_TRUE(pane->GetTask(1)->m_bEnabled);
    for (int row = 2; row <= 10; ++row) {
        ASSERT_TRUE(pane->GetTask(row)) << row;
        EXPECT_FALSE(pane->GetTask(row)->m_bEnabled) << row;
    }
    // Row 11 is the second group's header, so row 12 is the log task, disabled too.
    EXPECT_FALSE(pane->GetTask(12)->m_bEnabled);  // the log viewer
    // A command for a page with no factory creates nothing and leaves Page returning null.
    dlg.OnCommand(32794);  // schedule: not built, nothing created
    EXPECT_EQ(dlg.Page(CDlgConfigMain::PageSchedule), nullptr);
}

TEST_F(DlgConfigMainTest, ClosingWithoutChangesAsksNothing)
{
    // What the host hears after the opening command: command 5 in both modes, and in remote mode
    // also the remote close message with wParam 1.
    struct Case { int mode; QList<Msg> tail; } cases[] = {
        {1, {{kHost, 5, 0}}},
        {0, {{kHost, 5, 0}, {WM_REMOTE_CONFIG_CLOSE, 1, 0}}},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        prompter->boxes.clear();
        // Mode is set back to local explicitly, since the shared application keeps whatever the
        // previous case left.
        if (c.mode == 1)
            GetConfigApp().m_nConfigType = 1;
        else
            UseRemote();
        CDlgConfigMain& dlg = Open();
        // Pages store values equal to what is in force: not a change.
        StageOnStore(CDlgConfigMain::PageCamera, "800000", "50");
        // A second page is built so closing has more than one created page to ask.
        dlg.ShowPage(CDlgConfigMain::PageFrame);
        QTest::mouseClick(Button("closeButton"), Qt::LeftButton);
        EXPECT_TRUE(prompter->boxes.isEmpty()) << c.mode;
        // mid(1) skips the opening command 0 that every dialog sends.
        EXPECT_EQ(host.messages.mid(1), c.tail) << c.mode;
        // Closing with nothing to save still ends the dialog as accepted.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        dialog.reset();
        // The session is deleted between cases, as TearDown does.
        delete GetConfigApp().m_pSession;
        GetConfigApp().m_pSession = nullptr;
    }
}

TEST_F(DlgConfigMainTest, LocalApplyOfSettingsTellsTheHostTheMask)
{
    // Staged before Open so the camera page, built at open, writes 70 when apply stores it.
    StageOnStore(CDlgConfigMain::PageCamera, "800000", "70");
    CDlgConfigMain& dlg = Open();
    GetConfigApp().m_nDataHddMask = 0x30;  // chosen on the disk page
    QTest::mouseClick(Button("applyButton"), Qt::LeftButton);

    // Command 3 carries the mask of what changed in its lParam.
    const auto applied = host.Commands(kHost, 3);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_NE(applied[0].lParam, 0);
    // No schedule changed and nothing was declined, so bits 0x4 and 0x200 are both clear; 0x204
    // masks the two.
    EXPECT_EQ(applied[0].lParam & 0x204, 0);
    // Exactly one box, S010002, under caption A010019.
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
    EXPECT_EQ(prompter->boxes[0].caption, GetLangText("A010019"));
    EXPECT_EQ(Stored("800000"), QStringLiteral("70"));
    // After a successful apply the configuration database reports no pending change.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
    // A local apply writes the disk mask chosen in the application object to the registry.
    EXPECT_EQ(GetConfigApp().m_Reg.GetInt("SITEINFO", "DATAHDDMASK", 0), 0x30u);
    // The registry already said 30-frame standard (default 2): no restart notice.
    EXPECT_FALSE(prompter->Texts().contains(GetLangText("F010021")));
    // Applying leaves the current page where it was.
    EXPECT_EQ(dlg.CurrentPage(), CDlgConfigMain::PageCamera);
}

TEST_F(DlgConfigMainTest, ChangedVideoStandardIsWrittenAndAnnouncedOnce)
{
    // Differs from the registry's default 2, so the first apply must write it and announce it.
    GetConfigApp().m_HwInfo.videoStandard = 1;
    StageOnStore(CDlgConfigMain::PageCamera, "800000", "70");
    Open();
    QTest::mouseClick(Button("applyButton"), Qt::LeftButton);
    EXPECT_EQ(GetConfigApp().m_Reg.GetInt("SITEINFO", "VIDEOTYPE", 2), 1u);
    // The video-standard notice comes before the success box.
    EXPECT_EQ(prompter->Texts(), (QStringList{GetLangText("F010021"), GetLangText("S010002")}));
    // The registry now holds 1, so a second apply with another change shows only the success box.
    prompter->boxes.clear();
    SaveSetting(*FindSettingRow("800001"), 0, "60");
    dialog->OnApply();
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
}

TEST_F(DlgConfigMainTest, ApplyWithNothingChangedShowsNothingButKeepsTheDiskMask)
{
    Open();
    // Only the disk mask changes; no database or page has a pending change.
    GetConfigApp().m_nDataHddMask = 0x8;
    dialog->OnApply();
    EXPECT_TRUE(prompter->boxes.isEmpty());
    EXPECT_TRUE(host.Commands(kHost, 3).isEmpty());
    // Even with no box and no command 3, the registry still receives the new mask.
    EXPECT_EQ(GetConfigApp().m_Reg.GetInt("SITEINFO", "DATAHDDMASK", 0), 0x8u);
}

TEST_F(DlgConfigMainTest, ScheduleAloneInLocalModeSendsOnlyTheScheduleCommand)
{
    // Three pending schedule changes and nothing else.
    fakes.setup[CDlgConfigMain::PageSchedule] = [](FakePage& p) { p.pending = 3; };
    CDlgConfigMain& dlg = Open();
    dlg.ShowPage(CDlgConfigMain::PageSchedule);
    dlg.OnApply();
    // Local apply with only schedule changes sends command 10 and no command 3.
    EXPECT_EQ(host.Commands(kHost, 10).size(), 1);
    EXPECT_TRUE(host.Commands(kHost, 3).isEmpty());
    // The schedule page saves its file exactly once.
    EXPECT_EQ(fakes.created[CDlgConfigMain::PageSchedule]->savedFiles, 1);
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
}

TEST_F(DlgConfigMainTest, AFileSaveThatFailsIsNotReportedAsAppliedAndIsTriedAgain)
{
    const QString denied = "Schedule.dat: Permission denied";
    const QString full = "2026-12-25.ss: No space left on device";
    // Each case names the file whose save fails and what must still go out: a failed schedule
    // stops command 10 and keeps bit 0x4 out of the mask, while a failed special-day file does not
    // stop a saved schedule from being announced as 10 then 3 with 0x4 set.
    struct Case {
        const char* name;
        bool remote;
        QString scheduleError;  // empty: the schedule saves
        QString specialError;
        const char* brightness; // a camera setting changed too, unless empty
        QList<uintptr_t> hostCommands;  // local: host commands after opening, in order
        QStringList calls;      // remote: requests to the recorder
        bool maskHasSchedule;   // the mask sent (host command 3 or the recorder's apply) carries 0x4
    } cases[] = {
        {"schedule alone, local", false, denied, "", "", {}, {}, false},
        {"schedule and settings, local", false, denied, "", "61", {3}, {}, false},
        {"special day fails, schedule saved, local", false, "", full, "62", {10, 3}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh page set per case, so creations and created pages do not carry over.
        fakes = FakePageSet();
        host.messages.clear();
        prompter->boxes.clear();
        if (c.remote)
            UseRemote();
        // Captures the case by reference; it lives for the whole loop body.
        fakes.setup[CDlgConfigMain::PageSchedule] = [&c](FakePage& p) {
            p.pending = 2;
            p.saveError = c.scheduleError;
        };
        fakes.setup[CDlgConfigMain::PageSpecialDay] = [&c](FakePage& p) {
            // Only a page that will fail has a pending change, so a saving special-day page adds
            // no work.
            p.pending = c.specialError.isEmpty() ? 0 : 1;
            p.saveError = c.specialError;
        };
        // Cases without a brightness leave the camera page storing nothing.
        if (*c.brightness)
            StageOnStore(CDlgConfigMain::PageCamera, "800000", c.brightness);
        CDlgConfigMain& dlg = Open();
        dlg.ShowPage(CDlgConfigMain::PageSchedule);
        dlg.ShowPage(CDlgConfigMain::PageSpecialDay);
        dlg.OnApply();

        QList<uintptr_t> commands;
        uint32_t mask = 0;
        // Collects the commands after the opening one, and takes the mask from command 3 if it was
        // sent.
        for (const Msg& m : host.messages.mid(1)) {
            commands << m.wParam;
            if (m.wParam == 3)
                mask = uint32_t(m.lParam);
        }
        QStringList calls;
        // Remote requests keep their first two words, but the apply request keeps only its verb
        // and its second word is parsed as a hex mask.
        for (const QString& call : c.remote ? session->calls : QStringList()) {
            calls << call.section(' ', 0, c.remote && call.startsWith("SendConfigApply") ? 0 : 1);
            if (call.startsWith("SendConfigApply"))
                mask = call.section(' ', 1).toUInt(nullptr, 16);
        }
        EXPECT_EQ(commands, c.hostCommands);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ((mask & 0x4) != 0, c.maskHasSchedule);
        // One warning naming each file that failed and why; no word of an apply.
        const QStringList failed = QStringList{c.scheduleError, c.specialError}.filter(QRegularExpression("."));
        ASSERT_EQ(prompter->boxes.size(), 1);
        // Heading S010003, a blank line, then one line per failed file with its reason.
        EXPECT_EQ(prompter->boxes[0].text, GetLangText("S010003") + "\n\n" + failed.join('\n'));
        EXPECT_EQ(prompter->boxes[0].caption, GetLangText("A010019"));
        // At least one page still holds its pending changes after the failed save.
        EXPECT_GT(dlg.Page(CDlgConfigMain::PageSchedule)->CountPendingChanges() + dlg.Page(CDlgConfigMain::PageSpecialDay)->CountPendingChanges(), 0);

        // Once the files can be written, the next apply saves them and says so.
        prompter->boxes.clear();
        // With the errors cleared, the retry below can save both files.
        fakes.created[CDlgConfigMain::PageSchedule]->saveError.clear();
        fakes.created[CDlgConfigMain::PageSpecialDay]->saveError.clear();
        dlg.OnApply();
        EXPECT_EQ(dlg.Page(CDlgConfigMain::PageSchedule)->CountPendingChanges(), 0);
        EXPECT_EQ(dlg.Page(CDlgConfigMain::PageSpecialDay)->CountPendingChanges(), 0);
        // The retry reports success in a single box.
        EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});

        dialog.reset();
        delete GetConfigApp().m_pSession;
        GetConfigApp().m_pSession = nullptr;
        session = nullptr;
        // Back to local mode for the next case.
        GetConfigApp().m_nConfigType = 1;
    }
}

TEST_F(DlgConfigMainTest, RemoteApplyOfUsersAloneSendsUsersOnlyAndReloadsNoSettings)
{
    UseRemote();
    CDlgConfigMain& dlg = Open();
    AddUser("guard");
    dlg.OnApply();
    // Users alone stage only the user file, then a commit with mask 0x0.
    EXPECT_EQ(session->calls, (QStringList{"Stage config/User.dat", "Commit 0x0"}));
    // Remote apply sends nothing to the host.
    EXPECT_TRUE(host.Commands(kHost, 3).isEmpty());
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
    QStringList ids;
    GetConfigApp().m_UserDB.GetUserIDs(ids);
    EXPECT_TRUE(ids.contains("guard"));
    // The new user is kept and the user database no longer reports a change.
    EXPECT_EQ(GetConfigApp().m_UserDB.CheckChanged(), 0u);
}

TEST_F(DlgConfigMainTest, RemoteApplySendsTheFilesAsTheApplyLeavesThemWithTheWholeMask)
{
    UseRemote();
    GetConfigApp().m_nDataHddMask = 0x10;
    StageOnStore(CDlgConfigMain::PageCamera, "800000", "70");
    fakes.setup[CDlgConfigMain::PageSchedule] = [](FakePage& p) {
        p.pending = 1;
        p.schedule.Set(1, 0, 5, 'C');
    };
    CDlgConfigMain& dlg = Open();
    dlg.ShowPage(CDlgConfigMain::PageSchedule);
    AddUser("guard");
    // Read before apply, while the user changes are still pending; the commit mask must contain
    // these bits.
    const uint32_t users = GetConfigApp().m_UserDB.CheckChanged();
    dlg.OnApply();
    // Three stagings in order schedule, users, configuration, then the commit whose second word is
    // the hex mask.
    ASSERT_EQ(session->calls.size(), 4);
    EXPECT_EQ(session->calls[0], "Stage config/Schedule.dat");
    EXPECT_EQ(session->calls[1], "Stage config/User.dat");
    EXPECT_EQ(session->calls[2], "Stage config/config.dat");
    bool ok = false;
    const uint32_t mask = session->calls[3].section(' ', 1).toUInt(&ok, 16);
    ASSERT_TRUE(ok);
    // The schedule change sets bit 0x4 in the remote mask too.
    EXPECT_EQ(mask & 0x4, 0x4u);
    EXPECT_EQ(mask & users, users);
    // Nothing reaches the host or the registry in remote mode.
    EXPECT_EQ(host.messages, (QList<Msg>{{kHost, 0, 0}}));
    // GetInt returns its default 7, so the key was never written in remote mode.
    EXPECT_EQ(GetConfigApp().m_Reg.GetInt("SITEINFO", "DATAHDDMASK", 7), 7u);

    // What went out is what the apply put in force.
    ASSERT_EQ(session->appliedFiles.size(), 3u);
    // The schedule file carries the cell the page set at day 1, slot 0, position 5.
    EXPECT_EQ(session->appliedFiles[0].content.at(CScheduleTable::Offset(1, 0, 5)), 'C');
    // The sent configuration file is written under config/ in a temporary folder and opened as a
    // database of its own, proving it is whole and holds the new brightness.
    QTemporaryDir sent;
    ASSERT_TRUE(QDir(sent.path()).mkpath("config"));
    QFile file(sent.path() + "/config/config.dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(session->appliedFiles[2].content);
    file.close();
    CConfigDatabase copy;
    // OpenConfigDB takes the base folder with a trailing slash and looks for config/config.dat
    // inside.
    ASSERT_TRUE(copy.OpenConfigDB(sent.path() + '/')) << copy.LastError().toStdString();
    QString brightness;
    ASSERT_TRUE(copy.GetModData("800000", 0, brightness));
    EXPECT_EQ(brightness, "70");
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
    // The schedule page saved its file once, during this apply.
    EXPECT_EQ(fakes.created[CDlgConfigMain::PageSchedule]->savedFiles, 1);
}

TEST_F(DlgConfigMainTest, ARemoteApplyTheRecorderDoesNotConfirmLeavesEveryChangePendingAndIsSentWholeAgain)
{
    struct Case {
        const char* name;
        const char* refuse;   // the file the recorder refuses, or none
        bool lost;            // the link is lost after the commit went out
        const char* heading;
        QStringList lines;
        const char* brightness;  // staged anew in each case
        const char* user;
    } cases[] = {
        {"a file refused", "config/Schedule.dat", false, "S010004",
         {"config/Schedule.dat: the recorder refused its content", "the recorder refused a file of this apply",
          "Received by the recorder but not put in force: config/User.dat, config/config.dat"}, "71", "guard"},
        {"connection lost before the answer", "", true, "S010005", {"the connection to the recorder is lost"}, "72", "porter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes = FakePageSet();
        prompter->boxes.clear();
        UseRemote();
        // The fake either refuses one staged file or drops the link after the commit.
        session->refuseApplyFile = c.refuse;
        session->applyLost = c.lost;
        StageOnStore(CDlgConfigMain::PageCamera, "800000", c.brightness);
        fakes.setup[CDlgConfigMain::PageSchedule] = [](FakePage& p) { p.pending = 1; };
        CDlgConfigMain& dlg = Open();
        dlg.ShowPage(CDlgConfigMain::PageSchedule);
        AddUser(c.user);
        // The comma operator runs UpdateChangeCount first, then reads the refreshed count.
        const int count = (dlg.UpdateChangeCount(), dlg.ChangeCount());
        dlg.OnApply();

        ASSERT_EQ(prompter->boxes.size(), 1);
        // One box: the case's heading, a blank line, then its lines.
        EXPECT_EQ(prompter->boxes[0].text, GetLangText(c.heading) + "\n\n" + c.lines.join('\n'));
        // Nothing is cleared: both databases still report changes, the schedule was not saved, the
        // change count is unchanged and nothing counts as applied.
        EXPECT_NE(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
        EXPECT_NE(GetConfigApp().m_UserDB.CheckChanged(), 0u);
        EXPECT_EQ(fakes.created[CDlgConfigMain::PageSchedule]->savedFiles, 0);
        EXPECT_EQ(dlg.ChangeCount(), count);
        EXPECT_TRUE(session->appliedFiles.empty());

        // Once the recorder takes it, the same whole set goes out and is committed.
        session->refuseApplyFile.clear();
        session->applyLost = false;
        session->calls.clear();
        prompter->boxes.clear();
        dlg.OnApply();
        // The retry stages the same three files in the same order.
        EXPECT_EQ(session->calls.mid(0, 3),
                  (QStringList{"Stage config/Schedule.dat", "Stage config/User.dat", "Stage config/config.dat"}));
        EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
        EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
        EXPECT_EQ(GetConfigApp().m_UserDB.CheckChanged(), 0u);
        // A confirmed apply clears both databases and the dialog's change count.
        EXPECT_EQ(dlg.ChangeCount(), 0);

        dialog.reset();
        delete GetConfigApp().m_pSession;
        GetConfigApp().m_pSession = nullptr;
        session = nullptr;
    }
}

TEST_F(DlgConfigMainTest, DecliningToSaveDiscardsAndReportsTheMask)
{
    StageOnStore(CDlgConfigMain::PageCamera, "800000", "70");
    CDlgConfigMain& dlg = Open();
    AddUser("guard");
    // The close question will be answered No.
    prompter->answers.push_back(QMessageBox::No);
    dlg.OnClose();

    ASSERT_EQ(prompter->boxes.size(), 1);
    EXPECT_EQ(prompter->boxes[0].text, GetLangText("S010001"));
    // The close question offers Yes, No and Cancel.
    EXPECT_EQ(prompter->boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const auto declined = host.Commands(kHost, 4);
    ASSERT_EQ(declined.size(), 1);
    // Declining sends command 4 with bit 0x200 set plus the bits of what changed.
    EXPECT_EQ(declined[0].lParam & 0x200, 0x200);
    EXPECT_NE(declined[0].lParam & ~0x200, 0);
    // The close command 5 is the last message.
    EXPECT_EQ(host.messages.last(), (Msg{kHost, 5, 0}));
    // The staged brightness is discarded, and so is the new user.
    EXPECT_EQ(Stored("800000"), kNone);
    QStringList ids;
    GetConfigApp().m_UserDB.GetUserIDs(ids);
    EXPECT_FALSE(ids.contains("guard"));
}

TEST_F(DlgConfigMainTest, CancellingTheCloseQuestionKeepsTheWindowAndEveryChange)
{
    // Cancel is also what Escape answers in the box.
    StageOnStore(CDlgConfigMain::PageCamera, "800000", "70");
    CDlgConfigMain& dlg = Open();
    dlg.show();
    AddUser("guard");
    // Cancel keeps the window open; the dialog's result stays 0.
    prompter->answers.push_back(QMessageBox::Cancel);
    dlg.OnClose();

    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010001")});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    // Neither the decline command 4 nor the close command 5 is sent.
    EXPECT_TRUE(host.Commands(kHost, 4).isEmpty());
    EXPECT_TRUE(host.Commands(kHost, 5).isEmpty());
    EXPECT_EQ(Stored("800000"), "70");
    QStringList ids;
    GetConfigApp().m_UserDB.GetUserIDs(ids);
    EXPECT_TRUE(ids.contains("guard"));

    // The title bar's close asks again.
    prompter->answers.push_back(QMessageBox::Cancel);
    // close() goes through the same question, giving a second box.
    dlg.close();
    EXPECT_EQ(prompter->boxes.size(), 2);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(DlgConfigMainTest, AnsweringYesOnCloseApplies)
{
    StageOnStore(CDlgConfigMain::PageCamera, "800000", "70");
    // Replaces the setup staged above for the same page, adding a preview while still storing 70.
    fakes.setup[CDlgConfigMain::PageCamera] = [](FakePage& p) {
        p.preview = true;
        p.onStore = [](bool) { SaveSetting(*FindSettingRow("800000"), 0, "70"); };
    };
    CDlgConfigMain& dlg = Open();
    prompter->answers.push_back(QMessageBox::Yes);
    dlg.OnClose();
    EXPECT_EQ(prompter->Texts(), (QStringList{GetLangText("S010001"), GetLangText("S010002")}));
    EXPECT_EQ(host.Commands(kHost, 3).size(), 1);
    EXPECT_TRUE(host.Commands(kHost, 4).isEmpty());
    // Closing hides the camera page's preview panel.
    EXPECT_TRUE(fakes.created[CDlgConfigMain::PageCamera]->Preview()->Panel()->isHidden());
    // The database is closed and reopened from disk to show the value survived the dialog's
    // destruction.
    dialog.reset();  // destroyed: the transaction is committed
    GetConfigApp().m_ConfigDB.CloseConfigDB();
    ASSERT_TRUE(GetConfigApp().m_ConfigDB.OpenConfigDB(BaseDir()));
    EXPECT_EQ(Stored("800000"), QStringLiteral("70"));
}

TEST_F(DlgConfigMainTest, ANewSoundFileAloneAsksOnCloseInLocalModeOnly)
{
    struct Case { int mode; int boxes; } cases[] = {{1, 1}, {0, 0}};
    for (const Case& c : cases) {
        prompter->boxes.clear();
        if (c.mode == 1)
            GetConfigApp().m_nConfigType = 1;
        else
            UseRemote();
        // A new sound file on the sensor page is the only change.
        fakes.setup[CDlgConfigMain::PageSensor] = [](FakePage& p) { p.newSound = true; };
        CDlgConfigMain& dlg = Open();
        dlg.ShowPage(CDlgConfigMain::PageSensor);
        prompter->answers.push_back(QMessageBox::No);
        dlg.OnClose();
        // Locally one close question is asked; remotely none.
        EXPECT_EQ(prompter->boxes.size(), c.boxes) << c.mode;
        dialog.reset();
        delete GetConfigApp().m_pSession;
        GetConfigApp().m_pSession = nullptr;
    }
}

TEST_F(DlgConfigMainTest, StoresOnlyCreatedPagesWithFilesOnApplyInLocalMode)
{
    QList<std::pair<int, bool>> order;
    for (int index : {CDlgConfigMain::PageSystem, CDlgConfigMain::PageCamera, CDlgConfigMain::PageSensor}) {
        // Each store records the page index and whether files were stored with it.
        fakes.setup[index] = [&order, index](FakePage& p) {
            p.onStore = [&order, index](bool withFiles) { order.append({index, withFiles}); };
        };
    }
    CDlgConfigMain& dlg = Open();
    dlg.ShowPage(CDlgConfigMain::PageSystem);
    dlg.ShowPage(CDlgConfigMain::PageSensor);
    // Drops stores recorded while opening and switching pages.
    order.clear();
    dlg.OnApply();
    using P = std::pair<int, bool>;
    ASSERT_GE(order.size(), 3);
    // Apply stores exactly the three created pages, with files, in this order.
    EXPECT_EQ(order.mid(0, 3), (QList<P>{{0, true}, {5, true}, {9, true}}));
    // Counting the changes left afterwards stores the controls again, never with files.
    for (const P& store : order.mid(3))
        EXPECT_FALSE(store.second) << store.first;
    order.clear();
    dlg.OnClose();
    // Close stores each created page once, without files.
    EXPECT_EQ(order, (QList<P>{{0, false}, {5, false}, {9, false}}));
}

TEST_F(DlgConfigMainTest, MovingTheDialogPlacesTheHostsPictureAgain)
{
    fakes.setup[CDlgConfigMain::PageCamera] = [](FakePage& p) { p.preview = true; };
    CDlgConfigMain& dlg = Open();
    dlg.show();
    // The first placement arrives asynchronously after show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Commands(kHost, 2).isEmpty(); }, 1000));
    const qsizetype before = host.Commands(kHost, 2).size();
    dlg.move(dlg.pos() + QPoint(40, 30));
    // Moving the window sends another place command.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.Commands(kHost, 2).size() > before; }, 1000));
}

TEST_F(DlgConfigMainTest, PagesKeepGreyTextForDisabledControls)
{
    CDlgConfigMain& dlg = Open();
    const QPalette pal = fakes.created[CDlgConfigMain::PageCamera]->palette();
    EXPECT_EQ(pal.color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    EXPECT_NE(pal.color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::black));
    EXPECT_NE(pal.color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::black));
    // Pages use a light 0xF3F3F3 background with black active text.
    EXPECT_EQ(pal.color(QPalette::Window), QColor(0xF3F3F3));
    // ...and grey that stands out from the light page, not the dark frame's white.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        EXPECT_GT(qGray(0xF3F3F3) - qGray(pal.color(QPalette::Disabled, role).rgb()), 60) << role;
    (void)dlg;
}

TEST_F(DlgConfigMainTest, EscapeDoesNotEndTheDialog)
{
    CDlgConfigMain& dlg = Open();
    dlg.show();
    // Escape neither hides the dialog nor sends close command 5.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(host.Commands(kHost, 5).size(), 0);
}

TEST_F(DlgConfigMainTest, RemoteDialogIsCentredLocalAtTheOrigin)
{
    CDlgConfigMain& local = Open();
    // A local dialog opens at the screen origin.
    EXPECT_EQ(local.pos(), QPoint(0, 0));
    dialog.reset();
    UseRemote();
    CDlgConfigMain& remote = Open();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A remote dialog is centred: on a 1920 by 1080 screen it opens at (448, 156).
    EXPECT_EQ(remote.pos(), QPoint((screen.width() - 1024) / 2, (screen.height() - 768) / 2));
}

} // namespace

namespace {

// Dialog shown with preview pages on camera, frame and motion, ready to receive frame events
// through Send.
class FrameRoutingTest : public DlgConfigMainTest
{
protected:
    void SetUp() override
    {
        DlgConfigMainTest::SetUp();
        for (int index : {CDlgConfigMain::PageCamera, CDlgConfigMain::PageFrame, CDlgConfigMain::PageMotion})
            fakes.setup[index] = [](FakePage& p) { p.preview = true; };
        // Replaces the motion page's entry set by the loop, adding the motion flag.
        fakes.setup[CDlgConfigMain::PageMotion] = [](FakePage& p) { p.preview = p.motion = true; };
        // Motion parameter the tests expect to see in measurements of frames on road 2.
        GetConfigApp().m_HwInfo.motionParam = 7;
        GetConfigApp().m_HwInfo.boardKind = 3;  // the pictures are painted here, not by the host
        // Shown so the current page counts as visible for frame routing.
        Open();
        dialog->show();
    }

    // Sends a frame event straight to the dialog; wParam picks the road. withPixels false sends a
    // null pixel pointer.
    void Send(uintptr_t wParam, uint32_t camera, uint32_t width, uint32_t height, bool withPixels = true)
    {
        // Two bytes per pixel: a 2 by 1 frame is 4 bytes. The buffer is a member so its data
        // outlives the call, though sendEvent delivers synchronously anyway.
        pixels = QByteArray(int(width * height * 2), '\x80');
        // The first pixel pair: black then white.
        if (pixels.size() >= 4)
            pixels.replace(0, 4, QByteArray("\x10\x80\xeb\x80", 4));
        tagFrameInfo frame;
        frame.camera = camera;
        frame.width = width;
        frame.height = height;
        frame.pixels = withPixels ? reinterpret_cast<const uint8_t*>(pixels.constData()) : nullptr;
        // The frame's address travels in lParam.
        HostMessageEvent event(WM_FRAME_TO_CONFIG, wParam, reinterpret_cast<intptr_t>(&frame), &host);
        QCoreApplication::sendEvent(dialog.get(), &event);
    }

    FakePage& PageAt(int index) { return *fakes.created[index]; }
    CChildCamDispDlg* PictureOf(int index) { return PageAt(index).Preview()->Panel(); }
    QByteArray pixels;
};

TEST_F(FrameRoutingTest, TheVisiblePageOfTheFramesCameraTakesItConverted)
{
    PageAt(CDlgConfigMain::PageCamera).Preview()->ShowCamera(3);
    CChildCamDispDlg* picture = PictureOf(CDlgConfigMain::PageCamera);
    // Frames from a camera the picture is not showing are ignored.
    Send(1, 2, 2, 1);       // another camera
    EXPECT_EQ(picture->FrameWidth(), 0);
    Send(1, 3, 2, 1);
    Send(1, 3, 706, 480);   // wider than the picture buffer: dropped
    Send(1, 3, 704, 578);
    Send(7, 3, 4, 1);       // not a frame command
    // The oversized frames and command 7 leave the earlier 2 by 1 frame in place.
    ASSERT_EQ(picture->FrameWidth(), 2);
    ASSERT_EQ(picture->FrameHeight(), 1);
    // Black then white, stretched over the panel.
    const QImage shot = picture->grab().toImage();
    // Samples the middle row at a quarter and three quarters across, one point inside each
    // stretched pixel.
    const int y = shot.height() / 2;
    EXPECT_EQ(shot.pixelColor(shot.width() / 4, y), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(shot.width() * 3 / 4, y), QColor(Qt::white));
}

TEST_F(FrameRoutingTest, HiddenPagesGetNothingAndTheMotionPageMeasuresFirst)
{
    dialog->ShowPage(CDlgConfigMain::PageMotion);
    FakePage& motion = PageAt(CDlgConfigMain::PageMotion);
    PageAt(CDlgConfigMain::PageCamera).Preview()->ShowCamera(1);
    motion.Preview()->ShowCamera(1);
    Send(1, 1, 704, 576);
    // The motion page measures before showing: the road-1 frame is measured with parameter 2 while
    // the picture is still empty, then shown; the road-2 frame is only measured, with the board's
    // 7, and its snapshot already sees the width 704 from road 1.
    Send(2, 1, 704, 576);   // measurement only, with the board's own parameter
    Send(2, 0, 704, 576);   // another camera
    // The hidden camera page gets nothing.
    EXPECT_EQ(PictureOf(CDlgConfigMain::PageCamera)->FrameWidth(), 0);
    ASSERT_EQ(motion.measured.size(), 2);
    EXPECT_EQ(motion.measured[0].param, 2);
    EXPECT_EQ(motion.measured[0].shownWidth, 0) << "measured before it is shown";
    EXPECT_EQ(motion.measured[1].param, 7);
    EXPECT_EQ(motion.measured[1].shownWidth, 704);
    EXPECT_EQ(PictureOf(CDlgConfigMain::PageMotion)->FrameWidth(), 704);
    EXPECT_EQ(PictureOf(CDlgConfigMain::PageMotion)->FrameHeight(), 576);
}

TEST_F(FrameRoutingTest, FramesOutsideTheLimitsReachNoPageOnEitherRoad)
{
    dialog->ShowPage(CDlgConfigMain::PageMotion);
    FakePage& motion = PageAt(CDlgConfigMain::PageMotion);
    motion.Preview()->ShowCamera(1);
    // Each bad frame is tried on both roads: too wide, too tall, zero width, zero height, no
    // pixels.
    for (uintptr_t road : {1u, 2u}) {
        Send(road, 1, 706, 480);
        Send(road, 1, 704, 578);
        Send(road, 1, 0, 480);
        Send(road, 1, 352, 0);
        Send(road, 1, 352, 240, false);
    }
    EXPECT_TRUE(motion.measured.isEmpty());
    EXPECT_EQ(PictureOf(CDlgConfigMain::PageMotion)->FrameWidth(), 0);
    // The limits are inclusive: 704 by 576 and 1 by 1 are both measured on road 2.
    Send(2, 1, 704, 576);
    Send(2, 1, 1, 1);
    ASSERT_EQ(motion.measured.size(), 2);
    EXPECT_EQ(motion.measured[0].param, 7);
    EXPECT_EQ(motion.measured[1].param, 7);
}

TEST_F(FrameRoutingTest, RecordingPageTakesFramesOfItsPreviewCamera)
{
    dialog->ShowPage(CDlgConfigMain::PageFrame);
    FakePage& frame = PageAt(CDlgConfigMain::PageFrame);
    // The recording page's preview starts on the current camera.
    EXPECT_EQ(frame.Preview()->Camera(), GetConfigApp().m_nCurCamera);
    frame.Preview()->ShowCamera(5);
    Send(1, 5, 352, 240);
    EXPECT_EQ(PictureOf(CDlgConfigMain::PageFrame)->FrameWidth(), 352);
    EXPECT_EQ(PictureOf(CDlgConfigMain::PageFrame)->FrameHeight(), 240);
}

TEST_F(FrameRoutingTest, WhileTheLinkIsDownABarSaysSoApplyIsOffAndNoPictureCountsAsLive)
{
    auto* bar = dialog->findChild<QWidget*>("linkBar");
    auto* text = dialog->findChild<QLabel*>("linkText");
    QPushButton* apply = Button("applyButton");
    ASSERT_TRUE(bar && text && apply);
    EXPECT_FALSE(bar->accessibleName().isEmpty());
    EXPECT_FALSE(text->accessibleName().isEmpty());
    EXPECT_TRUE(bar->isHidden());
    FakePage& camera = PageAt(CDlgConfigMain::PageCamera);
    camera.Preview()->ShowCamera(3);
    CChildCamDispDlg* picture = PictureOf(CDlgConfigMain::PageCamera);
    Send(1, 3, 2, 1);  // black then white
    // Grey level a quarter of the way down in the white half of the picture.
    const auto whiteShade = [picture] {
        const QImage shot = picture->grab().toImage();
        return qGray(shot.pixel(shot.width() * 3 / 4, shot.height() / 4));
    };
    EXPECT_EQ(whiteShade(), 255);
    // True when the page still covers the whole page area at its origin.
    const auto fillsTheArea = [&](const FakePage& page) { return page.geometry() == QRect(QPoint(0, 0), dialog->PageArea()->size()); };

    CDlgConfigMain::LinkStatus lost;
    lost.state = CDlgConfigMain::LinkStatus::Reconnecting;
    lost.recorder = "Gate";
    // 4000 ms reads as "in 4 s"; the bar counts down on its own.
    lost.nextTryMs = 4000;
    dialog->SetLinkState(lost);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("Connection to Gate lost \u2014 reconnecting in 4 s\u2026"));
    // Apply is off while the link is down, and its disabled text is more than 60 grey levels
    // lighter.
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_GT(qGray(apply->palette().color(QPalette::Active, QPalette::ButtonText).rgb())
                  - qGray(apply->palette().color(QPalette::Disabled, QPalette::ButtonText).rgb()), 60)
        << "and looks it";
    EXPECT_EQ(picture->NotLiveNote(), QStringLiteral("No live video \u2014 connection lost"));
    EXPECT_LT(whiteShade(), 128) << "the last picture is dimmed under the note";
    EXPECT_GE(dialog->PageArea()->mapTo(dialog.get(), QPoint(0, 0)).y(), bar->geometry().bottom()) << "the bar sits above the pages";
    EXPECT_TRUE(fillsTheArea(camera));
    // Within two seconds the countdown reaches 3 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->text().contains("in 3 s"); }, 2000)) << text->text().toStdString();
    // With no next try time, no countdown is shown.
    lost.nextTryMs = 0;
    dialog->SetLinkState(lost);
    EXPECT_EQ(text->text(), QStringLiteral("Connection to Gate lost \u2014 reconnecting\u2026"));

    CDlgConfigMain::LinkStatus refused;
    refused.state = CDlgConfigMain::LinkStatus::Refused;
    refused.recorder = "Gate";
    refused.reason = "the recorder refused the login";
    refused.details = "The recorder Gate refused the login of \"administrator\".";
    dialog->SetLinkState(refused);
    // A refused link shows the reason after the name; the details go to the bar's tooltip.
    EXPECT_EQ(text->text(), QStringLiteral("Connection to Gate lost \u2014 not reconnecting: the recorder refused the login"));
    EXPECT_EQ(bar->toolTip(), refused.details);
    EXPECT_FALSE(apply->isEnabled());

    // Back: the bar goes, Apply returns, and the old picture waits for a new one.
    CDlgConfigMain::LinkStatus back;
    back.recorder = "Gate";
    dialog->SetLinkState(back);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(fillsTheArea(camera));
    // Until a new frame arrives, the old picture stays dimmed under a waiting note.
    EXPECT_EQ(picture->NotLiveNote(), QStringLiteral("Waiting for live video\u2026"));
    EXPECT_LT(whiteShade(), 128);
    Send(1, 3, 2, 1);
    // One new frame clears the note and brings back full brightness.
    EXPECT_EQ(picture->NotLiveNote(), QString());
    EXPECT_EQ(whiteShade(), 255);

    // A page first opened while the link is down shows no live picture either.
    dialog->SetLinkState(lost);
    // The frame page is built while the link is down and starts with the lost-connection note.
    dialog->ShowPage(CDlgConfigMain::PageFrame);
    EXPECT_EQ(PictureOf(CDlgConfigMain::PageFrame)->NotLiveNote(), QStringLiteral("No live video \u2014 connection lost"));
}

} // namespace
