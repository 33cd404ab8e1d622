/*
 * Tests for CConfigThread. SetConfigType chooses the mode, base folder and language file, and
 * SetCaptureBDInfo copies the capture board record with a frame budget chosen by model.
 * InitInstance is run without a host window, locally, with an unreadable settings file, with
 * remote sessions failing at each step, and for a full remote run. The fixture installs a session
 * factory, so a remote run receives a FakeSession that the test scripts and inspects.
 * CloseWhenOpened closes the setup dialog once it announces itself, so a run ends without an
 * operator.
 */
#include "basefixture.h"
#include "fakehost.h"
#include "fakesession.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "entry/configthread.h"
#include "app/hostmessage.h"
#include "setupwnd/dlgconfigmain.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

class ConfigThreadTest : public BaseFixture
{
protected:
    void TearDown() override
    {
        // The factory lambda captures this, so it is cleared before the fixture goes away;
        // otherwise a later run could call into a destroyed fixture.
        CConfigThread::SetSessionFactory(nullptr);
        BaseFixture::TearDown();
    }

    // The session the next remote run creates; still owned by the run.
    FakeSession* InstallSession()
    {
        auto* fake = new FakeSession;
        // The factory moves pending out, so it yields this session once; any later call gets an
        // empty pointer.
        pending.reset(fake);
        // The returned raw pointer stays usable only while the run owns the session.
        // RemoteStartFailures checks, through the destroyed flag, when that ownership ends.
        CConfigThread::SetSessionFactory([this] { return std::move(pending); });
        return fake;
    }

    // Closes the setup dialog as soon as it tells the host it is open.
    void CloseWhenOpened()
    {
        // The dialog reports itself open with WM_HOST_COMMAND and wParam 0. OnClose is queued with
        // a zero timer on the dialog, so it runs from the dialog's event loop after this handler
        // returns.
        host.onMessage = [this](const FakeHost::Message& m) {
            if (m.message == WM_HOST_COMMAND && m.wParam == 0)
                QTimer::singleShot(0, host.dialog, [this] { static_cast<CDlgConfigMain*>(host.dialog)->OnClose(); });
        };
    }

    FakeHost host;
    std::unique_ptr<CRemoteSession> pending;
};

TEST_F(ConfigThreadTest, SetConfigTypeChoosesLanguageFileAndBaseFolder)
{
    // A language code is written to the native system-scope settings; only the last case's
    // expected file takes it up.
    QSettings reg(QSettings::NativeFormat, QSettings::SystemScope, "RARADOV", "CONFIG");
    reg.setValue("SITEINFO/LANGUAGE", "deu");
    reg.sync();
    const QString base = BaseDir();
    // Type 1 with empty text changes only the mode. Type 2 treats the text as a language code.
    // With a folder as text, types 0 and 1 take it as the base folder and append "language." plus
    // a code straight after it, "eng" for type 0 and the settings code for type 1.
    struct Case {
        int type;
        QString text;
        QString baseDir;
        QString langFile;
    } cases[] = {
        {1, "", base, base + "language.eng"},                        // only the mode changes
        {2, "eng", base, base + "language.eng"},                     // a language code, registry ignored
        {2, "kor", base, base + "language.kor"},
        {0, "/srv/dvr/", "/srv/dvr/", "/srv/dvr/language.eng"},      // NETDVR has no LANGUAGE: "eng"
        {0, "/srv/dvr", "/srv/dvr", "/srv/dvrlanguage.eng"},         // no separator added
        {1, "/srv/dvr/", "/srv/dvr/", "/srv/dvr/language.deu"},      // SITEINFO's code
    };
    for (const Case& c : cases) {
        CConfigApp& app = GetConfigApp();
        // SetConfigType writes into the shared application object, so each case starts again from
        // the same base folder and file.
        app.m_strBaseDir = base;
        app.m_strLangFile = base + "language.eng";
        CConfigThread thread;
        EXPECT_EQ(thread.SetConfigType(c.type, c.text), 0);
        EXPECT_EQ(app.m_nConfigType, c.type);
        EXPECT_EQ(app.m_strBaseDir, c.baseDir) << c.type << c.text.toStdString();
        EXPECT_EQ(app.m_strLangFile, c.langFile) << c.type << c.text.toStdString();
    }
}

