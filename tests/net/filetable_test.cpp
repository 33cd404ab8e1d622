/*
 * Tests the table of remote files: how a folder, a file name and an operation resolve to one
 * canonical path or are refused, and how files are loaded, stored, removed and listed under a base
 * folder. Stores of fixed-size files check the size, received databases are checked before they
 * replace the old one, and check folders left over are bounded and cleared. Symbolic links planted
 * to files or whole folders outside the base must not be read through, and writes and deletions
 * must not reach through them. Each store test runs in its own temporary folder.
 */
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
#include <sys/time.h>

namespace {

using T = CRemoteFileTable;
using P = CRemoteProtocol;

TEST(RemoteFileTableTest, NamesAreMatchedWithoutCaseAndGivenTheirOneSpelling)
{
    // Each case gives the name as sent and the canonical path expected, or null where Resolve must
    // refuse.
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
        // Letters that fold to ASCII ones without being ASCII: long s, Kelvin sign, dotted capital I.
        {"Specialday", "2025-01-01.\u017Fs", T::Get, nullptr},
        {"Specialday", "2025-01-01.\u017F\u017F", T::Put, nullptr},
        {"config", "\u017Fchedule.dat", T::Put, nullptr},
        {"\u017Fpecialday", "2025-01-01.ss", T::Get, nullptr},
        {"\u212A", "x", T::Get, nullptr},
        {"conf\u0130g", "config.dat", T::Get, nullptr},
    };
    for (const Case& c : cases) {
        // Resolve gives an empty result when the name or the operation is refused; otherwise the
        // folder and file come back in the table's spelling, whatever case was sent.
        const auto entry = T::Resolve(c.folder, c.file, c.op);
        const std::string name = std::string(c.folder) + "/" + c.file;
        if (!c.path) {
            EXPECT_FALSE(entry) << name;
            continue;
        }
        ASSERT_TRUE(entry) << name;
        // "CONFIG" with "user.DAT" gives "config/User.dat", and "LOG" with "20240131.LOG" gives
        // "LOG/20240131.log".
        EXPECT_EQ(entry->folder + '/' + entry->file, QString(c.path)) << name;
        // Path puts the base before folder/file as given: "/base/" yields
        // "/base/config/config.dat", and an empty base yields a path relative to the base, as Read
        // uses below.
        EXPECT_EQ(T::Path("/base/", *entry), "/base/" + QString(c.path)) << name;
    }
}

TEST(RemoteFileTableTest, NamesWithSeparatorsParentsDrivesOrAbsolutePathsAreRefused)
{
    // Every name from TraversalNames is tried with all three operations, and none may resolve.
    for (const auto& [folder, file] : TraversalNames()) {
        for (T::Operation op : {T::Get, T::Put, T::Delete})
            EXPECT_FALSE(T::Resolve(folder, file, op)) << folder.toStdString() << " | " << file.toStdString() << " op " << op;
    }
}

class RemoteFileStoreTest : public ::testing::Test
{
protected:
    // base ends in a slash, the form in which T::Path and T::Store are given it below.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); base = dir.path() + '/'; }

