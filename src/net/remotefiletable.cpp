#include "net/remotefiletable.h"

#include "store/configdatabase.h"
#include "store/userdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using Status = CRemoteProtocol::StatusCode;
using Kind = CRemoteFileTable::Kind;

constexpr int kGet = 1 << CRemoteFileTable::Get;
constexpr int kPut = 1 << CRemoteFileTable::Put;
constexpr int kDelete = 1 << CRemoteFileTable::Delete;

struct Row
{
    const char* folder;
    const char* file;     // the one spelling on disk; null for a pattern
    const char* pattern;  // for a family of files; their spelling is the pattern's, lower-case extension
    Kind kind;
    int operations;
};

const Row kRows[] = {
    {"config", "config.dat", nullptr, Kind::SettingsDatabase, kGet | kPut},
    {"config", "User.dat", nullptr, Kind::UserDatabase, kGet | kPut},
    {"config", "Schedule.dat", nullptr, Kind::Schedule, kGet | kPut},
    {"Specialday", nullptr, "\\A\\d{4}-\\d{2}-\\d{2}\\.ss\\z", Kind::SpecialDay, kGet | kPut | kDelete},
    {"Specialday", "Special.lst", nullptr, Kind::SpecialDayList, kGet},
    {"LOG", nullptr, "\\A\\d{8}\\.log\\z", Kind::DayLog, kGet | kDelete},
    {"LOG", "Log.lst", nullptr, Kind::LogList, kGet},
};

// A single name: no separators of either system, no drive, no parent or
// hidden names, no control characters, and ASCII only, as every name of the
// table is (case folding beyond A-Z would give other spellings).
bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name.size() > CRemoteProtocol::kMaxTextField || name.startsWith(u'.') || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

bool Fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

Status FailWith(QString* why, Status status, const QString& text)
{
    if (why)
        *why = text;
    return status;
}

void RemoveJournals(const QString& path)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Runs a statement whose first row's first column is expected to be `expected`.
bool PragmaIs(sqlite3* db, const char* sql, const char* expected, QString* got = nullptr)
{
    sqlite3_stmt* stmt = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        ok = text && std::strcmp(text, expected) == 0;
        if (got)
            *got = QString::fromUtf8(text ? text : "");
        // Any further row (integrity_check lists every problem) means failure.
        if (ok && sqlite3_step(stmt) == SQLITE_ROW)
            ok = false;
    } else if (got) {
        *got = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    return ok;
}

sqlite3* OpenRaw(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 1000);
    return db;
}

// A received database: a file of ours, sound, and self-contained. `base` is
// a folder of the base layout holding the file as config/<name>.
bool CheckDatabase(Kind kind, const QString& base, const QString& path, QString* why)
{
    sqlite3* db = OpenRaw(path, SQLITE_OPEN_READWRITE);
    if (!db)
        return Fail(why, QStringLiteral("the file cannot be opened as a database"));
    // Content from the network: no schema code runs, every cell is checked.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    QString got;
    const bool sound = PragmaIs(db, "PRAGMA integrity_check", "ok", &got);
    const bool alone = sound && PragmaIs(db, "PRAGMA journal_mode=DELETE", "delete");
    sqlite3_close_v2(db);
    if (!sound)
        return Fail(why, QStringLiteral("the database failed its integrity check: %1").arg(got));
    if (!alone)
        return Fail(why, QStringLiteral("the database cannot be made self-contained"));

    // The store's own open checks that it is a database of ours, of a
    // version we read, with its tables.
    bool ours;
    QString error;
    if (kind == Kind::SettingsDatabase) {
        CConfigDatabase store;
        ours = store.OpenConfigDB(base);
        error = store.LastError();
    } else {
        CUserDatabase store;
        ours = store.OpenUserDB(base);
        error = store.LastError();
    }
    if (!ours)
        return Fail(why, error);
    // Closing the last connection folded its log into the file; anything
    // left would belong to no one.
    RemoveJournals(path);
    return true;
}

bool CheckRecords(QByteArrayView data, qsizetype recordSize, const QRegularExpression& form)
{
    if (data.size() % recordSize != 0)
        return false;
    for (qsizetype i = 0; i < data.size(); i += recordSize) {
        if (!form.match(QString::fromLatin1(data.sliced(i, recordSize))).hasMatch())
            return false;
    }
    return true;
}

