#include "setupwnd/configapply.h"

#include "app/recorderlink.h"
#include "app/requestbatch.h"
#include "app/specialdaylink.h"
#include "net/remoteprotocol.h"
#include "setupwnd/setuppage.h"
#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

namespace {

using ApplyFile = CExtClientMgr::ApplyFile;

constexpr uint32_t kScheduleBit = 0x4;

bool HasPending(CSetupPage* page)
{
    return page && page->CountPendingChanges() > 0;
}

// The database as the apply would leave it, taken inside the open
// transaction and taken back at once: the local copy stays as it was until
// the recorder has confirmed.
template <typename Database>
bool SnapshotApplied(Database& db, QByteArray& data, QString* why)
{
    if (!db.Savepoint("upload")) {
        *why = QStringLiteral("cannot read the staged changes");
        return false;
    }
    const bool ok = db.AppayAll() && db.SnapshotOpenState(CRemoteProtocol::kMaxFileSize, data, why);
    db.RollbackToSavepoint("upload");
    if (!ok && why->isEmpty())
        *why = QStringLiteral("cannot read the staged changes");
    return ok;
}

// The staged values in force and committed; a new transaction follows at once.
template <typename Database>
void Commit(Database& db)
{
    db.AppayAll();
    db.CommitTran();
    db.BeginTran();
}

} // namespace

CConfigApply::CConfigApply(Parts parts, IRecorderLink* link) : m_Parts(parts), m_pLink(link) {}

CConfigApply::Result CConfigApply::Run()
{
    return m_pLink ? RunRemote() : RunLocal();
}

CConfigApply::Result CConfigApply::RunLocal()
{
    Result result;
    uint32_t mask = 0;
    // A page whose files could not be saved has applied nothing: no bit, no
    // word to the host, and its changes stay pending.
    for (CSetupPage* page : {m_Parts.schedule, m_Parts.specialDays}) {
        if (!HasPending(page))
            continue;
        QString why;
        if (!page->SavePendingFiles(&why)) {
            result.failures << why;
            continue;
        }
        mask |= kScheduleBit;
        ++result.filePagesSaved;
        result.changed = true;
    }
    const uint32_t users = m_Parts.users.CheckChanged();
    if (users) {
        Commit(m_Parts.users);
        result.changed = true;
    }
    if (const uint32_t settings = m_Parts.settings.CheckChanged()) {
        result.settingsMask = settings | users | mask;
        Commit(m_Parts.settings);
        result.changed = true;
    }
    return result;
}

CConfigApply::Result CConfigApply::RunRemote()
{
    Result result;
    std::vector<ApplyFile> files;
    uint32_t mask = 0;
    QString why;
    auto fail = [&result](const QString& line) {
        result.notApplied = true;
        result.failures << line;
        return result;
    };

    if (HasPending(m_Parts.schedule) && m_Parts.schedule->StagedSchedule()) {
        files.push_back({QStringLiteral("config"), QStringLiteral("Schedule.dat"), false,
                         m_Parts.schedule->StagedSchedule()->Table()});
        mask |= kScheduleBit;
    }
    if (HasPending(m_Parts.specialDays) && m_Parts.specialDays->StagedSpecialDays()) {
        std::vector<CSpecialDayStore::PeerChange> days;
        if (!m_Parts.specialDays->StagedSpecialDays()->PeerChanges(days, &why))
            return fail(why);
        for (const CSpecialDayStore::PeerChange& day : days)
            files.push_back({CSpecialDayLink::Folder(), day.file, !day.content, day.content.value_or(QByteArray())});
        mask |= kScheduleBit;
    }
    const uint32_t users = m_Parts.users.CheckChanged();
    if (users) {
        QByteArray data;
        if (!SnapshotApplied(m_Parts.users, data, &why))
            return fail(QStringLiteral("config/User.dat: %1").arg(why));
        files.push_back({QStringLiteral("config"), QStringLiteral("User.dat"), false, data});
    }
    const uint32_t settings = m_Parts.settings.CheckChanged();
    if (settings) {
        QByteArray data;
        if (!SnapshotApplied(m_Parts.settings, data, &why))
            return fail(QStringLiteral("config/config.dat: %1").arg(why));
        files.push_back({QStringLiteral("config"), QStringLiteral("config.dat"), false, data});
        mask |= settings | users;
    }
    if (files.empty())
        return result;

    // The recorder reloads setting groups only when settings changed.
    CRequestBatch batch(QStringLiteral("Applying the changes on the recorder"));
    const CExtClientMgr::ApplyResult sent = m_pLink->SendApplySet(files, settings ? mask : 0);
    if (!sent.applied) {
        result.notApplied = true;
        result.outcomeUnknown = sent.unknown;
        QStringList received;
        for (size_t i = 0; i < files.size() && i < sent.files.size(); ++i) {
            const QString name = files[i].folder + u'/' + files[i].file;
            if (!sent.files[i].refused.isEmpty())
                result.failures << QStringLiteral("%1: %2").arg(name, sent.files[i].refused);
            else if (sent.files[i].taken)
                received << name;
        }
        result.failures << sent.why;
        if (!received.isEmpty() && !sent.unknown)
            result.failures << QStringLiteral("Received by the recorder but not put in force: %1").arg(received.join(QStringLiteral(", ")));
        return result;
    }

    result.changed = true;
    result.settingsMask = settings ? mask : 0;
    SaveLocalCopies(result);
    if (users)
        Commit(m_Parts.users);
    if (settings)
        Commit(m_Parts.settings);
    return result;
}

void CConfigApply::SaveLocalCopies(Result& result)
{
    // The recorder holds them already; a local copy that fails to follow only
    // leaves the change listed, and the next Apply sends the same file again.
    for (CSetupPage* page : {m_Parts.schedule, m_Parts.specialDays}) {
        QString why;
        if (HasPending(page) && !page->SavePendingFiles(&why))
            result.failures << why;
    }
}
