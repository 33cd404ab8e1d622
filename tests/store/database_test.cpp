/*
 * Exercises CConfigDatabase and CUserDatabase against real files in a temporary folder.
 * SaveModData stages values, AppayAll makes them current, and they are kept only when the
 * surrounding transaction commits; CheckChanged reports which setting groups still have staged
 * edits. The fixture's Open helpers begin a transaction right after opening, and Apply replays the
 * main dialog's AppayAll, CommitTran, BeginTran order that most tests depend on. Other tests build
 * files by hand through the sqlite3 API to check which files the stores refuse and that they leave
 * them untouched. The rest cover how password hashes are stored and upgraded, and how a snapshot
 * of uncommitted state is taken.
 */
#include "store/configdatabase.h"
#include "store/settinggroups.h"
#include "store/userdatabase.h"

#include "hostiledatabases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <functional>
#include <sys/stat.h>

namespace {

// A missing or unreadable file reads as an empty array, so before-and-after byte comparisons still
// run.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The key of a cheap scrypt hash, in the store's unpadded base64.
QString ScryptKey(const char* password, const char* salt)
{
    // The parameters match the hash text built in the test: N = 256 (ln=8), r=8, p=1, and a
    // 32-byte key. A maxmem of 0 leaves OpenSSL's default memory limit, and OmitTrailingEquals
    // drops the base64 padding.
    QByteArray key(32, Qt::Uninitialized);
    EVP_PBE_scrypt(password, strlen(password), reinterpret_cast<const unsigned char*>(salt), strlen(salt), 256, 8, 1, 0,
                   reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()));
    return QString::fromLatin1(key.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

void WriteAll(const QString& path, const QByteArray& data)
{
    // section(u'/', 0, -2) drops the last path component, so the parent folder exists before the
    // file is opened for writing.
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class DatabaseTest : public ::testing::Test
{
protected:
    // Ends in a slash because both Open calls take a folder prefix and add config/ and the file
    // name to it, as ConfigFile and UserFile do.
    QString Base() const { return m_dir.path() + u'/'; }
    QString ConfigFile() const { return Base() + QStringLiteral("config/config.dat"); }
    QString UserFile() const { return Base() + QStringLiteral("config/User.dat"); }

    // Opening and then beginning a transaction is the state the dialog works in. Tests that need a
    // connection with no transaction call OpenConfigDB directly.
    void OpenConfig()
    {
        ASSERT_TRUE(config.OpenConfigDB(Base())) << config.LastError().toStdString();
        ASSERT_TRUE(config.BeginTran());
    }
    // Closes without committing, so anything applied since the last commit is dropped;
    // OnlyCommittedValuesSurviveClose depends on this.
    void ReopenConfig()
    {
        config.CloseConfigDB();
        OpenConfig();
    }
    void OpenUsers()
    {
        ASSERT_TRUE(users.OpenUserDB(Base())) << users.LastError().toStdString();
        ASSERT_TRUE(users.BeginTran());
    }
    void ReopenUsers()
    {
        users.CloseUserDB();
        OpenUsers();
    }
    // What the main dialog does on "Apply" for a database with changes.
    template <class Db>
    static void Apply(Db& db)
    {
        // AppayAll moves staged values into the current ones and CommitTran makes them durable.
        // The new transaction lets later edits be undone by a rollback again.
        ASSERT_TRUE(db.AppayAll());
        ASSERT_TRUE(db.CommitTran());
        ASSERT_TRUE(db.BeginTran());
    }
    QString Read(const QString& code, int index)
    {
        // GetModData leaves its output alone on a miss, so this marker tells a missing key from a
        // stored empty string.
        QString out = QStringLiteral("<none>");
        config.GetModData(code, index, out);
        return out;
    }
    void AddUser(const QString& id, const QString& password)
    {
        // 900001, 900002 and 900003 hold the id, password and group of one user; the id is both
        // the key and a stored value.
        ASSERT_TRUE(users.SaveModData(QStringLiteral("900001"), id, id));
        ASSERT_TRUE(users.SaveModData(QStringLiteral("900002"), id, password));
        ASSERT_TRUE(users.SaveModData(QStringLiteral("900003"), id, QStringLiteral("Users")));
    }
    QStringList UserIds()
    {
        QStringList ids;
        // The returned count must agree with the size of the list it filled.
        const int count = users.GetUserIDs(ids);
        EXPECT_EQ(count, ids.size());
        return ids;
    }

    QTemporaryDir m_dir;
    CConfigDatabase config;
    CUserDatabase users;
};

// ---- settings --------------------------------------------------------------

TEST_F(DatabaseTest, StagedValueIsReadBackBeforeApplyAndGoneAfterCancel)
{
    OpenConfig();
    QString out;
    // Nothing is staged or stored yet, so the read fails rather than returning a default; the
    // defaults live in the catalogue, not in the database.
    EXPECT_FALSE(config.GetModData(QStringLiteral("800000"), 2, out));

    ASSERT_TRUE(config.SaveModData(QStringLiteral("800000"), 2, QStringLiteral("73"), QStringLiteral("50")));
    EXPECT_EQ(Read(QStringLiteral("800000"), 2), QStringLiteral("73"));
    EXPECT_EQ(Read(QStringLiteral("800000"), 3), QStringLiteral("<none>")) << "another camera is untouched";

    // AppayCancel drops every staged value and leaves the current ones.
    ASSERT_TRUE(config.AppayCancel());
    EXPECT_EQ(Read(QStringLiteral("800000"), 2), QStringLiteral("<none>"));
    EXPECT_EQ(config.CheckChanged(), 0u);
}

TEST_F(DatabaseTest, StagedValueOverridesTheCurrentOneUntilReset)
{
    OpenConfig();
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("North gate"), QString());
    Apply(config);
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("South gate"), QString());
    EXPECT_EQ(Read(QStringLiteral("700001"), 0), QStringLiteral("South gate"));

    // ResetModData discards the staged South gate, so the applied North gate shows again and
    // nothing is pending.
    ASSERT_TRUE(config.ResetModData());
    EXPECT_EQ(Read(QStringLiteral("700001"), 0), QStringLiteral("North gate"));
    EXPECT_EQ(config.CheckChanged(), 0u);
}

TEST_F(DatabaseTest, ChangeMaskHasOneStableBitPerSettingGroup)
{
    struct Case
    {
        const char* code;
        int index;
        uint32_t bit;
    };
    const Case cases[] = {
        {"800000", 0, SettingGroup::kCamera},      {"000017", 5, SettingGroup::kCamera},
        {"100002", 1, SettingGroup::kRecording},   {"300002", 7, SettingGroup::kSensor},
        {"400003", 2, SettingGroup::kControl},     {"500007", 3, SettingGroup::kMotion},
        {"700013", 0, SettingGroup::kSystem},      {"A00004", 0, SettingGroup::kViewerEvent},
        {"E40005", 0, SettingGroup::kViewerEvent}, {"600001", 0, SettingGroup::kOther},
    };
    OpenConfig();
    uint32_t all = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each code is staged alone and then reset, so CheckChanged must report exactly its
        // group's bit. Codes leading with 8 or 0 both count as camera, and A and E codes count as
        // viewer/event. 600001, which no catalogue family holds, falls to kOther.
        ASSERT_TRUE(config.SaveModData(QString::fromLatin1(c.code), c.index, QStringLiteral("changed"), QStringLiteral("1")));
        EXPECT_EQ(config.CheckChanged(), c.bit);
        all |= c.bit;
        ASSERT_TRUE(config.ResetModData());
    }

