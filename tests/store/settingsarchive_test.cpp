/*
 * Tests the settings archive, which exports a recorder's applied settings, users, schedule and
 * special days as a JSON file and reads such a file back. Each test starts from a recorder of 4
 * cameras, 2 sensors and 1 control whose stores SetUp opens; Populate fills every part, secrets
 * included, and applies it. The tests round-trip Write and Read or Encode and Decode, check that
 * staged edits and secrets stay out, and turn a good export into damaged files with Edit, Set and
 * Append, each of which must fail with its Fault and leave the output untouched.
 */
#include "store/settingsarchive.h"

#include "corefixture.h"
#include "recorderstores.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace {

using Archive = CSettingsArchive;
using Fault = Archive::Fault;

// Distinct marker strings, so the exported bytes can be searched for each secret.
const QString kSmtpSecret = QStringLiteral("smtp-Secret-4711");
const QString kIpServerSecret = QStringLiteral("ipcam-Secret-0815");
const QString kUserSecret = QStringLiteral("user-Secret-2342");

class SettingsArchiveTest : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // The damaged cases rely on these counts: camera indexes run 0 to 3, sensor indexes 0 to 1
        // and the control index is only 0.
        recorder = std::make_unique<RecorderStores>(BaseDir(), RecorderCounts{4, 2, 1});
        recorder->Open();
    }

    // A recorder with something of every part, the secrets included.
    void Populate()
    {
        RecorderStores& r = *recorder;
        r.Set(Setting::Brightness, 3, QStringLiteral("71"));
        r.Set(Setting::SensorType, 1, QStringLiteral("NC"));
        r.Set(Setting::ControlDwellTime, 0, QStringLiteral("9"));
        r.Set(Setting::SiteName, 0, QStringLiteral("Depot \"north\""));
        // Secrets are set here, for the SMTP password and an IP server password, so later tests
        // can show they never reach the file.
        r.Set(Setting::SmtpPassword, 0, kSmtpSecret);
        r.Set(Setting::IpServerPassword, 2, kIpServerSecret);
        r.AddUser(QStringLiteral("administrator"), kUserSecret, QStringLiteral("Administrators"));
        r.AddUser(QStringLiteral("operator"), kUserSecret, QStringLiteral("Users"), QStringLiteral("night shift"));
        r.schedule.Set(1, 2, 5, 'S');
        r.schedule.Set(6, 3, 23, 'O');
        QByteArray plan(CSpecialDayStore::kPlanSize, 'A');
        plan[0] = 'N';
        ASSERT_TRUE(r.days.Stage(QStringLiteral("2025-12-24"), plan));
        // Everything above is committed, since later tests compare exports against this applied
        // state.
        r.Apply();
    }

    std::unique_ptr<RecorderStores> recorder;
};

TEST_F(SettingsArchiveTest, WhatIsWrittenIsReadBackWhole)
{
    Populate();
    const Archive::Contents exported = recorder->Export();
    ASSERT_EQ(exported.specialDays.size(), 1u);
    EXPECT_EQ(exported.recorder, (RecorderCounts{4, 2, 1}));
    EXPECT_EQ(exported.schedule.at(CScheduleTable::Offset(1, 2, 5)), 'S');
    // Rows of cameras the recorder does not have are not its own.
    EXPECT_EQ(exported.schedule.at(CScheduleTable::Offset(1, 4, 0)), 'N');
    EXPECT_EQ(exported.specialDays[0].plan.at(4 * 24), 'N');
    ASSERT_EQ(exported.users.size(), 2u);
    EXPECT_EQ(exported.users[1].memo, QStringLiteral("night shift"));

    QString why;
    ASSERT_TRUE(Archive::Write(PathInBase("copy.json"), exported, &why)) << why.toStdString();
    Archive::Contents read;
    Archive::Failure failure;
    ASSERT_TRUE(Archive::Read(PathInBase("copy.json"), read, &failure)) << failure.where.toStdString();
    EXPECT_EQ(failure.fault, Fault::None);
    // The whole Contents is compared, so any part lost by Write or Read fails here.
    EXPECT_EQ(read, exported);
}

