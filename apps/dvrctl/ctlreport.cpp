/*
 * Turns the per-recorder results of a fleet run into dvrctl's two outputs. Text gives lines for a
 * terminal, and Json gives one indented document whose "recorders" array keeps the order of the
 * results. Both forms name a change through ChangeJson, and ChangeText reads its strings back from
 * that object, so naming and the blanking of secrets are decided in one place. Names come from the
 * setting catalogue where a code has a row, and fall back to the raw code otherwise. A failed
 * recorder is reported by host and error only; status runs report the recorder's state, and diff
 * and apply runs its changes and the parts left out.
 */
#include "ctlreport.h"

#include "store/settingcatalogue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

using What = CSettingsImport::Skipped::What;
using ChangeKind = PendingChange::Kind;

// Indexed by a schedule day's index, Sunday at 0; callers clamp the index to 0..6 before reading
// it.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The catalogue's name for a code, or the code itself when the catalogue has no row for it, so
// unknown codes still print something.
QString SettingName(const QString& code)
{
    const SettingRow* row = FindSettingRow(code.toStdString());
    return row ? QString::fromLatin1(row->name) : code;
}

// "camera 3" for a 0-based index of the code's family; empty for system rows.
QString IndexName(const QString& code, int index)
{
    // A code with no family gets its bare 0-based number. System and User codes end with an empty
    // string, so ChangeJson adds nothing to the name. The other families shift to 1-based, so
    // index 2 gives "camera 3" or "sensor input 3".
    const std::optional<SettingFamily> family = FamilyOf(code.toStdString());
    if (!family)
        return QString::number(index);
    switch (*family) {
    case SettingFamily::Camera:
    case SettingFamily::Recording:
    case SettingFamily::Motion:
        return QStringLiteral("camera %1").arg(index + 1);
    case SettingFamily::Sensor:
        return QStringLiteral("sensor input %1").arg(index + 1);
    case SettingFamily::Control:
        return QStringLiteral("control output %1").arg(index + 1);
    case SettingFamily::ViewerEvent:
        return QStringLiteral("row %1").arg(index + 1);
    case SettingFamily::System:
    case SettingFamily::User:
        break;
    }
    return {};
}

// Zero-based bounds are shown 1-based: (0, 0) gives "1" and (0, 3) gives "1-4".
QString Range(int first, int last)
{
    return first == last ? QString::number(first + 1) : QStringLiteral("%1-%2").arg(first + 1).arg(last + 1);
}

// Backslashes are doubled before quotes and newlines are escaped, because doing them later would
// double the backslashes just added. For example, a"b becomes "a\"b" and a line break becomes \n,
// so each value stays on one report line.
QString Quoted(const QString& text)
{
    QString out = text;
    out.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\"")).replace(u'\n', QLatin1String("\\n"));
    return u'"' + out + u'"';
}

