/*
 * Gathers the files to upload to the recorder from the schedule, the special days and the user and
 * settings databases, and records in bit masks which parts changed. It also turns the recorder's
 * per-file answer into readable failure lines and commits the local databases afterwards. Build
 * must run first: Failures pairs Build's files with the result by position, and CommitDatabases
 * commits only the databases Build found changed.
 */
#include "net/applyset.h"

#include "net/remoteprotocol.h"
#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

namespace {

// The database as the apply would leave it, taken inside the open
// transaction and taken back at once: the local copy stays as it was until
// the recorder has confirmed.
template <typename Database>
bool SnapshotApplied(Database& db, QByteArray& data, QString* why)
{
    // The savepoint brackets the apply, so the rollback below undoes it whether the snapshot
    // worked or not.
    if (!db.Savepoint("upload")) {
        *why = QStringLiteral("cannot read the staged changes");
        return false;
    }
    const bool ok = db.AppayAll() && db.SnapshotOpenState(CRemoteProtocol::kMaxFileSize, data, why);
    db.RollbackToSavepoint("upload");
    // A failing step that gave no reason still leaves a line for the caller.
    if (!ok && why->isEmpty())
        *why = QStringLiteral("cannot read the staged changes");
    return ok;
}

} // namespace

bool CApplySet::Build(const Sources& sources, QString* why)
{
    m_Files.clear();
    m_nMask = m_nUsers = m_nSettings = 0;
    const QString config = QStringLiteral("config");
    // Any failure drops the files already gathered and zeroes the masks, so a failed Build leaves
    // no partial list behind.
    auto fail = [this](QString* why, const QString& line) {
        m_Files.clear();
        m_nMask = m_nUsers = m_nSettings = 0;
        if (why)
            *why = line;
        return false;
    };
    QString reason;

    if (sources.schedule) {
        m_Files.push_back({config, QStringLiteral("Schedule.dat"), false, sources.schedule->Table()});
        m_nMask |= kScheduleBit;
    }
    if (sources.specialDays) {
        std::vector<CSpecialDayStore::PeerChange> days;
        if (!sources.specialDays->PeerChanges(days, &reason))
            return fail(why, reason);
        for (const CSpecialDayStore::PeerChange& day : days)
            m_Files.push_back({QLatin1String(kSpecialDayFolder), day.file, !day.content, day.content.value_or(QByteArray())});
        m_nMask |= kScheduleBit;
    }
    // The change mask is kept so that CommitDatabases later commits only what was sent.
    m_nUsers = sources.users.CheckChanged();
    if (m_nUsers) {
        QByteArray data;
        if (!SnapshotApplied(sources.users, data, &reason))
            return fail(why, QStringLiteral("config/User.dat: %1").arg(reason));
        m_Files.push_back({config, QStringLiteral("User.dat"), false, data});
    }
    m_nSettings = sources.settings.CheckChanged();
    if (m_nSettings) {
        QByteArray data;
        if (!SnapshotApplied(sources.settings, data, &reason))
            return fail(why, QStringLiteral("config/config.dat: %1").arg(reason));
        m_Files.push_back({config, QStringLiteral("config.dat"), false, data});
        // The mask gains the settings and user change bits here.
        m_nMask |= m_nSettings | m_nUsers;
    }
    return true;
}

QStringList CApplySet::Failures(const CExtClientMgr::ApplyResult& sent) const
{
    QStringList failures;
    QStringList received;
    // The loop stops at the shorter list, so files the result does not cover count neither as
    // refused nor as received.
    for (size_t i = 0; i < m_Files.size() && i < sent.files.size(); ++i) {
        const QString name = m_Files[i].folder + u'/' + m_Files[i].file;
        if (!sent.files[i].refused.isEmpty())
            failures << QStringLiteral("%1: %2").arg(name, sent.files[i].refused);
        else if (sent.files[i].taken)
            received << name;
    }
    failures << sent.why;
    // Files the recorder took are reported as not in force only when the result is not marked
    // unknown.
    if (!received.isEmpty() && !sent.unknown)
        failures << QStringLiteral("Received by the recorder but not put in force: %1").arg(received.join(QStringLiteral(", ")));
    return failures;
}

void CApplySet::CommitDatabases(CConfigDatabase& settings, CUserDatabase& users) const
{
    if (m_nUsers)
        Commit(users);
    if (m_nSettings)
        Commit(settings);
}
