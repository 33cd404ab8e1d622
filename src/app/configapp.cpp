/*
 * Holds the library's single application object and its lookups: where the library's files lie,
 * which language file captions come from, the skin images, and the replaceable prompter and sound
 * player. InitInstance must run before captions are read, because it sets the base folder and the
 * language file that GetLangText reads. A caption missing from that file falls back to its English
 * added text, then to the key itself.
 */
#include "app/configapp.h"

#include "app/addedtexts.h"
#include "app/recorderlink.h"
#include "app/safeformat.h"
#include "platform/gui/prompter.h"
#include "platform/gui/soundplayer.h"
#include "platform/profilereader.h"
#include "store/settingcatalogue.h"

#include <filesystem>
#include <system_error>

namespace {

QString executableFolder()
{
    std::error_code ec;
    // The running executable's path is read from the Linux /proc link; if that fails, the current
    // folder "./" is used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return QStringLiteral("./");
    QString folder = QString::fromStdString(exe.parent_path().string());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

CConfigApp::CConfigApp() = default;
CConfigApp::~CConfigApp() = default;

namespace {

// Not a static object: exit handlers would end it, and in a host that loaded
// the library at run time they run before the unload hook, which still uses it.
CConfigApp*& Instance()
{
    static CConfigApp* app = new CConfigApp;
    return app;
}

} // namespace

CConfigApp& GetConfigApp()
{
    return *Instance();
}

void DestroyConfigApp()
{
    // Instance returns a reference to the stored pointer, so setting it to null here is seen by
    // every later call.
    CConfigApp*& app = Instance();
    delete app;
    app = nullptr;
}

bool CConfigApp::InitInstance()
{
    m_Reg.SetKeys(QStringLiteral("RARADOV"), QStringLiteral("CONFIG"));
    m_strBaseDir = executableFolder();
    // Example: with the default "eng", the file is the base folder plus "language.eng".
    m_strLangFile = m_strBaseDir + QStringLiteral("language.") + GetRegValue(QStringLiteral("LANGUAGE"));
    return true;
}

int CConfigApp::ExitInstance()
{
    if (m_bSkinLoaded) {
        for (QImage& image : m_bmpSkin)
            image = QImage();
    }
    return 0;
}

QString CConfigApp::GetLangText(const QString& section, const QString& key) const
{
    const QString value = CProfileReader::GetString(m_strLangFile, section, key);
    if (!value.isEmpty())
        return value;
    // An older language file lacks the texts added since; those read in English.
    if (section.trimmed().compare(QLatin1String("SETUP"), Qt::CaseInsensitive) == 0) {
        // Only the SETUP section has added texts. The key is trimmed as the section is, so "
        // C010020" still finds "Preview".
        const QString english = CAddedTexts::English(QStringView(key).trimmed());
        if (!english.isNull())
            return english;
    }
    // With no text anywhere, the key itself is shown, for example "Z1" for a key nobody defined.
    return key;
}

QString CConfigApp::FormatLangText(const QString& key, const char* conversions, const QVariantList& args) const
{
    return SafeFormat(GetLangText(QStringLiteral("SETUP"), key), conversions, args);
}

QString CConfigApp::GetRegValue(const QString& name) const
{
    if (name != QLatin1String("LANGUAGE"))
        return {};
    // Only a config type of 0 reads the NETDVR section; local mode (1) and every other type read
    // SITEINFO.
    const QString section = m_nConfigType == 0 ? QStringLiteral("NETDVR") : QStringLiteral("SITEINFO");
    return m_Reg.GetString(section, name, QStringLiteral("eng"));
}

bool CConfigApp::LoadSkin()
{
    // Skins load once; a second call changes nothing and returns false.
    if (m_bSkinLoaded)
        return false;
    m_bSkinLoaded = true;
    const bool local = m_nConfigType == 1;
    const QString set = local ? QStringLiteral("GUI/GUI_") : QStringLiteral("GUI/CMS_");
    // The disabled look is the normal image once more.
    const char* names[SkinCount] = {"Normal", "Over", "Down", "Normal", "Mask"};
    for (int i = 0; i < SkinCount; ++i)
        m_bmpSkin[i] = QImage(m_strBaseDir + set + QLatin1String(names[i]) + QStringLiteral(".bmp"));
    return true;
}

bool SaveSetting(const SettingRow& setting, int index, const QString& value)
{
    return SaveSetting(setting, index, value, QLatin1String(setting.defaultValue));
}

QString CConfigApp::FilesDir() const
{
    if (m_nConfigType == 1)
        return m_strBaseDir;
    return m_pSession ? m_pSession->LocalFolder() : QString();
}

bool SaveSetting(const SettingRow& setting, int index, const QString& value, const QString& defaultValue)
{
    return GetConfigApp().m_ConfigDB.SaveModData(QLatin1String(setting.code), index, value, defaultValue);
}

IPrompter& CConfigApp::Prompter() const
{
    // The prompter is made lazily inside a const method, which the mutable member allows. After
    // SetPrompter(nullptr), the next call makes a fresh real prompter.
    if (!m_pPrompter)
        m_pPrompter = std::make_unique<CQtPrompter>();
    return *m_pPrompter;
}

void CConfigApp::SetPrompter(std::unique_ptr<IPrompter> prompter)
{
    m_pPrompter = std::move(prompter);
}

ISoundPlayer& CConfigApp::SoundPlayer() const
{
    if (!m_pSoundPlayer)
        m_pSoundPlayer = std::make_unique<CQtSoundPlayer>();
    return *m_pSoundPlayer;
}

void CConfigApp::SetSoundPlayer(std::unique_ptr<ISoundPlayer> player)
{
    m_pSoundPlayer = std::move(player);
}