// A copy meant for other recorders says that it left out what is unique to
// this one; a copy of an older program has no such member and is whole.
TEST_F(SettingsArchiveTest, ACopyLeavingOutWhatIsUniqueSaysSoAndOneWithoutTheMemberIsWhole)
{
    Populate();
    recorder->Set(Setting::IpServerAddress, 1, QStringLiteral("10.0.0.9"));
    recorder->Apply();
    Archive::Contents contents = recorder->Export();
    const auto codes = [](const Archive::Contents& c) {
        QStringList list;
        for (const Archive::Setting& s : c.settings)
            list << s.code;
        return list;
    };
    // Both codes are present before LeaveOutUnique and gone after it; only 300002, 400003 and
    // 800000 remain.
    ASSERT_TRUE(codes(contents).contains("700001"));
    ASSERT_TRUE(codes(contents).contains("100020"));
    Archive::LeaveOutUnique(contents);
    EXPECT_TRUE(contents.uniqueLeftOut);
    EXPECT_EQ(codes(contents), (QStringList{"300002", "400003", "800000"}));

    // Encode and Decode work in memory, so the flag's round trip is checked without a file.
    const QByteArray text = Archive::Encode(contents);
    Archive::Contents read;
    ASSERT_TRUE(Archive::Decode(text, read));
    EXPECT_EQ(read, contents);

    QJsonObject top = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(top["uniqueLeftOut"], QJsonValue(true));
    // Removing the member gives the form of a copy without it, which Decode reads as whole; a
    // member of the wrong type is Malformed rather than ignored.
    top.remove("uniqueLeftOut");
    ASSERT_TRUE(Archive::Decode(QJsonDocument(top).toJson(), read));
    EXPECT_FALSE(read.uniqueLeftOut);
    top["uniqueLeftOut"] = "yes";
    Archive::Failure failure;
    EXPECT_FALSE(Archive::Decode(QJsonDocument(top).toJson(), read, &failure));
    EXPECT_EQ(failure.fault, Fault::Malformed);
}

TEST_F(SettingsArchiveTest, OnlyTheAppliedStateIsExported)
{
    Populate();
    RecorderStores& r = *recorder;
    r.Set(Setting::Brightness, 3, QStringLiteral("12"));
    r.AddUser(QStringLiteral("newcomer"), kUserSecret, QStringLiteral("Users"));
    ASSERT_TRUE(r.users.SaveModData(QLatin1String(Setting::UserMemo.code), QStringLiteral("operator"), QStringLiteral("staged")));
    r.schedule.Set(1, 2, 5, 'C');
    ASSERT_TRUE(r.days.Stage(QStringLiteral("2025-12-24"), QByteArray(CSpecialDayStore::kPlanSize, 'C')));
    ASSERT_TRUE(r.days.Stage(QStringLiteral("2025-12-31"), QByteArray(CSpecialDayStore::kPlanSize, 'C')));

    const Archive::Contents exported = r.Export();
    // The staged value 12 must not show; the applied 71 from Populate must.
    const auto brightness = std::find_if(exported.settings.begin(), exported.settings.end(),
                                         [](const Archive::Setting& s) { return s.code == QLatin1String("800000"); });
    ASSERT_NE(brightness, exported.settings.end());
    EXPECT_EQ(brightness->value, QStringLiteral("71"));
    ASSERT_EQ(exported.users.size(), 2u);
    EXPECT_EQ(exported.users[1].memo, QStringLiteral("night shift"));
    EXPECT_EQ(exported.schedule.at(CScheduleTable::Offset(1, 2, 5)), 'S');
    ASSERT_EQ(exported.specialDays.size(), 1u);
    // Position 1 is A in the applied plan but C in the staged one, and the staged 2025-12-31 must
    // not appear, hence exactly one day.
    EXPECT_EQ(exported.specialDays[0].plan.at(1), 'A');
}

TEST_F(SettingsArchiveTest, AnExportedFileHoldsNoSecret)
{
    Populate();
    const QString hash = recorder->UserValue(Setting::UserPassword, QStringLiteral("operator"));
    // The stored password is a hash, so the search below also covers the hash and its prefix.
    ASSERT_TRUE(hash.startsWith(QStringLiteral("$argon2")));
    ASSERT_EQ(recorder->Value(Setting::SmtpPassword, 0), kSmtpSecret);

    // A secret handed in by mistake is left out as well.
    Archive::Contents contents = recorder->Export();
    // Pushed in after Collect, so Write itself must drop a secret code and not rely on Collect
    // alone.
    contents.settings.push_back({QLatin1String(Setting::SmtpPassword.code), 0, kSmtpSecret});
    ASSERT_TRUE(Archive::Write(PathInBase("copy.json"), contents));

    const QByteArray bytes = ReadFile("copy.json");
    ASSERT_NE(bytes, kMissing);
    // Guards the absence checks below: the file really holds the export.
    ASSERT_TRUE(bytes.contains("night shift")) << "the file is the export";
    for (const QString& secret : {kSmtpSecret, kIpServerSecret, kUserSecret, hash, QStringLiteral("$argon2")})
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();
    // The secret codes themselves must not appear, not just their values.
    for (const char* code : {Setting::SmtpPassword.code, Setting::IpServerPassword.code, Setting::UserPassword.code})
        EXPECT_FALSE(bytes.contains(code)) << code;
}

