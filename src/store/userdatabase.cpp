#include "store/userdatabase.h"

#include "store/passwordhash.h"
#include "store/settingcatalogue.h"
#include "store/settinggroups.h"

#include <QDir>
#include <sqlite3.h>

#include <memory>

#include <optional>

namespace {

// Rowid tables: the rowid keeps the order in which users were added.
const CDvrDatabase::Schema kSchema{
    CUserDatabase::kApplicationId,
    1,
    "CREATE TABLE current(user_id TEXT NOT NULL, code TEXT NOT NULL, value TEXT NOT NULL,"
    " UNIQUE(user_id, code));"
    "CREATE TABLE staged(user_id TEXT NOT NULL, code TEXT NOT NULL, value TEXT NOT NULL,"
    " UNIQUE(user_id, code));"
    // Users deleted since the last apply: their deletion is a pending change.
    "CREATE TABLE removed(user_id TEXT NOT NULL PRIMARY KEY) WITHOUT ROWID",
};

} // namespace

bool CUserDatabase::OpenUserDB(const QString& baseDir)
{
    const QString folder = baseDir + QStringLiteral("config");
    if (!QDir().mkpath(folder)) {
        Close();
        m_strLastError = QStringLiteral("Cannot create the folder %1.").arg(folder);
        return false;
    }
    if (!Open(folder + QStringLiteral("/User.dat"), kSchema))
        return false;
    // Left by an earlier run that never applied them: not pending edits of
    // this one. Checked first, so that a reader opening the file while the
    // dialog holds its transaction needs no write lock.
    if (CheckChanged() == 0)
        return true;
    return ResetModData() && Exec("DELETE FROM removed");
}

bool CUserDatabase::CheckReceivedFile(const QString& path, QString* why)
{
    return CheckReceived(path, kSchema, why);
}

void CUserDatabase::CloseUserDB()
{
    Close();
}

