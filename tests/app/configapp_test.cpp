/*
 * Covers the shared CConfigApp object and its helpers. GetLangText reads a section and key from
 * the file at m_strLangFile, and GetRegValue and CHKLM read and write values through QSettings at
 * system scope. The tests also cover LoadSkin choosing an image set by m_nConfigType, a separate
 * host process loading the library, settings staged against the catalogue's defaults, and a clock
 * that can be held. Tests set m_strLangFile and m_nConfigType directly before the calls that read
 * them.
 */
#include "basefixture.h"

#include "app/configapp.h"
#include "store/cppsqlite3db.h"
#include "app/hklm.h"
#include "store/settingcatalogue.h"
#include "store/settinggroups.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>

namespace {

class ConfigAppTest : public BaseFixture
{
protected:
    // Writes the text as a language file and points the application at it, so every later
    // GetLangText in the test reads that file.
    void UseLanguage(const QByteArray& text)
    {
        WriteFile(QStringLiteral("language.tst"), text);
        GetConfigApp().m_strLangFile = PathInBase(QStringLiteral("language.tst"));
    }
};

TEST_F(ConfigAppTest, LangTextFallsBackToTheKey)
{
    // The file puts the key in another section, gives one key an empty value and another a quoted
    // value, and writes M010006 twice, so each lookup rule in the table has an input that tests
    // it.
    UseLanguage("[other]\nM010003=Elsewhere\n[Setup]\nm010002 = Camera  \nM010004=\nM010005=\"Quoted\"\n"
                "M010006=first\nM010006=second\n");
    CConfigApp& app = GetConfigApp();
    struct Case { const char* section; const char* key; const char* expected; } cases[] = {
        {"SETUP", "M010002", "Camera"},       // section and key without regard to case, blanks trimmed
        {"setup", "M010002", "Camera"},
        {" SETUP ", "M010002 ", "Camera"},    // names asked for are trimmed too
        {"SETUP", "M010003", "M010003"},      // only in another section
        {"SETUP", "M010004", "M010004"},      // empty value shows the key
        {"SETUP", "M010005", "Quoted"},
        {"SETUP", "M010006", "first"},        // first match wins
        {"SETUP", "X999999", "X999999"},
        {"NOPE", "M010002", "M010002"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app.GetLangText(c.section, c.key), QString::fromUtf8(c.expected)) << c.section << "/" << c.key;
}

TEST_F(ConfigAppTest, LangTextOfMissingFileIsTheKey)
{
    // A language file that does not exist gives every key back unchanged.
    GetConfigApp().m_strLangFile = PathInBase(QStringLiteral("language.none"));
    EXPECT_EQ(GetConfigApp().GetLangText("SETUP", "A010019"), QStringLiteral("A010019"));
}

TEST_F(ConfigAppTest, LangTextIsCutTo99Characters)
{
    const QByteArray hundred(100, 'x');
    // The first value is 100 ASCII characters, and the second is 120 two-byte UTF-8 characters,
    // which is 240 bytes. Both come back as 99 characters, so the limit counts characters, not
    // bytes.
    UseLanguage("[SETUP]\nL=" + hundred + "\nU=" + QByteArray("\xc3\xa9").repeated(120) + "\n");
    EXPECT_EQ(GetConfigApp().GetLangText("SETUP", "L"), QString(99, u'x'));
    EXPECT_EQ(GetConfigApp().GetLangText("SETUP", "U"), QString(99, QChar(0xe9)));
}

TEST_F(ConfigAppTest, RegValueReadsLanguageFromTheModesSection)
{
    CConfigApp& app = GetConfigApp();
    // With nothing stored, LANGUAGE reads as "eng", while the later cases with stored sections
    // return an empty string for a lowercase name or a value that was never written.
    EXPECT_EQ(app.GetRegValue("LANGUAGE"), QStringLiteral("eng"));  // nothing stored yet

    QSettings reg(QSettings::NativeFormat, QSettings::SystemScope, "RARADOV", "CONFIG");
    reg.setValue("SITEINFO/LANGUAGE", "deu");
    reg.setValue("NETDVR/LANGUAGE", "fra");
    reg.sync();

    // Modes 1 and 2 read the SITEINFO section and mode 0 reads NETDVR; value names are matched
    // with regard to case.
    struct Case { int mode; const char* name; const char* expected; } cases[] = {
        {1, "LANGUAGE", "deu"}, {2, "LANGUAGE", "deu"}, {0, "LANGUAGE", "fra"},
        {1, "language", ""}, {0, "VIDEOTYPE", ""},
    };
    for (const Case& c : cases) {
        app.m_nConfigType = c.mode;
        EXPECT_EQ(app.GetRegValue(c.name), QString::fromLatin1(c.expected)) << c.mode << c.name;
    }
}

TEST_F(ConfigAppTest, InitInstanceTakesLanguageFileFromRegistry)
{
    QSettings reg(QSettings::NativeFormat, QSettings::SystemScope, "RARADOV", "CONFIG");
    reg.setValue("SITEINFO/LANGUAGE", "jpn");
    reg.sync();
    CConfigApp& app = GetConfigApp();
    app.InitInstance();
    EXPECT_TRUE(app.m_strBaseDir.endsWith(u'/'));
    // The language file is the base folder, which always ends in a slash, followed by "language."
    // and the code from the registry: jpn gives language.jpn.
    EXPECT_EQ(app.m_strLangFile, app.m_strBaseDir + QStringLiteral("language.jpn"));
}

TEST_F(ConfigAppTest, SkinLoadsOnceWithTheModesImageSet)
{
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QDir(BaseDir()).mkpath("GUI");
    ASSERT_TRUE(red.save(PathInBase("GUI/GUI_Normal.bmp")));
    ASSERT_TRUE(blue.save(PathInBase("GUI/CMS_Normal.bmp")));

    CConfigApp& app = GetConfigApp();
    app.m_nConfigType = 1;
    EXPECT_TRUE(app.LoadSkin());
    // The disabled slot has no file of its own yet shows the normal image, while the missing
    // "over" file leaves that slot null.
    EXPECT_EQ(app.m_bmpSkin[CConfigApp::SkinNormal].pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(app.m_bmpSkin[CConfigApp::SkinDisabled].pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(app.m_bmpSkin[CConfigApp::SkinOver].isNull());   // missing file leaves the slot empty

    app.m_nConfigType = 0;
    // Skins load only once: the second call returns false and keeps the first set, even though the
    // mode 0 images exist.
    EXPECT_FALSE(app.LoadSkin());                                 // the first set stays
    EXPECT_EQ(app.m_bmpSkin[CConfigApp::SkinNormal].pixelColor(0, 0), QColor(Qt::red));
}

// A central client loads the library at run time and may leave without
// unloading it; the process's exit must then end the application object once,
// after its unload work, and not before.
TEST_F(ConfigAppTest, AHostThatLoadsTheLibraryAtRunTimeExitsCleanly)
{
    // Skins, so that ending the object has images to free.
    QImage grey(8, 8, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    QDir(BaseDir()).mkpath("GUI");
    for (const char* name : {"Normal", "Over", "Down", "Mask"})
        ASSERT_TRUE(grey.save(PathInBase(QStringLiteral("GUI/GUI_%1.bmp").arg(name))));

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the host run its Qt code without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(environment);
    // The host gets the library to load, the base folder and a registry path, and must exit with
    // status 0 on its own.
    host.start(DVR_DLOPEN_HOST, {DVR_CONFIG_LIBRARY, BaseDir(), PathInBase("registry")});
    ASSERT_TRUE(host.waitForFinished(60000));
    const std::string errors = host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(host.exitCode(), 0) << errors;
    // The setup really ran: it made its settings database.
    EXPECT_TRUE(QFile::exists(PathInBase("config/config.dat")));
}

TEST_F(ConfigAppTest, SaveSettingStagesWithTheDefaultItIsGiven)
{
    OpenDatabases();
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    ASSERT_TRUE(SaveSetting(Setting::SensorType, 0, QStringLiteral("NO")));
    // Saving a value equal to the default, whether the catalogue's or one passed in, stages no
    // change.
    EXPECT_EQ(db.CheckChanged(), 0u) << "the catalogue's default, never stored, is no change";
    ASSERT_TRUE(SaveSetting(Setting::Saturation, 1, QStringLiteral("100"), QStringLiteral("100")));
    EXPECT_EQ(db.CheckChanged(), 0u) << "nor is a page's own default";

    ASSERT_TRUE(SaveSetting(Setting::Brightness, 2, QStringLiteral("73")));
    EXPECT_EQ(ReadSetting(db, Setting::Brightness, 2), QStringLiteral("73"));
    // Only camera 2 changes; camera 3 still reads the default 50, and the change is reported in
    // the camera group's bit.
    EXPECT_EQ(ReadSetting(db, Setting::Brightness, 3), QStringLiteral("50"));
    EXPECT_EQ(db.CheckChanged(), SettingGroup::kCamera);
}

TEST(CppSQLite3DBTest, ReportsTheVersionHostsExpect)
{
    EXPECT_STREQ(CppSQLite3DB::SQLiteVersion(), "3.3.6");
}

class HklmTest : public BaseFixture
{
};

TEST_F(HklmTest, MissingValuesGiveTheDefault)
{
    CHKLM reg;
    reg.SetKeys("RARADOV", "CONFIG");
    EXPECT_EQ(reg.GetInt("SITEINFO", "VIDEOTYPE", 2), 2u);
    EXPECT_EQ(reg.GetString("SITEINFO", "LANGUAGE", "eng"), QStringLiteral("eng"));
}

TEST_F(HklmTest, WrittenIntegerReadsBackAndEmptyStringIsNotTheDefault)
{
    CHKLM reg;
    reg.SetKeys("RARADOV", "CONFIG");
    // A value with the high bit set must come back as the same unsigned number.
    EXPECT_TRUE(reg.WriteInt("SITEINFO", "DATAHDDMASK", 0xFFFFFFF8u));
    EXPECT_EQ(reg.GetInt("SITEINFO", "DATAHDDMASK", 0), 0xFFFFFFF8u);
    EXPECT_EQ(reg.GetInt("CURRENT_DRV", "DATAHDDMASK", 7), 7u);   // other section

    QSettings raw(QSettings::NativeFormat, QSettings::SystemScope, "RARADOV", "CONFIG");
    raw.setValue("NETDVR/LANGUAGE", "");
    raw.setValue("NETDVR/TEXT", "abc");
    raw.sync();
    // A stored empty string is returned as it is, not replaced by the default, while text that is
    // not a number falls back to the integer default.
    EXPECT_EQ(reg.GetString("NETDVR", "LANGUAGE", "eng"), QString(""));
    EXPECT_EQ(reg.GetInt("NETDVR", "TEXT", 5), 5u);                 // not a number
}

TEST_F(HklmTest, KeysBoundElsewhereAreSeparate)
{
    CHKLM a;
    a.SetKeys("RARADOV", "CONFIG");
    // Left unbound, b uses its own company key, so it cannot see the value written through a.
    CHKLM b;  // the class's own company key, no application key
    EXPECT_EQ(b.CompanyKey(), QStringLiteral("VUDAVODI"));
    EXPECT_TRUE(a.WriteInt("SITEINFO", "VIDEOTYPE", 1));
    EXPECT_EQ(b.GetInt("SITEINFO", "VIDEOTYPE", 9), 9u);
}

TEST_F(HklmTest, UnwritableStoreFailsWithFalse)
{
    // Pointing the system scope at a path that cannot be written makes WriteInt return false, and
    // reads then give the default.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, "/proc/no-such-place");
    CHKLM reg;
    reg.SetKeys("RARADOV", "CONFIG");
    EXPECT_FALSE(reg.WriteInt("SITEINFO", "VIDEOTYPE", 1));
    EXPECT_EQ(reg.GetInt("SITEINFO", "VIDEOTYPE", 2), 2u);
}

TEST_F(ConfigAppTest, ClockFollowsTheSystemUntilHeldAndAfterRelease)
{
    CConfigApp& app = GetConfigApp();
    // Allows two seconds between the application's clock and the system clock.
    const auto nearSystem = [&app] {
        return qAbs(app.Now().secsTo(QDateTime::currentDateTime())) <= 2;
    };
    EXPECT_TRUE(nearSystem());
    const QDateTime held(QDate(2031, 2, 28), QTime(23, 59, 30));
    app.SetNow(held);
    EXPECT_EQ(app.Now(), held);
    // A null QDateTime releases the held time, so Now follows the system clock again.
    app.SetNow(QDateTime());
    EXPECT_TRUE(nearSystem());
}

} // namespace