TEST_F(SettingsArchiveTest, CodesThisProgramDoesNotKnowOrMustNotTakeAreLeftOutAndNamed)
{
    // An unpopulated recorder's export is extended with four rows: an unknown code, a secret code,
    // 900003, which Decode treats as unknown, and a valid 700001.
    QJsonObject top = QJsonDocument::fromJson(Archive::Encode(recorder->Export())).object();
    QJsonArray settings = top["settings"].toArray();
    settings.append(QJsonObject{{"code", "Z12345"}, {"index", 0}, {"value", "1"}});
    settings.append(QJsonObject{{"code", "700009"}, {"index", 0}, {"value", "typed"}});
    settings.append(QJsonObject{{"code", "900003"}, {"index", 0}, {"value", "Administrators"}});
    settings.append(QJsonObject{{"code", "700001"}, {"index", 0}, {"value", "Depot"}});
    top["settings"] = settings;

    Archive::Contents read;
    ASSERT_TRUE(Archive::Decode(QJsonDocument(top).toJson(), read));
    using Why = Archive::Ignored::Why;
    const std::vector<Archive::Ignored> ignored{
        {Why::UnknownCode, "Z12345", 0}, {Why::Secret, "700009", 0}, {Why::UnknownCode, "900003", 0}};
    // Decode still succeeds, naming each dropped row with its reason and index in the order given;
    // only the valid row is kept.
    EXPECT_EQ(read.ignored, ignored);
    ASSERT_EQ(read.settings.size(), 1u);
    EXPECT_EQ(read.settings[0], (Archive::Setting{"700001", 0, "Depot"}));
}

// A damaged or foreign file, made from a good one.
struct DamagedCase
{
    const char* name;
    // Gets a copy of the good object to edit; cases that build their bytes from scratch ignore it.
    std::function<QByteArray(QJsonObject&)> damage;  // returns the file's bytes
    Fault fault;
};

QByteArray Json(const QJsonObject& top)
{
    return QJsonDocument(top).toJson();
}

// Applies edit to the member at path (names and array positions) of top.
void Edit(QJsonObject& top, const QStringList& path, const std::function<void(QJsonValueRef)>& edit)
{
    // walk descends one path element per depth, for example settings, 3, index: a numeric element
    // picks an array position, any other an object member. The edit changes a copied container, so
    // each level assigns its copy back into value on the way up.
    std::function<void(QJsonValueRef, int)> walk = [&](QJsonValueRef value, int depth) {
        if (depth == path.size())
            return edit(value);
        bool isIndex = false;
        // Any element that parses as an integer is taken as an array position.
        const int index = path[depth].toInt(&isIndex);
        if (isIndex) {
            QJsonArray array = value.toArray();
            walk(array[index], depth + 1);
            value = array;
        } else {
            QJsonObject object = value.toObject();
            walk(object[path[depth]], depth + 1);
            value = object;
        }
    };
    // top is wrapped so the walk can start from a QJsonValueRef even at depth zero; the edited
    // object is copied back out.
    QJsonObject holder{{"top", top}};
    walk(holder["top"], 0);
    top = holder["top"].toObject();
}

// Replaces the member at path with value; path and value are captured by copy so the case outlives
// this call.
DamagedCase Set(const char* name, QStringList path, QJsonValue value, Fault fault)
{
    return {name,
            [path, value](QJsonObject& top) {
                Edit(top, path, [&](QJsonValueRef v) { v = value; });
                return Json(top);
            },
            fault};
}

// Appends item to the array found at path, such as a second copy of a row to make a duplicate.
DamagedCase Append(const char* name, QStringList path, QJsonValue item, Fault fault)
{
    return {name,
            [path, item](QJsonObject& top) {
                Edit(top, path, [&](QJsonValueRef v) {
                    QJsonArray array = v.toArray();
                    array.append(item);
                    v = array;
                });
                return Json(top);
            },
            fault};
}

