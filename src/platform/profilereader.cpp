/*
 * Reads INI-style files. forEachLine walks a file once, trims each line, skips blank lines and
 * lines starting with ";" or "#", and calls a visitor for each section header and for each key
 * line under a header. A visitor returns false to stop the walk. GetString, GetKeys and
 * GetSections are visitors over that walk and compare section names without regard to case. A file
 * that cannot be opened yields no lines, so callers get the default or an empty list.
 */
#include "platform/profilereader.h"

#include <QFile>
#include <QStringList>

namespace {

QString sectionName(QStringView line)
{
    // "[name]" with anything after the closing bracket ignored.
    const qsizetype close = line.indexOf(u']');
    // "[ net ] x" gives "net"; a line with no closing bracket gives an empty name but still opens
    // a section.
    if (!line.startsWith(u'[') || close < 0)
        return {};
    return line.mid(1, close - 1).trimmed().toString();
}

bool isComment(QStringView line)
{
    return line.startsWith(u';') || line.startsWith(u'#');
}

template <typename Visit>
void forEachLine(const QString& filePath, Visit visit)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    QString section;
    bool inSection = false;
    // A CR from CRLF endings is removed by the trim.
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || isComment(line))
            continue;
        if (line.startsWith(u'[')) {
            section = sectionName(line);
            inSection = true;
            if (!visit(section, QStringView(), QStringView(), true))
                return;
            continue;
        }
        // Key lines before the first header are skipped.
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" is a key with an empty value; "a = b = c" gives key "a" and value "b
        // = c".
        const QStringView key = eq < 0 ? line : line.left(eq).trimmed();
        const QStringView value = eq < 0 ? QStringView() : line.mid(eq + 1).trimmed();
        if (!visit(section, key, value, false))
            return;
    }
}

} // namespace

QString CProfileReader::GetString(const QString& filePath, const QString& section, const QString& key,
                                  const QString& defaultValue, int bufferSize)
{
    // Names asked for are trimmed like the names in the file.
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    QString found;
    bool hit = false;
    // The first match wins, even when the section appears again later in the file.
    forEachLine(filePath, [&](const QString& sec, QStringView k, QStringView v, bool header) {
        if (header || sec.compare(wantedSection, Qt::CaseInsensitive) != 0
            || k.compare(wantedKey, Qt::CaseInsensitive) != 0)
            return true;
        // Quotes are removed only when both ends match: "\"x\"" gives x, while "'x\"" stays as it
        // is.
        if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
            v = v.mid(1, v.size() - 2);
        found = v.toString();
        hit = true;
        return false;
    });
    QString result = hit ? found : defaultValue;
    // bufferSize counts room for a terminator: 5 keeps at most 4 characters, and 0 or less gives
    // an empty string even on a hit.
    if (bufferSize <= 0)
        return {};
    if (result.size() > bufferSize - 1)
        result.truncate(bufferSize - 1);
    return result;
}

QStringList CProfileReader::GetKeys(const QString& filePath, const QString& section)
{
    QStringList keys;
    forEachLine(filePath, [&](const QString& sec, QStringView k, QStringView, bool header) {
        // Unlike GetString, section is not trimmed here. Duplicate keys are kept in file order.
        if (!header && sec.compare(section, Qt::CaseInsensitive) == 0)
            keys << k.toString();
        return true;
    });
    return keys;
}

QStringList CProfileReader::GetSections(const QString& filePath)
{
    QStringList sections;
    forEachLine(filePath, [&](const QString& sec, QStringView, QStringView, bool header) {
        // Every header is listed, including repeated and empty names.
        if (header)
            sections << sec;
        return true;
    });
    return sections;
}
