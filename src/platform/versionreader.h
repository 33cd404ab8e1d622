#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The version of one of the recorder's programs, from the version file beside
// it: the program's path with ".version" added ("DVR" -> "DVR.version"), a
// profile file of the form
//
//     [VERSION]
//     FileVersion=2.1.0.15
//     ProductVersion=2.1.0.0
//
// Each version is four numbers from 0 to 65535 joined by dots.
class CVersionReader
{
public:
    static constexpr char kSuffix[] = ".version";

    // False, holding nothing, when the file or either version is missing or
    // not four such numbers.
    bool Open(const QString& programPath);

    // "%d.%d.%d.%d"; empty when nothing is held.
    QString FileVersion() const;
    QString ProductVersion() const;

private:
    using Version = std::array<uint16_t, 4>;
    static QString Text(const Version& version);

    QString m_strFileName;
    bool m_bHeld = false;
    Version m_FileVersion{};
    Version m_ProductVersion{};
};
