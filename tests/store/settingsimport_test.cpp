/*
 * Tests CSettingsImport, which compares another recorder's exported settings, users, weekly
 * schedule and special days with this recorder's stores. The fixture builds two RecorderStores
 * under the base folder: a source with 16 cameras, 8 sensors and 4 controls, and a smaller "here"
 * with 8, 4 and 2, so that rows beyond here's counts must be skipped. Import writes the source's
 * export to a file and reads it back, so each test goes through the archive. Preview only reports
 * PendingChange entries and Skipped ranges. Stage writes the same changes into the stores as
 * pending edits, and these reach disk only on Apply.
 */
#include "store/settingsimport.h"

#include "corefixture.h"
#include "recorderstores.h"

#include <QFile>

#include <algorithm>
#include <iterator>
#include <ostream>

// Google Test finds this overload by argument type and uses it to print a Skipped in failure
// messages, such as the vector comparisons below.
void PrintTo(const CSettingsImport::Skipped& s, std::ostream* os)
{
    *os << "{what " << int(s.what) << ", " << s.first << ".." << s.last << ", rows " << s.rows << ", codes "
        << s.codes.join(u',').toStdString() << ", key " << s.key.toStdString() << "}";
}

namespace {

using Archive = CSettingsArchive;
using Kind = PendingChange::Kind;
using Skipped = CSettingsImport::Skipped;
using What = Skipped::What;

const QString kAdministrator = QStringLiteral("administrator");
// Two distinct passwords let the tests tell whether a user ends up with the source's password or
// the one set here.
const QString kSourcePassword = QStringLiteral("source-pw-1");
const QString kHerePassword = QStringLiteral("here-pw-2");

// A recorder of 16 cameras, 8 sensors and 4 controls copied onto one of 8, 4 and 2.
class SettingsImportTest : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // The paths end in a slash because file and folder names such as "Specialday" are appended
        // directly to a store's base.
        source = std::make_unique<RecorderStores>(PathInBase("source/"), RecorderCounts{16, 8, 4});
        here = std::make_unique<RecorderStores>(PathInBase("here/"), RecorderCounts{8, 4, 2});
        source->Open();
        here->Open();
    }

    // Fills the source with rows inside and beyond here's counts. Cameras 3 and 1 fit but 9 and 12
    // do not; sensor 1 fits but 6 and 7 do not; control 0 fits but 3 does not. Apply makes all of
    // these the values in force before the export.
    void PopulateSource()
    {
        RecorderStores& r = *source;
        r.Set(Setting::Brightness, 3, "70");
        r.Set(Setting::Brightness, 12, "80");
        r.Set(Setting::CameraPosition, 1, "Gate");
        r.Set(Setting::CameraPosition, 9, "Yard");
        r.Set(Setting::SensorType, 1, "NC");
        r.Set(Setting::SensorType, 6, "NC");
        r.Set(Setting::SensorType, 7, "NC");
        r.Set(Setting::ControlDwellTime, 0, "7");
        r.Set(Setting::ControlDwellTime, 3, "9");
        r.Set(Setting::SiteName, 0, "Depot");
        r.AddUser(kAdministrator, kSourcePassword, "Administrators");
        r.AddUser("alice", kSourcePassword, "Users", "night shift");
        r.AddUser("carol", kSourcePassword, "Users", "from the source");
        // Day 1, camera 2, hour 5 fits here; camera 12 does not.
        r.schedule.Set(1, 2, 5, 'S');
        r.schedule.Set(1, 12, 0, 'C');
        // The plan covers all of the source's cameras; here can take only the rows of its first 8.
        ASSERT_TRUE(r.days.Stage("2026-01-01", QByteArray(CSpecialDayStore::kPlanSize, 'S')));
        r.Apply();
    }

    // Here: values of its own, an operator, a special day the copy lacks.
    void PopulateHere()
    {
        RecorderStores& r = *here;
        r.Set(Setting::SiteLocation, 0, "Old building");
        r.Set(Setting::Brightness, 3, "55");
        r.AddUser(kAdministrator, kHerePassword, "Administrators");
        r.AddUser("carol", kHerePassword, "Users", "here");
        r.AddUser("bob", kHerePassword, "Users");
        // This day is only here and is absent from the copy, so the import marks it for deletion.
        ASSERT_TRUE(r.days.Stage("2025-12-25", QByteArray(CSpecialDayStore::kPlanSize, 'M')));
        r.Apply();
    }

    // The source's export, as this recorder reads it from the file.
    CSettingsImport Import()
    {
        // Writing and reading the file makes each test depend on the archive round trip as well as
        // on Export.
        EXPECT_TRUE(Archive::Write(PathInBase("copy.json"), source->Export()));
        Archive::Contents contents;
        EXPECT_TRUE(Archive::Read(PathInBase("copy.json"), contents));
        // The import is built against here's counts, which decide what gets skipped.
        return CSettingsImport(contents, here->counts);
    }

    CSettingsImport::Outcome Preview(const CSettingsImport& import)
    {
        CSettingsImport::Outcome outcome;
        QString why;
        // why holds the reason Preview gives when it fails, and it is printed with the failed
        // expectation.
        EXPECT_TRUE(import.Preview(here->config, here->users, here->schedule, here->days, outcome, &why)) << why.toStdString();
        return outcome;
    }

    static const PendingChange* Find(const std::vector<PendingChange>& changes, Kind kind, const QString& key,
                                     const QString& code = {}, int index = 0)
    {
        // All four fields must match. Code and index default to empty and 0, so lookups of users
        // and special days pass only a kind and a key.
        const auto it = std::find_if(changes.begin(), changes.end(), [&](const PendingChange& c) {
            return c.kind == kind && c.key == key && c.code == code && c.index == index;
        });
        return it == changes.end() ? nullptr : &*it;
    }

    std::unique_ptr<RecorderStores> source;
    std::unique_ptr<RecorderStores> here;
};

