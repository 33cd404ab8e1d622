#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QSettings;

// The values the recorder application and this library share outside the
// settings database (language, video standard, data disks, current drive).
// Kept in QSettings' system scope: organisation = company key,
// application = application key, one group per section.
class CHKLM
{
public:
    CHKLM();
    virtual ~CHKLM();

    void SetKeys(const QString& companyKey, const QString& applicationKey);
    QString CompanyKey() const { return m_strCompany; }
    QString ApplicationKey() const { return m_strApplication; }

    uint32_t GetInt(const QString& section, const QString& entry, uint32_t defaultValue) const;
    QString GetString(const QString& section, const QString& entry, const QString& defaultValue) const;
    bool WriteInt(const QString& section, const QString& entry, uint32_t value);

private:
    // Opening the section makes sure the store's folder exists, so the first
    // write on a fresh system succeeds. Returns null when the store is unusable.
    std::unique_ptr<QSettings> OpenSectionKey(const QString& section) const;

    QString m_strCompany = QStringLiteral("VUDAVODI");
    QString m_strApplication;
};