// One valid schedule row: a mode letter for each of 24 hours.
const QString kRow = QString(24, u'M');

// count special days of 4 cameras from 2025-01-01 on.
QJsonArray ManyDays(int count)
{
    QJsonArray days;
    for (int i = 0; i < count; ++i)
        days.append(QJsonObject{{"date", QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate)}, {"plan", QJsonArray{kRow, kRow, kRow, kRow}}});
    return days;
}

QJsonArray ManyUsers(int count)
{
    QJsonArray users;
    for (int i = 0; i < count; ++i)
        users.append(QJsonObject{{"id", QStringLiteral("user%1").arg(i)}, {"group", "Users"}, {"rights", "0000"},
                                 {"hiddenCameras", ""}, {"memo", ""}, {"logoffTime", "0"}});
    return users;
}

std::vector<DamagedCase> DamagedCases()
{
    // Each case names the Fault expected. Settings rows 0 to 3 are 300002, 400003, 700001 and
    // 800000, as the test checks; by the case names row 3 takes a camera index (4 is one past 4
    // cameras), row 0 a sensor index (2 is one past 2 sensors), row 1 a control index (1 is one
    // past 1 control) and row 2 only 0.
    return {
        {"truncated", [](QJsonObject& top) { const QByteArray b = Json(top); return b.left(b.size() / 2); }, Fault::NotJson},
        {"not JSON", [](QJsonObject&) { return QByteArray("[SETTINGS]\nkind=dvrconfig-settings\n"); }, Fault::NotJson},
        {"an array", [](QJsonObject&) { return QByteArray("[1, 2]"); }, Fault::NotJson},
        {"empty", [](QJsonObject&) { return QByteArray(); }, Fault::NotJson},
        {"oversize", [](QJsonObject& top) { return Json(top) + QByteArray(Archive::kSizeLimit, ' '); }, Fault::TooLarge},
        Set("another kind", {"kind"}, "dvrconfig-profile", Fault::WrongKind),
        {"no kind", [](QJsonObject& top) { top.remove("kind"); return Json(top); }, Fault::WrongKind},
        Set("newer version", {"version"}, 2, Fault::NewerVersion),
        Set("version as text", {"version"}, "1", Fault::Malformed),
        Set("version zero", {"version"}, 0, Fault::Malformed),
        Set("fractional version", {"version"}, 1.5, Fault::Malformed),
        Set("too many cameras", {"recorder", "cameras"}, 65, Fault::Malformed),
        Set("counts missing", {"recorder"}, QJsonObject{}, Fault::Malformed),
        Set("settings not a list", {"settings"}, QJsonObject{}, Fault::Malformed),
        Set("index as text", {"settings", "3", "index"}, "0", Fault::Malformed),
        Set("value as number", {"settings", "3", "value"}, 71, Fault::Malformed),
        Set("camera beyond the recorder", {"settings", "3", "index"}, 4, Fault::BadSetting),
        Set("negative index", {"settings", "3", "index"}, -1, Fault::BadSetting),
        Set("sensor beyond the recorder", {"settings", "0", "index"}, 2, Fault::BadSetting),
        Set("control beyond the recorder", {"settings", "1", "index"}, 1, Fault::BadSetting),
        Set("system row not at 0", {"settings", "2", "index"}, 1, Fault::BadSetting),
        Set("value too long", {"settings", "3", "value"}, QString(CConfigDatabase::kValueLimit + 1, u'7'), Fault::BadSetting),
        Set("value with a line end", {"settings", "2", "value"}, "a@b\r\nRCPT TO:<spy@evil>", Fault::BadSetting),
        Set("value with a NUL", {"settings", "2", "value"}, QStringLiteral("a@b") + QChar(0) + u'c', Fault::BadSetting),
        Set("value with an escape", {"settings", "2", "value"}, "a\x1b[2J", Fault::BadSetting),
        Set("value with a tab", {"settings", "3", "value"}, "7\t", Fault::BadSetting),
        Append("setting twice", {"settings"}, QJsonObject{{"code", "800000"}, {"index", 3}, {"value", "1"}}, Fault::Duplicate),
        Set("mode letter", {"schedule", "1", "2"}, "X" + kRow.mid(1), Fault::BadSchedule),
        Set("lower-case letter", {"schedule", "1", "2"}, "m" + kRow.mid(1), Fault::BadSchedule),
        Set("row too short", {"schedule", "0", "0"}, kRow.mid(1), Fault::BadSchedule),
        Append("a row too many", {"schedule", "0"}, kRow, Fault::BadSchedule),
        Append("eight days", {"schedule"}, QJsonArray{kRow, kRow, kRow, kRow}, Fault::BadSchedule),
        Set("row as number", {"schedule", "0", "0"}, 0, Fault::Malformed),
        Set("no such date", {"specialDays", "0", "date"}, "2025-02-29", Fault::BadSpecialDay),
        Set("date of another form", {"specialDays", "0", "date"}, "24.12.2025", Fault::BadSpecialDay),
        Set("plan letter", {"specialDays", "0", "plan", "0"}, kRow.left(23) + u'?', Fault::BadSpecialDay),
        Set("plan of other cameras", {"specialDays", "0", "plan"}, QJsonArray{kRow}, Fault::BadSpecialDay),
        Append("day twice", {"specialDays"}, QJsonObject{{"date", "2025-12-24"}, {"plan", QJsonArray{kRow, kRow, kRow, kRow}}}, Fault::Duplicate),
        Set("more special days than a recorder uses", {"specialDays"}, ManyDays(Archive::kMostSpecialDays + 1), Fault::Malformed),
        Set("more users than a recorder uses", {"users"}, ManyUsers(Archive::kMostUsers + 1), Fault::Malformed),
        Set("user id with a line break", {"users", "0", "id"}, "admin\nistrator", Fault::BadUser),
        Set("user id too long", {"users", "0", "id"}, QString(CUserDatabase::kIdLimit + 1, u'u'), Fault::BadUser),
        Set("user field missing", {"users", "1"}, QJsonObject{{"id", "operator"}}, Fault::Malformed),
        Append("user twice", {"users"}, QJsonObject{{"id", "operator"}, {"group", "Users"}, {"rights", "0000"}, {"hiddenCameras", ""}, {"memo", ""}, {"logoffTime", "0"}}, Fault::Duplicate),
    };
}