TEST_F(ConfigThreadTest, CaptureBoardRecordSetsTheFrameBudgetByModel)
{
    // Each row gives model, video standard and expected budget; for example 0x10412 gives 120 with
    // standard 2 and 100 with standard 1. Every record arrives with a budget of 77, which stays
    // only for the unlisted model.
    struct Case { uint32_t model; uint32_t standard; uint32_t budget; } cases[] = {
        {0x10412, 2, 120}, {0x10412, 1, 100}, {0x31612, 2, 120},
        {0x10824, 2, 240}, {0x21624, 1, 200},
        {0x11648, 2, 480}, {0x13296, 1, 400}, {0x21648, 0, 400},
        {0x13004, 2, 30}, {0x13004, 1, 25},
        {0x51204, 2, 77},  // not listed: the host's value stays
    };
    for (const Case& c : cases) {
        tagHwInfo hw;
        hw.boardModel = c.model;
        hw.videoStandard = c.standard;
        hw.frameBudget = 77;
        // The camera count is checked to pass through unchanged whatever the model.
        hw.cameraCount = 16;
        CConfigThread thread;
        thread.SetCaptureBDInfo(&hw);
        EXPECT_EQ(GetConfigApp().m_HwInfo.frameBudget, c.budget) << std::hex << c.model << " " << c.standard;
        EXPECT_EQ(GetConfigApp().m_HwInfo.cameraCount, 16u);
    }
    GetConfigApp().m_HwInfo.cameraCount = 9;
    CConfigThread thread;
    // A null record leaves the application's hardware info as it was, so the 9 set just before
    // stays.
    thread.SetCaptureBDInfo(nullptr);
    EXPECT_EQ(GetConfigApp().m_HwInfo.cameraCount, 9u);
}

TEST_F(ConfigThreadTest, WithoutHostWindowNothingOpens)
{
    CConfigThread thread;
    // Without pDvrWnd, InitInstance returns false after one message box, and neither the settings
    // database nor the skin is opened.
    EXPECT_FALSE(thread.InitInstance());
    EXPECT_EQ(prompter->Texts(), QStringList{"pDvrWnd==NULL"});
    EXPECT_FALSE(GetConfigApp().m_ConfigDB.IsOpen());
    EXPECT_FALSE(GetConfigApp().m_bSkinLoaded);
}

TEST_F(ConfigThreadTest, LocalRunOpensTheDialogAroundTheDatabasesAndEndsByItself)
{
    CloseWhenOpened();
    bool dbOpenWhileShown = false;
    // The earlier close handler is wrapped so the database state is sampled at the moment the
    // dialog announces itself, and closing still happens through previous.
    auto previous = host.onMessage;
    host.onMessage = [&](const FakeHost::Message& m) {
        if (m.wParam == 0)
            dbOpenWhileShown = GetConfigApp().m_ConfigDB.IsOpen() && GetConfigApp().m_UserDB.IsOpen();
        previous(m);
    };
    // The thread comes from CreateObject and deletes itself after finishing, which the destroyed
    // spy confirms; the test never deletes it.
    auto* thread = CConfigThread::CreateObject();
    thread->pDvrWnd = &host;
    thread->SetVersionInfo("4.2.1");
    QSignalSpy finished(thread, &CConfigThread::finished);
    QSignalSpy destroyed(thread, &QObject::destroyed);
    thread->ResumeThread();
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_TRUE(destroyed.wait(1000));

    EXPECT_TRUE(dbOpenWhileShown);
    EXPECT_EQ(GetConfigApp().m_strVersion, QStringLiteral("4.2.1"));
    EXPECT_TRUE(GetConfigApp().m_bSkinLoaded);
    // After the run, both databases are closed and the dialog pointer is cleared.
    EXPECT_FALSE(GetConfigApp().m_ConfigDB.IsOpen());
    EXPECT_FALSE(GetConfigApp().m_UserDB.IsOpen());
    EXPECT_EQ(GetConfigApp().m_pConfigDlg, nullptr);
    // The first message the host receives has wParam 0 (the dialog opening) and the last has
    // wParam 5.
    EXPECT_EQ(host.messages.first().wParam, 0u);
    EXPECT_EQ(host.messages.last().wParam, 5u);
}

