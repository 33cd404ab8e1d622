#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The recorder's daily logs as both the recorder writes and the log viewer
// reads them. A day's log is "LOG/YYYYMMDD.log": one entry a line, ended by
// LF, its fields separated by commas ("2,14:03:27,Remote login: ..."): the
// log type, the time of day as HH:MM:SS and the detail. Runs of commas count
// as one separator and the detail ends at its first comma. A line holds at
// most kMaxLine bytes; a last line without its LF is still being written and
// is not read. "LOG/Log.lst" names every day that has a log, as eight-digit
// records without separators.
//
// A day file is read as a stream and only what the list shows is held: the
// first kMaxEntries entries, at most kMaxHeldBytes of their text. The entries
// beyond are counted, and their times still offered, so that a time range
// can reach them.
class CDayLogFile
{
public:
    static constexpr qsizetype kMaxLine = 1023;
    static constexpr qsizetype kMaxEntries = 200000;
    static constexpr qsizetype kMaxHeldBytes = qsizetype(32) << 20;
    // Largest index file ("Log.lst") read.
    static constexpr qsizetype kMaxListSize = qsizetype(16) << 20;

    // A time filter: HHMMSS as integers, both ends included.
    struct Range
    {
        int from;
        int to;
    };

    // The entries of one type in a day file's text, in file order; with a
    // range only those stamped within it.
    void Parse(QByteArrayView text, int type, std::optional<Range> range = std::nullopt);
    // Reads the file; false (and no entries) when it cannot be read, or when
    // wanted, asked between pieces of it, says it is wanted no more.
    bool Read(const QString& path, int type, std::optional<Range> range = std::nullopt,
              const std::function<bool()>& wanted = {});

    // Entries held, the first of those found.
    qsizetype Count() const { return qsizetype(m_Entries.size()); }
    // Entries found, also those beyond what is held.
    qsizetype Found() const { return m_nFound; }
    QString Time(qsizetype row) const;
    QString Detail(qsizetype row) const;
    // The times for a time list: each entry's time unless it repeats the
    // previous entry's; times not of the form HH:MM:SS are left out. They
    // cover every entry found, up to kMaxEntries times.
    QStringList TimeChoices() const;
    // Bytes held for the entries and their times.
    qsizetype MemoryUse() const;

    // HHMMSS of a time field ("14:03:27" -> 140327); nullopt when it is not
    // of that form.
    static std::optional<int> TimeValue(QByteArrayView field);
    static std::optional<int> TimeValue(const QString& field) { return TimeValue(QByteArrayView(field.toLatin1())); }

    // "YYYYMMDD" of a day.
    static QString Stem(QDate day);
    // The day a file named "YYYYMMDD.log" is the log of; nullopt for any
    // other name, or one whose digits are no date.
    static std::optional<QDate> DayOfFile(const QString& name);
    // Days whose log file lies in folder (regular files only); nonEmpty
    // leaves out empty ones.
    static QList<QDate> DaysInFolder(const QString& folder, bool nonEmpty);
    // Days an index file ("Log.lst") names; records that are no date are skipped.
    static QList<QDate> DaysInList(QByteArrayView list);

    // One line as the recorder appends it, LF included: the detail loses its
    // commas and control characters and is cut so that the line keeps within
    // kMaxLine bytes.
    static QByteArray Line(int type, QTime time, const QString& detail);

private:
    // The time's text, then the detail's, in m_Text.
    struct Entry
    {
        uint32_t at;
        uint16_t timeLength;
        uint16_t detailLength;
    };

    void Clear(int type, std::optional<Range> range);
    // Takes the whole lines of text; returns the bytes they took.
    qsizetype TakeLines(QByteArrayView text);
    void TakeLine(QByteArrayView line);
    void Settle();

    int m_nType = 0;
    std::optional<Range> m_Range;
    QByteArray m_Text;
    std::vector<Entry> m_Entries;
    qsizetype m_nFound = 0;
    std::vector<int> m_Times;  // HHMMSS
    QByteArray m_PreviousTime;
};