// One entry of the "recorders" array, whose "error" is JSON null for a recorder that succeeded. A
// status run stops after reachability and, when a status came back, the model, camera count,
// version and last apply; that time is null when the recorder gave 0. Other runs list the changes
// and the skipped parts. Users left without a password become one more skipped entry, tagged
// "withoutPassword", so every warning sits in one array. "outcomeUnknown" appears only on apply
// runs, and only when true.
QJsonObject RecorderJson(CCtlReport::Kind kind, const CFleetRun::Result& r)
{
    QJsonObject item{{QLatin1String("host"), r.peer},
                     {QLatin1String("ok"), r.ok},
                     {QLatin1String("error"), r.ok ? QJsonValue() : QJsonValue(r.error)}};
    if (kind == CCtlReport::Kind::Status) {
        item.insert(QLatin1String("reachable"), r.reachable);
        if (r.status) {
            const CRemoteProtocol::RecorderStatus& s = r.status->recorder;
            item.insert(QLatin1String("model"), s.model);
            item.insert(QLatin1String("cameras"), int(s.cameras));
            item.insert(QLatin1String("version"), s.version);
            item.insert(QLatin1String("lastApply"),
                        QJsonObject{{QLatin1String("time"), s.lastApplyMs ? QJsonValue(CCtlReport::TimeText(s.lastApplyMs)) : QJsonValue()},
                                    {QLatin1String("result"), CCtlReport::ResultText(s.lastResult)},
                                    {QLatin1String("text"), s.lastText}});
        }
        return item;
    }
    item.insert(QLatin1String("changed"), r.changed);
    QJsonArray changes;
    for (const PendingChange& change : r.preview.changes)
        changes.append(CCtlReport::ChangeJson(change));
    item.insert(QLatin1String("changes"), changes);
    QJsonArray skipped;
    for (const CSettingsImport::Skipped& s : r.preview.skipped)
        skipped.append(QJsonObject{{QLatin1String("what"), CCtlReport::SkippedWhat(s.what)},
                                   {QLatin1String("text"), CCtlReport::SkippedText(s)}});
    if (!r.preview.withoutPassword.isEmpty())
        skipped.append(QJsonObject{{QLatin1String("what"), QLatin1String("withoutPassword")},
                                   {QLatin1String("text"), QStringLiteral("users without a password, who cannot log in until one is set: %1")
                                                               .arg(r.preview.withoutPassword.join(QStringLiteral(", ")))}});
    item.insert(QLatin1String("skipped"), skipped);
    if (kind == CCtlReport::Kind::Apply && r.outcomeUnknown)
        item.insert(QLatin1String("outcomeUnknown"), true);
    return item;
}

} // namespace

// Milliseconds since the epoch as an ISO 8601 UTC time; 0 stands for no time and gives an empty
// string.
QString CCtlReport::TimeText(uint64_t msSinceEpoch)
{
    if (msSinceEpoch == 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(msSinceEpoch), Qt::UTC).toString(Qt::ISODate);
}

// Anything but Applied and ApplyFailed, NoApply included, reads "none".
QString CCtlReport::ResultText(uint32_t lastResult)
{
    switch (lastResult) {
    case CRemoteProtocol::RecorderStatus::Applied:
        return QStringLiteral("applied");
    case CRemoteProtocol::RecorderStatus::ApplyFailed:
        return QStringLiteral("failed");
    default:
        return QStringLiteral("none");
    }
}

// Names one change as kind, key and name, plus the values before and after. A setting's key is its
// code and index joined by a colon, so code C at index 2 gives "C:2". Its name gains the index's
// place, such as ", camera 3", when IndexName returns one. Schedule days take the day name as key;
// an out-of-range index is clamped, so 9 reads Saturday and -1 Sunday. A staged special day with
// an empty before value counts as added, otherwise as changed. An alarm sound is reported under
// the "setting" kind.
QJsonObject CCtlReport::ChangeJson(const PendingChange& change)
{
    QString kind, key, name;
    switch (change.kind) {
    case ChangeKind::Setting:
        kind = QStringLiteral("setting");
        key = QStringLiteral("%1:%2").arg(change.code).arg(change.index);
        name = SettingName(change.code);
        if (const QString at = IndexName(change.code, change.index); !at.isEmpty())
            name += QStringLiteral(", ") + at;
        break;
    case ChangeKind::ScheduleDay:
        kind = QStringLiteral("schedule");
        key = QLatin1String(kDays[std::clamp(change.index, 0, 6)]);
        name = QStringLiteral("week schedule, %1 (%2 hours)").arg(key).arg(change.cells);
        break;
    case ChangeKind::SpecialDayStaged:
        kind = QStringLiteral("specialday");
        key = change.key;
        name = change.before.isEmpty() ? QStringLiteral("special day added") : QStringLiteral("special day changed (%1 hours)").arg(change.cells);
        break;
    case ChangeKind::SpecialDayDeleted:
        kind = QStringLiteral("specialday");
        key = change.key;
        name = QStringLiteral("special day deleted");
        break;
    case ChangeKind::SoundFile:
        kind = QStringLiteral("setting");
        key = change.key;
        name = QStringLiteral("alarm sound");
        break;
    case ChangeKind::UserAdded:
        kind = QStringLiteral("user");
        key = change.key;
        name = QStringLiteral("user added");
        break;
    case ChangeKind::UserField:
        kind = QStringLiteral("user");
        key = change.key;
        name = SettingName(change.code);
        break;
    case ChangeKind::UserRemoved:
        kind = QStringLiteral("user");
        key = change.key;
        name = QStringLiteral("user removed");
        break;
    }
    QJsonObject item{{QLatin1String("kind"), kind}, {QLatin1String("key"), key}, {QLatin1String("name"), name}};
    // A secret is never carried; only that it changes.
    item.insert(QLatin1String("before"), change.secret ? QString() : change.before);
    item.insert(QLatin1String("after"), change.secret ? QString() : change.after);
    return item;
}