    QByteArray Read(const QString& rel) const
    {
        QFile f(base + rel);
        // A missing file reads as "<missing>", so that a comparison can tell it from an empty
        // file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void Write(const QString& rel, const QByteArray& data) const
    {
        // Creates the parent folders first, so that tests can place files in folders the table has
        // not made.
        QDir().mkpath(QFileInfo(base + rel).absolutePath());
        QFile f(base + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    // The value that TestSettingsFile was given, read back by TitleIn from the settings database
    // stored under base.
    QString Title() const { return TitleIn(base); }

    QTemporaryDir dir;
    QString base;
};

TEST_F(RemoteFileStoreTest, FixedSizeFilesMustHaveTheirSize)
{
    const auto schedule = *T::Resolve("config", "Schedule.dat", T::Put);
    const auto day = *T::Resolve("Specialday", "2024-05-01.ss", T::Put);
    // A schedule already in place, filled with 'M', shows that a refused store leaves the old file
    // untouched.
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
        // Read before each store; for the first day case this is "<missing>".
        const QByteArray before = Read(T::Path("", c.entry));
        EXPECT_EQ(T::Store(base, c.entry, QByteArray(c.size, 'C')), c.status) << c.entry.file.toStdString() << " " << c.size;
        const QByteArray after = Read(T::Path("", c.entry));
        // Only an Ok store replaces the file with the new 'C' bytes; a refused size leaves what
        // Read saw before, a missing file included.
        EXPECT_EQ(after, c.status == P::Ok ? QByteArray(c.size, 'C') : before);
    }
}

TEST_F(RemoteFileStoreTest, AReceivedDatabaseReplacesTheOldOnlyWhenSound)
{
    const auto entry = *T::Resolve("config", "config.dat", T::Put);
    ASSERT_EQ(T::Store(base, entry, TestSettingsFile("old")), P::Ok);
    ASSERT_EQ(Title(), "old");
    const QByteArray good = TestSettingsFile("new");

    // A copy of the good file; the loop below overwrites bytes 4104 to 4295, or up to the end if
    // the file is shorter.
    QByteArray corrupt = good;
    // Damage the second page (the tables' b-tree) but keep the header.
    for (qsizetype i = 4096 + 8; i < std::min<qsizetype>(corrupt.size(), 4096 + 200); ++i)
        corrupt[i] = char(0xA5);
    QByteArray foreign;
    {
        QTemporaryDir d;
        sqlite3* db = nullptr;
        // A valid SQLite file with a table named current but otherwise unlike the settings schema,
        // built in its own temporary folder and read back as bytes.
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
    // The cases above, followed by each of HostileSettingsFiles in turn.
    std::vector<Case> all(std::begin(bad), std::end(bad));
    for (const HostileDatabase& hostile : HostileSettingsFiles())
        all.push_back({hostile.name, hostile.data});
    for (const Case& c : all) {
        QString why;
        // Each bad file must be refused with a reason, keep the "old" title and leave only
        // config.dat in the folder, hidden entries included.
        EXPECT_EQ(T::Store(base, entry, c.data, &why), P::BadContent) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_EQ(Title(), "old") << c.name;
        // Nothing of the attempt is left behind.
        EXPECT_EQ(QDir(base + "config").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"config.dat"}) << c.name;
    }
    // After all the refusals, the sound file still replaces the old one.
    EXPECT_EQ(T::Store(base, entry, good), P::Ok);
    EXPECT_EQ(Title(), "new");
}

TEST_F(RemoteFileStoreTest, ADatabaseIsSentAsItsCommittedStateInOneFile)
{
    // The dialog's connection stays open with its next transaction begun: the
    // committed values sit in the write-ahead log, not yet in the main file.
    CConfigDatabase open;
    // Opened on base, the database lives at config/config.dat, as the check on its -wal file
    // shows.
    ASSERT_TRUE(open.OpenConfigDB(base));
    open.BeginTran();
    open.SaveModData("000004", 1, "committed", "");
    open.AppayAll();
    open.CommitTran();
    // A second transaction is begun and left open with a write that must not appear in the copy.
    open.BeginTran();
    open.SaveModData("000004", 1, "staged only", "");
    ASSERT_TRUE(QFile::exists(base + "config/config.dat-wal"));

    const auto entry = *T::Resolve("config", "Config.dat", T::Put);
    QByteArray data;
    // Load reads the database while the dialog's connection still holds it open.
    ASSERT_EQ(T::Load(base, entry, data), P::Ok);
    // Rollback-journal format: the copy needs no log of its own.
    ASSERT_GT(data.size(), 100);
    // In the SQLite header, bytes 18 and 19 are the write and read format versions; 1 means
    // rollback journal, while 2 would mean write-ahead log.
    EXPECT_EQ(data[18], 1);
    EXPECT_EQ(data[19], 1);

    QTemporaryDir other;
    const QString otherBase = other.path() + '/';
    // Stored under a second base and reopened there, the copy gives the committed value, not the
    // staged one.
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
        // holder keeps a write transaction open for the whole store attempt.
        holder.BeginTran();
        holder.SaveModData("000004", 1, "pending", "");
        QString why;
        // A database in use makes Store return Failed, not BadContent, and give a reason.
        EXPECT_EQ(T::Store(base, entry, TestSettingsFile("new"), &why), P::Failed);
        EXPECT_FALSE(why.isEmpty());
    }
    // Leaving the block closed holder, and the old file is unchanged.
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
        // The log is copied aside, because closing the writer may fold it into the file and delete
        // it.
        QFile::copy(base + "config/config.dat-wal", base + "saved-wal");
    }
    // Put back, the log now sits beside the old file like one left by a crash.
    QFile::copy(base + "saved-wal", base + "config/config.dat-wal");
    ASSERT_EQ(T::Store(base, entry, TestSettingsFile("new")), P::Ok);
    // After the store no log remains beside the new file, and Title reads "new", not a value from
    // the old log.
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
    Write("Specialday/2025-01-01.\u017Fs", QByteArray(1536, 'C'));  // long s: no day of the list
    // Only day files named like 2024-12-25.ss, in exactly that spelling, count; the .tmp, .SS and
    // long-s names are left out.
    ASSERT_TRUE(T::RefreshList(base, T::SpecialDayList));
    ASSERT_TRUE(T::RefreshList(base, T::LogList));
    // Day names are sorted and joined with no separator: "2024-01-01" then "2024-12-25".
    EXPECT_EQ(Read("Specialday/Special.lst"), "2024-01-012024-12-25");
    // Logs likewise: 20240101 then 20240102, the extension dropped and notes.log left out as no
    // log name.
    EXPECT_EQ(Read("LOG/Log.lst"), "2024010120240102");
    // Schedule is not a list, so RefreshList refuses it.
    EXPECT_FALSE(T::RefreshList(base, T::Schedule));
}

