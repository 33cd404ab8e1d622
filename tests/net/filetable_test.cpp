#include "hostiledatabases.h"
#include "recorderfixture.h"

#include "net/remotefiletable.h"
#include "store/configdatabase.h"
#include "store/userdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using T = CRemoteFileTable;
using P = CRemoteProtocol;

TEST(RemoteFileTableTest, NamesAreMatchedWithoutCaseAndGivenTheirOneSpelling)
{
    struct Case {
        const char* folder;
        const char* file;
        T::Operation op;
        const char* path;  // null: refused
    } cases[] = {
        {"config", "config.dat", T::Get, "config/config.dat"},
        {"config", "Config.dat", T::Put, "config/config.dat"},
        {"CONFIG", "user.DAT", T::Get, "config/User.dat"},
        {"config", "Schedule.dat", T::Put, "config/Schedule.dat"},
        {"Specialday", "Special.lst", T::Get, "Specialday/Special.lst"},
        {"specialday", "2024-12-25.SS", T::Put, "Specialday/2024-12-25.ss"},
        {"Specialday", "2024-12-25.ss", T::Delete, "Specialday/2024-12-25.ss"},
        {"Log", "log.lst", T::Get, "LOG/Log.lst"},
        {"LOG", "20240131.log", T::Get, "LOG/20240131.log"},
        {"LOG", "20240131.LOG", T::Delete, "LOG/20240131.log"},
        // Allowed names, operations that are not.
        {"config", "config.dat", T::Delete, nullptr},
        {"config", "User.dat", T::Delete, nullptr},
        {"Specialday", "Special.lst", T::Put, nullptr},
        {"LOG", "Log.lst", T::Put, nullptr},
        {"LOG", "20240131.log", T::Put, nullptr},
        // Names outside the table.
        {"config", "other.dat", T::Get, nullptr},
        {"config", "recorder.key", T::Get, nullptr},
        {"Wave", "Motion.wav", T::Get, nullptr},
        {"LOG", "2024013.log", T::Get, nullptr},
        {"Specialday", "2024-1-25.ss", T::Get, nullptr},
        {"Specialday", "2024-12-25.tmp", T::Put, nullptr},
        // Matched in ASCII only: no other digits, no case folding beyond A-Z.
        {"Specialday", "\u0662\u0660\u0662\u0664-\u0661\u0662-\u0662\u0665.ss", T::Put, nullptr},
        {"LOG", "\uFF12\uFF10\uFF12\uFF14\uFF10\uFF11\uFF10\uFF11.log", T::Delete, nullptr},
        {"\u017Fpecialday", "2024-12-25.ss", T::Get, nullptr},
        {"Specialday", "2024-12-25.\u017F\u017F", T::Put, nullptr},
    };
    for (const Case& c : cases) {
        const auto entry = T::Resolve(c.folder, c.file, c.op);
        const std::string name = std::string(c.folder) + "/" + c.file;
        if (!c.path) {
            EXPECT_FALSE(entry) << name;
            continue;
        }
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->folder + '/' + entry->file, QString(c.path)) << name;
        EXPECT_EQ(T::Path("/base/", *entry), "/base/" + QString(c.path)) << name;
    }
}

TEST(RemoteFileTableTest, NamesWithSeparatorsParentsDrivesOrAbsolutePathsAreRefused)
{
    for (const auto& [folder, file] : TraversalNames()) {
        for (T::Operation op : {T::Get, T::Put, T::Delete})
            EXPECT_FALSE(T::Resolve(folder, file, op)) << folder.toStdString() << " | " << file.toStdString() << " op " << op;
    }
}

class RemoteFileStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); base = dir.path() + '/'; }

    QByteArray Read(const QString& rel) const
    {
        QFile f(base + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void Write(const QString& rel, const QByteArray& data) const
    {
        QDir().mkpath(QFileInfo(base + rel).absolutePath());
        QFile f(base + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    QString Title() const { return TitleIn(base); }

    QTemporaryDir dir;
    QString base;
};

TEST_F(RemoteFileStoreTest, FixedSizeFilesMustHaveTheirSize)
{
    const auto schedule = *T::Resolve("config", "Schedule.dat", T::Put);
    const auto day = *T::Resolve("Specialday", "2024-05-01.ss", T::Put);
    Write("config/Schedule.dat", QByteArray(T::kScheduleSize, 'M'));
    struct Case {
        T::Entry entry;
        qsizetype size;
        P::StatusCode status;
    } cases[] = {
        {schedule, T::kScheduleSize, P::Ok},
        {schedule, T::kScheduleSize - 1, P::BadContent},
        {schedule, T::kScheduleSize + 1, P::BadContent},
        {schedule, 0, P::BadContent},
        {day, T::kSpecialDaySize, P::Ok},
        {day, 1535, P::BadContent},
    };
    for (const Case& c : cases) {
        const QByteArray before = Read(T::Path("", c.entry));
        EXPECT_EQ(T::Store(base, c.entry, QByteArray(c.size, 'C')), c.status) << c.entry.file.toStdString() << " " << c.size;
        const QByteArray after = Read(T::Path("", c.entry));
        EXPECT_EQ(after, c.status == P::Ok ? QByteArray(c.size, 'C') : before);
    }
}

TEST_F(RemoteFileStoreTest, AReceivedDatabaseReplacesTheOldOnlyWhenSound)
{
    const auto entry = *T::Resolve("config", "config.dat", T::Put);
    ASSERT_EQ(T::Store(base, entry, TestSettingsFile("old")), P::Ok);
    ASSERT_EQ(Title(), "old");
    const QByteArray good = TestSettingsFile("new");

    QByteArray corrupt = good;
    // Damage the second page (the tables' b-tree) but keep the header.
    for (qsizetype i = 4096 + 8; i < std::min<qsizetype>(corrupt.size(), 4096 + 200); ++i)
        corrupt[i] = char(0xA5);
    QByteArray foreign;
    {
        QTemporaryDir d;
        sqlite3* db = nullptr;
        sqlite3_open((d.path() + "/x.db").toUtf8(), &db);
        sqlite3_exec(db, "CREATE TABLE current(code, idx, value); INSERT INTO current VALUES('000004', 1, 'evil')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile f(d.path() + "/x.db");
        f.open(QIODevice::ReadOnly);
        foreign = f.readAll();
    }
    struct Case {
        const char* name;
        QByteArray data;
    } bad[] = {
        {"truncated", good.left(good.size() / 2)},
        {"header only", good.left(100)},
        {"corrupt page", corrupt},
        {"not a database", QByteArray(8192, 'x')},
        {"empty", QByteArray()},
        {"someone else's database", foreign},
    };
    std::vector<Case> all(std::begin(bad), std::end(bad));
    for (const HostileDatabase& hostile : HostileSettingsFiles())
        all.push_back({hostile.name, hostile.data});
    for (const Case& c : all) {
        QString why;
        EXPECT_EQ(T::Store(base, entry, c.data, &why), P::BadContent) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_EQ(Title(), "old") << c.name;
        // Nothing of the attempt is left behind.
        EXPECT_EQ(QDir(base + "config").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"config.dat"}) << c.name;
    }
    EXPECT_EQ(T::Store(base, entry, good), P::Ok);
    EXPECT_EQ(Title(), "new");
}

TEST_F(RemoteFileStoreTest, ADatabaseIsSentAsItsCommittedStateInOneFile)
{
    // The dialog's connection stays open with its next transaction begun: the
    // committed values sit in the write-ahead log, not yet in the main file.
    CConfigDatabase open;
    ASSERT_TRUE(open.OpenConfigDB(base));
    open.BeginTran();
    open.SaveModData("000004", 1, "committed", "");
    open.AppayAll();
    open.CommitTran();
    open.BeginTran();
    open.SaveModData("000004", 1, "staged only", "");
    ASSERT_TRUE(QFile::exists(base + "config/config.dat-wal"));

    const auto entry = *T::Resolve("config", "Config.dat", T::Put);
    QByteArray data;
    ASSERT_EQ(T::Load(base, entry, data), P::Ok);
    // Rollback-journal format: the copy needs no log of its own.
    ASSERT_GT(data.size(), 100);
    EXPECT_EQ(data[18], 1);
    EXPECT_EQ(data[19], 1);

    QTemporaryDir other;
    const QString otherBase = other.path() + '/';
    ASSERT_EQ(T::Store(otherBase, entry, data), P::Ok);
    CConfigDatabase copy;
    ASSERT_TRUE(copy.OpenConfigDB(otherBase));
    QString title;
    ASSERT_TRUE(copy.GetModData("000004", 1, title));
    EXPECT_EQ(title, "committed");
}

TEST_F(RemoteFileStoreTest, ADatabaseInUseIsNotReplacedAndAStaleLogNeverMeetsTheNewFile)
{
    const auto entry = *T::Resolve("config", "config.dat", T::Put);
    ASSERT_EQ(T::Store(base, entry, TestSettingsFile("old")), P::Ok);
    {
        CConfigDatabase holder;
        ASSERT_TRUE(holder.OpenConfigDB(base));
        holder.BeginTran();
        holder.SaveModData("000004", 1, "pending", "");
        QString why;
        EXPECT_EQ(T::Store(base, entry, TestSettingsFile("new"), &why), P::Failed);
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_EQ(Title(), "old");

    // A log left beside the old file (a crash) is folded in or dropped, never applied to the new file.
    {
        CConfigDatabase writer;
        ASSERT_TRUE(writer.OpenConfigDB(base));
        writer.BeginTran();
        writer.SaveModData("000004", 1, "logged", "");
        writer.AppayAll();
        writer.CommitTran();
        ASSERT_TRUE(QFile::exists(base + "config/config.dat-wal"));
        QFile::copy(base + "config/config.dat-wal", base + "saved-wal");
    }
    QFile::copy(base + "saved-wal", base + "config/config.dat-wal");
    ASSERT_EQ(T::Store(base, entry, TestSettingsFile("new")), P::Ok);
    EXPECT_FALSE(QFile::exists(base + "config/config.dat-wal"));
    EXPECT_EQ(Title(), "new");
}

TEST_F(RemoteFileStoreTest, ListsFollowTheFilesOfTheirFolder)
{
    Write("Specialday/2024-12-25.ss", QByteArray(1536, 'C'));
    Write("Specialday/2024-01-01.ss", QByteArray(1536, 'C'));
    Write("Specialday/2024-02-02.tmp", QByteArray(1536, 'C'));
    Write("Specialday/2024-03-03.SS", QByteArray(1536, 'C'));  // not the spelling the list could name
    Write("LOG/20240102.log", "2,10:00:00,x\n");
    Write("LOG/20240101.log", "2,10:00:00,x\n");
    Write("LOG/notes.log", "x\n");
    ASSERT_TRUE(T::RefreshList(base, T::SpecialDayList));
    ASSERT_TRUE(T::RefreshList(base, T::LogList));
    EXPECT_EQ(Read("Specialday/Special.lst"), "2024-01-012024-12-25");
    EXPECT_EQ(Read("LOG/Log.lst"), "2024010120240102");
    EXPECT_FALSE(T::RefreshList(base, T::Schedule));
}

TEST_F(RemoteFileStoreTest, RemovingAndLoadingAMissingFileReportNotFound)
{
    const auto day = *T::Resolve("Specialday", "2024-05-01.ss", T::Delete);
    QByteArray data;
    EXPECT_EQ(T::Remove(base, day), P::NotFound);
    EXPECT_EQ(T::Load(base, day, data), P::NotFound);
    EXPECT_EQ(T::Load(base, *T::Resolve("config", "User.dat", T::Get), data), P::NotFound);
    Write("Specialday/2024-05-01.ss", QByteArray(1536, 'S'));
    EXPECT_EQ(T::Load(base, day, data), P::Ok);
    EXPECT_EQ(data, QByteArray(1536, 'S'));
    EXPECT_EQ(T::Remove(base, day), P::Ok);
    EXPECT_FALSE(QFile::exists(base + "Specialday/2024-05-01.ss"));
}

} // namespace