    for (const Case& c : cases)
        config.SaveModData(QString::fromLatin1(c.code), c.index, QStringLiteral("changed"), QStringLiteral("1"));
    // Staging all ten at once must give the OR of the single bits, so no group reports under
    // another's bit.
    EXPECT_EQ(config.CheckChanged(), all);
    // The main dialog adds these two itself; a group reported under them would be misread.
    EXPECT_EQ(all & (SettingGroup::kSchedule | SettingGroup::kUsersOnClose), 0u);

    Apply(config);
    EXPECT_EQ(config.CheckChanged(), 0u);
}

TEST_F(DatabaseTest, SavingTheValueInForceIsNoChange)
{
    OpenConfig();
    // Nothing stored: the default is in force.
    ASSERT_TRUE(config.SaveModData(QStringLiteral("800000"), 0, QStringLiteral("50"), QStringLiteral("50")));
    EXPECT_EQ(config.CheckChanged(), 0u);
    // Saving the value in force stages nothing, so Read finds no row at all.
    EXPECT_EQ(Read(QStringLiteral("800000"), 0), QStringLiteral("<none>"));

    // A value changed and then put back is no change either.
    config.SaveModData(QStringLiteral("800000"), 0, QStringLiteral("61"), QStringLiteral("50"));
    config.SaveModData(QStringLiteral("800000"), 0, QStringLiteral("50"), QStringLiteral("50"));
    EXPECT_EQ(config.CheckChanged(), 0u);

    // Once applied, the stored value is in force, not the default.
    config.SaveModData(QStringLiteral("800000"), 0, QStringLiteral("61"), QStringLiteral("50"));
    Apply(config);
    // 61 is now current, so saving it again is no change. Saving 50 is a real change even though
    // it equals the default passed in.
    config.SaveModData(QStringLiteral("800000"), 0, QStringLiteral("61"), QStringLiteral("50"));
    EXPECT_EQ(config.CheckChanged(), 0u);
    config.SaveModData(QStringLiteral("800000"), 0, QStringLiteral("50"), QStringLiteral("50"));
    EXPECT_EQ(config.CheckChanged(), SettingGroup::kCamera) << "going back to the default is a change";
    EXPECT_EQ(Read(QStringLiteral("800000"), 0), QStringLiteral("50"));
}

TEST_F(DatabaseTest, FrameSettingsReturnToTheValuesInForce)
{
    OpenConfig();
    config.SaveModData(QStringLiteral("100002"), 4, QStringLiteral("15"), QStringLiteral("0"));
    Apply(config);
    config.SaveModData(QStringLiteral("100002"), 4, QStringLiteral("30"), QStringLiteral("0"));
    config.SaveModData(QStringLiteral("100001"), 4, QStringLiteral("720X480"), QStringLiteral("360X240"));
    config.SaveModData(QStringLiteral("100002"), 5, QStringLiteral("7"), QStringLiteral("0"));

    // SaveFrameCfgDataFromModData puts one key back to the value in force. 100002 at index 4
    // returns to the applied 15, and 100001, never applied, loses its staged value.
    ASSERT_TRUE(config.SaveFrameCfgDataFromModData(QStringLiteral("100002"), 4));
    ASSERT_TRUE(config.SaveFrameCfgDataFromModData(QStringLiteral("100001"), 4));
    EXPECT_EQ(Read(QStringLiteral("100002"), 4), QStringLiteral("15"));
    EXPECT_EQ(Read(QStringLiteral("100001"), 4), QStringLiteral("<none>")) << "never stored: the default applies";
    EXPECT_EQ(Read(QStringLiteral("100002"), 5), QStringLiteral("7")) << "only the named key goes back";
}

TEST_F(DatabaseTest, ValuesRoundTripWhole)
{
    // Long text, text beyond Latin-1, a backslash, control characters and surrounding blanks must
    // all come back unchanged, both while staged and after a reopen.
    const QString values[] = {
        QString(1500, u'x'),
        QStringLiteral("Entrée – caméra ") + QString(300, QChar(0x6444)),
        QStringLiteral("C:\\"),
        QStringLiteral("line1\nline2\ttab"),
        QStringLiteral(" blanks around "),
    };
    OpenConfig();
    for (int i = 0; i < int(std::size(values)); ++i)
        ASSERT_TRUE(config.SaveModData(QStringLiteral("000004"), i, values[i], QString()));
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(Read(QStringLiteral("000004"), i), values[i]) << "staged " << i;
    Apply(config);
    ReopenConfig();
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(Read(QStringLiteral("000004"), i), values[i]) << "applied " << i;
}

