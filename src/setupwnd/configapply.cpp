/*
 * Carries out one apply, locally or on the recorder, chosen by whether a link was given. RunLocal
 * saves each file page's pending files, then commits the users and then the settings, adding one
 * failure line per page that could not save. RunRemote builds one CApplySet from both databases
 * and the file pages with pending changes, and sends it in a single exchange. Only when the
 * recorder confirms does it save the local file copies and commit the databases; any earlier
 * failure returns before anything local is committed.
 */
#include "setupwnd/configapply.h"

#include "app/recorderlink.h"
#include "app/requestbatch.h"
#include "net/applyset.h"
#include "setupwnd/setuppage.h"
#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

namespace {

constexpr uint32_t kScheduleBit = CApplySet::kScheduleBit;

// A page never opened is null and counts as having nothing pending.
bool HasPending(CSetupPage* page)
{
    return page && page->CountPendingChanges() > 0;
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
        // Both file pages set the same bit, so two saved pages give one bit while filePagesSaved
        // counts 2.
        mask |= kScheduleBit;
        ++result.filePagesSaved;
        result.changed = true;
    }
    // Users are checked before settings so their bits can be folded in. A change to users alone
    // commits them but leaves settingsMask at zero.
    const uint32_t users = m_Parts.users.CheckChanged();
    if (users) {
        CApplySet::Commit(m_Parts.users);
        result.changed = true;
    }
    if (const uint32_t settings = m_Parts.settings.CheckChanged()) {
        // With a settings change, the mask is the settings bits, the user bits and kScheduleBit
        // when a file page was saved.
        result.settingsMask = settings | users | mask;
        CApplySet::Commit(m_Parts.settings);
        result.changed = true;
    }
    return result;
}

CConfigApply::Result CConfigApply::RunRemote()
{
    Result result;
    CApplySet set;
    QString why;
    const CApplySet::Sources sources{
        m_Parts.settings, m_Parts.users,
        HasPending(m_Parts.schedule) ? m_Parts.schedule->StagedSchedule() : nullptr,
        HasPending(m_Parts.specialDays) ? m_Parts.specialDays->StagedSpecialDays() : nullptr,
    };
    // A set that cannot be built sends nothing and is reported as not applied.
    if (!set.Build(sources, &why)) {
        result.notApplied = true;
        result.failures << why;
        return result;
    }
    // With nothing changed, no request is made and the result stays empty.
    if (set.IsEmpty())
        return result;

    CRequestBatch batch(QStringLiteral("Applying the changes on the recorder"));
    const CExtClientMgr::ApplyResult sent = m_pLink->SendApplySet(set.Files(), set.Mask());
    if (!sent.applied) {
        result.notApplied = true;
        result.outcomeUnknown = sent.unknown;
        result.failures << set.Failures(sent);
        return result;
    }

    result.changed = true;
    result.settingsMask = set.Mask();
    // Local file copies are saved before the databases are committed, and only once the recorder
    // has answered that the set is in force.
    SaveLocalCopies(result);
    set.CommitDatabases(m_Parts.settings, m_Parts.users);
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
