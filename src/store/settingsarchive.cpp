/*
 * Converts a recorder's copied settings, users, weekly schedule and special days to and from a
 * JSON file. Collect gathers them from the stores into a Contents, bounding indexes and values by
 * the recorder counts; Encode turns a Contents into indented JSON and Write saves it. Read loads
 * the bytes and passes them to Decode, which checks size, kind and version, then runs the Reader
 * steps in a fixed order: Recorder comes first, because the counts it reads bound every later
 * index and plan row count. Decoding stops at the first fault and reports a Fault with a path such
 * as "settings[3].value", while secret or uncopied codes are only listed as ignored.
 */
#include "store/settingsarchive.h"

#include "store/configdatabase.h"
#include "store/hwinfo.h"
#include "store/recordingmode.h"
#include "store/scheduletable.h"
#include "store/settingcatalogue.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

using Contents = CSettingsArchive::Contents;
using Fault = CSettingsArchive::Fault;

// Caps the camera count in Collect, RecorderCounts::Of and Recorder, and is also the index count
// of every viewer-event code whatever the recorder holds.
constexpr int kMostCameras = CScheduleTable::kCameras;
constexpr int kMostInputs = 32;  // sensor inputs and control outputs: masks of 32 bits
constexpr int kHours = CScheduleTable::kHours;
// A user field as the account dialog lets one type it (a line edit's own bound).
constexpr int kUserValueLimit = 32767;

// The user fields of the file by name, in file order.
struct UserField
{
    // The JSON member name, also the last part of a fault path such as "users[2].memo".
    const char* name;
    // The user database row whose code Collect matches to fill this field.
    const SettingRow& row;
    // Pointer to member, so one loop reads and writes every field of a User.
    QString CSettingsArchive::User::*member;
};
// Decode checks the fields in this order, so a user with several missing fields is reported at the
// first one here.
const UserField kUserFields[] = {
    {"group", Setting::UserGroup, &CSettingsArchive::User::group},
    {"rights", Setting::UserPermission, &CSettingsArchive::User::rights},
    {"hiddenCameras", Setting::HiddenCameraMask, &CSettingsArchive::User::hiddenCameras},
    {"memo", Setting::UserMemo, &CSettingsArchive::User::memo},
    {"logoffTime", Setting::LogoffTime, &CSettingsArchive::User::logoffTime},
};

} // namespace

// Gives the number of valid indexes for a code family: a setting's index must lie in [0, count).
// With counts.cameras 4, a camera code at index 3 passes and one at index 4 does not; system codes
// take only index 0, and user codes take none.
int CSettingsArchive::IndexCount(SettingFamily family, RecorderCounts counts)
{
    switch (family) {
    case SettingFamily::Camera:
    case SettingFamily::Recording:
    case SettingFamily::Motion:
        return counts.cameras;
    case SettingFamily::Sensor:
        return counts.sensors;
    case SettingFamily::Control:
        return counts.controls;
    case SettingFamily::System:
        return 1;
    case SettingFamily::ViewerEvent:
        return kMostCameras;
    case SettingFamily::User:
        return 0;
    }
    // Reached only for a family value outside the enumerators.
    return 0;
}

// Looks the code up in the catalogue and returns null for unknown codes, secret rows and
// user-family codes, so Collect, Encode and the Reader all agree on what a copy may hold.
const SettingRow* CSettingsArchive::CopiedRow(const QString& code)
{
    const QByteArray latin = code.toLatin1();
    const SettingRow* row = FindSettingRow(std::string_view(latin.constData(), size_t(latin.size())));
    if (!row || row->secret || FamilyOf(row->code) == SettingFamily::User)
        return nullptr;
    return row;
}

// Matches by code only, so every index of such a code counts as unique.
bool CSettingsArchive::IsUniqueToRecorder(QStringView code)
{
    static constexpr const SettingRow* kUnique[] = {
        &::Setting::SiteName, &::Setting::SiteLocation, &::Setting::RemotePort,
        &::Setting::WebPort,  &::Setting::IpServerAddress, &::Setting::IpServerPort,
    };
    return std::any_of(std::begin(kUnique), std::end(kUnique),
                       [code](const SettingRow* row) { return code == QLatin1String(row->code); });
}

// Sets uniqueLeftOut as well, so Encode writes the flag and also drops any unique setting added to
// contents afterwards.
void CSettingsArchive::LeaveOutUnique(Contents& contents)
{
    std::erase_if(contents.settings, [](const Setting& setting) { return IsUniqueToRecorder(setting.code); });
    contents.uniqueLeftOut = true;
}