// Links planted in the base folder, to files and folders outside it.
TEST_F(RemoteFileStoreTest, PlantedLinksLeadNowhere)
{
    QTemporaryDir outsideDir;
    const QString outside = outsideDir.path() + '/';
    // Writes files outside the base; the end of the test checks that each is unchanged.
    auto plant = [&](const QString& rel, const QByteArray& data) {
        QFile f(outside + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    plant("secret.log", "secret\n");
    plant("2024-01-01.ss", QByteArray(T::kSpecialDaySize, 'O'));
    plant("20240101.log", "outside\n");
    plant("list", "kept");
    QDir().mkpath(base + "Specialday");
    QDir().mkpath(base + "LOG");
    // A log name inside the base that links to a file outside.
    ASSERT_TRUE(QFile::link(outside + "secret.log", base + "LOG/20240102.log"));
    ASSERT_TRUE(QFile::link(outside + "2024-01-01.ss", base + "Specialday/2024-01-01.ss"));
    // Two day names link to the same outside day file.
    ASSERT_TRUE(QFile::link(outside + "2024-01-01.ss", base + "Specialday/2024-02-02.ss"));
    ASSERT_TRUE(QFile::link(outside + "list", base + "Specialday/Special.lst"));

    // A linked file is not read, and not deleted.
    QByteArray data;
    // Load refuses the linked log with NotFound and leaves data empty.
    EXPECT_EQ(T::Load(base, *T::Resolve("LOG", "20240102.log", T::Get), data), P::NotFound);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(T::Remove(base, *T::Resolve("Specialday", "2024-02-02.ss", T::Delete)), P::NotFound);
    EXPECT_TRUE(QFileInfo(base + "Specialday/2024-02-02.ss").isSymLink());
    // A replacement takes the link's place; the file it pointed to stays as it was.
    EXPECT_EQ(T::Store(base, *T::Resolve("Specialday", "2024-01-01.ss", T::Put), QByteArray(T::kSpecialDaySize, 'S')), P::Ok);
    // Store replaced the link itself; the outside file keeps its 'O' bytes, as checked at the end.
    EXPECT_FALSE(QFileInfo(base + "Specialday/2024-01-01.ss").isSymLink());
    EXPECT_EQ(Read("Specialday/2024-01-01.ss"), QByteArray(T::kSpecialDaySize, 'S'));
    // RefreshList also writes a real Special.lst in place of the link and leaves out
    // 2024-02-02.ss, which is still a link.
    ASSERT_TRUE(T::RefreshList(base, T::SpecialDayList));
    EXPECT_FALSE(QFileInfo(base + "Specialday/Special.lst").isSymLink());
    EXPECT_EQ(Read("Specialday/Special.lst"), "2024-01-01") << "a linked day is no day of the list";

    // Folders that are links are not used at all.
    QDir(base + "LOG").removeRecursively();
    QDir(base + "Specialday").removeRecursively();
    QDir(base + "config").removeRecursively();
    // Each table folder becomes a link to the outside folder, which holds a 20240101.log and a
    // 2024-01-01.ss that these calls would reach through it.
    for (const char* folder : {"LOG", "Specialday", "config"})
        ASSERT_TRUE(QFile::link(outsideDir.path(), base + folder)) << folder;
    // Loading through a linked folder reports NotFound.
    EXPECT_EQ(T::Load(base, *T::Resolve("LOG", "20240101.log", T::Get), data), P::NotFound);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_NE(T::Store(base, *T::Resolve("Specialday", "2024-01-01.ss", T::Put), QByteArray(T::kSpecialDaySize, 'S')), P::Ok);
    EXPECT_NE(T::Store(base, *T::Resolve("config", "config.dat", T::Put), TestSettingsFile("evil")), P::Ok);
    EXPECT_NE(T::Remove(base, *T::Resolve("LOG", "20240101.log", T::Delete)), P::Ok);
    EXPECT_FALSE(T::RefreshList(base, T::SpecialDayList));
    EXPECT_FALSE(T::RefreshList(base, T::LogList));

    // The outside folder still holds exactly its four planted entries.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"2024-01-01.ss", "20240101.log", "list", "secret.log"}));
    QFile day(outside + "2024-01-01.ss");
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    // The outside day file and list keep their contents.
    EXPECT_EQ(day.readAll(), QByteArray(T::kSpecialDaySize, 'O'));
    QFile list(outside + "list");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), "kept");
}