TEST_F(SettingsImportTest, ThePreviewListsWhatChangesAndWhatDoesNotFit)
{
    PopulateSource();
    PopulateHere();
    const CSettingsImport::Outcome outcome = Preview(Import());
    const std::vector<PendingChange>& changes = outcome.changes;

    // Camera 3 exists in both recorders: before is here's value in force and after is the
    // source's.
    const PendingChange* brightness = Find(changes, Kind::Setting, {}, "800000", 3);
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->before, "55");
    EXPECT_EQ(brightness->after, "70");
    // A value the source left at its default goes back to it.
    const PendingChange* location = Find(changes, Kind::Setting, {}, "700002", 0);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->after, "");
    // Sensor 1 and control 0 exist here, so their values are copied.
    EXPECT_NE(Find(changes, Kind::Setting, {}, "300002", 1), nullptr);
    EXPECT_NE(Find(changes, Kind::Setting, {}, "400003", 0), nullptr);
    // Cameras 8 to 15 exist only in the source, so none of their rows becomes a change here.
    for (int camera = 8; camera < 16; ++camera)
        EXPECT_EQ(Find(changes, Kind::Setting, {}, "800000", camera), nullptr) << camera;
    EXPECT_EQ(Find(changes, Kind::Setting, {}, "800001", 0), nullptr) << "equal to the value in force";

    // Of the source's two set cells on day 1, only the one for camera 2 falls within here's 8
    // cameras.
    const PendingChange* monday = Find(changes, Kind::ScheduleDay, {}, {}, 1);
    ASSERT_NE(monday, nullptr);
    EXPECT_EQ(monday->cells, 1) << "camera 12's hour is not this recorder's";
    // No other schedule day differs, so exactly one ScheduleDay change exists.
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(), [](auto& c) { return c.kind == Kind::ScheduleDay; }), 1);

    const PendingChange* newYear = Find(changes, Kind::SpecialDayStaged, "2026-01-01");
    ASSERT_NE(newYear, nullptr);
    EXPECT_EQ(newYear->before, "");
    // The plan is counted over here's cameras only: 8 times 24 hours gives 192 cells, not the
    // source's 16 times 24.
    EXPECT_EQ(newYear->cells, 8 * 24);
    EXPECT_NE(Find(changes, Kind::SpecialDayDeleted, "2025-12-25"), nullptr);

    // alice is new here. carol exists in both recorders, so only her differing fields are listed.
    // bob exists only here and is not removed.
    EXPECT_NE(Find(changes, Kind::UserAdded, "alice"), nullptr);
    EXPECT_EQ(Find(changes, Kind::UserAdded, "carol"), nullptr);
    const PendingChange* memo = Find(changes, Kind::UserField, "carol", "900006");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->before, "here");
    EXPECT_EQ(memo->after, "from the source");
    EXPECT_FALSE(std::any_of(changes.begin(), changes.end(), [](auto& c) { return c.code == "900002"; }));
    EXPECT_FALSE(std::any_of(changes.begin(), changes.end(), [](auto& c) { return c.kind == Kind::UserRemoved; }));
    // Only a newly added user is listed as having no password; carol and the administrator already
    // have one here.
    EXPECT_EQ(outcome.withoutPassword, QStringList{"alice"});

    // Each Skipped names a range and how many rows fell outside it. The rows set at cameras 9 and
    // 12 give first 9, last 12 and 2 rows carrying both codes. The schedule range 8 to 15 counts 7
    // days times 8 cameras, which is 56 rows. The one special day counts as a single row.
    const std::vector<Skipped> skipped{
        {What::CameraSettings, 9, 12, 2, {"000004", "800000"}, {}},
        {What::SensorSettings, 6, 7, 2, {"300002"}, {}},
        {What::ControlSettings, 3, 3, 1, {"400003"}, {}},
        {What::ScheduleCameras, 8, 15, 7 * 8, {}, {}},
        {What::SpecialDayCameras, 8, 15, 1, {}, {}},
    };
    EXPECT_EQ(outcome.skipped, skipped);
}

