/*
 * Reads a day's log of "type,time,detail" lines and keeps only the lines of one type, optionally
 * within an inclusive time range. Kept time and detail bytes are packed one after another into
 * m_Text, with an Entry per row holding offsets and lengths, while distinct times go to m_Times
 * for TimeChoices. Read streams a file in 1 MiB pieces through TakeLines, which consumes only
 * complete lines and reports how far it got, so a partial line waits for the next piece. Parse
 * does the same for text already in memory. Static helpers name day files as yyyyMMdd.log and
 * build lines the reader accepts.
 */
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
    // UTF-8 continuation bytes have the pattern 10xxxxxx; stepping back over them keeps a cut on a
    // character boundary.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::optional<QDate> DayOfStem(QByteArrayView stem)
{
    // Exactly eight ASCII digits, so from_chars below cannot fail.
    if (stem.size() != 8 || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto number = [stem](int at, int length) {
        int value = 0;
        std::from_chars(stem.data() + at, stem.data() + at + length, value);
        return value;
    };
    const QDate day(number(0, 4), number(4, 2), number(6, 2));
    // QDate rejects impossible days such as month 13.
    return day.isValid() ? std::optional(day) : std::nullopt;
}

} // namespace

void CDayLogFile::Clear(int type, std::optional<Range> range)
{
    // m_PreviousTime is cleared too, so repeated-time collapsing does not carry over from an
    // earlier read.
    m_nType = type;
    m_Range = range;
    m_Text.clear();
    m_Entries.clear();
    m_nFound = 0;
    m_Times.clear();
    m_PreviousTime.clear();
}

void CDayLogFile::Parse(QByteArrayView text, int type, std::optional<Range> range)
{
    Clear(type, range);
    TakeLines(text);
    Settle();
}

void CDayLogFile::Settle()
{
    // Growth left room for up to as much again; the list keeps what it holds a while.
    m_Text.squeeze();
    m_Entries.shrink_to_fit();
    m_Times.shrink_to_fit();
}

qsizetype CDayLogFile::TakeLines(QByteArrayView text)
{
    const char* base = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        const void* lf = std::memchr(base + start, '\n', size_t(size - start));
        if (!lf)
            break;  // still being written, or the rest comes with the next piece
        const qsizetype end = static_cast<const char*>(lf) - base;
        TakeLine(QByteArrayView(base + start, end - start));
        start = end + 1;
    }
    // The number of bytes consumed, ending just after the last LF; Read removes that prefix from
    // its buffer.
    return start;
}

