#include "store/dvrdatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBusyTimeoutMs = 2000;
// Files moved whole wait less: the other side of the network is waiting too.
constexpr int kFileBusyTimeoutMs = 1000;
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

struct CloseDatabase
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement
{
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Connection = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Creates an empty file readable by its owner only. SQLite gives the -wal and
// -shm files it creates later the mode of the database file.
bool CreateOwnerOnly(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void RestrictToOwner(const QByteArray& path)
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QByteArray file = path + suffix;
        struct stat st {};
        if (::stat(file.constData(), &st) == 0 && (st.st_mode & 0777) != kOwnerOnly)
            ::chmod(file.constData(), kOwnerOnly);
    }
}

bool FailWith(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

QString ErrorOf(sqlite3* db)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

// What the first 100 bytes of a file say about it.
enum class Header { NotDatabase, Foreign, Newer, Ours };

Header Classify(QByteArrayView header, const CDvrDatabase::Schema& schema)
{
    static constexpr char kMagic[] = "SQLite format 3";
    if (header.size() < 100 || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0)
        return Header::NotDatabase;
    if (qFromBigEndian<uint32_t>(header.data() + 68) != schema.applicationId)
        return Header::Foreign;
    if (qFromBigEndian<uint32_t>(header.data() + 60) > uint32_t(schema.version))
        return Header::Newer;
    return Header::Ours;
}

Statement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    return Statement(stmt);
}

// A connection to a file that is not the store's own open database. Nothing
// the file's schema names runs with the rights of application code.
Connection OpenFile(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE, nullptr);
    Connection connection(db);
    if (rc != SQLITE_OK)
        return {};
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, kFileBusyTimeoutMs);
    return connection;
}

// Runs a statement whose only row's first column is expected to be `expected`.
bool PragmaIs(sqlite3* db, const char* sql, const char* expected, QString* got = nullptr)
{
    const Statement stmt = Prepare(db, sql);
    bool ok = false;
    if (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        ok = text && std::strcmp(text, expected) == 0;
        if (got)
            *got = QString::fromUtf8(text ? text : "");
        // Any further row (integrity_check lists every problem) means failure.
        if (ok && sqlite3_step(stmt.get()) == SQLITE_ROW)
            ok = false;
    } else if (got) {
        *got = ErrorOf(db);
    }
    return ok;
}

// One row of sqlite_schema: a table, index, view or trigger and its definition.
struct SchemaEntry
{
    QByteArray type;
    QByteArray name;
    QByteArray table;
    QByteArray sql;
    bool hasSql;
    bool operator==(const SchemaEntry&) const = default;
};

QByteArray Column(sqlite3_stmt* stmt, int column)
{
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)), sqlite3_column_bytes(stmt, column));
}

