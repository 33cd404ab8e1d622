/*
 * Puts the application object from GetConfigApp into a known state around each test.
 * ResetApplication closes both databases, resets the fields, restarts the instance and installs a
 * scripted prompter and a fake sound player. The application owns these fakes, and the fixture
 * keeps plain pointers to them. ReleaseApplication closes the databases and removes both fakes.
 * BaseFixture calls these two from SetUp and TearDown, and opening the databases is left to
 * OpenDatabases.
 */
#include "basefixture.h"

#include "fakesoundplayer.h"
#include "scriptedprompter.h"

#include "app/configapp.h"

ApplicationFakes ResetApplication(const QString& baseDir)
{
    CConfigApp& app = GetConfigApp();
    app.m_ConfigDB.CloseConfigDB();
    app.m_UserDB.CloseUserDB();
    app.m_nConfigType = 1;
    app.m_nCurCamera = 0;
    app.m_nBackupHddMask = 0;
    app.m_nDataHddMask = 0;
    app.m_nCurrentDrive = 3;
    app.m_nDiskPageCounter = 0;
    app.m_HwInfo = tagHwInfo();
    app.m_pDvrWnd = nullptr;
    app.m_pConfigDlg = nullptr;
    app.m_pSession = nullptr;
    app.m_strVersion.clear();
    // The skin flag is cleared between ExitInstance and InitInstance. The base folder and language
    // file are set after InitInstance, so the test's paths are the ones that remain.
    app.ExitInstance();
    app.m_bSkinLoaded = false;
    app.InitInstance();
    app.m_strBaseDir = baseDir;
    app.m_strLangFile = baseDir + QStringLiteral("language.eng");
    ApplicationFakes fakes;
    auto scripted = std::make_unique<ScriptedPrompter>();
    fakes.prompter = scripted.get();
    // The application takes ownership through the unique_ptr, and fakes keeps a plain pointer that
    // tests use to script and inspect the prompter.
    app.SetPrompter(std::move(scripted));
    auto player = std::make_unique<FakeSoundPlayer>();
    fakes.soundPlayer = player.get();
    app.SetSoundPlayer(std::move(player));
    return fakes;
}

void ReleaseApplication()
{
    CConfigApp& app = GetConfigApp();
    app.m_ConfigDB.CloseConfigDB();
    app.m_UserDB.CloseUserDB();
    app.SetPrompter(nullptr);
    app.SetSoundPlayer(nullptr);
}

void OpenApplicationDatabases(const QString& baseDir)
{
    CConfigApp& app = GetConfigApp();
    // A failed ASSERT here returns only from this helper, not from the test that called it.
    ASSERT_TRUE(app.m_ConfigDB.OpenConfigDB(baseDir));
    ASSERT_TRUE(app.m_UserDB.OpenUserDB(baseDir));
}

void BaseFixture::SetUp()
{
    CoreFixture::SetUp();
    const ApplicationFakes fakes = ResetApplication(BaseDir());
    prompter = fakes.prompter;
    soundPlayer = fakes.soundPlayer;
}

void BaseFixture::TearDown()
{
    ReleaseApplication();
    // The pointers are cleared so that no test reads fakes the application no longer holds.
    prompter = nullptr;
    soundPlayer = nullptr;
}

void BaseFixture::OpenDatabases()
{
    OpenApplicationDatabases(BaseDir());
}
