#pragma once

#include <QString>

// Reads values from private-profile (INI) files the way the recorder's other
// programs do: section and key match without regard to case, the first match
// wins, the value runs to the end of the line with surrounding blanks removed
// (and one pair of surrounding quotes), and at most bufferSize - 1 characters
// are returned. Files are UTF-8. Every call reads the file afresh.
class CProfileReader
{
public:
    static constexpr int kDefaultBuffer = 100;

    // The default is returned when the file, section or key is missing.
    static QString GetString(const QString& filePath, const QString& section, const QString& key,
                             const QString& defaultValue = QString(), int bufferSize = kDefaultBuffer);

    // Every key of a section in file order; empty when the section is missing.
    static QStringList GetKeys(const QString& filePath, const QString& section);

    // Every section name in file order.
    static QStringList GetSections(const QString& filePath);
};
