/*
 * Writes settings into the configuration database through GetConfigApp() and reads them back
 * either raw from the store or through the catalogue, with its defaults.
 */
#include "settingsfixture.h"

#include "app/configapp.h"
#include "store/settingcatalogue.h"

const QString SettingsFixture::kNone = QStringLiteral("<none>");

void SettingsFixture::SetUp()
{
    BaseFixture::SetUp();
    OpenDatabases();
}

void SettingsFixture::Stage(const char* code, int index, const QString& value)
{
    // A default no value equals, so that every value is staged.
    ASSERT_TRUE(GetConfigApp().m_ConfigDB.SaveModData(QLatin1String(code), index, value, QStringLiteral("\x01")));
}

void SettingsFixture::Preset(const char* code, int index, const QString& value)
{
    Stage(code, index, value);
    // Staged values come into force only after AppayAll.
    ASSERT_TRUE(GetConfigApp().m_ConfigDB.AppayAll());
}

QString SettingsFixture::Stored(const char* code, int index)
{
    QString value;
    return GetConfigApp().m_ConfigDB.GetModData(QLatin1String(code), index, value) ? value : kNone;
}

QString SettingsFixture::Value(const char* code, int index)
{
    const SettingRow* row = FindSettingRow(code);
    // An unknown code fails the test but still returns kNone, so the caller can go on.
    EXPECT_NE(row, nullptr) << code << " is not in the catalogue";
    return row ? ReadSetting(GetConfigApp().m_ConfigDB, *row, index) : kNone;
}