// Built from ChangeJson's strings, so a secret shows as "" -> "" here too. Settings and user
// fields print both values quoted, and a schedule day prints kind and name, such as "schedule week
// schedule, Monday (3 hours)". Every other kind prints kind, key and name.
QString CCtlReport::ChangeText(const PendingChange& change)
{
    const QJsonObject item = ChangeJson(change);
    const QString kind = item.value(QLatin1String("kind")).toString();
    const QString name = item.value(QLatin1String("name")).toString();
    const QString key = item.value(QLatin1String("key")).toString();
    switch (change.kind) {
    case ChangeKind::Setting:
        return QStringLiteral("setting %1 (%2): %3 -> %4")
            .arg(name, key, Quoted(item.value(QLatin1String("before")).toString()),
                 Quoted(item.value(QLatin1String("after")).toString()));
    case ChangeKind::UserField:
        return QStringLiteral("user %1: %2: %3 -> %4")
            .arg(key, name, Quoted(item.value(QLatin1String("before")).toString()),
                 Quoted(item.value(QLatin1String("after")).toString()));
    case ChangeKind::ScheduleDay:
        return QStringLiteral("%1 %2").arg(kind, name);
    default:
        return QStringLiteral("%1 %2: %3").arg(kind, key, name);
    }
}

// The tags used as "what" in the JSON form, one per kind of part left out.
QString CCtlReport::SkippedWhat(What what)
{
    switch (what) {
    case What::CameraSettings:
        return QStringLiteral("cameraSettings");
    case What::SensorSettings:
        return QStringLiteral("sensorSettings");
    case What::ControlSettings:
        return QStringLiteral("controlSettings");
    case What::ScheduleCameras:
        return QStringLiteral("scheduleCameras");
    case What::SpecialDayCameras:
        return QStringLiteral("specialDayCameras");
    case What::UnknownCodes:
        return QStringLiteral("unknownCodes");
    case What::SecretCodes:
        return QStringLiteral("secretCodes");
    case What::ProtectedAccount:
        return QStringLiteral("protectedAccount");
    case What::UniqueCodes:
        return QStringLiteral("uniqueCodes");
    }
    return {};
}