namespace {

using Archive = CSettingsArchive;

// Rows of the first `cameras` cameras, 24 letters each, as the schedule page shows them.
QJsonArray PlanRows(QByteArrayView plan, int cameras)
{
    // Needs plan to hold at least cameras * kHours bytes; Encode pads each plan before calling.
    // With 2 cameras the result is two strings, each letter passed through RecordingMode::Shown.
    QJsonArray rows;
    for (int camera = 0; camera < cameras; ++camera) {
        QByteArray row = plan.sliced(camera * kHours, kHours).toByteArray();
        for (char& letter : row)
            letter = RecordingMode::Shown(letter);
        rows.append(QString::fromLatin1(row));
    }
    return rows;
}

// plan with the rows of cameras from `cameras` on as "N", the rest as the schedule page shows them.
QByteArray Normalised(QByteArrayView plan, int cameras)
{
    // The result has plan's size; with cameras 3 only the first 72 bytes are mapped through Shown
    // and the rest are 'N', so cameras 0 yields all 'N'.
    QByteArray out(plan.size(), 'N');
    for (qsizetype i = 0; i < qsizetype(cameras) * kHours && i < plan.size(); ++i)
        out[i] = RecordingMode::Shown(plan[i]);
    return out;
}

// A C0 control character (NUL, CR, LF, ESC, TAB, ...): no setting holds one,
// and in a mail address or a host name it would end a protocol line.
bool HasControl(const QString& text)
{
    // Tests each UTF-16 unit below 0x20; DEL and characters above it pass.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// Accepts only a JSON number that is whole and fits in int: 3.0 gives 3, while 3.5, "3", true and
// 2147483648 give nullopt.
std::optional<int> IntegerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < -2147483648.0 || number > 2147483647.0)
        return std::nullopt;
    return int(number);
}

// Reading stops at the first fault; each step names where it stopped.
class Reader
{
public:
    // The first fault met; Decode copies it out when a step returns false.
    CSettingsArchive::Failure failure;

    // Returns false so a step can end with return Fail(...).
    bool Fail(Fault fault, const QString& where)
    {
        failure = {fault, where};
        return false;
    }

    // Each count must be an integer from 0 to its most; sensors 33 fails at "recorder.sensors"
    // because the input limit is 32.
    bool Recorder(const QJsonObject& top, RecorderCounts& counts)
    {
        const QJsonValue value = top.value(QLatin1String("recorder"));
        if (!value.isObject())
            return Fail(Fault::Malformed, QStringLiteral("recorder"));
        const QJsonObject recorder = value.toObject();
        // out refers into counts, so one loop fills all three members.
        struct Count { const char* name; int most; int& out; };
        const Count fields[] = {
            {"cameras", kMostCameras, counts.cameras},
            {"sensors", kMostInputs, counts.sensors},
            {"controls", kMostInputs, counts.controls},
        };
        for (const Count& field : fields) {
            const std::optional<int> n = IntegerOf(recorder.value(QLatin1String(field.name)));
            if (!n || *n < 0 || *n > field.most)
                return Fail(Fault::Malformed, QStringLiteral("recorder.") + QLatin1String(field.name));
            field.out = *n;
        }
        return true;
    }

