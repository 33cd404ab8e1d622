#include "store/daylogfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::optional<QDate> DayOfStem(QByteArrayView stem)
{
    if (stem.size() != 8 || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto number = [stem](int at, int length) {
        int value = 0;
        std::from_chars(stem.data() + at, stem.data() + at + length, value);
        return value;
    };
    const QDate day(number(0, 4), number(4, 2), number(6, 2));
    return day.isValid() ? std::optional(day) : std::nullopt;
}

} // namespace

void CDayLogFile::Parse(QByteArray text, int type, std::optional<Range> range)
{
    m_Entries.clear();
    m_Text = std::move(text);
    if (m_Text.size() > kMaxFileSize) {
        m_Text.clear();
        return;
    }
    const char* base = m_Text.constData();
    const qsizetype size = m_Text.size();
    qsizetype start = 0;
    while (start < size) {
        const void* lf = std::memchr(base + start, '\n', size_t(size - start));
        if (!lf)
            break;  // still being written
        const qsizetype end = static_cast<const char*>(lf) - base;
        qsizetype stop = end;
        if (stop > start && base[stop - 1] == '\r')
            --stop;
        if (stop - start > kMaxLine) {
            // The rest of an overlong line is dropped, not read as a line of its own.
            stop = start + kMaxLine;
            while (stop > start && IsContinuationByte(base[stop]))
                --stop;
        }
        const qsizetype lineStart = start;
        start = end + 1;

        struct Field { qsizetype at, length; } fields[3];
        int count = 0;
        for (qsizetype p = lineStart; count < 3;) {
            while (p < stop && base[p] == ',')
                ++p;
            if (p >= stop)
                break;
            const void* comma = std::memchr(base + p, ',', size_t(stop - p));
            const qsizetype q = comma ? static_cast<const char*>(comma) - base : stop;
            fields[count++] = {p, q - p};
            p = q;
        }
        if (count < 2)
            continue;
        int lineType = 0;
        const char* typeEnd = base + fields[0].at + fields[0].length;
        const auto parsed = std::from_chars(base + fields[0].at, typeEnd, lineType);
        if (parsed.ec != std::errc() || parsed.ptr != typeEnd || lineType != type)
            continue;
        if (range) {
            const auto time = TimeValue(QByteArrayView(base + fields[1].at, fields[1].length));
            if (!time || *time < range->from || *time > range->to)
                continue;
        }
        Entry entry{uint32_t(fields[1].at), 0, uint16_t(fields[1].length), 0};
        if (count == 3) {
            entry.detailAt = uint32_t(fields[2].at);
            entry.detailLength = uint16_t(fields[2].length);
        }
        m_Entries.push_back(entry);
    }
}

bool CDayLogFile::Read(const QString& path, int type, std::optional<Range> range)
{
    m_Entries.clear();
    m_Text.clear();
    // Only a regular file: opening a pipe or device would wait on it.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Parse(file.readAll(), type, range);
    return true;
}

QString CDayLogFile::Time(qsizetype row) const
{
    const Entry& e = m_Entries[size_t(row)];
    return QString::fromUtf8(m_Text.constData() + e.timeAt, e.timeLength);
}

QString CDayLogFile::Detail(qsizetype row) const
{
    const Entry& e = m_Entries[size_t(row)];
    return QString::fromUtf8(m_Text.constData() + e.detailAt, e.detailLength);
}

QStringList CDayLogFile::TimeChoices() const
{
    QStringList times;
    QByteArrayView previous;
    for (const Entry& e : m_Entries) {
        const QByteArrayView time(m_Text.constData() + e.timeAt, e.timeLength);
        if (time != previous && TimeValue(time))
            times << QString::fromLatin1(time);
        previous = time;
    }
    return times;
}

qsizetype CDayLogFile::MemoryUse() const
{
    return m_Text.capacity() + qsizetype(m_Entries.capacity() * sizeof(Entry));
}

std::optional<int> CDayLogFile::TimeValue(QByteArrayView field)
{
    if (field.size() < 8)
        return std::nullopt;
    int value = 0;
    for (int at : {0, 1, 3, 4, 6, 7}) {
        const char c = field[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

QString CDayLogFile::Stem(QDate day)
{
    return QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day());
}

std::optional<QDate> CDayLogFile::DayOfFile(const QString& name)
{
    if (name.size() != 12 || !name.endsWith(QLatin1String(".log")))
        return std::nullopt;
    return DayOfStem(QByteArrayView(name.left(8).toLatin1()));
}

QList<QDate> CDayLogFile::DaysInFolder(const QString& folder, bool nonEmpty)
{
    QList<QDate> days;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files);
    for (const QFileInfo& file : files) {
        if (nonEmpty && file.size() == 0)
            continue;
        if (const auto day = DayOfFile(file.fileName()))
            days << *day;
    }
    return days;
}

QList<QDate> CDayLogFile::DaysInList(QByteArrayView list)
{
    QList<QDate> days;
    for (qsizetype at = 0; at + 8 <= list.size(); at += 8) {
        if (const auto day = DayOfStem(list.sliced(at, 8)))
            days << *day;
    }
    return days;
}

QByteArray CDayLogFile::Line(int type, QTime time, const QString& detail)
{
    QByteArray line = QByteArray::number(type) + ',' + time.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ',';
    // No separators or line ends, and no half of a surrogate pair, which
    // UTF-8 cannot hold.
    QString clean;
    clean.reserve(detail.size());
    for (qsizetype i = 0; i < detail.size(); ++i) {
        const QChar c = detail[i];
        if (c.isHighSurrogate() && i + 1 < detail.size() && detail[i + 1].isLowSurrogate()) {
            clean += c;
            clean += detail[++i];
        } else if (c.isSurrogate()) {
            clean += QChar::ReplacementCharacter;
        } else {
            clean += c == u',' ? u';' : c.unicode() < 0x20 || c.unicode() == 0x7f ? u' ' : c;
        }
    }
    QByteArray text = clean.toUtf8();
    const qsizetype room = kMaxLine - line.size();
    if (text.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && IsContinuationByte(text[cut]))
            --cut;
        text.truncate(cut);
    }
    return line + text + '\n';
}