void CDayLogFile::TakeLine(QByteArrayView line)
{
    const char* base = line.data();
    qsizetype stop = line.size();
    if (stop > 0 && base[stop - 1] == '\r')
        --stop;
    if (stop > kMaxLine) {
        // The rest of an overlong line is dropped, not read as a line of its own.
        stop = kMaxLine;
        // base[stop] is still inside the line here because the line is longer than kMaxLine.
        while (stop > 0 && IsContinuationByte(base[stop]))
            --stop;
    }

    struct Field { qsizetype at, length; } fields[3];
    int count = 0;
    // Runs of commas are skipped, so empty fields never count. The third field also ends at the
    // next comma, which is why Line turns commas in a detail into ';'.
    for (qsizetype p = 0; count < 3;) {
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
        return;
    int lineType = 0;
    const char* typeEnd = base + fields[0].at + fields[0].length;
    // The whole first field must parse as the wanted type, so "12a" or " 3" is rejected.
    const auto parsed = std::from_chars(base + fields[0].at, typeEnd, lineType);
    if (parsed.ec != std::errc() || parsed.ptr != typeEnd || lineType != m_nType)
        return;
    const QByteArrayView time(base + fields[1].at, fields[1].length);
    const std::optional<int> timeValue = TimeValue(time);
    // Times are compared as HHMMSS integers; "08:15:30" gives 81530. With a range set, a line
    // whose time cannot be read is rejected.
    if (m_Range && (!timeValue || *timeValue < m_Range->from || *timeValue > m_Range->to))
        return;
    // Counts every match, including those the entry and byte caps leave out below.
    ++m_nFound;

    // Only consecutive repeats collapse; the same time seen again later is added again.
    if (time != m_PreviousTime) {
        if (timeValue && qsizetype(m_Times.size()) < kMaxEntries)
            m_Times.push_back(*timeValue);
        m_PreviousTime = time.toByteArray();
    }

    const QByteArrayView detail = count == 3 ? QByteArrayView(base + fields[2].at, fields[2].length) : QByteArrayView();
    if (qsizetype(m_Entries.size()) >= kMaxEntries || m_Text.size() + time.size() + detail.size() > kMaxHeldBytes)
        return;
    m_Entries.push_back({uint32_t(m_Text.size()), uint16_t(time.size()), uint16_t(detail.size())});
    m_Text.append(time);
    m_Text.append(detail);
}

bool CDayLogFile::Read(const QString& path, int type, std::optional<Range> range, const std::function<bool()>& wanted)
{
    Clear(type, range);
    // Only a regular file: opening a pipe or device would wait on it.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QByteArray buffer;
    bool dropping = false;  // the rest of an overlong line, until its LF
    for (;;) {
        // Cancelling clears everything already taken and returns false.
        if (wanted && !wanted()) {
            Clear(type, range);
            return false;
        }
        const qsizetype kept = buffer.size();
        buffer.resize(kept + kPiece);
        const qint64 got = file.read(buffer.data() + kept, kPiece);
        if (got < 0) {
            Clear(type, range);
            return false;
        }
        buffer.resize(kept + got);
        // At end of file, text after the last LF stays in the buffer and is not taken.
        if (got == 0)
            break;
        if (dropping) {
            // The kept head of the overlong line is already cut, so new bytes up to the LF are
            // removed, joining head and LF into one line for TakeLines.
            const qsizetype lf = buffer.indexOf('\n', kept);
            if (lf < 0) {
                buffer.resize(kept);
                continue;
            }
            buffer.remove(kept, lf - kept);
            dropping = false;
        }
        // Moves the unfinished line to the front for the next piece.
        buffer.remove(0, TakeLines(buffer));
        // A line is read as far as its first kMaxLine bytes, a CR and one
        // more to tell where a cut character ends.
        if (buffer.size() > kMaxLine + 2) {
            buffer.truncate(kMaxLine + 2);
            dropping = true;
        }
    }
    Settle();
    return true;
}

QString CDayLogFile::Time(qsizetype row) const
{
    // row must be below the entry count; nothing here checks it.
    const Entry& e = m_Entries[size_t(row)];
    return QString::fromUtf8(m_Text.constData() + e.at, e.timeLength);
}

QString CDayLogFile::Detail(qsizetype row) const
{
    const Entry& e = m_Entries[size_t(row)];
    return QString::fromUtf8(m_Text.constData() + e.at + e.timeLength, e.detailLength);
}

QStringList CDayLogFile::TimeChoices() const
{
    QStringList times;
    times.reserve(qsizetype(m_Times.size()));
    for (const int t : m_Times)
        times << QString::asprintf("%02d:%02d:%02d", t / 10000, t / 100 % 100, t % 100);
    return times;
}

qsizetype CDayLogFile::MemoryUse() const
{
    // Capacities, so room reserved but unused counts as well.
    return m_Text.capacity() + qsizetype(m_Entries.capacity() * sizeof(Entry) + m_Times.capacity() * sizeof(int));
}

std::optional<int> CDayLogFile::TimeValue(QByteArrayView field)
{
    if (field.size() < 8)
        return std::nullopt;
    int value = 0;
    // Digits at positions 0, 1, 3, 4, 6 and 7; the two separator positions are not checked.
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
    // "yyyyMMdd.log" is 12 characters.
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
    // The list is eight-character stems back to back; a short tail is ignored and invalid stems
    // are skipped.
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
            // A comma becomes ';' and control characters, including CR and LF, or DEL become a
            // space, so the detail stays one field on one line.
            clean += c == u',' ? u';' : c.unicode() < 0x20 || c.unicode() == 0x7f ? u' ' : c;
        }
    }
    QByteArray text = clean.toUtf8();
    // The trailing LF is outside kMaxLine, matching TakeLine, which measures a line without its
    // LF. The cut steps back off continuation bytes so no character is split.
    const qsizetype room = kMaxLine - line.size();
    if (text.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && IsContinuationByte(text[cut]))
            --cut;
        text.truncate(cut);
    }
    return line + text + '\n';
}