    // Must run after Recorder, since index bounds come from out.recorder.
    bool Settings(const QJsonObject& top, Contents& out)
    {
        const QJsonValue value = top.value(QLatin1String("settings"));
        if (!value.isArray())
            return Fail(Fault::Malformed, QStringLiteral("settings"));
        // Keyed by code and index; duplicates are checked before the secret and unknown tests, so
        // a repeated ignored code is still a Duplicate fault.
        QSet<QPair<QString, int>> seen;
        const QJsonArray settings = value.toArray();
        for (qsizetype i = 0; i < settings.size(); ++i) {
            const QString at = QStringLiteral("settings[%1]").arg(i);
            // A non-object entry turns into an empty object here; the isObject test below then
            // reports it as Malformed.
            const QJsonObject item = settings.at(i).toObject();
            const QJsonValue code = item.value(QLatin1String("code"));
            const std::optional<int> index = IntegerOf(item.value(QLatin1String("index")));
            const QJsonValue text = item.value(QLatin1String("value"));
            if (!settings.at(i).isObject() || !code.isString() || !index || !text.isString())
                return Fail(Fault::Malformed, at);
            const CSettingsArchive::Setting setting{code.toString(), *index, text.toString()};
            if (seen.contains({setting.code, setting.index}))
                return Fail(Fault::Duplicate, at);
            seen.insert({setting.code, setting.index});

            const QByteArray latin = setting.code.toLatin1();
            const SettingRow* known = FindSettingRow(std::string_view(latin.constData(), size_t(latin.size())));
            // Checked before CopiedRow, which returns null for secret rows too, so those are
            // listed as Secret rather than UnknownCode.
            if (known && known->secret) {
                out.ignored.push_back({CSettingsArchive::Ignored::Why::Secret, setting.code, setting.index});
                continue;
            }
            const SettingRow* row = Archive::CopiedRow(setting.code);
            if (!row) {
                out.ignored.push_back({CSettingsArchive::Ignored::Why::UnknownCode, setting.code, setting.index});
                continue;
            }
            // Out-of-range indexes and over-long values fail the whole read as BadSetting, where
            // Collect instead skips or truncates them.
            if (setting.index < 0 || setting.index >= Archive::IndexCount(*FamilyOf(row->code), out.recorder)
                || setting.value.size() > CConfigDatabase::kValueLimit)
                return Fail(Fault::BadSetting, at);
            // The fault path gains ".value" to tell this from an index or length fault.
            if (HasControl(setting.value))
                return Fail(Fault::BadSetting, at + QStringLiteral(".value"));
            out.settings.push_back(setting);
        }
        return true;
    }

    // rows of `cameras` strings of 24 mode letters into plan; on a fault, fault at where.
    bool Plan(const QJsonValue& value, int cameras, Fault fault, const QString& at, QByteArray& plan)
    {
        // Fills plan from camera * kHours on; bytes past cameras * kHours keep what the caller put
        // there. A wrong row count, row length or letter gives the caller's fault, a non-array or
        // non-string gives Malformed.
        if (!value.isArray())
            return Fail(Fault::Malformed, at);
        const QJsonArray rows = value.toArray();
        if (rows.size() != cameras)
            return Fail(fault, at);
        for (int camera = 0; camera < cameras; ++camera) {
            if (!rows.at(camera).isString())
                return Fail(Fault::Malformed, QStringLiteral("%1[%2]").arg(at, QString::number(camera)));
            const QString row = rows.at(camera).toString();
            if (row.size() != kHours)
                return Fail(fault, QStringLiteral("%1[%2]").arg(at, QString::number(camera)));
            for (int hour = 0; hour < kHours; ++hour) {
                const QChar letter = row.at(hour);
                // Letters above 0x7f are refused before narrowing to char, so a wide character
                // cannot truncate into a valid mode letter.
                if (letter.unicode() > 0x7f || !RecordingMode::IsMode(char(letter.unicode())))
                    return Fail(fault, QStringLiteral("%1[%2]").arg(at, QString::number(camera)));
                plan[camera * kHours + hour] = char(letter.unicode());
            }
        }
        return true;
    }

    // Needs exactly kDays days, each with one row per counted camera.
    bool Schedule(const QJsonObject& top, Contents& out)
    {
        const QJsonValue value = top.value(QLatin1String("schedule"));
        if (!value.isArray())
            return Fail(Fault::Malformed, QStringLiteral("schedule"));
        const QJsonArray days = value.toArray();
        if (days.size() != CScheduleTable::kDays)
            return Fail(Fault::BadSchedule, QStringLiteral("schedule"));
        // Starts all 'N', so rows of cameras beyond the count stay 'N'.
        out.schedule = QByteArray(CScheduleTable::kSize, 'N');
        for (int day = 0; day < CScheduleTable::kDays; ++day) {
            QByteArray plan(CScheduleTable::kDaySize, 'N');
            if (!Plan(days.at(day), out.recorder.cameras, Fault::BadSchedule, QStringLiteral("schedule[%1]").arg(day), plan))
                return false;
            out.schedule.replace(day * CScheduleTable::kDaySize, CScheduleTable::kDaySize, plan);
        }
        return true;
    }

