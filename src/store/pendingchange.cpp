/*
 * Turns everything the dialog has staged (settings, schedule days, special days and user edits)
 * into one list of PendingChange entries for review, and undoes a single entry in the store it
 * came from. CollectPendingChanges reads the sources in a fixed order and leaves out the values of
 * secret settings. JoinMotionAreaChanges folds each camera's motion-area rows into one entry whose
 * texts hold one line per row. DropPendingChange reverts an entry and treats a folded entry as all
 * of that camera's area rows.
 */
#include "store/pendingchange.h"

#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/settingcatalogue.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QStringList>
#include <map>
#include <utility>

namespace {

PendingChange Make(PendingChange::Kind kind, QString code = {}, int index = 0)
{
    PendingChange change;
    change.kind = kind;
    change.code = std::move(code);
    change.index = index;
    return change;
}

bool IsSecret(const QString& code)
{
    // A code that is not in the catalogue counts as not secret, so its values are shown.
    const SettingRow* row = FindSettingRow(code.toStdString());
    return row && row->secret;
}

bool IsMotionArea(const PendingChange& change)
{
    // Only setting changes can be area rows; a user field with the same code never is.
    if (change.kind != PendingChange::Kind::Setting)
        return false;
    const SettingRow* row = FindSettingRow(change.code.toStdString());
    return row && row->reads.kind == SettingReading::MotionAreas;
}

std::vector<const SettingRow*> MotionAreaRows()
{
    // In the motion family's catalogue order, which sets the line order of each joined entry.
    std::vector<const SettingRow*> rows;
    for (const SettingRow& row : FamilyRows(SettingFamily::Motion))
        if (row.reads.kind == SettingReading::MotionAreas)
            rows.push_back(&row);
    return rows;
}

} // namespace

void JoinMotionAreaChanges(std::vector<PendingChange>& changes, CConfigDatabase& config)
{
    const std::vector<const SettingRow*> areaRows = MotionAreaRows();
    // Per camera: where its joined change stands, and its rows' own changes.
    std::map<int, std::size_t> joinedAt;
    std::map<std::pair<int, QString>, const PendingChange*> own;
    std::vector<PendingChange> joined;
    // Other changes keep their place. The first area change of a camera reserves a slot where it
    // appears, coded as the first area row so that DropPendingChange recognises it; later ones of
    // that camera are only recorded.
    for (const PendingChange& change : changes) {
        if (!IsMotionArea(change)) {
            joined.push_back(change);
            continue;
        }
        // The pointers refer into changes and stay valid until changes is replaced below; a second
        // change with the same camera and code is ignored by emplace.
        own.emplace(std::pair{change.index, change.code}, &change);
        if (joinedAt.emplace(change.index, joined.size()).second) {
            PendingChange first = change;
            first.code = QLatin1String(areaRows.front()->code);
            joined.push_back(std::move(first));
        }
    }
    for (const auto& [camera, at] : joinedAt) {
        QStringList before;
        QStringList after;
        // One line per area row: a staged row gives its own texts and any other row its value read
        // from config. E.g. rows A, B, C with only B staged give before "A\nB-before\nC" and after
        // "A\nB-after\nC".
        for (const SettingRow* row : areaRows) {
            const auto it = own.find({camera, QLatin1String(row->code)});
            // The setting is read only for rows without a change of their own, and that value goes
            // into both texts, so its line shows unchanged.
            const QString held = it == own.end() ? ReadSetting(config, *row, camera) : QString();
            before << (it == own.end() ? held : it->second->before);
            after << (it == own.end() ? held : it->second->after);
        }
        joined[at].before = before.join(u'\n');
        joined[at].after = after.join(u'\n');
    }
    changes = std::move(joined);
}