// Received databases are checked in ".incoming-*" folders; a crash leaves them behind.
TEST_F(RemoteFileStoreTest, CheckFoldersAreBoundedAndThoseLeftBehindRemoved)
{
    const auto entry = *T::Resolve("config", "config.dat", T::Put);
    ASSERT_EQ(T::Store(base, entry, TestSettingsFile("old")), P::Ok);
    auto incoming = [&] {
        return QDir(base + "config").entryList({".incoming-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // Fills the limit with left-over folders of 1 MiB each, new enough that the store keeps them.
    for (int i = 0; i < T::kMaxIncoming; ++i)
        Write(QStringLiteral("config/.incoming-left%1/config.dat").arg(i), QByteArray(1 << 20, 'x'));
    QString why;
    // With kMaxIncoming folders present, Store fails with Failed and a reason and adds no folder
    // of its own, so the count stays at the limit.
    EXPECT_EQ(T::Store(base, entry, TestSettingsFile("new"), &why), P::Failed);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(incoming().size(), T::kMaxIncoming);
    EXPECT_EQ(Title(), "old");

    // Left an hour ago: no check takes that long.
    const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const QString& name : incoming())
        ASSERT_EQ(::utimes(QFile::encodeName(base + "config/" + name).constData(), hourAgo), 0);
    // Store now removes every aged folder and then stores, so none remain afterwards.
    EXPECT_EQ(T::Store(base, entry, TestSettingsFile("new")), P::Ok);
    EXPECT_EQ(Title(), "new");
    EXPECT_TRUE(incoming().isEmpty());

    // At a recorder's start, all of them go, however new.
    Write("config/.incoming-fresh/User.dat", "x");
    // RemoveIncoming clears even a folder just written, and config.dat stays.
    T::RemoveIncoming(base);
    EXPECT_TRUE(incoming().isEmpty());
    EXPECT_EQ(Title(), "new");
}

TEST_F(RemoteFileStoreTest, RemovingAndLoadingAMissingFileReportNotFound)
{
    const auto day = *T::Resolve("Specialday", "2024-05-01.ss", T::Delete);
    QByteArray data;
    // Removing or loading a day file that was never written gives NotFound.
    EXPECT_EQ(T::Remove(base, day), P::NotFound);
    EXPECT_EQ(T::Load(base, day, data), P::NotFound);
    EXPECT_EQ(T::Load(base, *T::Resolve("config", "User.dat", T::Get), data), P::NotFound);
    Write("Specialday/2024-05-01.ss", QByteArray(1536, 'S'));
    // Load accepts the entry resolved for Delete, and the bytes come back as written.
    EXPECT_EQ(T::Load(base, day, data), P::Ok);
    EXPECT_EQ(data, QByteArray(1536, 'S'));
    // Remove deletes the file from disk.
    EXPECT_EQ(T::Remove(base, day), P::Ok);
    EXPECT_FALSE(QFile::exists(base + "Specialday/2024-05-01.ss"));
}

} // namespace