    // At most kMostSpecialDays entries; each date passes through DateOf, and an empty result means
    // it is not a date.
    bool SpecialDays(const QJsonObject& top, Contents& out)
    {
        const QJsonValue value = top.value(QLatin1String("specialDays"));
        if (!value.isArray())
            return Fail(Fault::Malformed, QStringLiteral("specialDays"));
        QSet<QString> seen;
        const QJsonArray days = value.toArray();
        if (days.size() > CSettingsArchive::kMostSpecialDays)
            return Fail(Fault::Malformed, QStringLiteral("specialDays"));
        for (qsizetype i = 0; i < days.size(); ++i) {
            const QString at = QStringLiteral("specialDays[%1]").arg(i);
            const QJsonObject item = days.at(i).toObject();
            const QJsonValue date = item.value(QLatin1String("date"));
            if (!days.at(i).isObject() || !date.isString())
                return Fail(Fault::Malformed, at);
            // The plan starts as kPlanSize 'N' letters; Plan overwrites only the rows of counted
            // cameras.
            CSettingsArchive::SpecialDay day{CSpecialDayStore::DateOf(date.toString()), QByteArray(CSpecialDayStore::kPlanSize, 'N')};
            if (day.date.isEmpty())
                return Fail(Fault::BadSpecialDay, at + QStringLiteral(".date"));
            // Duplicates are compared after DateOf, so two spellings that DateOf turns into one
            // date conflict.
            if (seen.contains(day.date))
                return Fail(Fault::Duplicate, at + QStringLiteral(".date"));
            seen.insert(day.date);
            if (!Plan(item.value(QLatin1String("plan")), out.recorder.cameras, Fault::BadSpecialDay, at + QStringLiteral(".plan"), day.plan))
                return false;
            out.specialDays.push_back(std::move(day));
        }
        return true;
    }

    // At most kMostUsers entries; each id must pass IsValidUserId and appear once, and every field
    // in kUserFields must be a string of at most kUserValueLimit characters.
    bool Users(const QJsonObject& top, Contents& out)
    {
        const QJsonValue value = top.value(QLatin1String("users"));
        if (!value.isArray())
            return Fail(Fault::Malformed, QStringLiteral("users"));
        QSet<QString> seen;
        const QJsonArray users = value.toArray();
        if (users.size() > CSettingsArchive::kMostUsers)
            return Fail(Fault::Malformed, QStringLiteral("users"));
        for (qsizetype i = 0; i < users.size(); ++i) {
            const QString at = QStringLiteral("users[%1]").arg(i);
            const QJsonObject item = users.at(i).toObject();
            const QJsonValue id = item.value(QLatin1String("id"));
            if (!users.at(i).isObject() || !id.isString())
                return Fail(Fault::Malformed, at);
            CSettingsArchive::User user;
            user.id = id.toString();
            if (!CUserDatabase::IsValidUserId(user.id))
                return Fail(Fault::BadUser, at + QStringLiteral(".id"));
            if (seen.contains(user.id))
                return Fail(Fault::Duplicate, at + QStringLiteral(".id"));
            seen.insert(user.id);
            for (const UserField& field : kUserFields) {
                const QJsonValue text = item.value(QLatin1String(field.name));
                const QString where = at + u'.' + QLatin1String(field.name);
                if (!text.isString())
                    return Fail(Fault::Malformed, where);
                if (text.toString().size() > kUserValueLimit)
                    return Fail(Fault::BadUser, where);
                // Writes through the member pointer into the field this entry names.
                user.*field.member = text.toString();
            }
            out.users.push_back(std::move(user));
        }
        return true;
    }
};

} // namespace

// A hardware count of 48 sensors, say, becomes 32.
RecorderCounts RecorderCounts::Of(const tagHwInfo& info)
{
    // Beyond what the stores hold, a count is taken at the most they hold.
    return {int(std::min<uint32_t>(info.cameraCount, kMostCameras)), int(std::min<uint32_t>(info.sensorCount, kMostInputs)),
            int(std::min<uint32_t>(info.controlCount, kMostInputs))};
}