// The site's name and location belong to each recorder: kept when the
// import is told so or the file left them out, else copied (and a row the
// file lacks goes back to its default, as every other).
TEST_F(SettingsImportTest, WhatIsUniqueToARecorderStaysWhenToldOrWhenTheFileLeftItOut)
{
    PopulateSource();
    PopulateHere();
    // leftOut is a copy of the export with its unique rows removed, as a file saved without them
    // would be.
    const Archive::Contents whole = source->Export();
    Archive::Contents leftOut = whole;
    Archive::LeaveOutUnique(leftOut);
    const struct {
        const char* name;
        const Archive::Contents& contents;
        bool keepUnique;
        bool copied;
        bool listed;  // the file's unique rows named as not taken
    } cases[] = {
        {"copied", whole, false, true, false},
        {"told to keep", whole, true, false, true},
        {"left out by the file", leftOut, false, false, false},
    };
    // Only the handling of the site rows differs between cases; the row for camera 3 is copied in
    // every one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CSettingsImport import(c.contents, here->counts, c.keepUnique);
        const CSettingsImport::Outcome outcome = Preview(import);
        EXPECT_EQ(Find(outcome.changes, Kind::Setting, {}, "700001", 0) != nullptr, c.copied);
        EXPECT_EQ(Find(outcome.changes, Kind::Setting, {}, "700002", 0) != nullptr, c.copied) << "back to the default";
        EXPECT_NE(Find(outcome.changes, Kind::Setting, {}, "800000", 3), nullptr) << "the rest is copied";
        const auto unique = std::find_if(outcome.skipped.begin(), outcome.skipped.end(),
                                         [](const Skipped& s) { return s.what == What::UniqueCodes; });
        // Only the case told to keep unique rows reports them as skipped; a file that left them
        // out has nothing of them to report.
        EXPECT_EQ(unique != outcome.skipped.end(), c.listed);
        if (unique != outcome.skipped.end())
            EXPECT_EQ(unique->codes, QStringList{"700001"});
    }
}

