/*
 * Walks the format once, copying plain characters and turning "%%" into "%". Each other conversion
 * is parsed, checked against the next declared letter and formatted from the matching argument. A
 * count mismatch, a kind mismatch or an unparseable conversion returns the format unchanged.
 * Numeric conversions are rebuilt as a printf specification with a 64-bit length and passed to
 * snprintf; character and text conversions are padded here.
 */
#include "app/safeformat.h"

#include <QStringList>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

struct Conversion
{
    QString flags;
    int width = -1;
    int precision = -1;
    QChar conversion;
    qsizetype end = 0;  // index after the conversion letter
};

std::optional<Conversion> parseConversion(const QString& f, qsizetype i)
{
    Conversion s;
    ++i;  // past '%'
    while (i < f.size() && QStringView(u"-+ #0").contains(f[i]))
        s.flags += f[i++];
    auto number = [&](int& out) {
        const qsizetype start = i;
        // A width or precision takes at most four digits, so "%12345d" stops at "1234", meets '5'
        // where a letter is needed and fails.
        while (i < f.size() && f[i].isDigit() && i - start < 4)
            ++i;
        if (i > start)
            out = f.mid(start, i - start).toInt();
    };
    number(s.width);
    if (i < f.size() && f[i] == u'.') {
        ++i;
        // A bare '.' means precision 0, as in printf.
        s.precision = 0;
        number(s.precision);
    }
    // Length modifiers change nothing here: integers are formatted as 64-bit.
    for (const char* len : {"I64", "I32", "ll", "hh", "l", "h", "L", "q", "j", "z", "t"}) {
        if (f.mid(i).startsWith(QLatin1String(len))) {
            i += qsizetype(std::strlen(len));
            break;
        }
    }
    if (i >= f.size() || !QStringView(u"diuxXocsfeg").contains(f[i]))
        return std::nullopt;
    s.conversion = f[i];
    s.end = i + 1;
    return s;
}

QString pad(QString text, const Conversion& s)
{
    if (s.width > text.size()) {
        const QString fill(s.width - text.size(), QLatin1Char(' '));
        text = s.flags.contains(u'-') ? text + fill : fill + text;
    }
    return text;
}

QString formatOne(const Conversion& s, const QVariant& arg)
{
    QByteArray conv = "%" + s.flags.toLatin1();
    if (s.width >= 0)
        conv += QByteArray::number(s.width);
    if (s.precision >= 0)
        conv += "." + QByteArray::number(s.precision);
    char buf[512];
    switch (s.conversion.toLatin1()) {
    case 'd':
    case 'i':
        // "%-5d" with 42 becomes "%-5lld" and gives "42   ".
        std::snprintf(buf, sizeof buf, (conv + "lld").constData(), arg.toLongLong());
        return QString::fromLatin1(buf);
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        std::snprintf(buf, sizeof buf, (conv + "ll" + s.conversion.toLatin1()).constData(), arg.toULongLong());
        return QString::fromLatin1(buf);
    case 'f':
    case 'e':
    case 'g':
        std::snprintf(buf, sizeof buf, (conv + s.conversion.toLatin1()).constData(), arg.toDouble());
        return QString::fromLatin1(buf);
    case 'c': {
        // A QChar is taken as is, a string gives its first character (none when empty), and
        // anything else is read as an integer character code.
        const QString text = arg.typeId() == QMetaType::QChar ? QString(arg.toChar())
                           : arg.typeId() == QMetaType::QString ? arg.toString().left(1)
                                                                : QString(QChar(arg.toInt()));
        return pad(text, s);
    }
    default: {
        QString text = arg.toString();
        // Only 's' reaches here. Precision cuts the text before padding, so "%.3s" of "abcdef"
        // gives "abc".
        if (s.precision >= 0)
            text.truncate(s.precision);
        return pad(text, s);
    }
    }
}

bool conversionMatches(QChar found, char declared)
{
    if (found == QLatin1Char(declared))
        return true;
    // Integer conversions are interchangeable for the caller; so are the floating ones.
    const QStringView ints(u"diuxXo"), floats(u"feg");
    return (ints.contains(found) && QByteArrayView("diuxXo").contains(declared))
        || (floats.contains(found) && QByteArrayView("feg").contains(declared));
}

} // namespace

QString SafeFormat(const QString& format, const char* conversions, const QVariantList& args)
{
    const qsizetype declared = conversions ? qsizetype(std::strlen(conversions)) : 0;
    // The argument count is checked before any parsing; null conversions count as none declared.
    if (args.size() != declared)
        return format;

    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] != u'%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        const std::optional<Conversion> conv = parseConversion(format, i);
        if (!conv || used >= declared || !conversionMatches(conv->conversion, conversions[used]))
            return format;
        out += formatOne(*conv, args[used++]);
        i = conv->end;
    }
    // A text with fewer conversions than declared is also left alone: "%s" against "sd" would
    // leave the integer unused.
    return used == declared ? out : format;
}