// out is assigned only at the end, so on any failure it is left as it was and why, if given, holds
// the reason.
bool CSettingsArchive::Collect(CConfigDatabase& config, CUserDatabase& users, const CScheduleTable& applied,
                               const std::vector<SpecialDay>& specialDays, RecorderCounts counts, Contents& out,
                               QString* why)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Negative counts become 0 as well as large ones being capped.
    counts = {std::clamp(counts.cameras, 0, kMostCameras), std::clamp(counts.sensors, 0, kMostInputs),
              std::clamp(counts.controls, 0, kMostInputs)};
    Contents contents;
    contents.recorder = counts;

    std::vector<CConfigDatabase::Row> rows;
    if (!config.ReadCurrent(rows))
        return fail(QStringLiteral("The settings cannot be read."));
    // Rows whose code is not copied or whose index is past the counts are skipped: with 4 cameras,
    // a camera setting stored at index 6 is left out.
    for (const CConfigDatabase::Row& stored : rows) {
        const SettingRow* row = Archive::CopiedRow(stored.code);
        if (!row || stored.index < 0 || stored.index >= Archive::IndexCount(*FamilyOf(row->code), counts))
            continue;
        // The recorder reads no more of a value than this.
        contents.settings.push_back({stored.code, stored.index, stored.value.left(CConfigDatabase::kValueLimit)});
    }

    std::vector<CUserDatabase::Row> userRows;
    if (!users.ReadCurrent(userRows))
        return fail(QStringLiteral("The users cannot be read."));
    // Maps a user id to its place in contents.users; each database row holds one field of one
    // user, so rows of one id merge into one User, kept in the order ids first appear.
    std::map<QString, std::size_t> userAt;
    for (const CUserDatabase::Row& stored : userRows) {
        if (!CUserDatabase::IsValidUserId(stored.userId))
            continue;
        auto [it, added] = userAt.try_emplace(stored.userId, contents.users.size());
        if (added) {
            User user;
            user.id = stored.userId;
            contents.users.push_back(std::move(user));
        }
        User& user = contents.users[it->second];
        // A later row with the same code overwrites the earlier value; rows with other codes add
        // the user without setting a field.
        for (const UserField& field : kUserFields)
            if (stored.code == QLatin1String(field.row.code))
                user.*field.member = stored.value.left(kUserValueLimit);
    }

    // With 0 cameras this is all 'N' at the saved schedule's size; each day is then replaced
    // below.
    contents.schedule = Normalised(applied.Saved(), 0);
    for (int day = 0; day < CScheduleTable::kDays; ++day) {
        // Keeps the rows of counted cameras and sets the rest of the day to 'N'.
        const QByteArray plan = Normalised(QByteArrayView(applied.Saved()).sliced(day * CScheduleTable::kDaySize, CScheduleTable::kDaySize), counts.cameras);
        contents.schedule.replace(day * CScheduleTable::kDaySize, CScheduleTable::kDaySize, plan);
    }

    // A date DateOf cannot read fails all of Collect; a repeated date keeps its first plan.
    QSet<QString> dates;
    for (const SpecialDay& day : specialDays) {
        if (CSpecialDayStore::DateOf(day.date).isEmpty())
            return fail(QStringLiteral("%1: not a date").arg(day.date));
        if (dates.contains(day.date))
            continue;
        dates.insert(day.date);
        // Cut or padded to kPlanSize with kNewPlanLetter, then rows of cameras beyond the count
        // become 'N'.
        QByteArray plan = day.plan.left(CSpecialDayStore::kPlanSize);
        plan.resize(CSpecialDayStore::kPlanSize, CSpecialDayStore::kNewPlanLetter);
        contents.specialDays.push_back({day.date, Normalised(plan, counts.cameras)});
    }
    out = std::move(contents);
    return true;
}

// Dates whose plan cannot be read are left out without a fault.
std::vector<CSettingsArchive::SpecialDay> CSettingsArchive::StoredSpecialDays(CSpecialDayStore& store)
{
    std::vector<SpecialDay> days;
    for (const QString& date : store.StoredDates()) {
        QByteArray plan;
        if (store.ReadStoredPlan(date, plan))
            days.push_back({date, plan});
    }
    return days;
}

