#include "basefixture.h"

#include "fakesoundplayer.h"
#include "scriptedprompter.h"

#include "app/configapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

QString ShippedLanguageFile()
{
    return QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng");
}

void BaseFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(m_cache.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("registry"));
    QFile::copy(ShippedLanguageFile(), PathInBase(QStringLiteral("language.eng")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, PathInBase(QStringLiteral("registry")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, PathInBase(QStringLiteral("registry/user")));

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
    app.ExitInstance();
    app.m_bSkinLoaded = false;
    app.InitInstance();
    app.m_strBaseDir = BaseDir();
    app.m_strLangFile = BaseDir() + QStringLiteral("language.eng");
    auto scripted = std::make_unique<ScriptedPrompter>();
    prompter = scripted.get();
    app.SetPrompter(std::move(scripted));
    auto player = std::make_unique<FakeSoundPlayer>();
    soundPlayer = player.get();
    app.SetSoundPlayer(std::move(player));
}

void BaseFixture::TearDown()
{
    CConfigApp& app = GetConfigApp();
    app.m_ConfigDB.CloseConfigDB();
    app.m_UserDB.CloseUserDB();
    app.SetPrompter(nullptr);
    prompter = nullptr;
    app.SetSoundPlayer(nullptr);
    soundPlayer = nullptr;
}

QString BaseFixture::BaseDir() const
{
    return m_dir.path() + u'/';
}

QString BaseFixture::PathInBase(const QString& rel) const
{
    return BaseDir() + rel;
}

void BaseFixture::WriteFile(const QString& rel, const QByteArray& data) const
{
    const QString path = PathInBase(rel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

void BaseFixture::OpenDatabases()
{
    CConfigApp& app = GetConfigApp();
    ASSERT_TRUE(app.m_ConfigDB.OpenConfigDB(BaseDir()));
    ASSERT_TRUE(app.m_UserDB.OpenUserDB(BaseDir()));
}
