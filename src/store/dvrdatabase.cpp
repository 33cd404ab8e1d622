#include "store/dvrdatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBusyTimeoutMs = 2000;
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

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
        const QByteArray header = file.read(100);
        static constexpr char kMagic[] = "SQLite format 3";
        if (header.size() < 100 || std::memcmp(header.constData(), kMagic, sizeof kMagic) != 0)
            return Fail(QStringLiteral("%1 is not a database; it was left unchanged.").arg(name));
        const uint32_t version = qFromBigEndian<uint32_t>(header.constData() + 60);
        const uint32_t appId = qFromBigEndian<uint32_t>(header.constData() + 68);
        if (appId != schema.applicationId)
            return Fail(QStringLiteral("%1 is not a database of this program; it was left unchanged.").arg(name));
        if (version > uint32_t(schema.version))
            return Fail(QStringLiteral("%1 was written by a newer version of this program; it was left unchanged.").arg(name));
    }
    file.close();

    const int rc = sqlite3_open_v2(path.constData(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_pDb ? QString::fromUtf8(sqlite3_errmsg(m_pDb)) : QString::fromUtf8(sqlite3_errstr(rc));
        return Fail(QStringLiteral("Cannot open %1: %2").arg(name, why));
    }
    sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);

    if (fresh) {
        // One transaction in the rollback journal: a crash leaves an empty file
        // or a complete one with our id, never a half-made schema.
        const QByteArray init = QByteArrayLiteral("BEGIN;PRAGMA application_id=") + QByteArray::number(schema.applicationId)
            + QByteArrayLiteral(";PRAGMA user_version=") + QByteArray::number(schema.version) + ';' + schema.createSql
            + QByteArrayLiteral(";COMMIT;");
        if (!Exec(init.constData()))
            return Fail(QStringLiteral("Cannot initialise %1: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(m_pDb))));
    } else {
        CQuery q(*this, "SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=?1");
        for (const char* table : schema.tables) {
            if (!q.Bind(1, QString::fromLatin1(table)).Next() || q.Int(0) != 1)
                return Fail(QStringLiteral("%1 is damaged or not a database of this program; it was left unchanged.").arg(name));
            q.Run();
        }
    }

    RestrictToOwner(path);
    CQuery mode(*this, "PRAGMA journal_mode=WAL");
    if (!mode.Next() || mode.Text(0) != QLatin1String("wal"))
        return Fail(QStringLiteral("Cannot open %1 for writing: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(m_pDb))));
    mode.Run();
    // Commits need no sync of their own: CommitTran checkpoints, and the
    // checkpoint syncs the log and then the file.
    if (!Exec("PRAGMA synchronous=NORMAL"))
        return Fail(QStringLiteral("Cannot open %1: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(m_pDb))));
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