TEST_F(DatabaseTest, SqlInCodesAndValuesIsStoredLiterally)
{
    // This code and value would end or alter an SQL statement if pasted into one. Both must be
    // stored and read back as plain text, the other row must survive, and the prefix "1" must not
    // be a key.
    const QString code = QStringLiteral("1'); DELETE FROM current; --");
    const QString value = QStringLiteral("x' OR '1'='1\"; DROP TABLE staged; --");
    OpenConfig();
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("kept"), QString());
    Apply(config);
    ASSERT_TRUE(config.SaveModData(code, 0, value, QString()));
    Apply(config);
    ReopenConfig();
    EXPECT_EQ(Read(code, 0), value);
    EXPECT_EQ(Read(QStringLiteral("700001"), 0), QStringLiteral("kept"));
    EXPECT_EQ(Read(QStringLiteral("1"), 0), QStringLiteral("<none>"));
}

TEST_F(DatabaseTest, OnlyCommittedValuesSurviveClose)
{
    OpenConfig();
    config.SaveModData(QStringLiteral("300002"), 1, QStringLiteral("NC"), QStringLiteral("NO"));
    Apply(config);
    config.SaveModData(QStringLiteral("300002"), 2, QStringLiteral("NC"), QStringLiteral("NO"));  // staged only
    config.SaveModData(QStringLiteral("300004"), 1, QStringLiteral("9"), QStringLiteral("1"));
    ASSERT_TRUE(config.AppayAll());                                                             // applied, not committed
    // ReopenConfig closes without committing, so the applied 300004 and the staged 300002 at index
    // 2 are lost; only the committed index 1 remains.
    ReopenConfig();
    EXPECT_EQ(Read(QStringLiteral("300002"), 1), QStringLiteral("NC"));
    EXPECT_EQ(Read(QStringLiteral("300002"), 2), QStringLiteral("<none>"));
    EXPECT_EQ(Read(QStringLiteral("300004"), 1), QStringLiteral("<none>"));
    EXPECT_EQ(config.CheckChanged(), 0u);
}

TEST_F(DatabaseTest, ValuesStagedOutsideATransactionAreNotPendingInTheNextRun)
{
    ASSERT_TRUE(config.OpenConfigDB(Base()));
    // There is no BeginTran here. The edit is staged and reported, yet after a reopen nothing is
    // pending and nothing is stored.
    config.SaveModData(QStringLiteral("400001"), 0, QStringLiteral("0"), QStringLiteral("1"));
    ASSERT_NE(config.CheckChanged(), 0u);
    ReopenConfig();
    EXPECT_EQ(config.CheckChanged(), 0u);
    EXPECT_EQ(Read(QStringLiteral("400001"), 0), QStringLiteral("<none>"));
}

TEST_F(DatabaseTest, TheDialogsCallingOrderKeepsAppliedAndDropsCancelledEdits)
{
    OpenConfig();
    OpenUsers();
    config.SaveModData(QStringLiteral("800001"), 0, QStringLiteral("40"), QStringLiteral("50"));
    AddUser(QStringLiteral("ann"), QStringLiteral("pw"));
    // Apply.
    EXPECT_EQ(config.CheckChanged(), SettingGroup::kCamera);
    EXPECT_EQ(users.CheckChanged(), SettingGroup::kUsers);
    Apply(users);
    Apply(config);
    // Further edits, then Close and decline to save.
    config.SaveModData(QStringLiteral("800001"), 0, QStringLiteral("45"), QStringLiteral("50"));
    users.SaveModData(QStringLiteral("900006"), QStringLiteral("ann"), QStringLiteral("memo"));
    // On Close, config drops its staged values with AppayCancel, while users roll their whole
    // transaction back, taking the staged memo with it.
    ASSERT_TRUE(config.AppayCancel());
    ASSERT_TRUE(users.RollbackTran());
    // Destroy: commit on both (the users have no transaction left to commit).
    EXPECT_TRUE(config.CommitTran());
    EXPECT_FALSE(users.CommitTran());
    config.CloseConfigDB();
    users.CloseUserDB();

    OpenConfig();
    OpenUsers();
    // The first Apply committed the value 40 and the user ann; the later 45 and memo were dropped.
    EXPECT_EQ(Read(QStringLiteral("800001"), 0), QStringLiteral("40"));
    EXPECT_EQ(UserIds(), QStringList{QStringLiteral("ann")});
    EXPECT_EQ(users.GetModData(QStringLiteral("900006"), QStringLiteral("ann")), QString());
}

TEST_F(DatabaseTest, TransactionCallsOutOfOrderFailHarmlessly)
{
    // Before any open, every call fails or reports nothing.
    EXPECT_FALSE(config.BeginTran()) << "not open";
    EXPECT_FALSE(config.CommitTran());
    EXPECT_FALSE(config.RollbackTran());
    EXPECT_FALSE(config.SaveModData(QStringLiteral("800000"), 0, QStringLiteral("1"), QStringLiteral("50")));
    QString out;
    EXPECT_FALSE(config.GetModData(QStringLiteral("800000"), 0, out));
    EXPECT_EQ(config.CheckChanged(), 0u);
    EXPECT_FALSE(users.DeleteUser(QStringLiteral("x")));
    QStringList ids;
    EXPECT_EQ(users.GetUserIDs(ids), 0);

    ASSERT_TRUE(config.OpenConfigDB(Base()));
    EXPECT_FALSE(config.CommitTran()) << "no transaction";
    EXPECT_FALSE(config.RollbackTran());
    EXPECT_TRUE(config.BeginTran());
    // Transactions do not nest: a second BeginTran is refused while InTransaction stays true.
    EXPECT_FALSE(config.BeginTran()) << "already in one";
    EXPECT_TRUE(config.InTransaction());
    EXPECT_TRUE(config.CommitTran());
    EXPECT_FALSE(config.CommitTran());
}