// Every entry of a database's schema, in a fixed order; nullopt when it cannot be read.
std::optional<std::vector<SchemaEntry>> ReadSchema(sqlite3* db)
{
    const Statement stmt = Prepare(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name");
    if (!stmt)
        return std::nullopt;
    std::vector<SchemaEntry> entries;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        entries.push_back({Column(stmt.get(), 0), Column(stmt.get(), 1), Column(stmt.get(), 2), Column(stmt.get(), 3),
                           sqlite3_column_type(stmt.get(), 3) != SQLITE_NULL});
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return entries;
}

enum class SchemaMatch { Ours, Other, Unreadable };

// Compared with the schema the store makes for a new file, in a database of
// its own in memory: tables, their columns and constraints, and the indexes
// they imply, with no trigger, view or further index beside them.
SchemaMatch MatchSchema(sqlite3* db, const CDvrDatabase::Schema& schema)
{
    const auto actual = ReadSchema(db);
    if (!actual)
        return SchemaMatch::Unreadable;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const Connection model(raw);
    if (!model || sqlite3_exec(model.get(), schema.createSql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return SchemaMatch::Unreadable;
    const auto expected = ReadSchema(model.get());
    if (!expected)
        return SchemaMatch::Unreadable;
    return *actual == *expected ? SchemaMatch::Ours : SchemaMatch::Other;
}

void RemoveJournals(const QString& path)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

CDvrDatabase::CDvrDatabase() = default;

CDvrDatabase::~CDvrDatabase()
{
    Close();
}

bool CDvrDatabase::Fail(const QString& text)
{
    m_strLastError = text;
    Close();
    return false;
}

bool CDvrDatabase::Open(const QString& filePath, const Schema& schema)
{
    Close();
    m_strLastError.clear();
    const QString name = QFileInfo(filePath).fileName();
    const QByteArray path = QFile::encodeName(filePath);

    // The file's header is checked before SQLite sees the file, so that a file
    // of someone else's is never touched: SQLite would roll back a hot journal
    // or switch the journal mode, both of which write.
    bool fresh = false;
    QFile file(filePath);
    if (!file.exists()) {
        if (!CreateOwnerOnly(path))
            return Fail(QStringLiteral("Cannot create %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        fresh = true;
    } else if (!file.open(QIODevice::ReadOnly)) {
        return Fail(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()));
    } else if (file.size() == 0) {
        // Left by a crash between creating the file and writing its first page.
        fresh = true;
    } else {
        switch (Classify(file.read(100), schema)) {
        case Header::NotDatabase:
            return Fail(QStringLiteral("%1 is not a database; it was left unchanged.").arg(name));
        case Header::Foreign:
            return Fail(QStringLiteral("%1 is not a database of this program; it was left unchanged.").arg(name));
        case Header::Newer:
            return Fail(QStringLiteral("%1 was written by a newer version of this program; it was left unchanged.").arg(name));
        case Header::Ours:
            break;
        }
    }
    file.close();

    const int rc = sqlite3_open_v2(path.constData(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_pDb ? QString::fromUtf8(sqlite3_errmsg(m_pDb)) : QString::fromUtf8(sqlite3_errstr(rc));
        return Fail(QStringLiteral("Cannot open %1: %2").arg(name, why));
    }
    sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);
    sqlite3_db_config(m_pDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    if (fresh) {
        // One transaction in the rollback journal: a crash leaves an empty file
        // or a complete one with our id, never a half-made schema.
        const QByteArray init = QByteArrayLiteral("BEGIN;PRAGMA application_id=") + QByteArray::number(schema.applicationId)
            + QByteArrayLiteral(";PRAGMA user_version=") + QByteArray::number(schema.version) + ';' + schema.createSql
            + QByteArrayLiteral(";COMMIT;");
        if (!Exec(init.constData()))
            return Fail(QStringLiteral("Cannot initialise %1: %2").arg(name, ErrorOf(m_pDb)));
    } else {
        switch (MatchSchema(m_pDb, schema)) {
        case SchemaMatch::Unreadable:
            return Fail(QStringLiteral("Cannot read %1: %2").arg(name, ErrorOf(m_pDb)));
        case SchemaMatch::Other:
            return Fail(QStringLiteral("%1 is damaged or not a database of this program; it was left unchanged.").arg(name));
        case SchemaMatch::Ours:
            break;
        }
    }

    RestrictToOwner(path);
    m_pSchema = &schema;
    CQuery mode(*this, "PRAGMA journal_mode=WAL");
    if (!mode.Next() || mode.Text(0) != QLatin1String("wal"))
        return Fail(QStringLiteral("Cannot open %1 for writing: %2").arg(name, ErrorOf(m_pDb)));
    mode.Run();
    // Commits need no sync of their own: CommitTran checkpoints, and the
    // checkpoint syncs the log and then the file.
    if (!Exec("PRAGMA synchronous=NORMAL"))
        return Fail(QStringLiteral("Cannot open %1: %2").arg(name, ErrorOf(m_pDb)));
    return true;
}

void CDvrDatabase::Close()
{
    // A query still alive loses its statement before the statement goes.
    for (CQuery* query : m_LiveQueries)
        query->m_pStmt = nullptr;
    m_LiveQueries.clear();
    if (!m_pDb)
        return;
    for (auto& [sql, stmt] : m_Statements)
        sqlite3_finalize(stmt);
    m_Statements.clear();
    // Whatever the open transaction holds is lost, as it would be in a crash:
    // only committed data survives.
    if (InTransaction())
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

bool CDvrDatabase::CheckReceived(const QString& path, const Schema& schema, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FailWith(why, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    const QByteArray header = file.read(100);
    const qint64 size = file.size();
    file.close();
    switch (Classify(header, schema)) {
    case Header::NotDatabase:
        return FailWith(why, QStringLiteral("not a database"));
    case Header::Foreign:
        return FailWith(why, QStringLiteral("not a database of this program"));
    case Header::Newer:
        return FailWith(why, QStringLiteral("a database of a newer version of this program"));
    case Header::Ours:
        break;
    }
    // SQLite reads a cut-off file as a smaller database; the header knows its size.
    const uint16_t pageField = qFromBigEndian<uint16_t>(header.constData() + 16);
    const qint64 pageSize = pageField == 1 ? 65536 : pageField;
    const uint32_t pages = qFromBigEndian<uint32_t>(header.constData() + 28);
    const bool pagesValid = qFromBigEndian<uint32_t>(header.constData() + 24) == qFromBigEndian<uint32_t>(header.constData() + 92);
    if (pageSize < 512 || size % pageSize != 0 || (pagesValid && qint64(pages) * pageSize != size))
        return FailWith(why, QStringLiteral("the database is incomplete"));

    const Connection db = OpenFile(path, SQLITE_OPEN_READWRITE);
    if (!db)
        return FailWith(why, QStringLiteral("the file cannot be opened as a database"));
    // Content from the network: every cell is checked, and no statement can
    // change the schema behind the check.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_exec(db.get(), "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    // The schema first: the integrity check evaluates what the schema defines.
    switch (MatchSchema(db.get(), schema)) {
    case SchemaMatch::Unreadable:
        return FailWith(why, QStringLiteral("the database cannot be read: %1").arg(ErrorOf(db.get())));
    case SchemaMatch::Other:
        return FailWith(why, QStringLiteral("the database's tables are not this program's"));
    case SchemaMatch::Ours:
        break;
    }
    QString got;
    if (!PragmaIs(db.get(), "PRAGMA integrity_check", "ok", &got))
        return FailWith(why, QStringLiteral("the database failed its integrity check: %1").arg(got));
    // SQLite opens a file that names a newer write format for reading only;
    // adopted, it would leave the store unable to open its own database.
    if (sqlite3_db_readonly(db.get(), "main") != 0)
        return FailWith(why, QStringLiteral("the database can only be read"));
    if (!PragmaIs(db.get(), "PRAGMA journal_mode=DELETE", "delete"))
        return FailWith(why, QStringLiteral("the database cannot be made self-contained"));
    return true;
}

bool CDvrDatabase::SnapshotFile(const QString& path, qint64 maxSize, QByteArray& data, QString* why)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return FailWith(why, QStringLiteral("no temporary folder"));
    const QString copyPath = scratch.filePath(QStringLiteral("snapshot"));
    {
        const Connection source = OpenFile(path, SQLITE_OPEN_READWRITE);
        const Connection copy = OpenFile(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!source || !copy)
            return FailWith(why, QStringLiteral("cannot open the database"));
        // The backup reads one consistent state: the committed pages, in the
        // file or in its log, never a transaction in progress.
        bool ok = false;
        if (sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main")) {
            const int rc = sqlite3_backup_step(backup, -1);
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
        }
        if (!ok || !PragmaIs(copy.get(), "PRAGMA journal_mode=DELETE", "delete"))
            return FailWith(why, QStringLiteral("cannot take a snapshot of the database: %1").arg(ErrorOf(source.get())));
    }
    QFile file(copyPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return FailWith(why, QStringLiteral("cannot read the snapshot"));
    data = file.readAll();
    return true;
}

bool CDvrDatabase::SnapshotOpenState(qint64 maxSize, QByteArray& data, QString* why)
{
    if (!m_pDb || !m_pSchema)
        return FailWith(why, QStringLiteral("no database is open"));
    // SQLite's backup and VACUUM INTO refuse a connection that is writing,
    // so the rows are copied into a new file of the same schema.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return FailWith(why, QStringLiteral("no temporary folder"));
    const QString copyPath = scratch.filePath(QStringLiteral("snapshot"));
    {
        const Connection copy = OpenFile(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const QByteArray init = QByteArrayLiteral("BEGIN;PRAGMA application_id=") + QByteArray::number(m_pSchema->applicationId)
            + QByteArrayLiteral(";PRAGMA user_version=") + QByteArray::number(m_pSchema->version) + ';' + m_pSchema->createSql + ';';
        if (!copy || sqlite3_exec(copy.get(), init.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return FailWith(why, QStringLiteral("cannot make the copy: %1").arg(copy ? ErrorOf(copy.get()) : QString()));
        const std::optional<std::vector<SchemaEntry>> tables = ReadSchema(copy.get());
        if (!tables)
            return FailWith(why, QStringLiteral("cannot read the copy's tables"));
        for (const SchemaEntry& table : *tables) {
            if (table.type != "table")
                continue;
            // Names from our own schema; quoted all the same.
            const QByteArray name = '"' + QByteArray(table.name).replace('"', "\"\"") + '"';
            const Statement source = Prepare(m_pDb, ("SELECT * FROM " + name).constData());
            if (!source)
                return FailWith(why, QStringLiteral("cannot read %1: %2").arg(QString::fromUtf8(table.name), ErrorOf(m_pDb)));
            const int columns = sqlite3_column_count(source.get());
            QByteArray insert = "INSERT INTO " + name + " VALUES(?";
            for (int c = 1; c < columns; ++c)
                insert += ",?";
            const Statement target = Prepare(copy.get(), (insert + ')').constData());
            if (!target)
                return FailWith(why, QStringLiteral("cannot write the copy: %1").arg(ErrorOf(copy.get())));
            int rc;
            while ((rc = sqlite3_step(source.get())) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c)
                    sqlite3_bind_value(target.get(), c + 1, sqlite3_column_value(source.get(), c));
                if (sqlite3_step(target.get()) != SQLITE_DONE)
                    return FailWith(why, QStringLiteral("cannot write the copy: %1").arg(ErrorOf(copy.get())));
                sqlite3_reset(target.get());
            }
            if (rc != SQLITE_DONE)
                return FailWith(why, QStringLiteral("cannot read %1: %2").arg(QString::fromUtf8(table.name), ErrorOf(m_pDb)));
        }
        if (sqlite3_exec(copy.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return FailWith(why, QStringLiteral("cannot write the copy: %1").arg(ErrorOf(copy.get())));
    }
    QFile file(copyPath);
    if (!file.open(QIODevice::ReadOnly))
        return FailWith(why, QStringLiteral("cannot read the copy"));
    if (file.size() > maxSize)
        return FailWith(why, QStringLiteral("the database is larger than %1 bytes").arg(maxSize));
    data = file.readAll();
    return true;
}

bool CDvrDatabase::AdoptFile(const QString& staged, const QString& target, QString* why)
{
    if (QFileInfo::exists(target)) {
        // Switching the old database to a rollback journal folds its log in
        // and deletes it; a connection holding the database open prevents that.
        const Connection db = OpenFile(target, SQLITE_OPEN_READWRITE);
        QString mode;
        const bool switched = db && PragmaIs(db.get(), "PRAGMA journal_mode=DELETE", "delete", &mode);
        const int code = db ? sqlite3_extended_errcode(db.get()) & 0xff : SQLITE_CANTOPEN;
        // A damaged old file has no log worth keeping.
        if (!switched && code != SQLITE_NOTADB && code != SQLITE_CORRUPT)
            return FailWith(why, QStringLiteral("the database is in use (%1)").arg(mode));
    }
    RemoveJournals(target);
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
        return FailWith(why, QStringLiteral("cannot replace %1: %2").arg(QFileInfo(target).fileName(), QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

bool CDvrDatabase::InTransaction() const
{
    return m_pDb && !sqlite3_get_autocommit(m_pDb);
}

bool CDvrDatabase::BeginTran()
{
    if (!m_pDb || InTransaction())
        return false;
    return Exec("BEGIN");
}

bool CDvrDatabase::CommitTran()
{
    if (!InTransaction())
        return false;
    if (!Exec("COMMIT"))
        return false;
    // The file alone must hold every committed value: remote mode uploads it
    // without its write-ahead log.
    sqlite3_wal_checkpoint_v2(m_pDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return true;
}

bool CDvrDatabase::RollbackTran()
{
    if (!InTransaction())
        return false;
    return Exec("ROLLBACK");
}

bool CDvrDatabase::Savepoint(const char* name)
{
    return Exec(QByteArray("SAVEPOINT ").append(name).constData());
}

bool CDvrDatabase::ReleaseSavepoint(const char* name)
{
    return Exec(QByteArray("RELEASE ").append(name).constData());
}

bool CDvrDatabase::RollbackToSavepoint(const char* name)
{
    const QByteArray savepoint(name);
    return Exec(("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint).constData());
}

bool CDvrDatabase::Exec(const char* sql)
{
    return m_pDb && sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int CDvrDatabase::Changes() const
{
    return m_pDb ? sqlite3_changes(m_pDb) : 0;
}

sqlite3_stmt* CDvrDatabase::Prepared(const char* sql)
{
    if (!m_pDb)
        return nullptr;
    const std::string_view key(sql);
    if (const auto it = m_Statements.find(key); it != m_Statements.end())
        return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_pDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_Statements.emplace(key, stmt);
    return stmt;
}

CDvrDatabase::CQuery::CQuery(CDvrDatabase& db, const char* sql)
    : m_Db(db), m_pStmt(db.Prepared(sql))
{
    if (m_pStmt)
        m_Db.m_LiveQueries.push_back(this);
}

CDvrDatabase::CQuery::~CQuery()
{
    if (!m_pStmt)
        return;
    sqlite3_reset(m_pStmt);
    sqlite3_clear_bindings(m_pStmt);
    std::erase(m_Db.m_LiveQueries, this);
}

CDvrDatabase::CQuery& CDvrDatabase::CQuery::Bind(int pos, const QString& text)
{
    if (m_pStmt) {
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_bind_text64(m_pStmt, pos, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
            m_bFailed = true;
    }
    return *this;
}

CDvrDatabase::CQuery& CDvrDatabase::CQuery::Bind(int pos, int value)
{
    if (m_pStmt && sqlite3_bind_int(m_pStmt, pos, value) != SQLITE_OK)
        m_bFailed = true;
    return *this;
}

bool CDvrDatabase::CQuery::Next()
{
    return m_pStmt && !m_bFailed && sqlite3_step(m_pStmt) == SQLITE_ROW;
}

bool CDvrDatabase::CQuery::Run()
{
    if (!m_pStmt || m_bFailed)
        return false;
    int rc;
    while ((rc = sqlite3_step(m_pStmt)) == SQLITE_ROW) {
    }
    const bool done = rc == SQLITE_DONE;
    sqlite3_reset(m_pStmt);
    return done;
}

QString CDvrDatabase::CQuery::Text(int column) const
{
    if (!m_pStmt)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_pStmt, column));
}

bool CDvrDatabase::CQuery::IsNull(int column) const
{
    return !m_pStmt || sqlite3_column_type(m_pStmt, column) == SQLITE_NULL;
}

int CDvrDatabase::CQuery::Int(int column) const
{
    return m_pStmt ? sqlite3_column_int(m_pStmt, column) : 0;
}
