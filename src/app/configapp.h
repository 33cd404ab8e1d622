#pragma once

#include "app/hklm.h"
#include "store/hwinfo.h"
#include "store/configdatabase.h"
#include "store/userdatabase.h"

#include <QDateTime>
#include <QMutex>
#include <QImage>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

class CDlgConfigMain;
struct SettingRow;
class IRecorderLink;
class IPrompter;
class ISoundPlayer;
class QWidget;

// The library's one application object: the state every page shares and the
// caption lookup.
class CConfigApp
{
public:
    enum SkinImage { SkinNormal, SkinOver, SkinDown, SkinDisabled, SkinMask, SkinCount };

    CConfigApp();
    ~CConfigApp();
    CConfigApp(const CConfigApp&) = delete;
    CConfigApp& operator=(const CConfigApp&) = delete;

    // Library load: base folder from the host's executable, language file from the registry.
    bool InitInstance();
    // Library unload: frees the skin images.
    int ExitInstance();

    QString GetLangText(const QString& section, const QString& key) const;
    // A caption used as a format. The caller declares the conversions it
    // supplies ("sd" for one %s then one %d); a text whose conversions differ
    // is shown as it stands instead of being formatted.
    QString FormatLangText(const QString& key, const char* conversions, const QVariantList& args) const;
    QString GetRegValue(const QString& name) const;
    bool LoadSkin();
    // The folder whose config/, Specialday/ and LOG/ the databases and pages
    // use: the base folder in local mode, the remote session's own folder in
    // remote mode (empty without a session). Ends with '/'.
    QString FilesDir() const;

    IPrompter& Prompter() const;
    // Replaces the prompter (tests install a scripted one); null restores the real one.
    void SetPrompter(std::unique_ptr<IPrompter> prompter);
    ISoundPlayer& SoundPlayer() const;
    // Replaces the sound player (tests install a fake one); null restores the real one.
    void SetSoundPlayer(std::unique_ptr<ISoundPlayer> player);
    // The local date and time the pages go by ("today" of a calendar, the
    // day a schedule opens on).
    QDateTime Now() const { return m_tFixedNow.isValid() ? m_tFixedNow : QDateTime::currentDateTime(); }
    // Holds Now() at a fixed time (tests); an invalid time restores the system clock.
    void SetNow(const QDateTime& fixed) { m_tFixedNow = fixed; }

    int m_nCurCamera = 0;
    bool m_bSkinLoaded = false;
    std::array<QImage, SkinCount> m_bmpSkin;
    int m_nBackupHddMask = 0;
    int m_nDataHddMask = 0;
    int m_nCurrentDrive = 3;
    int m_nDiskPageCounter = 0;
    QString m_strLangFile;
    QString m_strBaseDir;   // ends with '/'
    CConfigDatabase m_ConfigDB;
    CUserDatabase m_UserDB;
    tagHwInfo m_HwInfo;
    CHKLM m_Reg;
    QWidget* m_pDvrWnd = nullptr;
    CDlgConfigMain* m_pConfigDlg = nullptr;
    int m_nConfigType = 1;  // 1 local, anything else remote
    IRecorderLink* m_pSession = nullptr;  // remote mode only
    QMutex m_DecodeLock;
    QString m_strVersion;

private:
    mutable std::unique_ptr<IPrompter> m_pPrompter;  // made on first use
    mutable std::unique_ptr<ISoundPlayer> m_pSoundPlayer;  // made on first use
    QDateTime m_tFixedNow;
};

// The one application object, made on first use. Only the library's unload
// hook ends it (DestroyConfigApp); nothing may use it after that.
CConfigApp& GetConfigApp();
void DestroyConfigApp();

// Free functions the pages use.
inline QString GetLangText(const char* key)
{
    return GetConfigApp().GetLangText(QStringLiteral("SETUP"), QString::fromLatin1(key));
}
// The one write path of pages into the staged settings: stages value for the
// setting and index, passing the catalogue's default along, or the page's own
// where a page has one (the saturation of some boards).
bool SaveSetting(const SettingRow& setting, int index, const QString& value);
bool SaveSetting(const SettingRow& setting, int index, const QString& value, const QString& defaultValue);