// Settings are filtered again through CopiedRow and uniqueLeftOut, so even a hand-built Contents
// cannot write secret or user codes.
QByteArray CSettingsArchive::Encode(const Contents& contents)
{
    const RecorderCounts counts = contents.recorder;
    QJsonObject top;
    top.insert(QLatin1String("kind"), QLatin1String(kKind));
    // Decode refuses a file whose version is above kVersion.
    top.insert(QLatin1String("version"), kVersion);
    top.insert(QLatin1String("recorder"), QJsonObject{{QLatin1String("cameras"), counts.cameras},
                                                      {QLatin1String("sensors"), counts.sensors},
                                                      {QLatin1String("controls"), counts.controls}});
    QJsonArray settings;
    for (const Setting& setting : contents.settings) {
        if (!Archive::CopiedRow(setting.code) || (contents.uniqueLeftOut && Archive::IsUniqueToRecorder(setting.code)))
            continue;
        settings.append(QJsonObject{{QLatin1String("code"), setting.code},
                                    {QLatin1String("index"), setting.index},
                                    {QLatin1String("value"), setting.value}});
    }
    top.insert(QLatin1String("settings"), settings);

    QJsonArray schedule;
    for (int day = 0; day < CScheduleTable::kDays; ++day) {
        const qsizetype at = qsizetype(day) * CScheduleTable::kDaySize;
        // mid bounds the slice and leftJustified pads a short schedule with 'N', so PlanRows never
        // reads past kDaySize.
        const QByteArray plan = contents.schedule.mid(at, CScheduleTable::kDaySize).leftJustified(CScheduleTable::kDaySize, 'N');
        schedule.append(PlanRows(plan, counts.cameras));
    }
    top.insert(QLatin1String("schedule"), schedule);

    QJsonArray days;
    for (const SpecialDay& day : contents.specialDays) {
        // Truncation is on, so an over-long plan is cut to kPlanSize before its rows are taken.
        const QByteArray plan = day.plan.leftJustified(CSpecialDayStore::kPlanSize, 'N', true);
        days.append(QJsonObject{{QLatin1String("date"), day.date}, {QLatin1String("plan"), PlanRows(plan, counts.cameras)}});
    }
    top.insert(QLatin1String("specialDays"), days);

    QJsonArray users;
    for (const User& user : contents.users) {
        QJsonObject item{{QLatin1String("id"), user.id}};
        for (const UserField& field : kUserFields)
            item.insert(QLatin1String(field.name), user.*field.member);
        users.append(item);
    }
    top.insert(QLatin1String("users"), users);
    // A member older readers pass over: they import such a copy as one without those settings.
    if (contents.uniqueLeftOut)
        top.insert(QLatin1String("uniqueLeftOut"), true);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// QSaveFile replaces the target only on commit, so a failed or short write leaves any existing
// file as it was.
bool CSettingsArchive::Write(const QString& path, const Contents& contents, QString* why)
{
    const QByteArray text = Encode(contents);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    if (why)
        *why = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

// Checks run in order: size, JSON, kind, version, uniqueLeftOut, then the Reader steps; on success
// failure is cleared.
bool CSettingsArchive::Decode(const QByteArray& data, Contents& out, Failure* failure)
{
    Reader reader;
    auto fail = [&](Fault fault, const QString& where = {}) {
        if (failure)
            *failure = {fault, where};
        return false;
    };
    // Checked before parsing, so an oversize input is never parsed.
    if (data.size() > kSizeLimit)
        return fail(Fault::TooLarge);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(Fault::NotJson, error.error != QJsonParseError::NoError ? QStringLiteral("offset %1").arg(error.offset) : QString());
    const QJsonObject top = document.object();
    // A missing kind compares as undefined and so fails as WrongKind.
    if (top.value(QLatin1String("kind")) != QJsonValue(QLatin1String(kKind)))
        return fail(Fault::WrongKind, QStringLiteral("kind"));
    const std::optional<int> version = IntegerOf(top.value(QLatin1String("version")));
    // The version must be an integer of at least 1.
    if (!version || *version < 1)
        return fail(Fault::Malformed, QStringLiteral("version"));
    if (*version > kVersion)
        return fail(Fault::NewerVersion, QStringLiteral("version"));

    Contents contents;
    const QJsonValue unique = top.value(QLatin1String("uniqueLeftOut"));
    // The member is optional; absent means false, any non-bool is Malformed.
    if (!unique.isUndefined() && !unique.isBool())
        return fail(Fault::Malformed, QStringLiteral("uniqueLeftOut"));
    contents.uniqueLeftOut = unique.toBool(false);
    // Short-circuits at the first failing step, so later steps see counts the earlier ones have
    // checked.
    if (!reader.Recorder(top, contents.recorder) || !reader.Settings(top, contents) || !reader.Schedule(top, contents)
        || !reader.SpecialDays(top, contents) || !reader.Users(top, contents)) {
        if (failure)
            *failure = reader.failure;
        return false;
    }
    out = std::move(contents);
    if (failure)
        *failure = {};
    return true;
}

bool CSettingsArchive::Read(const QString& path, Contents& out, Failure* failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (failure)
            *failure = {Fault::Unreadable, file.errorString()};
        return false;
    }
    // One byte more than allowed tells a file that is too large without reading it all.
    const QByteArray data = file.read(kSizeLimit + 1);
    // A read error after opening is Unreadable too, with the file's own message.
    if (file.error() != QFileDevice::NoError) {
        if (failure)
            *failure = {Fault::Unreadable, file.errorString()};
        return false;
    }
    // A file of kSizeLimit + 1 bytes reaches Decode, which refuses it as TooLarge.
    return Decode(data, out, failure);
}
