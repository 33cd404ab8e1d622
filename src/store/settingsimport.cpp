/*
 * Turns a read settings archive into staged changes on this recorder. MakePlan compares the file's
 * settings, week schedule, special days and users with what the stores hold now, and collects the
 * steps to write, a PendingChange for each difference, and the skips gathered by SkipList. Preview
 * runs only MakePlan and hands back that outcome; Stage runs it again and applies the steps in a
 * fixed order: settings and users under savepoints, then the schedule in memory, then special-day
 * plans. Because Stage plans anew, what it writes follows the stores at staging time, not at
 * preview.
 */
#include "store/settingsimport.h"

#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <map>

namespace {

using Skipped = CSettingsImport::Skipped;
using Archive = CSettingsArchive;

constexpr int kHours = CScheduleTable::kHours;
constexpr const char* kSavepoint = "settings_import";

// Families an import sets row by row: within them, a row the file leaves out is set to its
// catalogue default.
constexpr std::array kCopiedFamilies{
    SettingFamily::Camera, SettingFamily::Recording, SettingFamily::Sensor, SettingFamily::Control,
    SettingFamily::Motion, SettingFamily::System,    SettingFamily::ViewerEvent,
};

// The skip a family's rows fall under when the index is beyond this recorder.
Skipped::What SkipOf(SettingFamily family)
{
    // Only sensor and control rows have skip kinds of their own; every other family is reported as
    // camera settings.
    switch (family) {
    case SettingFamily::Sensor:
        return Skipped::What::SensorSettings;
    case SettingFamily::Control:
        return Skipped::What::ControlSettings;
    default:
        return Skipped::What::CameraSettings;
    }
}

// Gathers skips of one kind (and key) into one entry, in the order first met.
// A file may hold a hundred thousand unknown codes: each is looked up, not searched for.
class SkipList
{
public:
    void Add(Skipped::What what, const QString& code, int number = -1, const QString& key = {}, int rows = 1)
    {
        // Entries are keyed by kind and key, so two protected accounts make two entries; the
        // stored index points into m_List and m_Codes, which grow together.
        const auto [at, added] = m_EntryOf.try_emplace({what, key}, m_List.size());
        if (added) {
            m_List.push_back({what, number, number, 0, {}, key});
            m_Codes.emplace_back();
        }
        Skipped& skipped = m_List[at->second];
        // Example: numbers 20 then 18 give first 18 and last 20; an entry first added without a
        // number holds -1 until a number arrives.
        if (number >= 0) {
            skipped.first = skipped.first < 0 ? number : std::min(skipped.first, number);
            skipped.last = std::max(skipped.last, number);
        }
        skipped.rows += rows;
        QSet<QString>& codes = m_Codes[at->second];
        // Each code is listed once per entry, in the order first met; an empty code only adds to
        // rows.
        if (!code.isEmpty() && !codes.contains(code)) {
            codes.insert(code);
            skipped.codes.append(code);
        }
    }
    // The cameras first..last of rows rows, none of them coded.
    void AddRange(Skipped::What what, int first, int last, int rows)
    {
        // Ranges are not entered in m_EntryOf, so each call makes an entry of its own.
        m_List.push_back({what, first, last, rows, {}, {}});
        m_Codes.emplace_back();
    }
    std::vector<Skipped> Take() { return std::move(m_List); }

private:
    std::vector<Skipped> m_List;
    std::vector<QSet<QString>> m_Codes;  // each entry's codes
    std::map<std::pair<Skipped::What, QString>, std::size_t> m_EntryOf;
};

// Both views must hold at least size bytes; the result is how many positions differ.
int CountDifferent(QByteArrayView a, QByteArrayView b, qsizetype size)
{
    int cells = 0;
    for (qsizetype i = 0; i < size; ++i)
        cells += a[i] != b[i];
    return cells;
}

// Sets why when given and returns false, so each failure is a single return.
bool Fail(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

// The steps Stage writes, kept apart from the outcome so Preview can build the same plan and write
// nothing.
struct CSettingsImport::Plan
{
    struct SettingStep
    {
        QString code;
        int index;
        QString value;
        QString defaultValue;
    };
    struct UserStep
    {
        QString userId;
        QString code;
        QString value;
    };

    std::vector<SettingStep> settings;
    std::vector<int> scheduleDays;        // days whose first `cameras` rows come from the file
    int scheduleCameras = 0;
    std::vector<Archive::SpecialDay> stagedDays;  // whole plans
    QStringList deletedDays;
    std::vector<UserStep> users;
    Outcome outcome;
};

// A file made with the unique settings left out holds none of them, so this recorder's own must be
// kept rather than reset to defaults.
CSettingsImport::CSettingsImport(CSettingsArchive::Contents contents, RecorderCounts here, bool keepUnique)
    : m_Contents(std::move(contents)), m_Here(here), m_bKeepUnique(keepUnique || m_Contents.uniqueLeftOut)
{
}

bool CSettingsImport::MakePlan(CConfigDatabase& config, CUserDatabase& users, const CScheduleTable& schedule,
                               CSpecialDayStore& specialDays, Plan& plan, QString* why) const
{
    const RecorderCounts there = m_Contents.recorder;
    SkipList skips;
    std::vector<PendingChange>& changes = plan.outcome.changes;

    if (!config.IsOpen() || !users.IsOpen())
        return Fail(why, QStringLiteral("The settings or the users are not open."));

    // Settings: the file's rows, and the catalogue default for every row the
    // file's recorder had (within this one) but left at its default.
    std::map<std::pair<QString, int>, QString> fromFile;
    for (const Archive::Setting& setting : m_Contents.settings) {
        const SettingRow* row = Archive::CopiedRow(setting.code);
        if (!row)
            continue;
        const SettingFamily family = *FamilyOf(row->code);
        if (m_bKeepUnique && Archive::IsUniqueToRecorder(setting.code)) {
            skips.Add(Skipped::What::UniqueCodes, setting.code);
            continue;
        }
        // Example: camera row 20 from a 32-camera file onto a 16-camera recorder is skipped and
        // reported by its index.
        if (setting.index >= Archive::IndexCount(family, m_Here)) {
            skips.Add(SkipOf(family), setting.code, setting.index);
            continue;
        }
        // emplace keeps the first value should a code and index appear twice.
        fromFile.emplace(std::pair{setting.code, setting.index}, setting.value);
    }
    // Rows that reading already left out are reported too, as secret or unknown codes.
    for (const Archive::Ignored& ignored : m_Contents.ignored) {
        const auto what = ignored.why == Archive::Ignored::Why::Secret ? Skipped::What::SecretCodes : Skipped::What::UnknownCodes;
        skips.Add(what, ignored.code);
    }
    for (const SettingFamily family : kCopiedFamilies) {
        // Only indices both recorders have: from an 8-camera file onto 16 cameras, camera rows 8
        // to 15 keep their present values.
        const int indices = std::min(Archive::IndexCount(family, there), Archive::IndexCount(family, m_Here));
        for (const SettingRow& row : FamilyRows(family)) {
            const QString code = QLatin1String(row.code);
            if (row.secret || (m_bKeepUnique && Archive::IsUniqueToRecorder(code)))
                continue;
            const QString defaultValue = QLatin1String(row.defaultValue);
            for (int index = 0; index < indices; ++index) {
                const auto it = fromFile.find({code, index});
                const QString value = it == fromFile.end() ? defaultValue : it->second;
                const QString now = ReadSetting(config, row, index);
                // Only differences become steps and changes, so a file equal to the store plans
                // nothing here.
                if (value == now)
                    continue;
                plan.settings.push_back({code, index, value, defaultValue});
                PendingChange change;
                change.kind = PendingChange::Kind::Setting;
                change.code = code;
                change.index = index;
                change.before = now;
                change.after = value;
                changes.push_back(change);
            }
        }
    }

    // The week schedule over the cameras both recorders have.
    plan.scheduleCameras = std::min(there.cameras, m_Here.cameras);
    for (int day = 0; day < CScheduleTable::kDays; ++day) {
        // Each day starts at its kDaySize offset and only the shared cameras' letters are
        // compared: 8 and 16 cameras give 8 x 24 = 192 a day.
        const QByteArrayView rows = QByteArrayView(m_Contents.schedule).sliced(day * CScheduleTable::kDaySize);
        const int cells = CountDifferent(rows, schedule.Day(day), qsizetype(plan.scheduleCameras) * kHours);
        if (cells == 0)
            continue;
        plan.scheduleDays.push_back(day);
        PendingChange change;
        change.kind = PendingChange::Kind::ScheduleDay;
        change.index = day;
        change.cells = cells;
        changes.push_back(change);
    }
    // The file's cameras beyond this recorder's become one range entry, counting a row for each of
    // them on every day.
    if (there.cameras > m_Here.cameras)
        skips.AddRange(Skipped::What::ScheduleCameras, m_Here.cameras, there.cameras - 1,
                       CScheduleTable::kDays * (there.cameras - m_Here.cameras));

    // Special days: this recorder's become the file's.
    QStringList present = specialDays.StoredDates();
    QSet<QString> isPresent(present.begin(), present.end());
    QSet<QString> deleted;
    // The present dates are made as the store will stand after staging: stored dates not marked
    // deleted, plus staged dates not yet stored.
    for (const CSpecialDayStore::Entry& entry : specialDays.Entries()) {
        if (entry.state == CSpecialDayStore::State::Deleted && isPresent.remove(entry.date)) {
            deleted.insert(entry.date);
        } else if (entry.state == CSpecialDayStore::State::Staged && !isPresent.contains(entry.date)) {
            present.append(entry.date);
            isPresent.insert(entry.date);
        }
    }
    // isPresent already lost these dates; the list must lose them too, as it decides the deletions
    // below.
    present.removeIf([&](const QString& date) { return deleted.contains(date); });
    for (const Archive::SpecialDay& day : m_Contents.specialDays) {
        const bool exists = isPresent.contains(day.date);
        QByteArray now(CSpecialDayStore::kPlanSize, CSpecialDayStore::kNewPlanLetter);
        if (exists && !specialDays.ReadPlan(day.date, now))
            return Fail(why, QStringLiteral("%1: the plan cannot be read").arg(day.date));
        QByteArray after = now;
        // Only the shared cameras' rows come from the file: with 8 in the file and 16 here,
        // letters 0 to 191 are replaced and 0 to 383 compared.
        after.replace(0, qsizetype(plan.scheduleCameras) * kHours, day.plan.left(qsizetype(plan.scheduleCameras) * kHours));
        const qsizetype compared = qsizetype(m_Here.cameras) * kHours;
        const int cells = CountDifferent(after, now, compared);
        // An existing day with no differences is dropped; a new day is always staged and counts
        // every compared cell.
        if (exists && cells == 0)
            continue;
        plan.stagedDays.push_back({day.date, after});
        PendingChange change;
        change.kind = PendingChange::Kind::SpecialDayStaged;
        change.key = day.date;
        // before is empty for a day new to this recorder.
        change.before = exists ? day.date : QString();
        change.after = day.date;
        change.cells = exists ? cells : int(compared);
        changes.push_back(change);
    }
    if (there.cameras > m_Here.cameras && !m_Contents.specialDays.empty())
        skips.AddRange(Skipped::What::SpecialDayCameras, m_Here.cameras, there.cameras - 1,
                       int(m_Contents.specialDays.size()));
    QSet<QString> inFile;
    for (const Archive::SpecialDay& day : m_Contents.specialDays)
        inFile.insert(day.date);
    // Days present here but absent from the file are marked for deletion, so the recorder ends
    // with the file's dates.
    for (const QString& date : std::as_const(present)) {
        if (inFile.contains(date))
            continue;
        plan.deletedDays.append(date);
        PendingChange change;
        change.kind = PendingChange::Kind::SpecialDayDeleted;
        change.key = date;
        changes.push_back(change);
    }

    // Users: added or changed, never removed; passwords never touched.
    QStringList idList;
    users.GetUserIDs(idList);
    const QSet<QString> ids(idList.begin(), idList.end());
    const QString passwordCode = QLatin1String(Setting::UserPassword.code);
    const struct { const SettingRow& row; QString Archive::User::*member; } fields[] = {
        {Setting::UserGroup, &Archive::User::group},
        {Setting::UserPermission, &Archive::User::rights},
        {Setting::HiddenCameraMask, &Archive::User::hiddenCameras},
        {Setting::UserMemo, &Archive::User::memo},
        {Setting::LogoffTime, &Archive::User::logoffTime},
    };
    for (const Archive::User& user : m_Contents.users) {
        const bool exists = ids.contains(user.id);
        if (!exists) {
            // A user missing here is added by writing the id first; accounts only on this recorder
            // are left alone.
            plan.users.push_back({user.id, QLatin1String(Setting::UserId.code), user.id});
            PendingChange change;
            change.kind = PendingChange::Kind::UserAdded;
            change.key = user.id;
            changes.push_back(change);
        }
        // A new user, or one whose stored password is empty, is listed in withoutPassword; no step
        // writes UserPassword.
        if (!exists || users.GetModData(passwordCode, user.id).isEmpty())
            plan.outcome.withoutPassword.append(user.id);
        const QString locked = CUserDatabase::LockedGroup(user.id);
        for (const auto& field : fields) {
            const QString code = QLatin1String(field.row.code);
            QString value = user.*field.member;
            // An account with a locked group keeps it: the file's group is reported as a
            // protected-account skip under the user's id and replaced, so a step follows only if
            // the stored group differs.
            if (&field.row == &Setting::UserGroup && !locked.isEmpty() && value != locked) {
                skips.Add(Skipped::What::ProtectedAccount, code, -1, user.id);
                value = locked;
            }
            // For a new user each field compares against an empty string, so only non-empty fields
            // become steps.
            const QString now = exists ? users.GetModData(code, user.id) : QString();
            if (value == now)
                continue;
            plan.users.push_back({user.id, code, value});
            PendingChange change;
            change.kind = PendingChange::Kind::UserField;
            change.key = user.id;
            change.code = code;
            change.before = now;
            change.after = value;
            changes.push_back(change);
        }
    }
    plan.outcome.skipped = skips.Take();
    return true;
}

bool CSettingsImport::Preview(CConfigDatabase& config, CUserDatabase& users, const CScheduleTable& schedule,
                              CSpecialDayStore& specialDays, Outcome& out, QString* why) const
{
    Plan plan;
    if (!MakePlan(config, users, schedule, specialDays, plan, why))
        return false;
    out = std::move(plan.outcome);
    return true;
}

bool CSettingsImport::Stage(CConfigDatabase& config, CUserDatabase& users, CScheduleTable& schedule,
                            CSpecialDayStore& specialDays, QString* why) const
{
    // Planned anew, against the stores as they stand now.
    Plan plan;
    if (!MakePlan(config, users, schedule, specialDays, plan, why))
        return false;

    // Settings go first under a savepoint, so a failed write takes back the ones before it.
    if (!config.Savepoint(kSavepoint))
        return Fail(why, QStringLiteral("The settings cannot be changed."));
    for (const Plan::SettingStep& step : plan.settings) {
        if (!config.SaveModData(step.code, step.index, step.value, step.defaultValue)) {
            config.RollbackToSavepoint(kSavepoint);
            return Fail(why, QStringLiteral("The setting %1 (%2) cannot be staged.").arg(step.code, QString::number(step.index)));
        }
    }
    // The users get a savepoint of their own; any failure from here on rolls back the settings' as
    // well.
    if (!users.Savepoint(kSavepoint)) {
        config.RollbackToSavepoint(kSavepoint);
        return Fail(why, QStringLiteral("The users cannot be changed."));
    }
    for (const Plan::UserStep& step : plan.users) {
        if (!users.SaveModData(step.code, step.userId, step.value)) {
            users.RollbackToSavepoint(kSavepoint);
            config.RollbackToSavepoint(kSavepoint);
            return Fail(why, QStringLiteral("The user %1 cannot be staged.").arg(step.userId));
        }
    }

    // The schedule is edited in memory outside any savepoint, so the whole table is copied
    // beforehand to put back on failure.
    const QByteArray edited = schedule.Table();
    for (const int day : plan.scheduleDays) {
        const QByteArrayView rows = QByteArrayView(m_Contents.schedule).sliced(day * CScheduleTable::kDaySize);
        schedule.SetRows(day, rows, plan.scheduleCameras);
    }

    // Last, as a staged plan cannot be taken back: it replaces the one staged before.
    for (const Archive::SpecialDay& day : plan.stagedDays) {
        QString reason;
        if (!specialDays.Stage(day.date, day.plan, &reason)) {
            // Restores all days for every camera from the copy, then rolls back users and
            // settings.
            for (int d = 0; d < CScheduleTable::kDays; ++d)
                schedule.SetRows(d, QByteArrayView(edited).sliced(d * CScheduleTable::kDaySize), CScheduleTable::kCameras);
            users.RollbackToSavepoint(kSavepoint);
            config.RollbackToSavepoint(kSavepoint);
            return Fail(why, reason);
        }
    }
    // Deletions only mark the days and come after every plan has been staged.
    for (const QString& date : std::as_const(plan.deletedDays))
        specialDays.MarkDeleted(date);

    // The users' savepoint is released before the settings'.
    if (!users.ReleaseSavepoint(kSavepoint) || !config.ReleaseSavepoint(kSavepoint))
        return Fail(why, QStringLiteral("The staged changes cannot be kept."));
    return true;
}
