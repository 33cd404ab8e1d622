/*
 * Encodes text for mail headers. Plain ASCII passes unchanged; other text becomes base64 encoded
 * words, or an RFC 2231 parameter for file names.
 */
#include "mail/mimewords.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>

namespace MimeWords {

namespace {

// "=?UTF-8?B?" + 60 characters of base64 + "?=" make 72, within the 75 allowed.
constexpr qsizetype kBytesPerWord = 45;

bool IsUtf8Continuation(char c)
{
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

bool IsPlainAscii(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\r' && u != u'\n' && u != u'\t') || u > 0x7E)
            return false;
    }
    return true;
}

QString HeaderText(const QString& text)
{
    if (IsPlainAscii(text))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QStringList words;
    for (qsizetype start = 0; start < utf8.size();) {
        // A 50-byte name gives one word of 45 bytes and one of 5. If byte 45 continues a
        // character, end moves back to that character's first byte, which then opens the next
        // word.
        qsizetype end = std::min(start + kBytesPerWord, utf8.size());
        // A word holds whole characters only.
        while (end < utf8.size() && end > start + 1 && IsUtf8Continuation(utf8[end]))
            --end;
        words.append(QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(utf8.mid(start, end - start).toBase64())
                     + QStringLiteral("?="));
        start = end;
    }
    // Folding keeps each header line short; a reader unfolding the header joins the words again.
    return words.join(QStringLiteral("\r\n "));
}

QString FileNameParameter(const QString& parameter, const QString& fileName)
{
    if (IsPlainAscii(fileName)) {
        QString quoted = fileName;
        // The backslash is escaped first, so the backslash later added before a quote is not
        // doubled.
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return parameter + QStringLiteral("=\"") + quoted + u'"';
    }
    // Everything but letters, digits and a few marks is percent-encoded.
    return parameter + QStringLiteral("*=UTF-8''")
           + QString::fromLatin1(fileName.toUtf8().toPercentEncoding(QByteArray(), QByteArray("!#$&+^`{}~")));
}

} // namespace MimeWords