TEST_F(SettingsImportTest, StagingChangesNothingInForceUntilTheApply)
{
    PopulateSource();
    PopulateHere();
    // The schedule file's bytes are taken before staging, to show later that Stage leaves the file
    // untouched.
    const QByteArray scheduleFile = ReadFile("here/config/Schedule.dat");
    const CSettingsImport import = Import();
    const CSettingsImport::Outcome preview = Preview(import);
    QString why;
    ASSERT_TRUE(import.Stage(here->config, here->users, here->schedule, here->days, &why)) << why.toStdString();

    // here's stores now show the staged state: 70 from the source, the location emptied, the
    // schedule cell set and alice's memo. The special days have two pending changes, one new day
    // and one deletion.
    EXPECT_EQ(here->Value(Setting::Brightness, 3), "70");
    EXPECT_EQ(here->Value(Setting::SiteLocation, 0), "");
    EXPECT_EQ(here->schedule.At(1, 2, 5), 'S');
    EXPECT_EQ(here->UserValue(Setting::UserMemo, "alice"), "night shift");
    EXPECT_EQ(here->days.CountChanges(), 2);
    // What Stage did is all the preview said: nothing is left to change.
    EXPECT_TRUE(Preview(import).changes.empty());

    {
        // A second connection to the same files sees only what is on disk, so it still reads the
        // old 55 and finds no alice.
        CConfigDatabase reader;
        ASSERT_TRUE(reader.OpenConfigDB(here->base));
        EXPECT_EQ(ReadSetting(reader, Setting::Brightness, 3), "55") << "not applied";
        CUserDatabase userReader;
        ASSERT_TRUE(userReader.OpenUserDB(here->base));
        QStringList ids;
        userReader.GetUserIDs(ids);
        EXPECT_FALSE(ids.contains("alice"));
    }
    EXPECT_EQ(ReadFile("here/config/Schedule.dat"), scheduleFile);
    // The deleted day's file is still in place, and the new day's final file does not exist yet.
    EXPECT_NE(ReadFile("here/Specialday/2025-12-25.ss"), kMissing);
    EXPECT_EQ(ReadFile("here/Specialday/2026-01-01.ss"), kMissing);

    // Apply writes everything; a fresh RecorderStores over the same base then reads only what
    // reached disk.
    here->Apply();
    RecorderStores after(here->base, here->counts);
    after.Open();
    EXPECT_EQ(after.Value(Setting::Brightness, 3), "70");
    EXPECT_EQ(after.Value(Setting::SiteName, 0), "Depot");
    EXPECT_EQ(after.schedule.At(1, 2, 5), 'S');
    EXPECT_EQ(after.days.List(), QStringList{"2026-01-01"});
    // Users who were already here keep their order, and the new user comes after them.
    QStringList ids;
    after.users.GetUserIDs(ids);
    EXPECT_EQ(ids, (QStringList{kAdministrator, "carol", "bob", "alice"})) << "bob, not in the copy, is kept";
    // A new user has no password and cannot log in, whatever is typed.
    EXPECT_EQ(after.UserValue(Setting::UserPassword, "alice"), "");
    EXPECT_FALSE(after.users.CheckPassword("alice", kSourcePassword));
    EXPECT_FALSE(after.users.CheckPassword("alice", ""));
    // A user already here keeps the password set here.
    EXPECT_TRUE(after.users.CheckPassword("carol", kHerePassword));
    EXPECT_TRUE(after.users.CheckPassword(kAdministrator, kHerePassword));
    EXPECT_EQ(after.UserValue(Setting::UserMemo, "carol"), "from the source");
    // The first preview did list changes, so the empty second preview means Stage made all of
    // them.
    EXPECT_FALSE(preview.changes.empty());
}