bool CUserDatabase::IsValidUserId(const QString& userId)
{
    if (userId.isEmpty() || userId.size() > kIdLimit)
        return false;
    // Format characters count as control characters: they are invisible and
    // can make one id look like another (a right-to-left override).
    for (const QChar c : userId) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

QString CUserDatabase::LockedGroup(const QString& userId)
{
    if (userId == QLatin1String("administrator"))
        return QStringLiteral("Administrators");
    if (userId == QLatin1String("default"))
        return QStringLiteral("Users");
    return {};
}

bool CUserDatabase::ReadCurrent(std::vector<Row>& rows)
{
    rows.clear();
    CQuery q(*this,
             "SELECT user_id, code, value FROM current WHERE code<>'900002'"
             " ORDER BY (SELECT min(rowid) FROM current AS first WHERE first.user_id=current.user_id), rowid");
    if (!q.IsValid())
        return false;
    while (q.Next())
        rows.push_back({q.Text(0), q.Text(1), q.Text(2)});
    return true;
}

QString CUserDatabase::GetModData(const QString& code, const QString& userId)
{
    CQuery q(*this,
             "SELECT coalesce((SELECT value FROM staged WHERE user_id=?1 AND code=?2),"
             " (SELECT value FROM current WHERE user_id=?1 AND code=?2), '')");
    if (!q.Bind(1, userId).Bind(2, code).Next())
        return {};
    return q.Text(0);
}

bool CUserDatabase::SaveModData(const QString& code, const QString& userId, const QString& value)
{
    if (!IsValidUserId(userId))
        return false;
    std::optional<QString> current;
    {
        CQuery q(*this, "SELECT value FROM current WHERE user_id=?1 AND code=?2");
        if (!q.IsValid())
            return false;
        if (q.Bind(1, userId).Bind(2, code).Next())
            current = q.Text(0);
    }
    if (code != QLatin1String(Setting::UserPassword.code)) {
        if (current == value)
            return Unstage(code, userId);
        return Stage(code, userId, value);
    }

    // The dialog shows the stored hash text and hands it back when the
    // password was left alone; anything else is a password as typed.
    if (current && value == *current && CPasswordHash::IsHash(value))
        return Unstage(code, userId);
    {
        CQuery q(*this, "SELECT value FROM staged WHERE user_id=?1 AND code=?2");
        if (q.Bind(1, userId).Bind(2, code).Next() && q.Text(0) == value && CPasswordHash::IsHash(value))
            return true;
    }
    const QString hash = CPasswordHash::Hash(value);
    return !hash.isEmpty() && Stage(code, userId, hash);
}

bool CUserDatabase::Stage(const QString& code, const QString& userId, const QString& value)
{
    // An upsert rather than a replace keeps the row, and with it the user's place in the list.
    CQuery q(*this,
             "INSERT INTO staged(user_id, code, value) VALUES(?1, ?2, ?3)"
             " ON CONFLICT(user_id, code) DO UPDATE SET value=excluded.value");
    return q.Bind(1, userId).Bind(2, code).Bind(3, value).Run();
}

bool CUserDatabase::Unstage(const QString& code, const QString& userId)
{
    CQuery q(*this, "DELETE FROM staged WHERE user_id=?1 AND code=?2");
    return q.Bind(1, userId).Bind(2, code).Run();
}

int CUserDatabase::GetUserIDs(QStringList& ids)
{
    ids.clear();
    CQuery q(*this,
             "SELECT user_id FROM ("
             " SELECT user_id, 0 AS src, min(rowid) AS pos FROM current GROUP BY user_id"
             " UNION ALL"
             " SELECT user_id, 1, min(rowid) FROM staged"
             "  WHERE user_id NOT IN (SELECT user_id FROM current) GROUP BY user_id)"
             " ORDER BY src, pos");
    while (q.Next())
        ids.append(q.Text(0));
    return int(ids.size());
}

bool CUserDatabase::DeleteUser(const QString& userId)
{
    if (!Savepoint("remove_user"))
        return false;
    CQuery fromCurrent(*this, "DELETE FROM current WHERE user_id=?1");
    CQuery fromStaged(*this, "DELETE FROM staged WHERE user_id=?1");
    CQuery mark(*this, "INSERT OR IGNORE INTO removed(user_id) VALUES(?1)");
    bool ok = fromCurrent.Bind(1, userId).Run();
    const int applied = ok ? Changes() : 0;
    ok = ok && fromStaged.Bind(1, userId).Run();
    const int staged = ok ? Changes() : 0;
    // A user who was only staged leaves the committed state as it was.
    if (ok && applied > 0)
        ok = mark.Bind(1, userId).Run();
    if (!ok) {
        RollbackToSavepoint("remove_user");
        return false;
    }
    return ReleaseSavepoint("remove_user") && applied + staged > 0;
}

bool CUserDatabase::ResetModData()
{
    return Exec("DELETE FROM staged");
}

uint32_t CUserDatabase::CheckChanged()
{
    CQuery q(*this, "SELECT EXISTS(SELECT 1 FROM staged) OR EXISTS(SELECT 1 FROM removed)");
    return q.Next() && q.Int(0) ? SettingGroup::kUsers : 0;
}

QStringList CUserDatabase::AddedUsers()
{
    QStringList ids;
    CQuery q(*this,
             "SELECT user_id FROM staged WHERE user_id NOT IN (SELECT user_id FROM current)"
             " GROUP BY user_id ORDER BY min(rowid)");
    while (q.Next())
        ids.append(q.Text(0));
    return ids;
}

std::vector<CUserDatabase::StagedField> CUserDatabase::StagedFields()
{
    std::vector<StagedField> fields;
    CQuery q(*this,
             "SELECT s.user_id, s.code, c.value, s.value FROM staged s"
             " LEFT JOIN current c ON c.user_id=s.user_id AND c.code=s.code"
             " WHERE s.user_id IN (SELECT user_id FROM current)"
             " ORDER BY (SELECT min(rowid) FROM current WHERE user_id=s.user_id), s.code");
    while (q.Next()) {
        StagedField field{q.Text(0), q.Text(1), std::nullopt, q.Text(3)};
        if (!q.IsNull(2))
            field.current = q.Text(2);
        fields.push_back(std::move(field));
    }
    return fields;
}

QStringList CUserDatabase::RemovedUsers()
{
    QStringList ids;
    CQuery q(*this, "SELECT user_id FROM removed ORDER BY user_id");
    while (q.Next())
        ids.append(q.Text(0));
    return ids;
}

bool CUserDatabase::UnstageField(const QString& code, const QString& userId)
{
    return Unstage(code, userId);
}

bool CUserDatabase::RestoreUser(const QString& userId)
{
    if (!m_pDb || !RemovedUsers().contains(userId))
        return false;
    // The deletion lives in this connection's open transaction; a second
    // connection reads the committed file, which still holds the user.
    const char* path = sqlite3_db_filename(m_pDb, "main");
    if (!path || !*path)
        return false;
    sqlite3* reader = nullptr;
    const int rc = sqlite3_open_v2(path, &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(reader, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(reader, 2000);
    sqlite3_db_config(reader, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(reader, "SELECT rowid, code, value FROM current WHERE user_id=?1 ORDER BY rowid", -1,
                           &stmt, nullptr)
        != SQLITE_OK)
        return false;
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(stmt, sqlite3_finalize);
    const QByteArray id = userId.toUtf8();
    sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    struct Row
    {
        int rowid;
        QString code;
        QString value;
    };
    std::vector<Row> rows;
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto text = [stmt](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                     sqlite3_column_bytes(stmt, column));
        };
        rows.push_back({sqlite3_column_int(stmt, 0), text(1), text(2)});
    }
    if (step != SQLITE_DONE || rows.empty())
        return false;

    if (!Savepoint("restore_user"))
        return false;
    bool ok = true;
    for (const Row& row : rows) {
        // The old rowid keeps the user's place in the list; nothing takes a
        // freed rowid of the applied table before the next commit.
        CQuery insert(*this, "INSERT OR IGNORE INTO current(rowid, user_id, code, value) VALUES(?1, ?2, ?3, ?4)");
        ok = ok && insert.Bind(1, row.rowid).Bind(2, userId).Bind(3, row.code).Bind(4, row.value).Run();
    }
    CQuery unmark(*this, "DELETE FROM removed WHERE user_id=?1");
    ok = ok && unmark.Bind(1, userId).Run();
    if (!ok) {
        RollbackToSavepoint("restore_user");
        return false;
    }
    return ReleaseSavepoint("restore_user");
}

bool CUserDatabase::AppayAll()
{
    if (!Savepoint("appay"))
        return false;
    // "WHERE true" keeps SQLite from reading ON CONFLICT as a join clause.
    if (Exec("INSERT INTO current(user_id, code, value) SELECT user_id, code, value FROM staged WHERE true"
             " ORDER BY rowid ON CONFLICT(user_id, code) DO UPDATE SET value=excluded.value;"
             "DELETE FROM staged;"
             "DELETE FROM removed")) {
        return ReleaseSavepoint("appay");
    }
    RollbackToSavepoint("appay");
    return false;
}

bool CUserDatabase::CheckPassword(const QString& userId, const QString& password)
{
    const QString stored = GetModData(QLatin1String(Setting::UserPassword.code), userId);
    if (!MatchPassword(stored, password))
        return false;
    if (CPasswordHash::NeedsRehash(stored))
        ReplacePasswordHash(userId, stored, CPasswordHash::Hash(password));
    return true;
}

bool CUserDatabase::MatchPassword(const QString& stored, const QString& password)
{
    if (stored.isEmpty()) {
        // As slow as a wrong password, so that the time taken does not tell
        // whether the user exists.
        static const QString unknown = CPasswordHash::Hash(QString());
        CPasswordHash::Verify(password, unknown);
        return false;
    }
    return CPasswordHash::Verify(password, stored);
}

bool CUserDatabase::ReplacePasswordHash(const QString& userId, const QString& old, const QString& hash)
{
    if (!CPasswordHash::IsHash(hash))
        return false;
    // Applied and staged alike: wherever the old hash stands, it stands for this password.
    CQuery current(*this, "UPDATE current SET value=?3 WHERE user_id=?1 AND code='900002' AND value=?2");
    CQuery staged(*this, "UPDATE staged SET value=?3 WHERE user_id=?1 AND code='900002' AND value=?2");
    return current.Bind(1, userId).Bind(2, old).Bind(3, hash).Run() && staged.Bind(1, userId).Bind(2, old).Bind(3, hash).Run();
}
