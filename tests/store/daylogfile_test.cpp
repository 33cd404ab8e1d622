/*
 * Checks CDayLogFile against expected listings: parsing comma-separated lines of type, time and
 * detail into entries of one wanted type, filtering by a time range, capping line length, entry
 * count and held bytes, naming day files by date, and reading a file in pieces with a cancel
 * check. The helpers Listed and Parse flatten a parsed log into (time, detail) string pairs, so
 * each table-driven case compares a whole listing at once. The long-text tests compare a piecewise
 * Read against one Parse of the same bytes, so any difference points at the piece handling.
 */
#include "store/daylogfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Walks indices 0..Count()-1 and pairs Time(i) with Detail(i) as std::string, so gtest can print a
// readable difference.
Rows Listed(const CDayLogFile& log)
{
    Rows rows;
    for (qsizetype i = 0; i < log.Count(); ++i)
        rows.emplace_back(log.Time(i).toStdString(), log.Detail(i).toStdString());
    return rows;
}

// Parses into a fresh log so nothing from an earlier Parse leaks into the result; no range means
// the whole day.
Rows Parse(const QByteArray& text, int type, std::optional<CDayLogFile::Range> range = std::nullopt)
{
    CDayLogFile log;
    log.Parse(text, type, range);
    return Listed(log);
}

QByteArray Repeat(char c, qsizetype n)
{
    return QByteArray(n, c);
}

TEST(DayLogFileTest, LinesOfTheWantedTypeListTheirTimeAndDetail)
{
    // With this 11-byte head, 1012 detail bytes make a 1023-byte line before its CR or LF, and the
    // cases below show 1023 as the most a line keeps.
    const QByteArray head = "2,10:00:00,";  // 11 bytes
    struct Case
    {
        const char* what;
        QByteArray text;
        Rows rows;
    } cases[] = {
        {"plain", "2,10:00:00,Boot\n", {{"10:00:00", "Boot"}}},
        {"other types", "3,10:00:00,Event\n1,10:00:01,Alarm\n2,10:00:02,System\n", {{"10:00:02", "System"}}},
        {"a run of commas is one separator", "2,,10:00:00,,,Boot\n", {{"10:00:00", "Boot"}}},
        {"a leading comma", ",2,10:00:00,Boot\n", {{"10:00:00", "Boot"}}},
        {"a detail ends at its comma", "2,10:00:00,left,right\n", {{"10:00:00", "left"}}},
        {"no detail", "2,10:00:00\n2,10:00:01,\n", {{"10:00:00", ""}, {"10:00:01", ""}}},
        {"no time", "2\n2,\n\n", {}},
        {"a type with more than the number", "2x,10:00:00,a\n 2,10:00:01,b\n02,10:00:02,c\n", {{"10:00:02", "c"}}},
        {"a last line without LF is not read", "2,10:00:00,a\n2,10:00:01,b", {{"10:00:00", "a"}}},
        {"CR LF: the CR goes", "2,10:00:00,a\r\n2,10:00:01,b\r\n", {{"10:00:00", "a"}, {"10:00:01", "b"}}},
        {"LF: nothing goes", "2,10:00:00,ab\n", {{"10:00:00", "ab"}}},
        {"only the last CR goes", "2,10:00:00,a\rb\r\r\n", {{"10:00:00", "a\rb\r"}}},
        {"UTF-8", "2,10:00:00,T\xC3\xBCr offen\n", {{"10:00:00", "T\xC3\xBCr offen"}}},
        {"a line of 1023 bytes", head + Repeat('d', 1012) + "\n", {{"10:00:00", std::string(1012, 'd')}}},
        {"a line of 1023 bytes and its CR", head + Repeat('d', 1012) + "\r\n", {{"10:00:00", std::string(1012, 'd')}}},
        {"a longer line is cut and its rest dropped", head + Repeat('d', 1100) + "\n2,10:00:01,next\n",
         {{"10:00:00", std::string(1012, 'd')}, {"10:00:01", "next"}}},
        {"a cut keeps whole characters", head + Repeat('d', 1011) + "\xC3\xBC\n", {{"10:00:00", std::string(1011, 'd')}}},
    };
    // Each case wants type 2. A type field must be exactly "2". An unterminated last line is
    // dropped. Only one CR before the LF is stripped. A longer line keeps 1023 bytes but backs off
    // rather than split a character: 11 + 1011 + 2 bytes of ü is 1024, so only the 1011 d's
    // remain.
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text, 2), c.rows) << c.what;
}

