/*
 * Decoding first filters the text down to base64 digits and then hands them to Qt's decoder;
 * encoding is Qt's base64 with no line breaks.
 */
#include "mail/base64.h"

namespace {

bool IsAlphabet(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
        || c == u'/';
}

} // namespace

int CBase64::DecodeText(const QString& text, QByteArray& output) const
{
    QByteArray digits;
    digits.reserve(text.size());
    for (QChar c : text) {
        if (c == u'=')
            continue;
        // A line break is outside the alphabet too, so text split over several lines decodes only
        // its first line.
        if (!IsAlphabet(c.unicode()))
            break;
        digits.append(char(c.unicode()));
    }
    output = QByteArray::fromBase64(digits);
    return int(output.size());
}

QString CBase64::EncodeBytes(QByteArrayView bytes) const
{
    return QString::fromLatin1(bytes.toByteArray().toBase64());
}