std::vector<PendingChange> CollectPendingChanges(CConfigDatabase& config, CUserDatabase& users,
                                                 const CScheduleTable* schedule, int cameraCount,
                                                 const CSpecialDayStore* specialDays)
{
    using Kind = PendingChange::Kind;
    std::vector<PendingChange> changes;

    for (CConfigDatabase::StagedRow& row : config.StagedRows()) {
        PendingChange change = Make(Kind::Setting, row.code, row.index);
        const SettingRow* known = FindSettingRow(row.code.toStdString());
        if (known && known->secret) {
            change.secret = true;
        } else {
            // Before is the stored value, else the catalogue default, else empty for a code the
            // catalogue lacks. A secret setting carries only its flag and no values.
            change.before = row.current.value_or(known ? QString::fromUtf8(known->defaultValue) : QString());
            change.after = std::move(row.staged);
        }
        changes.push_back(std::move(change));
    }
    // Joined before the other sources are added, so only setting entries take part.
    JoinMotionAreaChanges(changes, config);

    if (schedule) {
        for (int day = 0; day < CScheduleTable::kDays; ++day) {
            // A day is listed only when it has changed cells; index holds the day and cells the
            // count.
            if (const int cells = schedule->CountDayChanges(day, cameraCount)) {
                PendingChange change = Make(Kind::ScheduleDay);
                change.index = day;
                change.cells = cells;
                changes.push_back(std::move(change));
            }
        }
    }

    if (specialDays) {
        for (const CSpecialDayStore::Entry& entry : specialDays->Entries()) {
            // Entries left as listed are unchanged and are skipped.
            if (entry.state == CSpecialDayStore::State::Listed)
                continue;
            PendingChange change = Make(entry.state == CSpecialDayStore::State::Staged ? Kind::SpecialDayStaged
                                                                                      : Kind::SpecialDayDeleted);
            change.key = entry.date;
            // A day with a plan in force names itself; a new one has nothing before.
            if (specialDays->WasListed(entry.date))
                change.before = entry.date;
            changes.push_back(std::move(change));
        }
    }

    // Users come last: added ones, then changed fields, then removed ones.
    for (const QString& id : users.AddedUsers()) {
        PendingChange change = Make(Kind::UserAdded);
        change.key = id;
        changes.push_back(std::move(change));
    }
    for (CUserDatabase::StagedField& field : users.StagedFields()) {
        PendingChange change = Make(Kind::UserField, field.code);
        change.key = field.userId;
        if (IsSecret(field.code)) {
            change.secret = true;
        } else {
            change.before = field.current.value_or(QString());
            change.after = std::move(field.staged);
        }
        changes.push_back(std::move(change));
    }
    for (const QString& id : users.RemovedUsers()) {
        PendingChange change = Make(Kind::UserRemoved);
        change.key = id;
        changes.push_back(std::move(change));
    }
    return changes;
}

bool DropPendingChange(const PendingChange& change, CConfigDatabase& config, CUserDatabase& users,
                       CScheduleTable* schedule, CSpecialDayStore* specialDays)
{
    using Kind = PendingChange::Kind;
    switch (change.kind) {
    case Kind::Setting:
        if (IsMotionArea(change)) {
            bool dropped = true;
            for (const SettingRow* row : MotionAreaRows())
                dropped = config.SaveFrameCfgDataFromModData(QLatin1String(row->code), change.index) && dropped;
            return dropped;
        }
        return config.SaveFrameCfgDataFromModData(change.code, change.index);
    case Kind::ScheduleDay:
        // A missing schedule or a day outside 0..kDays-1 cannot be dropped.
        if (!schedule || change.index < 0 || change.index >= CScheduleTable::kDays)
            return false;
        schedule->RevertDay(change.index);
        return true;
    case Kind::SpecialDayStaged:
    case Kind::SpecialDayDeleted:
        return specialDays && specialDays->Revert(change.key);
    case Kind::SoundFile:
        // Sound-file entries are never dropped here.
        return false;
    case Kind::UserAdded:
        // DeleteUser is called only for a key still among the added users.
        return users.AddedUsers().contains(change.key) && users.DeleteUser(change.key);
    case Kind::UserField:
        return users.UnstageField(change.code, change.key);
    case Kind::UserRemoved:
        return users.RestoreUser(change.key);
    }
    return false;
}
