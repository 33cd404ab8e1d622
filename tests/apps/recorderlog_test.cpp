/*
 * Checks CRecorderLog::Write, which adds an entry under LOG in the base directory it is given, to
 * a file named by CDayLogFile::Stem for today plus ".log". A detail from outside must become one
 * field of one line: CRecorderLog::Field replaces separators and line ends, and shortens the
 * detail so the line fits in 1023 bytes without splitting a surrogate pair. Where the day's file
 * is a link, a directory or a FIFO, Write returns false, and a link and its target are left as
 * they were.
 */
#include "recorderlog.h"

#include "store/daylogfile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The one line a fresh day's log holds after a single entry.
QByteArray WrittenLine(const QString& detail)
{
    // Each call uses a fresh temporary directory, so the day's log holds only this entry; the file
    // is read before base goes out of scope and removes it.
    QTemporaryDir base;
    CRecorderLog log(base.path() + u'/');
    EXPECT_TRUE(log.Write(CRecorderLog::System, detail));
    const QStringList days = QDir(base.path() + QStringLiteral("/LOG")).entryList({QStringLiteral("*.log")});
    EXPECT_EQ(days.size(), 1);
    QFile file(base.path() + QStringLiteral("/LOG/") + days.value(0));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(RecorderLogTest, ADetailFromOutsideStaysOneFieldOfOneLineTheViewerReadsWhole)
{
    // 600 characters of three bytes each make 1800 bytes, too many for one line, so the field
    // keeps 337 of them, 1011 bytes; the pair case keeps 'x' and 252 whole pairs, 1009 bytes.
    const QString cjk(600, QChar(0x76E3));      // three bytes each in UTF-8
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(300);  // four bytes, two UTF-16 units
    const struct Case {
        const char* name;
        QString detail;
        QString field;  // as written
    } cases[] = {
        {"separators and line ends", QStringLiteral("a,b\r\nc\x7f"), QStringLiteral("a;b  c ")},
        // Bytes that are no UTF-8 arrive as replacement characters, three bytes each (found by fuzzing).
        {"replacement characters", QString(560, QChar::ReplacementCharacter), QString(337, QChar::ReplacementCharacter)},
        {"three-byte characters", cjk, cjk.left(337)},
        {"pairs are never split", QStringLiteral("x") + emoji, QStringLiteral("x") + emoji.left(2 * 252)},
        {"half a pair", QString(QChar(0xD83D)) + u'x', QString(QChar::ReplacementCharacter) + u'x'},
    };
    // Each detail is checked twice: first Field alone, then the line Write puts in the file, which
    // must fit in 1023 bytes, hold exactly one line feed and end with a comma, the field and that
    // line feed.
    for (const Case& c : cases) {
        EXPECT_EQ(CRecorderLog::Field(c.detail), c.field) << c.name;
        const QByteArray line = WrittenLine(c.detail);
        EXPECT_LE(line.size(), 1023) << c.name;
        EXPECT_EQ(line.count('\n'), 1) << c.name;
        EXPECT_TRUE(line.endsWith("," + c.field.toUtf8() + "\n")) << c.name;
    }
}

TEST(RecorderLogTest, ALinkPlantedAsTheDaysLogLeadsNoLineOutside)
{
    // The link points either at a file outside, which must keep its content, or at nothing, and
    // then Write must not create the target.
    for (const bool dangling : {false, true}) {
        QTemporaryDir base, outside;
        const QString target = outside.filePath(QStringLiteral("target"));
        if (!dangling) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept\n");
        }
        ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("LOG")));
        const QString day = base.filePath(QStringLiteral("LOG/") + CDayLogFile::Stem(QDate::currentDate()) + QStringLiteral(".log"));
        ASSERT_TRUE(QFile::link(target, day));

        CRecorderLog log(base.path() + u'/');
        EXPECT_FALSE(log.Write(CRecorderLog::System, QStringLiteral("user id a client chose"))) << dangling;

        if (dangling) {
            EXPECT_FALSE(QFileInfo::exists(target));
        } else {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "kept\n");
        }
        // The link itself stays in place rather than being replaced by a file.
        EXPECT_TRUE(QFileInfo(day).isSymLink()) << dangling;
    }
}

TEST(RecorderLogTest, ADaysLogThatIsNoFileIsNotWrittenAndHoldsNothingUp)
{
    // A directory or a FIFO takes the day's file's place; opening a FIFO for writing blocks until
    // a reader comes unless it is opened without blocking, so this loop finishing shows that Write
    // does not wait.
    for (const bool fifo : {false, true}) {
        QTemporaryDir base;
        ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("LOG")));
        const QString day = base.filePath(QStringLiteral("LOG/") + CDayLogFile::Stem(QDate::currentDate()) + QStringLiteral(".log"));
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(day).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(day));
        CRecorderLog log(base.path() + u'/');
        EXPECT_FALSE(log.Write(CRecorderLog::System, QStringLiteral("entry"))) << fifo;
    }
}

} // namespace