TEST_F(DatabaseTest, AReaderSeesOnlyCommittedValuesWhileTheDialogIsOpen)
{
    OpenConfig();
    config.SaveModData(QStringLiteral("700012"), 0, QStringLiteral("9000"), QString());
    Apply(config);
    config.SaveModData(QStringLiteral("700012"), 0, QStringLiteral("9100"), QString());
    ASSERT_TRUE(config.AppayAll());

    // A second connection to the same file, as the recorder holds. It must not see the applied
    // 9100 until the dialog's transaction commits.
    CConfigDatabase recorder;
    ASSERT_TRUE(recorder.OpenConfigDB(Base())) << recorder.LastError().toStdString();
    QString out;
    ASSERT_TRUE(recorder.GetModData(QStringLiteral("700012"), 0, out));
    EXPECT_EQ(out, QStringLiteral("9000"));

    ASSERT_TRUE(config.CommitTran());
    ASSERT_TRUE(recorder.GetModData(QStringLiteral("700012"), 0, out));
    EXPECT_EQ(out, QStringLiteral("9100"));
}

TEST_F(DatabaseTest, TheCommittedFileAloneHoldsEveryValue)
{
    // Remote mode uploads the database file without its write-ahead log.
    OpenConfig();
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("Depot"), QString());
    Apply(config);

    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkpath(QStringLiteral("config")));
    // Only config.dat is copied, with no -wal or -shm beside it, so after commit the applied value
    // must already be in the main file.
    ASSERT_TRUE(QFile::copy(ConfigFile(), other.path() + QStringLiteral("/config/config.dat")));
    CConfigDatabase copy;
    ASSERT_TRUE(copy.OpenConfigDB(other.path() + u'/')) << copy.LastError().toStdString();
    QString out;
    ASSERT_TRUE(copy.GetModData(QStringLiteral("700001"), 0, out));
    EXPECT_EQ(out, QStringLiteral("Depot"));
}

TEST_F(DatabaseTest, TheOpenStateIsCopiedWithTheTransactionAndTheConnectionIsLeftAsItWas)
{
    // What a remote apply sends before anything is committed here.
    OpenConfig();
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("Depot"), QString());
    Apply(config);
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("Harbour"), QString());
    const uint32_t pending = config.CheckChanged();
    ASSERT_NE(pending, 0u);

    // The savepoint lets AppayAll run inside the open transaction and be undone. The snapshot then
    // carries staged values as applied, while the connection keeps its staged edits.
    ASSERT_TRUE(config.Savepoint("upload"));
    ASSERT_TRUE(config.AppayAll());
    QByteArray data;
    QString why;
    // 1 << 20 is the byte limit for the image. 100 bytes is below the size of the database, so the
    // later call is refused.
    ASSERT_TRUE(config.SnapshotOpenState(1 << 20, data, &why)) << why.toStdString();
    ASSERT_TRUE(config.RollbackToSavepoint("upload"));
    // Rolling back to the savepoint brings the staged change back, so the same groups are pending
    // as before the snapshot.
    EXPECT_EQ(config.CheckChanged(), pending);
    EXPECT_FALSE(config.SnapshotOpenState(100, data, &why));  // larger than allowed

    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkpath(QStringLiteral("config")));
    const QString copyPath = other.path() + QStringLiteral("/config/config.dat");
    QFile file(copyPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The image is taken again in the same order of savepoint, apply and rollback, then written to
    // a second folder as a received file would be.
    ASSERT_TRUE(config.Savepoint("upload") && config.AppayAll() && config.SnapshotOpenState(1 << 20, data, &why));
    config.RollbackToSavepoint("upload");
    file.write(data);
    file.close();
    ASSERT_TRUE(CConfigDatabase::CheckReceivedFile(copyPath, &why)) << why.toStdString();
    CConfigDatabase copy;
    ASSERT_TRUE(copy.OpenConfigDB(other.path() + u'/')) << copy.LastError().toStdString();
    QString out;
    ASSERT_TRUE(copy.GetModData(QStringLiteral("700001"), 0, out));
    EXPECT_EQ(out, QStringLiteral("Harbour"));
    // In the copy the change is current, not staged, so nothing is pending there.
    EXPECT_EQ(copy.CheckChanged(), 0u);

    // Nothing of it reached the file here.
    CConfigDatabase reader;
    // A fresh connection to the original file still sees Depot, since the snapshot committed
    // nothing.
    ASSERT_TRUE(reader.OpenConfigDB(Base()));
    ASSERT_TRUE(reader.GetModData(QStringLiteral("700001"), 0, out));
    EXPECT_EQ(out, QStringLiteral("Depot"));
}

// ---- files -----------------------------------------------------------------

TEST_F(DatabaseTest, FilesAreCreatedForTheOwnerOnly)
{
    // Removed first so the store creates the folder and files during this test.
    QDir(Base()).removeRecursively();
    OpenConfig();
    OpenUsers();
    // A value and a user are written so the -wal and -shm files exist beside each database for the
    // mode check.
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("x"), QString());
    AddUser(QStringLiteral("ann"), QString());
    for (const QString& file : {ConfigFile(), UserFile()}) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString path = file + QLatin1String(suffix);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
            // Only the permission bits are compared: read and write for the owner, nothing for
            // group or others.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
        }
    }
}