TEST(DayLogFileTest, ARangeKeepsTheEntriesStampedWithinItBothEndsIncluded)
{
    // Times compare as HHMMSS integers, so 10:00:00 is 100000. "1:00:00" has no two-digit hour, so
    // it is outside every range but listed when no range is given, and the type-3 line is never
    // listed.
    const QByteArray text = "2,09:59:59,a\n2,10:00:00,b\n2,10:00:00,c\n3,10:00:00,other\n2,10:00:01,d\n"
                            "2,1:00:00,short\n2,12:00:00,e\r\n2,23:59:59,f\n";
    struct Case
    {
        int from, to;
        Rows rows;
    } cases[] = {
        {100000, 100000, {{"10:00:00", "b"}, {"10:00:00", "c"}}},
        {100000, 120000, {{"10:00:00", "b"}, {"10:00:00", "c"}, {"10:00:01", "d"}, {"12:00:00", "e"}}},
        {0, 235959, {{"09:59:59", "a"}, {"10:00:00", "b"}, {"10:00:00", "c"}, {"10:00:01", "d"}, {"12:00:00", "e"}, {"23:59:59", "f"}}},
        {100002, 115959, {}},
    };
    // The last case, 100002..115959, lies between d at 100001 and e at 120000, so it lists
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(Parse(text, 2, CDayLogFile::Range{c.from, c.to}), c.rows) << c.from << "-" << c.to;
    // The whole day lists the entry whose time is not of the form HH:MM:SS.
    EXPECT_EQ(Parse(text, 2).size(), 7u);
}

TEST(DayLogFileTest, TimeChoicesSkipARepeatOfThePreviousTimeAndMalformedTimes)
{
    CDayLogFile log;
    // Only type-2 lines count. b repeats a's time and is skipped, and d is offered again after c's
    // different time. g is offered after d's equal time because the malformed noon lines lie
    // between them, so a repeat is judged against the line just before it.
    log.Parse("2,10:00:00,a\n2,10:00:00,b\n3,10:00:05,other\n2,10:00:01,c\n2,10:00:00,d\n2,noon,e\n2,noon,f\n2,10:00:00,g\n", 2);
    EXPECT_EQ(log.TimeChoices(), (QStringList{"10:00:00", "10:00:01", "10:00:00", "10:00:00"}));
}

TEST(DayLogFileTest, TimeValueJoinsHourMinuteAndSecond)
{
    // A valid time needs two digits, colon, two digits, colon, two digits, and text after them is
    // ignored: "14:03:27" gives 14*10000 + 3*100 + 27 = 140327.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"00:00:00", 0}, {"14:03:27", 140327}, {"23:59:59", 235959}, {"14:03:27 extra", 140327},
        {"14:03:2", std::nullopt}, {"", std::nullopt}, {"1a:03:27", std::nullopt}, {"14:03:-7", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CDayLogFile::TimeValue(QString::fromLatin1(text)), value) << text;
}

TEST(DayLogFileTest, OnlyRealDatesNameDayFiles)
{
    // A name must be exactly eight digits forming a real date plus lowercase ".log". 2023 had no
    // February 29, so 20230229 fails while 20240229 passes.
    const std::pair<const char*, std::optional<QDate>> cases[] = {
        {"20240131.log", QDate(2024, 1, 31)}, {"20240229.log", QDate(2024, 2, 29)}, {"20230229.log", std::nullopt},
        {"20241301.log", std::nullopt},       {"2024013.log", std::nullopt},         {"202401311.log", std::nullopt},
        {"20240131.LOG", std::nullopt},       {"2024013x.log", std::nullopt},        {"+2024013.log", std::nullopt},
        {"20240131.log.bak", std::nullopt},   {"Log.lst", std::nullopt},
    };
    for (const auto& [name, day] : cases)
        EXPECT_EQ(CDayLogFile::DayOfFile(QString::fromLatin1(name)), day) << name;
    // Stem pads the year to four digits, so year 987 gives "09870305".
    EXPECT_EQ(CDayLogFile::Stem(QDate(2024, 3, 5)), "20240305");
    EXPECT_EQ(CDayLogFile::Stem(QDate(987, 3, 5)), "09870305");
}