TEST_F(SettingsArchiveTest, DamagedOrForeignFilesAreRefusedWithTheirReasonAndNothingRead)
{
    Populate();
    const QJsonObject good = QJsonDocument::fromJson(Archive::Encode(recorder->Export())).object();
    // The rows the cases edit.
    const QJsonArray settings = good["settings"].toArray();
    // Guards the row order that the cases' indexes assume.
    ASSERT_EQ(settings.size(), 4);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(settings[i].toObject()["code"], QStringList({"300002", "400003", "700001", "800000"})[i]);
    ASSERT_EQ(good["specialDays"].toArray().size(), 1);

    // out starts as a recognisable value, so equality after a failed Read shows nothing was
    // written into it.
    Archive::Contents sentinel;
    sentinel.settings.push_back({"700001", 0, "kept"});
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        QJsonObject top = good;
        // Every case goes through a file and Read, so file-level faults such as TooLarge are
        // checked on the same path.
        WriteFile("damaged.json", c.damage(top));
        Archive::Contents out = sentinel;
        Archive::Failure failure;
        EXPECT_FALSE(Archive::Read(PathInBase("damaged.json"), out, &failure));
        EXPECT_EQ(failure.fault, c.fault) << failure.where.toStdString();
        EXPECT_EQ(out, sentinel);
    }
}

TEST_F(SettingsArchiveTest, AFileThatCannotBeOpenedIsUnreadable)
{
    Archive::Contents out;
    Archive::Failure failure;
    // No such file exists in the base folder.
    EXPECT_FALSE(Archive::Read(PathInBase("none.json"), out, &failure));
    EXPECT_EQ(failure.fault, Fault::Unreadable);
}

TEST_F(SettingsArchiveTest, AsManySpecialDaysAndUsersAsARecorderUsesAreRead)
{
    Populate();
    QJsonObject top = QJsonDocument::fromJson(Archive::Encode(recorder->Export())).object();
    // Exactly at both limits, one fewer than the damaged cases use, so the limits are inclusive.
    top["specialDays"] = ManyDays(Archive::kMostSpecialDays);
    top["users"] = ManyUsers(Archive::kMostUsers);
    Archive::Contents out;
    Archive::Failure failure;
    ASSERT_TRUE(Archive::Decode(Json(top), out, &failure)) << failure.where.toStdString();
    EXPECT_EQ(out.specialDays.size(), std::size_t(Archive::kMostSpecialDays));
    EXPECT_EQ(out.users.size(), std::size_t(Archive::kMostUsers));
}

} // namespace