// Writes a valid SQLite database that is not one of ours.
void WriteForeignDatabase(const QString& path, const QByteArray& sql)
{
    // No application id or schema of the store is set, so the result is a valid SQLite file that
    // the store must still refuse.
    QDir().mkpath(path.section(u'/', 0, -2));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(DatabaseTest, AFileThatIsNotOursIsLeftUntouchedAndNotOpened)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // The cases range from bytes that are not SQLite at all, through a truncated or damaged
    // header, to valid databases. Those lack the store's application id or its tables, or carry a
    // user_version above the store's.
    const Case cases[] = {
        {"garbage", [](const QString& p) { WriteAll(p, QByteArray(5000, '\x5a') + "not a database"); }},
        {"short", [](const QString& p) { WriteAll(p, "SQLite format 3"); }},
        {"damaged header", [](const QString& p) {
             WriteAll(p, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xff'));
         }},
        {"foreign database", [](const QString& p) {
             WriteForeignDatabase(p, "CREATE TABLE current(code, idx, value); INSERT INTO current VALUES('a', 1, 'b')");
         }},
        {"foreign database in WAL mode", [](const QString& p) {
             WriteForeignDatabase(p, "PRAGMA journal_mode=WAL; CREATE TABLE t(x)");
         }},
        {"ours without its tables", [](const QString& p) {
             WriteForeignDatabase(p, QByteArray("PRAGMA application_id=")
                                         + QByteArray::number(CConfigDatabase::kApplicationId) + "; CREATE TABLE t(x)");
         }},
        {"from a newer version", [](const QString& p) {
             WriteForeignDatabase(p, QByteArray("PRAGMA application_id=") + QByteArray::number(CConfigDatabase::kApplicationId)
                                         + "; PRAGMA user_version=99; CREATE TABLE current(code, idx, value);"
                                           " CREATE TABLE staged(code, idx, value)");
         }},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The byte images HostileSettingsFiles supplies are written as they stand and held to the same
    // checks.
    for (const HostileDatabase& hostile : HostileSettingsFiles())
        all.push_back({hostile.name, [&hostile](const QString& p) { WriteAll(p, hostile.data); }});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        // The config folder is cleared for each case, so no file from an earlier case is there to
        // compare.
        QDir(Base() + QStringLiteral("config")).removeRecursively();
        c.make(ConfigFile());
        const QByteArray before = ReadAll(ConfigFile());
        // Recorded before both checks, so a -wal, -shm or journal file left behind, or a change of
        // contents or mode, shows afterwards.
        const QStringList filesBefore = QDir(Base() + QStringLiteral("config")).entryList(QDir::Files);
        struct stat stBefore {};
        ::stat(QFile::encodeName(ConfigFile()).constData(), &stBefore);

        QString why;
        EXPECT_FALSE(CConfigDatabase::CheckReceivedFile(ConfigFile(), &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(config.OpenConfigDB(Base()));
        EXPECT_FALSE(config.IsOpen());
        EXPECT_FALSE(config.LastError().isEmpty());
        EXPECT_FALSE(config.LastError().contains(Base())) << "names the file, not where it lives";

        EXPECT_EQ(ReadAll(ConfigFile()), before);
        EXPECT_EQ(QDir(Base() + QStringLiteral("config")).entryList(QDir::Files), filesBefore);
        struct stat stAfter {};
        ::stat(QFile::encodeName(ConfigFile()).constData(), &stAfter);
        EXPECT_EQ(stAfter.st_mode, stBefore.st_mode);
    }
}

// Steps a query of its own, as the database's operations do, and closes the
// database while the query is still alive.
class QueryProbe : public CConfigDatabase
{
public:
    // nextAfter starts true, so a Next call that never ran cannot pass as having returned false.
    struct Seen
    {
        QString before;
        QString after;
        bool nextAfter = true;
    };
    Seen CloseUnderAQuery()
    {
        Seen seen;
        // The query reads the current table ordered by code, so its first row is 700001's North
        // gate.
        CQuery q(*this, "SELECT value FROM current ORDER BY code");
        q.Next();
        seen.before = q.Text(0);
        // Closes the database under the live query. Text then reads empty and Next returns false,
        // instead of stepping a statement whose database is gone.
        Close();
        seen.after = q.Text(0);
        seen.nextAfter = q.Next();
        return seen;
    }
};

TEST_F(DatabaseTest, AQueryAliveWhenItsDatabaseClosesReadsNothingAndEndsSafely)
{
    OpenConfig();
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("North gate"), QString());
    config.SaveModData(QStringLiteral("700002"), 0, QStringLiteral("Harbour"), QString());
    Apply(config);
    config.CloseConfigDB();

    QueryProbe probe;
    ASSERT_TRUE(probe.OpenConfigDB(Base()));
    const QueryProbe::Seen seen = probe.CloseUnderAQuery();
    EXPECT_EQ(seen.before, QStringLiteral("North gate"));
    EXPECT_TRUE(seen.after.isEmpty());
    EXPECT_FALSE(seen.nextAfter);
    EXPECT_FALSE(probe.IsOpen());

    // The probe reopens normally after the forced close.
    ASSERT_TRUE(probe.OpenConfigDB(Base()));
    QString site;
    ASSERT_TRUE(probe.GetModData(QStringLiteral("700002"), 0, site));
    EXPECT_EQ(site, QStringLiteral("Harbour"));
}

TEST_F(DatabaseTest, AFileAnotherProgramIsWritingIsNotOpenedUntilItIsDone)
{
    // A file of ours in a rollback journal, as a received file arrives: opening
    // it switches it to the write-ahead log, which another writer prevents.
    OpenConfig();
    // OpenConfig created a file of the store's. The raw connection then puts it in a rollback
    // journal and holds a write lock with BEGIN IMMEDIATE.
    config.CloseConfigDB();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ConfigFile()).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=DELETE; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Opening must switch the journal mode, which the other writer's lock prevents. The open
    // therefore fails with an error mentioning writing.
    EXPECT_FALSE(config.OpenConfigDB(Base()));
    EXPECT_FALSE(config.IsOpen());
    EXPECT_TRUE(config.LastError().contains(QStringLiteral("for writing"))) << config.LastError().toStdString();

    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    // Once the writer commits and closes, the same open succeeds.
    EXPECT_TRUE(config.OpenConfigDB(Base())) << config.LastError().toStdString();
}

TEST_F(DatabaseTest, AReceivedFilePassesOnlyAsTheDatabaseItIs)
{
    OpenConfig();
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("North gate"), QString());
    Apply(config);
    OpenUsers();
    AddUser(QStringLiteral("ann"), QString());
    Apply(users);
    config.CloseConfigDB();
    users.CloseUserDB();

    QString why;
    EXPECT_TRUE(CConfigDatabase::CheckReceivedFile(ConfigFile(), &why)) << why.toStdString();
    EXPECT_TRUE(CUserDatabase::CheckReceivedFile(UserFile(), &why)) << why.toStdString();
    // Each check also refuses the other store's file, so a config file cannot pass as a user file
    // or the reverse.
    EXPECT_FALSE(CConfigDatabase::CheckReceivedFile(UserFile()));
    EXPECT_FALSE(CUserDatabase::CheckReceivedFile(ConfigFile()));
    // Self-contained: a rollback journal, no log beside it.
    const QByteArray header = ReadAll(ConfigFile()).left(20);
    // Bytes 18 and 19 of an SQLite header are the write and read format versions. 1 means a
    // rollback journal, while 2 would mean a write-ahead log.
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    OpenConfig();
    EXPECT_EQ(Read(QStringLiteral("700001"), 0), QStringLiteral("North gate"));

    // The user tables' names, not their keys.
    users.CloseUserDB();
    QFile::remove(UserFile());
    // The application id, version and table names are the user store's, but the columns differ
    // from the store's, so the check and the open both refuse the file.
    WriteForeignDatabase(UserFile(), QByteArray("PRAGMA application_id=") + QByteArray::number(CUserDatabase::kApplicationId)
                                         + "; PRAGMA user_version=1; CREATE TABLE current(user_id, code, value);"
                                           " CREATE TABLE staged(user_id, code, value); CREATE TABLE removed(user_id)");
    EXPECT_FALSE(CUserDatabase::CheckReceivedFile(UserFile()));
    EXPECT_FALSE(users.OpenUserDB(Base()));
}