TEST(DayLogFileTest, TheIndexAndTheFolderNameTheDaysThatHaveALog)
{
    // The index is read as back-to-back eight-character stems. 20240131 and 20240201 are real
    // days, xxxxxxxx and 20240230 are not, and the trailing seven digits are too short to count.
    EXPECT_EQ(CDayLogFile::DaysInList("2024013120240201xxxxxxxx202402302024022"),
              (QList<QDate>{QDate(2024, 1, 31), QDate(2024, 2, 1)}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write("20240101.log", "2,10:00:00,a\n");
    write("20240102.log", "");
    write("202401xx.log", "2,10:00:00,a\n");
    write("20240103.txt", "2,10:00:00,a\n");
    // A directory named like a day file checks that only files are counted.
    ASSERT_TRUE(QDir(dir.path()).mkdir("20240104.log"));
    // With false the empty 20240102.log still counts, and with true it is left out. The result's
    // order is not relied on, so it is sorted first.
    QList<QDate> all = CDayLogFile::DaysInFolder(dir.path(), false);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (QList<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 2)}));
    EXPECT_EQ(CDayLogFile::DaysInFolder(dir.path(), true), QList<QDate>{QDate(2024, 1, 1)});

    CDayLogFile log;
    EXPECT_TRUE(log.Read(dir.filePath("20240101.log"), 2));
    EXPECT_EQ(log.Count(), 1);
    // A failed Read leaves the log empty rather than keeping the previous file's entry.
    for (const char* missing : {"20240105.log", "20240104.log"}) {
        EXPECT_FALSE(log.Read(dir.filePath(missing), 2)) << missing;
        EXPECT_EQ(log.Count(), 0);
    }
}

TEST(DayLogFileTest, TheRecordersLinesReadBackAsWritten)
{
    const QTime time(14, 3, 27);
    // In the detail a comma becomes a semicolon, and CR, LF, tab and DEL each become a space, so
    // the written line parses back as one entry.
    EXPECT_EQ(CDayLogFile::Line(2, time, "Remote login: admin from 10.0.0.1 (central)"),
              "2,14:03:27,Remote login: admin from 10.0.0.1 (central)\n");
    EXPECT_EQ(CDayLogFile::Line(3, time, "a,b\r\nc\td\x7f"), "3,14:03:27,a;b  c d \n");

    // Each with the detail as it reads back whole, or the length it is cut to.
    const struct
    {
        QString detail;
        QString whole;
        qsizetype cutTo;
    } cases[] = {
        {QString(), QString(), 0},
        {QStringLiteral("a,b\nc"), QStringLiteral("a;b c"), 0},
        {QString(2000, u'x'), QString(), 1012},
        {QString(2000, QChar(0xFC)), QString(), 506},    // two bytes each
        {QString(2000, QChar(0x20AC)), QString(), 337},  // three bytes each
    };
    // Cut lengths fill the 1012 bytes after the head: 1012 ASCII, 506 two-byte or 337 three-byte
    // characters (337*3 = 1011, 338*3 = 1014), so no character is split.
    for (const auto& c : cases) {
        const QByteArray line = CDayLogFile::Line(1, time, c.detail);
        EXPECT_LE(line.size() - 1, CDayLogFile::kMaxLine);
        EXPECT_TRUE(line.endsWith('\n'));
        CDayLogFile log;
        log.Parse(line, 1);
        ASSERT_EQ(log.Count(), 1);
        EXPECT_EQ(log.Time(0), "14:03:27");
        if (c.cutTo == 0)
            EXPECT_EQ(log.Detail(0), c.whole);
        else
            EXPECT_EQ(log.Detail(0), c.detail.left(c.cutTo));
    }
}

// Returns an empty path if the file cannot be opened or is written short, so callers can assert on
// it.
QString WriteDay(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("20240210.log");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return {};
    return path;
}