bool CheckPlainFile(Kind kind, QByteArrayView data, QString* why)
{
    static const QRegularExpression dayRecord(QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}\\z"));
    static const QRegularExpression logRecord(QStringLiteral("\\A\\d{8}\\z"));
    switch (kind) {
    case Kind::Schedule:
        return data.size() == CRemoteFileTable::kScheduleSize
            || Fail(why, QStringLiteral("a schedule must be exactly %1 bytes, not %2").arg(CRemoteFileTable::kScheduleSize).arg(data.size()));
    case Kind::SpecialDay:
        return data.size() == CRemoteFileTable::kSpecialDaySize
            || Fail(why, QStringLiteral("a special-day plan must be exactly %1 bytes, not %2").arg(CRemoteFileTable::kSpecialDaySize).arg(data.size()));
    case Kind::SpecialDayList:
        return CheckRecords(data, 10, dayRecord) || Fail(why, QStringLiteral("not a list of special days"));
    case Kind::LogList:
        return CheckRecords(data, 8, logRecord) || Fail(why, QStringLiteral("not a list of log days"));
    default:
        return true;
    }
}

// Makes sure the old file's write-ahead log cannot be applied to the new
// file: the old database is switched to a rollback journal (which folds its
// log in and deletes it) before it is replaced. A database another
// connection holds open cannot switch and is not replaced.
Status RetireOldDatabase(const QString& target, QString* why)
{
    if (!QFileInfo::exists(target)) {
        RemoveJournals(target);
        return Status::Ok;
    }
    sqlite3* db = OpenRaw(target, SQLITE_OPEN_READWRITE);
    QString mode;
    const bool switched = db && PragmaIs(db, "PRAGMA journal_mode=DELETE", "delete", &mode);
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
    sqlite3_close_v2(db);
    if (switched || (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT) {
        RemoveJournals(target);
        return Status::Ok;
    }
    return FailWith(why, Status::Failed, QStringLiteral("the database is in use (%1)").arg(mode));
}

Status StoreDatabase(const QString& baseDir, const CRemoteFileTable::Entry& entry, QByteArrayView data, QString* why)
{
    // An empty file would pass for a new database and wipe every setting.
    static constexpr char kMagic[] = "SQLite format 3";
    if (data.size() < 512 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return FailWith(why, Status::BadContent, QStringLiteral("not a database"));
    // SQLite reads a cut-off file as a smaller database; the header knows its size.
    const uint32_t pageSize = qFromBigEndian<uint16_t>(data.data() + 16) == 1 ? 65536 : qFromBigEndian<uint16_t>(data.data() + 16);
    const uint32_t pages = qFromBigEndian<uint32_t>(data.data() + 28);
    const bool pagesValid = qFromBigEndian<uint32_t>(data.data() + 24) == qFromBigEndian<uint32_t>(data.data() + 92);
    if (pageSize < 512 || data.size() % pageSize != 0 || (pagesValid && uint64_t(pages) * pageSize != uint64_t(data.size())))
        return FailWith(why, Status::BadContent, QStringLiteral("the database is incomplete"));
    const QString folder = baseDir + entry.folder;
    if (!QDir().mkpath(folder))
        return FailWith(why, Status::Failed, QStringLiteral("cannot create the folder %1").arg(entry.folder));
    // Checked in a folder of its own on the same file system, laid out as a
    // base folder so that the store can open it, then renamed into place.
    QTemporaryDir incoming(folder + QStringLiteral("/.incoming-XXXXXX"));
    if (!incoming.isValid() || !QDir(incoming.path()).mkdir(entry.folder))
        return FailWith(why, Status::Failed, QStringLiteral("cannot create a temporary folder in %1").arg(entry.folder));
    const QString staged = incoming.filePath(entry.folder + u'/' + entry.file);
    {
        QFile file(staged);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(data.data(), data.size()) != data.size() || !file.flush()) {
            return FailWith(why, Status::Failed, QStringLiteral("cannot write %1: %2").arg(entry.file, file.errorString()));
        }
    }
    if (!CheckDatabase(entry.kind, incoming.path() + u'/', staged, why))
        return Status::BadContent;

    const QString target = CRemoteFileTable::Path(baseDir, entry);
    if (const Status retired = RetireOldDatabase(target, why); retired != Status::Ok)
        return retired;
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
        return FailWith(why, Status::Failed, QStringLiteral("cannot replace %1: %2").arg(entry.file, QString::fromLocal8Bit(std::strerror(errno))));
    return Status::Ok;
}

Status SnapshotDatabase(const QString& path, QByteArray& data, QString* why)
{
    if (!QFileInfo(path).isFile())
        return FailWith(why, Status::NotFound, QStringLiteral("no such file"));
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return FailWith(why, Status::Failed, QStringLiteral("no temporary folder"));
    const QString copyPath = scratch.filePath(QStringLiteral("snapshot"));
    sqlite3* source = OpenRaw(path, SQLITE_OPEN_READWRITE);
    sqlite3* copy = OpenRaw(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    bool ok = false;
    if (source && copy) {
        // The backup reads one consistent state: the committed pages, in the
        // file or in its log, never a transaction in progress.
        if (sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main")) {
            const int rc = sqlite3_backup_step(backup, -1);
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
        }
        ok = ok && PragmaIs(copy, "PRAGMA journal_mode=DELETE", "delete");
    }
    const QString error = QString::fromUtf8(source ? sqlite3_errmsg(source) : "cannot open");
    sqlite3_close_v2(source);
    sqlite3_close_v2(copy);
    if (!ok)
        return FailWith(why, Status::Failed, QStringLiteral("cannot take a snapshot of the database: %1").arg(error));
    QFile file(copyPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > CRemoteProtocol::kMaxFileSize)
        return FailWith(why, Status::Failed, QStringLiteral("cannot read the snapshot"));
    data = file.readAll();
    return Status::Ok;
}

} // namespace

std::optional<CRemoteFileTable::Entry> CRemoteFileTable::Resolve(const QString& folder, const QString& file, Operation op)
{
    if (!IsPlainName(folder) || !IsPlainName(file))
        return std::nullopt;
    for (const Row& row : kRows) {
        if (folder.compare(QLatin1String(row.folder), Qt::CaseInsensitive) != 0 || !(row.operations & (1 << op)))
            continue;
        if (row.file) {
            if (file.compare(QLatin1String(row.file), Qt::CaseInsensitive) == 0)
                return Entry{QString::fromLatin1(row.folder), QString::fromLatin1(row.file), row.kind};
            continue;
        }
        const QRegularExpression form(QString::fromLatin1(row.pattern), QRegularExpression::CaseInsensitiveOption);
        if (form.match(file).hasMatch()) {
            const qsizetype dot = file.lastIndexOf(u'.');
            return Entry{QString::fromLatin1(row.folder), file.left(dot) + file.mid(dot).toLower(), row.kind};
        }
    }
    return std::nullopt;
}

QString CRemoteFileTable::Path(const QString& baseDir, const Entry& entry)
{
    return baseDir + entry.folder + u'/' + entry.file;
}

CRemoteProtocol::StatusCode CRemoteFileTable::Store(const QString& baseDir, const Entry& entry, QByteArrayView data, QString* why)
{
    if (data.size() > CRemoteProtocol::kMaxFileSize)
        return FailWith(why, Status::BadContent, QStringLiteral("the file is too large"));
    if (entry.kind == SettingsDatabase || entry.kind == UserDatabase)
        return StoreDatabase(baseDir, entry, data, why);
    if (!CheckPlainFile(entry.kind, data, why))
        return Status::BadContent;
    if (!QDir().mkpath(baseDir + entry.folder))
        return FailWith(why, Status::Failed, QStringLiteral("cannot create the folder %1").arg(entry.folder));
    QSaveFile file(Path(baseDir, entry));
    if (!file.open(QIODevice::WriteOnly) || file.write(data.data(), data.size()) != data.size() || !file.commit())
        return FailWith(why, Status::Failed, QStringLiteral("cannot write %1: %2").arg(entry.file, file.errorString()));
    return Status::Ok;
}

CRemoteProtocol::StatusCode CRemoteFileTable::Load(const QString& baseDir, const Entry& entry, QByteArray& data, QString* why)
{
    const QString path = Path(baseDir, entry);
    if (entry.kind == SettingsDatabase || entry.kind == UserDatabase)
        return SnapshotDatabase(path, data, why);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return FailWith(why, Status::NotFound, QStringLiteral("no such file"));
    if (file.size() > CRemoteProtocol::kMaxFileSize)
        return FailWith(why, Status::Failed, QStringLiteral("the file is too large to send"));
    data = file.readAll();
    return Status::Ok;
}

CRemoteProtocol::StatusCode CRemoteFileTable::Remove(const QString& baseDir, const Entry& entry, QString* why)
{
    const QString path = Path(baseDir, entry);
    if (!QFileInfo(path).isFile())
        return FailWith(why, Status::NotFound, QStringLiteral("no such file"));
    QFile file(path);
    if (!file.remove())
        return FailWith(why, Status::Failed, file.errorString());
    return Status::Ok;
}

bool CRemoteFileTable::RefreshList(const QString& baseDir, Kind list)
{
    const bool days = list == SpecialDayList;
    if (!days && list != LogList)
        return false;
    const QString folder = baseDir + QLatin1String(days ? "Specialday" : "LOG");
    const Kind member = days ? SpecialDay : DayLog;
    QByteArray content;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const auto entry = Resolve(QLatin1String(days ? "Specialday" : "LOG"), name, Get);
        // Only names in their one spelling: another spelling is not the file the list would name.
        if (entry && entry->kind == member && entry->file == name)
            content += name.left(name.lastIndexOf(u'.')).toLatin1();
    }
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(folder + u'/' + QLatin1String(days ? "Special.lst" : "Log.lst"));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}
