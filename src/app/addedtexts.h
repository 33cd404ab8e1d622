#pragma once

#include <QString>
#include <QStringView>

#include <span>

// Texts this library added to the language file over time, with their English
// wording. A recorder whose language file predates one of them would show the
// bare key; GetLangText shows the English text instead.
class CAddedTexts
{
public:
    struct Entry
    {
        const char* key;
        const char* text;  // UTF-8, exactly as in the shipped English file
    };

    static std::span<const Entry> All();
    // The English text of an added key; a null string for any other key.
    static QString English(QStringView key);
};