TEST(DayLogFileTest, AFileReadInPiecesListsWhatItsWholeTextDoes)
{
    // Lines that straddle the reader's 1 MiB pieces, overlong ones among
    // them, one of them longer than a piece.
    const QByteArray head = "2,10:00:00,";
    QByteArray text;
    int n = 0;
    while (text.size() < (qsizetype(5) << 20)) {
        const int kind = n++ % 7;
        if (kind == 3)
            text += head + Repeat('x', 1500 + n) + "\r\n";
        else if (n == 12 || n == 3001)
            text += head + Repeat('y', (qsizetype(3) << 20) / 2 + n) + "\n";
        else if (kind == 6)
            text += "3,10:00:01,other\n";
        else
            text += "2," + QTime(0, 0).addSecs(n).toString("HH:mm:ss").toLatin1() + ",entry " + QByteArray::number(n)
                    + Repeat('.', n % 300) + "\n";
    }
    // The unterminated last line checks that Read, like Parse, drops a final line without LF.
    text += "2,23:59:59,no LF yet";
    QTemporaryDir dir;
    const QString path = WriteDay(dir, text);
    ASSERT_FALSE(path.isEmpty());

    CDayLogFile read;
    ASSERT_TRUE(read.Read(path, 2));
    CDayLogFile whole;
    whole.Parse(text, 2);
    ASSERT_GT(whole.Count(), 1000);
    EXPECT_EQ(Listed(read), Listed(whole));
    EXPECT_EQ(read.TimeChoices(), whole.TimeChoices());
    EXPECT_LT(read.MemoryUse(), text.size() / 4) << "held: what is listed, not the file";
}

TEST(DayLogFileTest, BeyondWhatTheListHoldsEntriesAreCountedAndTheirTimesOffered)
{
    struct Case
    {
        const char* what;
        qsizetype entries;
        qsizetype detailBytes;
        qsizetype held;
    } cases[] = {
        {"just what the list holds", CDayLogFile::kMaxEntries, 1, CDayLogFile::kMaxEntries},
        {"more entries", CDayLogFile::kMaxEntries + 7, 1, CDayLogFile::kMaxEntries},
        {"more bytes", 40000, 1000, CDayLogFile::kMaxHeldBytes / (8 + 1000)},
    };
    for (const Case& c : cases) {
        QByteArray text;
        text.reserve(c.entries * (c.detailBytes + 12));
        const QByteArray detail = Repeat('d', c.detailBytes);
        for (qsizetype i = 0; i < c.entries; ++i) {
            // i*86399/entries keeps times ascending across the day, so the last entries fall in
            // 23:59 and the range below reaches entries beyond the cap.
            const int second = int(i * 86399 / c.entries);
            text += "1," + QTime(0, 0).addSecs(second).toString("HH:mm:ss").toLatin1() + ',' + detail + '\n';
        }
        CDayLogFile log;
        log.Parse(text, 1);
        EXPECT_EQ(log.Count(), c.held) << c.what;
        // Found counts every matching entry even past the cap, and TimeChoices still ends at the
        // last entry's time.
        EXPECT_EQ(log.Found(), c.entries) << c.what;
        const int last = int((c.entries - 1) * 86399 / c.entries);
        EXPECT_EQ(log.TimeChoices().constLast(), QTime(0, 0).addSecs(last).toString("HH:mm:ss"))
            << c.what << ": the last entry's time";
        // A range reaches the entries beyond.
        log.Parse(text, 1, CDayLogFile::Range{235900, 235959});
        // Parsing the same log again with a range replaces the earlier listing, and the last
        // minute is small enough that every entry found is held.
        ASSERT_GT(log.Count(), 0) << c.what;
        EXPECT_EQ(log.Count(), log.Found()) << c.what;
    }
}

TEST(DayLogFileTest, AReadingNobodyWantsAnyMoreStops)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; text.size() < (qsizetype(3) << 20); ++i)
        text += "2,10:00:00,entry " + QByteArray::number(i) + "\n";
    const QString path = WriteDay(dir, text);
    ASSERT_FALSE(path.isEmpty());
    int asked = 0;
    CDayLogFile log;
    // The callback returns true on its first call and false on its second. About 3 MiB of text
    // spans several pieces, so the read stops before the second piece and reports false with
    // nothing held or counted.
    EXPECT_FALSE(log.Read(path, 2, std::nullopt, [&asked] { return ++asked < 2; }));
    EXPECT_EQ(asked, 2) << "asked before each piece";
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.Found(), 0);
}

} // namespace