TEST_F(ConfigThreadTest, UnreadableSettingsFileEndsTheRunWithOneMessage)
{
    // The settings file holds plain text, so opening it as a database fails.
    WriteFile("config/config.dat", QByteArray("not a database at all, but somebody's notes").repeated(100));
    CConfigThread thread;
    thread.pDvrWnd = &host;
    // Even this failed run returns true. The failure shows only as one message box, with no host
    // message and both databases closed.
    EXPECT_TRUE(thread.InitInstance());
    EXPECT_EQ(prompter->Texts(), QStringList{"Failed to data loading."});
    EXPECT_TRUE(host.messages.isEmpty());  // no dialog
    EXPECT_FALSE(GetConfigApp().m_ConfigDB.IsOpen());
    EXPECT_FALSE(GetConfigApp().m_UserDB.IsOpen());
}

TEST_F(ConfigThreadTest, RemoteStartFailuresEndTheRunWithoutDialog)
{
    struct Case {
        const char* name;
        bool connect;
        bool board;
        const char* failFile;
        QStringList boxes;
        QStringList calls;
    } cases[] = {
        {"connect", false, true, "", {}, {"Connect"}},
        {"board", true, false, "", {"Failed to load capture board information."},
         {"Connect", "ReqCaptureBdInfo", "Disconnect"}},
        {"special days", true, true, "Special.lst", {"Failed to data loading."},
         {"Connect", "ReqCaptureBdInfo", "ReqConfigFile config/config.dat", "ReqConfigFile config/User.dat",
          "ReqConfigFile config/Schedule.dat", "ReqConfigFile Specialday/Special.lst", "Disconnect"}},
    };
    for (const Case& c : cases) {
        // The prompter's boxes would otherwise carry over between cases.
        prompter->boxes.clear();
        FakeSession* fake = InstallSession();
        fake->connectOk = c.connect;
        fake->boardOk = c.board;
        fake->failFile = QString::fromLatin1(c.failFile);
        bool destroyed = false;
        fake->destroyed = &destroyed;
        CConfigThread thread;
        thread.pDvrWnd = &host;
        // Type 0 with empty text selects a remote run, which asks the installed factory for its
        // session.
        thread.SetConfigType(0, QString());
        EXPECT_TRUE(thread.InitInstance()) << c.name;
        EXPECT_EQ(prompter->Texts(), c.boxes) << c.name;
        EXPECT_EQ(fake->calls, c.calls) << c.name;
        EXPECT_EQ(fake->dialog, nullptr);
        EXPECT_TRUE(host.messages.isEmpty()) << c.name;
        // ExitInstance releases the session, so its destroyed flag is set and the application
        // holds no session pointer.
        thread.ExitInstance();
        EXPECT_TRUE(destroyed) << c.name;
        EXPECT_EQ(GetConfigApp().m_pSession, nullptr);
    }
}

TEST_F(ConfigThreadTest, RemoteRunFetchesFilesShowsTheDialogAndDisconnects)
{
    FakeSession* fake = InstallSession();
    fake->board.cameraCount = 8;
    fake->board.boardModel = 0x10412;
    fake->board.frameBudget = 55;   // taken as it comes, without the model's budget
    CloseWhenOpened();
    CConfigThread thread;
    thread.pDvrWnd = &host;
    thread.SetConfigType(0, QString());
    EXPECT_TRUE(thread.InitInstance());
    thread.ShowConfigDlg();  // remote: holds no dialog, does nothing

    EXPECT_TRUE(prompter->boxes.isEmpty());
    // A full remote run fetches five files and disconnects as its last call.
    EXPECT_EQ(fake->Matching("ReqConfigFile").size(), 5);
    EXPECT_EQ(fake->calls.last(), QStringLiteral("Disconnect"));
    EXPECT_EQ(GetConfigApp().m_HwInfo.cameraCount, 8u);
    EXPECT_EQ(GetConfigApp().m_HwInfo.frameBudget, 55u);
    // When the dialog closes, the host receives WM_REMOTE_CONFIG_CLOSE with wParam 1 exactly once.
    EXPECT_EQ(host.Commands(WM_REMOTE_CONFIG_CLOSE, 1).size(), 1);
    thread.ExitInstance();
}

TEST_F(ConfigThreadTest, RemoteModeWithoutNetworkClientSaysSo)
{
    CConfigThread thread;
    thread.pDvrWnd = &host;
    thread.SetConfigType(0, QString());
    EXPECT_TRUE(thread.InitInstance());
    // With no session factory installed, the remote run reports a failed connect and sends nothing
    // to the host.
    EXPECT_EQ(prompter->Texts(), QStringList{"Failed to Connect."});
    EXPECT_TRUE(host.messages.isEmpty());
}

} // namespace