TEST_F(DatabaseTest, AReceivedFileTheStoreCouldOnlyReadIsRefused)
{
    OpenUsers();
    AddUser(QStringLiteral("ann"), QString());
    Apply(users);
    users.CloseUserDB();
    QString why;
    ASSERT_TRUE(CUserDatabase::CheckReceivedFile(UserFile(), &why)) << why.toStdString();
    // A write format newer than SQLite's own: it reads the file but will not
    // write it (found by fuzzing), so the store could not open it once adopted.
    QByteArray bytes = ReadAll(UserFile());
    bytes[18] = 4;
    WriteAll(UserFile(), bytes);
    why.clear();
    // The check that passed before must now fail with a reason, and OpenUserDB must refuse the
    // file too.
    EXPECT_FALSE(CUserDatabase::CheckReceivedFile(UserFile(), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(users.OpenUserDB(Base()));
}

TEST_F(DatabaseTest, OneDatabaseIsNotTakenForTheOther)
{
    OpenUsers();
    users.CloseUserDB();
    // A valid user database placed under the config name. Opening it as config must fail and leave
    // its bytes as they were.
    ASSERT_TRUE(QFile::copy(UserFile(), ConfigFile()));
    const QByteArray before = ReadAll(ConfigFile());
    EXPECT_FALSE(config.OpenConfigDB(Base()));
    EXPECT_EQ(ReadAll(ConfigFile()), before);
}

TEST_F(DatabaseTest, AnEmptyFileIsTakenAsANewDatabase)
{
    // A zero-length file is taken as a new database, so values can be applied to it and read after
    // a reopen.
    WriteAll(ConfigFile(), QByteArray());
    OpenConfig();
    config.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("x"), QString());
    Apply(config);
    ReopenConfig();
    EXPECT_EQ(Read(QStringLiteral("700001"), 0), QStringLiteral("x"));
}

TEST_F(DatabaseTest, AMissingFolderIsCreated)
{
    // Both Open calls must create the missing config folder along with their files.
    QDir(Base() + QStringLiteral("config")).removeRecursively();
    OpenConfig();
    OpenUsers();
    EXPECT_TRUE(QFile::exists(ConfigFile()));
    EXPECT_TRUE(QFile::exists(UserFile()));
    // A successful open leaves LastError empty.
    EXPECT_TRUE(config.LastError().isEmpty());
}

// ---- users -----------------------------------------------------------------

TEST_F(DatabaseTest, UsersAddedButNotAppliedAreListedInTheOrderAdded)
{
    OpenUsers();
    EXPECT_TRUE(UserIds().isEmpty());
    users.SaveModData(QStringLiteral("900001"), QStringLiteral("zoe"), QStringLiteral("zoe"));
    users.SaveModData(QStringLiteral("900001"), QStringLiteral("administrator"), QStringLiteral("administrator"));
    Apply(users);
    users.SaveModData(QStringLiteral("900001"), QStringLiteral("bob"), QStringLiteral("bob"));
    users.SaveModData(QStringLiteral("900006"), QStringLiteral("zoe"), QStringLiteral("edited"));
    // Ids are listed in the order they were first saved, applied and staged alike; zoe leads
    // though it sorts last.
    EXPECT_EQ(UserIds(), (QStringList{QStringLiteral("zoe"), QStringLiteral("administrator"), QStringLiteral("bob")}));
    EXPECT_EQ(users.CheckChanged(), SettingGroup::kUsers);

    Apply(users);
    EXPECT_EQ(users.CheckChanged(), 0u);
    EXPECT_EQ(UserIds(), (QStringList{QStringLiteral("zoe"), QStringLiteral("administrator"), QStringLiteral("bob")}))
        << "editing a user keeps their place";
    EXPECT_EQ(users.GetModData(QStringLiteral("900006"), QStringLiteral("zoe")), QStringLiteral("edited"));

    ASSERT_TRUE(users.ResetModData());
    users.SaveModData(QStringLiteral("900001"), QStringLiteral("eve"), QStringLiteral("eve"));
    // ResetModData drops the staged eve, so three users remain and nothing is pending.
    ASSERT_TRUE(users.ResetModData());
    EXPECT_EQ(UserIds().size(), 3);
    EXPECT_EQ(users.CheckChanged(), 0u);
}

TEST_F(DatabaseTest, SavingAUsersUnchangedValuesIsNoChange)
{
    OpenUsers();
    users.SaveModData(QStringLiteral("900004"), QStringLiteral("ann"), QStringLiteral("0041"));
    users.SaveModData(QStringLiteral("900005"), QStringLiteral("ann"), QStringLiteral("0000000000000000"));
    Apply(users);
    // Saving the same permission and hidden-camera texts again is no change, just as for settings.
    users.SaveModData(QStringLiteral("900004"), QStringLiteral("ann"), QStringLiteral("0041"));
    users.SaveModData(QStringLiteral("900005"), QStringLiteral("ann"), QStringLiteral("0000000000000000"));
    EXPECT_EQ(users.CheckChanged(), 0u);
    users.SaveModData(QStringLiteral("900004"), QStringLiteral("ann"), QStringLiteral("01ff"));
    EXPECT_EQ(users.CheckChanged(), SettingGroup::kUsers);
    EXPECT_EQ(users.GetModData(QStringLiteral("900004"), QStringLiteral("ann")), QStringLiteral("01ff"));
    // A code never stored for a user, or a user that does not exist, reads as an empty string.
    EXPECT_EQ(users.GetModData(QStringLiteral("900007"), QStringLiteral("ann")), QString());
    EXPECT_EQ(users.GetModData(QStringLiteral("900004"), QStringLiteral("nobody")), QString());
}

// Ids a remote client could not log in with, or the recorder could not show
// on one line, are never stored.
TEST_F(DatabaseTest, UserIdsAreOneLineWithinTheLimit)
{
    OpenUsers();
    struct Case
    {
        const char* what;
        QString id;
        bool valid;
    } cases[] = {
        {"plain", QStringLiteral("guard"), true},
        {"letters beyond ASCII, at the limit", QString(CUserDatabase::kIdLimit, QChar(0x00F6)), true},
        {"blanks inside", QStringLiteral("night guard"), true},
        {"empty", QString(), false},
        {"over the limit", QString(CUserDatabase::kIdLimit + 1, u'g'), false},
        {"line feed", QStringLiteral("a\nb"), false},
        {"carriage return", QStringLiteral("a\rb"), false},
        {"NUL", QString(QStringLiteral("ab")).insert(1, QChar(0)), false},
        {"line separator", QStringLiteral("a\u2028b"), false},
        {"right-to-left override", QStringLiteral("a\u202Eb"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The id check and SaveModData agree: a refused id is neither stored nor listed. kIdLimit
        // counts QChars, so kIdLimit copies of one accented letter still pass.
        EXPECT_EQ(CUserDatabase::IsValidUserId(c.id), c.valid);
        EXPECT_EQ(users.SaveModData(QStringLiteral("900006"), c.id, QStringLiteral("memo")), c.valid);
        EXPECT_EQ(UserIds().contains(c.id), c.valid);
    }
}

TEST_F(DatabaseTest, ADeletedUserComesBackOnRollback)
{
    OpenUsers();
    for (const char* id : {"ann", "bob"})
        users.SaveModData(QStringLiteral("900006"), QString::fromLatin1(id), QStringLiteral("memo"));
    Apply(users);

    // DeleteUser works inside the transaction. The user vanishes from lists and reads at once, and
    // deleting an id that does not exist is refused.
    ASSERT_TRUE(users.DeleteUser(QStringLiteral("ann")));
    EXPECT_EQ(UserIds(), QStringList{QStringLiteral("bob")});
    EXPECT_EQ(users.GetModData(QStringLiteral("900006"), QStringLiteral("ann")), QString());
    EXPECT_EQ(users.CheckChanged(), SettingGroup::kUsers) << "a deletion is a pending change";
    EXPECT_FALSE(users.DeleteUser(QStringLiteral("nobody")));

    // The rollback undoes the deletion and ends the transaction, so BeginTran is needed before the
    // next edit.
    ASSERT_TRUE(users.RollbackTran());
    EXPECT_EQ(UserIds(), (QStringList{QStringLiteral("ann"), QStringLiteral("bob")}));
    EXPECT_EQ(users.GetModData(QStringLiteral("900006"), QStringLiteral("ann")), QStringLiteral("memo"));
    EXPECT_EQ(users.CheckChanged(), 0u);

    // Applied and committed, the deletion stays.
    ASSERT_TRUE(users.BeginTran());
    ASSERT_TRUE(users.DeleteUser(QStringLiteral("ann")));
    Apply(users);
    EXPECT_EQ(users.CheckChanged(), 0u);
    ReopenUsers();
    EXPECT_EQ(UserIds(), QStringList{QStringLiteral("bob")});
}

TEST_F(DatabaseTest, DeletingAUserAddedInThisRunLeavesNothingPending)
{
    OpenUsers();
    users.SaveModData(QStringLiteral("900001"), QStringLiteral("tmp"), QStringLiteral("tmp"));
    // A user that was only staged leaves nothing behind when deleted, so no change is reported.
    ASSERT_TRUE(users.DeleteUser(QStringLiteral("tmp")));
    EXPECT_TRUE(UserIds().isEmpty());
    EXPECT_EQ(users.CheckChanged(), 0u);
}

// Every case here hashes with the real parameters, so the number of
// passwords set and checked is kept small.
TEST_F(DatabaseTest, PasswordsAreKeptOnlyAsHashes)
{
    const QString typed = QStringLiteral("Tr0ub4dor&3");
    OpenUsers();
    AddUser(QStringLiteral("ann"), typed);
    AddUser(QStringLiteral("bob"), QString());
    // The stored value is an argon2id encoding with m=19456 KiB, t=2 and p=1, not the typed text.
    const QString annHash = users.GetModData(QStringLiteral("900002"), QStringLiteral("ann"));
    EXPECT_NE(annHash, typed);
    EXPECT_TRUE(annHash.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$"))) << annHash.toStdString();
    EXPECT_TRUE(users.CheckPassword(QStringLiteral("ann"), typed)) << "staged passwords check too";
    Apply(users);

    users.CloseUserDB();
    QByteArray everything;
    // Both the main file and its log are searched, so the typed password must appear in neither
    // after Apply.
    for (const char* suffix : {"", "-wal"})
        everything += ReadAll(UserFile() + QLatin1String(suffix));
    EXPECT_FALSE(everything.contains(typed.toUtf8()));
    OpenUsers();

    struct Case
    {
        const char* user;
        QString password;
        bool matches;
    };
    // The hash text itself is not accepted as a password. An empty password matches only a user
    // whose password was set empty, and an unknown user never matches.
    const Case cases[] = {
        {"ann", typed, true},
        {"ann", typed.toLower(), false},
        {"ann", QString(), false},
        {"ann", annHash, false},
        {"bob", QString(), true},
        {"bob", QStringLiteral(" "), false},
        {"nobody", QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(users.CheckPassword(QString::fromLatin1(c.user), c.password), c.matches)
            << c.user << " '" << c.password.toStdString() << "'";
}

// Hashes stored by earlier versions (scrypt) keep working and are replaced
// by the current kind on the first login that proves the password.
TEST_F(DatabaseTest, AnOlderHashIsReplacedOnlyByALoginWithTheRightPassword)
{
    OpenUsers();
    AddUser(QStringLiteral("ann"), QStringLiteral("x"));
    Apply(users);
    users.CloseUserDB();
    // scrypt of "old-pw", N=2^8, r=8, p=1, salt "test-salt-000000"
    const QString scrypt = QStringLiteral("$scrypt$ln=8,r=8,p=1$dGVzdC1zYWx0LTAwMDAwMA$") + ScryptKey("old-pw", "test-salt-000000");
    {
        // Writes the scrypt text straight into the current table with a bound parameter.
        // SaveModData would hash the text as a new password.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(UserFile()).constData(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "UPDATE current SET value=?1 WHERE user_id='ann' AND code='900002'", -1, &stmt, nullptr);
        const QByteArray text = scrypt.toUtf8();
        sqlite3_bind_text(stmt, 1, text.constData(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    OpenUsers();
    ASSERT_TRUE(users.CommitTran());  // as the recorder checks a login: in no dialog's transaction
    const QString pw = QStringLiteral("900002"), ann = QStringLiteral("ann");
    // A wrong password leaves the old hash in place.
    EXPECT_FALSE(users.CheckPassword(ann, QStringLiteral("wrong")));
    EXPECT_EQ(users.GetModData(pw, ann), scrypt) << "a wrong password changes nothing";
    EXPECT_TRUE(users.CheckPassword(ann, QStringLiteral("old-pw")));
    const QString upgraded = users.GetModData(pw, ann);
    EXPECT_TRUE(upgraded.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$"))) << upgraded.toStdString();
    EXPECT_EQ(users.CheckChanged(), 0u) << "the new hash is applied, not a pending edit";
    ReopenUsers();
    EXPECT_EQ(users.GetModData(pw, ann), upgraded);
    // A hash already of the current kind is not rewritten on login.
    EXPECT_TRUE(users.CheckPassword(ann, QStringLiteral("old-pw")));
    EXPECT_EQ(users.GetModData(pw, ann), upgraded) << "a current hash is kept";
}

TEST_F(DatabaseTest, SavingTheStoredHashTextKeepsThePassword)
{
    OpenUsers();
    AddUser(QStringLiteral("ann"), QStringLiteral("first"));
    const QString staged = users.GetModData(QStringLiteral("900002"), QStringLiteral("ann"));
    // Saving a user's own current hash text back counts as leaving the password unchanged, whether
    // the hash is staged or applied.
    ASSERT_TRUE(users.SaveModData(QStringLiteral("900002"), QStringLiteral("ann"), staged));
    EXPECT_EQ(users.GetModData(QStringLiteral("900002"), QStringLiteral("ann")), staged) << "staged hash kept";
    Apply(users);

    // The registration dialog hands the hash text back when the password was left alone.
    ASSERT_TRUE(users.SaveModData(QStringLiteral("900002"), QStringLiteral("ann"), staged));
    EXPECT_EQ(users.CheckChanged(), 0u);
    EXPECT_EQ(users.GetModData(QStringLiteral("900002"), QStringLiteral("ann")), staged);

    // An emptied field is a new, empty password, not "unchanged".
    ASSERT_TRUE(users.SaveModData(QStringLiteral("900002"), QStringLiteral("ann"), QString()));
    EXPECT_EQ(users.CheckChanged(), SettingGroup::kUsers);
    EXPECT_TRUE(users.CheckPassword(QStringLiteral("ann"), QString()));

    // Another user's hash text is a password like any other, not a copy of theirs.
    ASSERT_TRUE(users.SaveModData(QStringLiteral("900002"), QStringLiteral("bob"), staged));
    EXPECT_NE(users.GetModData(QStringLiteral("900002"), QStringLiteral("bob")), staged);
}

} // namespace
