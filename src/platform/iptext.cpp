/*
 * Converts IPv4 addresses between a 32-bit value and dotted text, with the first field in the top
 * byte. IpFromText reads system-written text leniently. ParseIpText checks operator input field by
 * field and gives a reason when it refuses. IpToText formats a value. The mask functions look at
 * the run of leading one bits.
 */
#include "platform/iptext.h"

#include <QStringList>

#include <bit>

quint32 IpFromText(const QString& text)
{
    quint32 value = 0;
    qsizetype pos = 0;
    for (;;) {
        quint32 number = 0;
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
        for (; pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9'; ++pos)
            number = number * 10 + (text.at(pos).unicode() - u'0');
        // No field is limited to a byte, so a large field spills into the one above it: "1.256"
        // gives (1 << 8) + 256 = 512.
        value = (value << 8) + number;
        // The dot is searched for from where the digits stopped, so "1x.2" still reaches 2 and
        // gives 258.
        const qsizetype dot = text.indexOf(u'.', pos);
        if (dot < 0)
            return value;
        pos = dot + 1;
    }
}

QString IpToText(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

bool ParseIpText(const QString& text, quint32& address, QString* why)
{
    auto refuse = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString shown = text.trimmed();
    const QStringList fields = shown.split(u'.');
    // blank stays true only if every field is empty after trimming. "   .   .   .   " has four
    // empty fields and reads as 0, while "...." has five and is refused below.
    bool blank = true;
    for (const QString& field : fields)
        blank = blank && field.trimmed().isEmpty();
    if (blank && fields.size() <= 4) {
        address = 0;
        return true;
    }
    if (fields.size() != 4)
        return refuse(QStringLiteral("%1 is not an IP address: it needs four numbers separated by dots.").arg(shown));
    quint32 value = 0;
    for (const QString& raw : fields) {
        const QString field = raw.trimmed();
        bool digits = !field.isEmpty();
        for (const QChar c : field)
            digits = digits && c >= u'0' && c <= u'9';
        // Leading zeros are allowed and mean nothing (never octal).
        qsizetype significant = field.size();
        // significant is the number of digits after any leading zeros, never less than one. "007"
        // gives 1, "000" gives 1, and "0256" gives 3 and is read as 256.
        while (significant > 1 && field.at(field.size() - significant) == u'0')
            --significant;
        // A field that is empty, holds a non-digit or has more than three significant digits gets
        // 256, so the single range check below refuses it. Long runs of digits therefore never
        // reach toUInt.
        const uint number = digits && significant <= 3 ? field.toUInt() : 256;
        if (number > 255) {
            // An empty field, as in "1..2.3", gets the general message; any other bad field is
            // named in the message.
            return refuse(field.isEmpty()
                              ? QStringLiteral("%1 is not an IP address: each of its four fields needs a number from 0 to 255.").arg(shown)
                              : QStringLiteral("%1 is not an IP address: %2 is not a number from 0 to 255.").arg(shown, field));
        }
        value = (value << 8) | number;
    }
    // address is written only after all four fields have passed.
    address = value;
    return true;
}

bool IsSubnetMask(quint32 mask)
{
    // Leading ones and nothing after them: the inverse is one less than a power of two.
    return mask != 0 && std::has_single_bit(~mask + 1ull);
}

int MaskPrefixLength(quint32 mask)
{
    return std::countl_one(mask);
}

QString CheckSubnetMask(quint32 mask)
{
    // Zero gets its own message here before IsSubnetMask, which would refuse it too.
    if (mask == 0)
        return QStringLiteral("A subnet mask is needed.");
    if (!IsSubnetMask(mask))
        return QStringLiteral("%1 is not a subnet mask: its ones must come first, without a gap.").arg(IpToText(mask));
    return {};
}