// Known codes are listed as "name (code)", while unknown codes are listed bare because the
// catalogue has no name for them. Camera, sensor and control ranges come through Range, so first 1
// and last 2 read "cameras 2-3". A protected account is named by the skipped entry's key.
QString CCtlReport::SkippedText(const CSettingsImport::Skipped& s)
{
    QStringList names;
    for (const QString& code : s.codes)
        names << QStringLiteral("%1 (%2)").arg(SettingName(code), code);
    const QString list = names.join(QStringLiteral(", "));
    switch (s.what) {
    case What::CameraSettings:
        return QStringLiteral("settings of cameras %1, which this recorder lacks").arg(Range(s.first, s.last));
    case What::SensorSettings:
        return QStringLiteral("settings of sensor inputs %1, which this recorder lacks").arg(Range(s.first, s.last));
    case What::ControlSettings:
        return QStringLiteral("settings of control outputs %1, which this recorder lacks").arg(Range(s.first, s.last));
    case What::ScheduleCameras:
        return QStringLiteral("week schedule of cameras %1, which this recorder lacks").arg(Range(s.first, s.last));
    case What::SpecialDayCameras:
        return QStringLiteral("special-day plans of cameras %1, which this recorder lacks").arg(Range(s.first, s.last));
    case What::UnknownCodes:
        return QStringLiteral("settings this program does not know: %1").arg(s.codes.join(QStringLiteral(", ")));
    case What::SecretCodes:
        return QStringLiteral("secrets, never taken from a file: %1").arg(list);
    case What::ProtectedAccount:
        return QStringLiteral("the account %1 keeps its group").arg(s.key);
    case What::UniqueCodes:
        return QStringLiteral("settings unique to each recorder, kept as they are here: %1").arg(list);
    }
    return {};
}

// A failed recorder gets a single FAILED line and nothing else. A status run gives two lines per
// recorder, the second saying "none" when no apply has been made. For diff, the head counts the
// previewed changes, with "no change" at zero. For apply, the head is "unchanged" when the
// recorder reports nothing changed, otherwise "applied" with the same count, such as "applied 1
// change". The changes, the parts left out and the users without a password follow, indented by
// two spaces.
QString CCtlReport::Text(Kind kind, const std::vector<CFleetRun::Result>& results)
{
    QStringList lines;
    for (const CFleetRun::Result& r : results) {
        if (!r.ok) {
            lines << QStringLiteral("%1: FAILED: %2").arg(r.peer, r.error);
            continue;
        }
        if (kind == Kind::Status) {
            const CRemoteProtocol::RecorderStatus& s = r.status->recorder;
            lines << QStringLiteral("%1: reachable; %2; %3 cameras; version %4").arg(r.peer, s.model).arg(s.cameras).arg(s.version);
            lines << (s.lastResult == CRemoteProtocol::RecorderStatus::NoApply
                          ? QStringLiteral("  last apply: none")
                          : QStringLiteral("  last apply: %1 %2: %3").arg(TimeText(s.lastApplyMs), ResultText(s.lastResult), s.lastText));
            continue;
        }
        const qsizetype count = qsizetype(r.preview.changes.size());
        QString head;
        if (kind == Kind::Apply)
            head = r.changed ? QStringLiteral("applied %1 %2").arg(count).arg(count == 1 ? QStringLiteral("change") : QStringLiteral("changes"))
                             : QStringLiteral("unchanged");
        else
            head = count == 0 ? QStringLiteral("no change")
                              : QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("change") : QStringLiteral("changes"));
        lines << QStringLiteral("%1: %2").arg(r.peer, head);
        for (const PendingChange& change : r.preview.changes)
            lines << QStringLiteral("  ") + ChangeText(change);
        for (const CSettingsImport::Skipped& s : r.preview.skipped)
            lines << QStringLiteral("  left out: ") + SkippedText(s);
        if (!r.preview.withoutPassword.isEmpty())
            lines << QStringLiteral("  without a password (cannot log in until one is set): ")
                         + r.preview.withoutPassword.join(QStringLiteral(", "));
    }
    // Ends with a newline, so an empty result list prints a single empty line.
    return lines.join(u'\n') + u'\n';
}

// One object per result through RecorderJson, in the order given.
QByteArray CCtlReport::Json(Kind kind, const std::vector<CFleetRun::Result>& results)
{
    QJsonArray recorders;
    for (const CFleetRun::Result& r : results)
        recorders.append(RecorderJson(kind, r));
    return QJsonDocument(QJsonObject{{QLatin1String("recorders"), recorders}}).toJson(QJsonDocument::Indented);
}