TEST_F(SettingsImportTest, ProtectedAccountsKeepTheirGroups)
{
    // In the source the administrator is in Users and default is in Administrators, the reverse of
    // the groups each ends up with here.
    source->AddUser(kAdministrator, kSourcePassword, "Users");
    source->AddUser("default", {}, "Administrators");
    source->Apply();
    here->AddUser(kAdministrator, kHerePassword, "Administrators");
    here->Apply();

    const CSettingsImport import = Import();
    const CSettingsImport::Outcome outcome = Preview(import);
    // The administrator stays in Administrators, so no group change is listed. default is listed
    // with Users even though the file says Administrators.
    EXPECT_EQ(Find(outcome.changes, Kind::UserField, kAdministrator, "900003"), nullptr);
    const PendingChange* defaultGroup = Find(outcome.changes, Kind::UserField, "default", "900003");
    ASSERT_NE(defaultGroup, nullptr);
    EXPECT_EQ(defaultGroup->after, "Users");
    // Neither account is a range, so both have first and last -1, and each carries the account
    // name as its key.
    const std::vector<Skipped> skipped{
        {What::ProtectedAccount, -1, -1, 1, {"900003"}, kAdministrator},
        {What::ProtectedAccount, -1, -1, 1, {"900003"}, "default"},
    };
    std::vector<Skipped> accounts;
    std::copy_if(outcome.skipped.begin(), outcome.skipped.end(), std::back_inserter(accounts),
                 [](const Skipped& s) { return s.what == What::ProtectedAccount; });
    EXPECT_EQ(accounts, skipped);

    // Stage follows what the preview showed for both accounts.
    ASSERT_TRUE(import.Stage(here->config, here->users, here->schedule, here->days));
    EXPECT_EQ(here->UserValue(Setting::UserGroup, kAdministrator), "Administrators");
    EXPECT_EQ(here->UserValue(Setting::UserGroup, "default"), "Users");
}

TEST_F(SettingsImportTest, AStageThatFailsTakesBackTheSettingsUsersAndSchedule)
{
    // here is left empty, so the special-day copy has to create the folder.
    PopulateSource();
    const CSettingsImport import = Import();
    // The special-day folder cannot be made: a file stands in its place.
    QFile blocker(here->base + "Specialday");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QString why;
    EXPECT_FALSE(import.Stage(here->config, here->users, here->schedule, here->days, &why));
    EXPECT_TRUE(why.contains("2026-01-01")) << why.toStdString();
    // No store reports a pending change, so none of the copy stays staged anywhere.
    EXPECT_EQ(here->config.CheckChanged(), 0u);
    EXPECT_EQ(here->users.CheckChanged(), 0u);
    EXPECT_EQ(here->schedule.CountChanges(CScheduleTable::kCameras), 0);
    EXPECT_EQ(here->days.CountChanges(), 0);
    // The stores still work: the transaction the dialog holds is intact.
    here->Set(Setting::SiteName, 0, "After");
    EXPECT_EQ(here->Value(Setting::SiteName, 0), "After");
}

TEST_F(SettingsImportTest, ACopyOfThisRecorderChangesNothing)
{
    PopulateSource();
    // Export is used directly, without the file, and compared with the source's own stores and
    // counts: every value already matches and nothing falls outside.
    const CSettingsImport import(source->Export(), source->counts);
    CSettingsImport::Outcome outcome;
    ASSERT_TRUE(import.Preview(source->config, source->users, source->schedule, source->days, outcome));
    EXPECT_TRUE(outcome.changes.empty());
    EXPECT_TRUE(outcome.skipped.empty());
    EXPECT_TRUE(outcome.withoutPassword.isEmpty());
}

} // namespace
