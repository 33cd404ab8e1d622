#include "store/pendingchange.h"

#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/settingcatalogue.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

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
    const SettingRow* row = FindSettingRow(code.toStdString());
    return row && row->secret;
}

} // namespace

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
            change.before = row.current.value_or(known ? QString::fromUtf8(known->defaultValue) : QString());
            change.after = std::move(row.staged);
        }
        changes.push_back(std::move(change));
    }

    if (schedule) {
        for (int day = 0; day < CScheduleTable::kDays; ++day) {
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
        return config.SaveFrameCfgDataFromModData(change.code, change.index);
    case Kind::ScheduleDay:
        if (!schedule || change.index < 0 || change.index >= CScheduleTable::kDays)
            return false;
        schedule->RevertDay(change.index);
        return true;
    case Kind::SpecialDayStaged:
    case Kind::SpecialDayDeleted:
        return specialDays && specialDays->Revert(change.key);
    case Kind::SoundFile:
        return false;
    case Kind::UserAdded:
        return users.AddedUsers().contains(change.key) && users.DeleteUser(change.key);
    case Kind::UserField:
        return users.UnstageField(change.code, change.key);
    case Kind::UserRemoved:
        return users.RestoreUser(change.key);
    }
    return false;
}
