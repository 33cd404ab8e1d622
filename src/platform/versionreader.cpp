/*
 * Reads the two version strings from the program's version file through CProfileReader and keeps
 * them only when both parse as four dot-separated numbers. Open clears m_bHeld first, so a failed
 * Open also drops what an earlier call held. The getters return empty text until an Open succeeds.
 */
#include "platform/versionreader.h"

#include "platform/profilereader.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

std::optional<std::array<uint16_t, 4>> ParseVersion(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<uint16_t, 4> version{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        bool ok = false;
        const uint number = part.toUInt(&ok);
        // Digits only: no sign, no blanks inside the text.
        if (!ok || part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); })
            || number > 0xFFFF)
            return std::nullopt;
        // Example: "65536" fails the range check above, while "65535" is kept.
        version[i] = uint16_t(number);
    }
    return version;
}

} // namespace

bool CVersionReader::Open(const QString& programPath)
{
    m_bHeld = false;
    // The file name is stored even when parsing fails.
    m_strFileName = programPath + QLatin1String(kSuffix);
    const QString section = QStringLiteral("VERSION");
    const auto file = ParseVersion(CProfileReader::GetString(m_strFileName, section, QStringLiteral("FileVersion")));
    const auto product =
        ParseVersion(CProfileReader::GetString(m_strFileName, section, QStringLiteral("ProductVersion")));
    if (!file || !product)
        return false;
    m_FileVersion = *file;
    m_ProductVersion = *product;
    m_bHeld = true;
    return true;
}

QString CVersionReader::FileVersion() const
{
    return m_bHeld ? Text(m_FileVersion) : QString();
}

QString CVersionReader::ProductVersion() const
{
    return m_bHeld ? Text(m_ProductVersion) : QString();
}

QString CVersionReader::Text(const Version& version)
{
    // Each uint16_t is promoted to int for %d. The text has no leading zeros, so "02" read by
    // ParseVersion comes back as "2".
    return QString::asprintf("%d.%d.%d.%d", version[0], version[1], version[2], version[3]);
}
