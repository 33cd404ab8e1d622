/*
 * Reads and writes per-section values of the system-scope settings store named by the company and
 * application keys, opening a fresh settings object on every call.
 */
#include "app/hklm.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

CHKLM::CHKLM() = default;
CHKLM::~CHKLM() = default;

void CHKLM::SetKeys(const QString& companyKey, const QString& applicationKey)
{
    m_strCompany = companyKey;
    m_strApplication = applicationKey;
}

std::unique_ptr<QSettings> CHKLM::OpenSectionKey(const QString& section) const
{
    // With no company key or no section there is no group to open.
    if (m_strCompany.isEmpty() || section.isEmpty())
        return nullptr;
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::SystemScope,
                                                m_strCompany, m_strApplication);
    QDir().mkpath(QFileInfo(settings->fileName()).absolutePath());
    if (settings->status() != QSettings::NoError)
        return nullptr;
    settings->beginGroup(section);
    return settings;
}

uint32_t CHKLM::GetInt(const QString& section, const QString& entry, uint32_t defaultValue) const
{
    auto key = OpenSectionKey(section);
    if (!key)
        return defaultValue;
    const QVariant value = key->value(entry);
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    // A missing value, text that is not a number, or a number above 32 bits gives the default;
    // 4294967296 is refused, not wrapped.
    if (!value.isValid() || !ok || number > 0xFFFFFFFFull)
        return defaultValue;
    return static_cast<uint32_t>(number);
}

QString CHKLM::GetString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    auto key = OpenSectionKey(section);
    if (!key || !key->contains(entry))
        return defaultValue;
    // An existing empty value is an empty text, not the default.
    return key->value(entry).toString();
}

bool CHKLM::WriteInt(const QString& section, const QString& entry, uint32_t value)
{
    auto key = OpenSectionKey(section);
    if (!key)
        return false;
    key->setValue(entry, static_cast<qulonglong>(value));
    key->sync();
    // sync writes the value out at once, so a write the store could not save is reported as false.
    return key->status() == QSettings::NoError;
}
