/*
 * Keeps the settings in two tables of the same shape, current and staged, with one value per code
 * and index in each. Pages stage edits with SaveModData, and GetModData reads a staged value in
 * preference to the current one. AppayAll moves every staged row into current and empties staged;
 * AppayCancel and ResetModData simply drop them. CheckChanged turns the staged codes into one bit
 * per setting group. OpenConfigDB has to succeed before any of these calls.
 */
#include "store/configdatabase.h"

#include "store/settinggroups.h"

#include <QDir>

namespace {

// Schema version 1. Both tables use (code, idx) as the primary key without a rowid, so a pair
// holds at most one value per table.
const CDvrDatabase::Schema kSchema{
    CConfigDatabase::kApplicationId,
    1,
    "CREATE TABLE current(code TEXT NOT NULL, idx INTEGER NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY(code, idx)) WITHOUT ROWID;"
    "CREATE TABLE staged(code TEXT NOT NULL, idx INTEGER NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY(code, idx)) WITHOUT ROWID",
};

} // namespace

bool CConfigDatabase::OpenConfigDB(const QString& baseDir)
{
    const QString folder = baseDir + QStringLiteral("config");
    // mkpath also succeeds when the folder already exists. On failure, closing first means no
    // previously opened file stays in use.
    if (!QDir().mkpath(folder)) {
        Close();
        m_strLastError = QStringLiteral("Cannot create the folder %1.").arg(folder);
        return false;
    }
    if (!Open(folder + QStringLiteral("/config.dat"), kSchema))
        return false;
    // Values staged by an earlier run that never applied them are not pending
    // edits of this one. Checked first, so that a reader opening the file
    // while the dialog holds its transaction needs no write lock.
    return CheckChanged() == 0 || ResetModData();
}

bool CConfigDatabase::CheckReceivedFile(const QString& path, QString* why)
{
    return CheckReceived(path, kSchema, why);
}

void CConfigDatabase::CloseConfigDB()
{
    Close();
}

bool CConfigDatabase::GetModData(const QString& code, int index, QString& out)
{
    CQuery q(*this,
             "SELECT coalesce((SELECT value FROM staged WHERE code=?1 AND idx=?2),"
             " (SELECT value FROM current WHERE code=?1 AND idx=?2))");
    // A SELECT with no FROM always returns one row; that row is null only when neither table has
    // the pair.
    if (!q.Bind(1, code).Bind(2, index).Next() || q.IsNull(0))
        return false;
    out = q.Text(0);
    return true;
}

bool CConfigDatabase::ReadCurrent(std::vector<Row>& rows)
{
    rows.clear();
    CQuery q(*this, "SELECT code, idx, value FROM current ORDER BY code, idx");
    if (!q.IsValid())
        return false;
    // Rows come in code order, then index order.
    while (q.Next())
        rows.push_back({q.Text(0), q.Int(1), q.Text(2)});
    return true;
}

bool CConfigDatabase::SaveModData(const QString& code, int index, const QString& value, const QString& defaultValue)
{
    QString inForce = defaultValue;
    {
        CQuery q(*this, "SELECT value FROM current WHERE code=?1 AND idx=?2");
        if (!q.IsValid())
            return false;
        if (q.Bind(1, code).Bind(2, index).Next())
            inForce = q.Text(0);
    }
    // Setting a value back to the one in force removes the staged row. With current "25" and
    // staged "30", saving "25" leaves nothing staged.
    if (value == inForce)
        return SaveFrameCfgDataFromModData(code, index);
    // Replacing means repeated edits of the same pair keep only the newest.
    CQuery q(*this, "INSERT OR REPLACE INTO staged(code, idx, value) VALUES(?1, ?2, ?3)");
    return q.Bind(1, code).Bind(2, index).Bind(3, value).Run();
}

bool CConfigDatabase::SaveFrameCfgDataFromModData(const QString& code, int index)
{
    CQuery q(*this, "DELETE FROM staged WHERE code=?1 AND idx=?2");
    return q.Bind(1, code).Bind(2, index).Run();
}

bool CConfigDatabase::ResetModData()
{
    return Exec("DELETE FROM staged");
}

std::vector<CConfigDatabase::StagedRow> CConfigDatabase::StagedRows()
{
    std::vector<StagedRow> rows;
    CQuery q(*this,
             "SELECT s.code, s.idx, c.value, s.value FROM staged s"
             " LEFT JOIN current c ON c.code=s.code AND c.idx=s.idx ORDER BY s.code, s.idx");
    while (q.Next()) {
        // The LEFT JOIN gives a null current value when only the staged row exists; that becomes
        // an empty optional.
        StagedRow row{q.Text(0), q.Int(1), std::nullopt, q.Text(3)};
        if (!q.IsNull(2))
            row.current = q.Text(2);
        rows.push_back(std::move(row));
    }
    return rows;
}

uint32_t CConfigDatabase::CheckChanged()
{
    uint32_t mask = 0;
    // Only the first character of each code chooses its group, and DISTINCT gives each character
    // once.
    CQuery q(*this, "SELECT DISTINCT substr(code, 1, 1) FROM staged");
    while (q.Next())
        mask |= SettingGroup::OfCode(q.Text(0));
    return mask;
}

bool CConfigDatabase::AppayAll()
{
    // A savepoint, so that a failure half-way leaves the staged values staged.
    if (!Savepoint("appay"))
        return false;
    // The copy and the delete run as a single Exec inside the savepoint.
    if (Exec("INSERT OR REPLACE INTO current(code, idx, value) SELECT code, idx, value FROM staged;"
             "DELETE FROM staged")) {
        return ReleaseSavepoint("appay");
    }
    // Undoes a partial copy or delete before reporting the failure.
    RollbackToSavepoint("appay");
    return false;
}

bool CConfigDatabase::AppayCancel()
{
    return ResetModData();
}
