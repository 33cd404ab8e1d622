/*
 * Tests listing and dropping staged changes across the config database, user database, schedule
 * table and special-day store. The fixture first applies and commits a baseline, then stages a
 * fixed mix of edits in a new transaction. CollectPendingChanges must return them in the order of
 * kExpected, with each value in force, while hiding passwords, hashes and secrets.
 * DropPendingChange takes one of those entries, unstages just that edit and restores the applied
 * value; a later Collect shows the rest unchanged.
 */
#include "store/pendingchange.h"

#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/settingcatalogue.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include "corefixture.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

namespace {

using Kind = PendingChange::Kind;
using State = CSpecialDayStore::State;

// The user database stores fields under these setting codes, keyed by user ID.
const QString kPassword = QString::fromLatin1(Setting::UserPassword.code);
const QString kGroup = QString::fromLatin1(Setting::UserGroup.code);
// Schedule edits on a camera index at or past this count are not listed.
constexpr int kCameras = 4;

// Argument order follows PendingChange's members, so kExpected reads as kind, code, index, key,
// before, after, cells, secret.
PendingChange Change(Kind kind, QString code, int index, QString key, QString before, QString after, int cells = 0,
                     bool secret = false)
{
    return {kind, std::move(code), index, std::move(key), std::move(before), std::move(after), cells, secret};
}

// Stores with applied values, then a staged mix of every kind of change.
class PendingChangeTest : public CoreFixture
{
public:
    // Each call uses its own folder under the fixture base, so drops in one case cannot leak into
    // another.
    void Build(const QString& folder)
    {
        base = PathInBase(folder);
        QDir().mkpath(base + QStringLiteral("config"));
        ASSERT_TRUE(config.OpenConfigDB(base));
        ASSERT_TRUE(users.OpenUserDB(base));
        ASSERT_TRUE(config.BeginTran());
        ASSERT_TRUE(users.BeginTran());
        config.SaveModData(Setting::SiteName.code, 0, QStringLiteral("Old site"), Setting::SiteName.defaultValue);
        for (const auto& [id, group] : {std::pair{"alice", "1"}, std::pair{"bob", "0"}, std::pair{"dave", "3"}}) {
            users.SaveModData(kGroup, id, group);
            users.SaveModData(kPassword, id, QStringLiteral("old %1").arg(id));
        }
        // Applying and committing makes the site name and three users the values in force; the new
        // transaction then holds every staged edit below.
        ASSERT_TRUE(config.AppayAll() && config.CommitTran() && config.BeginTran());
        ASSERT_TRUE(users.AppayAll() && users.CommitTran() && users.BeginTran());
        // Read after the apply so the test can check that no listed before or after text ever
        // equals a stored password value.
        aliceHash = users.GetModData(kPassword, QStringLiteral("alice"));
        bobHash = users.GetModData(kPassword, QStringLiteral("bob"));

        const QByteArray plan(CSpecialDayStore::kPlanSize, 'T');
        for (const char* date : {"2026-01-01", "2026-02-02"})
            WriteFile(folder + QStringLiteral("Specialday/%1.ss").arg(QLatin1String(date)), plan);
        days = std::make_unique<CSpecialDayStore>(CSpecialDayStore::FolderIn(base));
        // Lists the two applied plans first, so the stages below read as an edit of one, a
        // deletion of the other and a new day.
        days->List();

        config.SaveModData(Setting::CameraPosition.code, 2, QStringLiteral("Door"), Setting::CameraPosition.defaultValue);
        // A secret setting is listed with empty before and after and its secret flag set.
        config.SaveModData(Setting::IpServerPassword.code, 1, QStringLiteral("secret"), "");
        config.SaveModData(Setting::SensorType.code, 2, QStringLiteral("NC"), Setting::SensorType.defaultValue);
        config.SaveModData(Setting::SiteName.code, 0, QStringLiteral("New site"), Setting::SiteName.defaultValue);
        schedule.Set(1, 0, 3, 'C');
        // Two cells of day 1 become one ScheduleDay change with cells 2.
        schedule.Set(1, 1, 3, 'N');
        schedule.Set(5, kCameras, 0, 'N');  // beyond the recorder's cameras
        const QByteArray staged(CSpecialDayStore::kPlanSize, 'N');
        ASSERT_TRUE(days->Stage(QStringLiteral("2026-01-01"), staged));
        ASSERT_TRUE(days->MarkDeleted(QStringLiteral("2026-02-02")));
        ASSERT_TRUE(days->Stage(QStringLiteral("2026-03-03"), staged));
        users.SaveModData(kGroup, QStringLiteral("carol"), QStringLiteral("2"));
        // Carol's fields appear only as a single UserAdded change, not as separate field changes.
        users.SaveModData(kPassword, QStringLiteral("carol"), QStringLiteral("carol's"));
        users.SaveModData(kGroup, QStringLiteral("alice"), QStringLiteral("2"));
        users.SaveModData(kPassword, QStringLiteral("alice"), QStringLiteral("new"));
        // Bob's removal is listed even though his applied fields are still in force.
        ASSERT_TRUE(users.DeleteUser(QStringLiteral("bob")));
    }

    std::vector<PendingChange> Collect()
    {
        // Passing null for the schedule or days skips those sources, as the last test relies on.
        return CollectPendingChanges(config, users, &schedule, kCameras, days.get());
    }

    QString base;
    CConfigDatabase config;
    CUserDatabase users;
    CScheduleTable schedule;
    std::unique_ptr<CSpecialDayStore> days;
    QString aliceHash;
    QString bobHash;
};

// Settings come in code order, then the schedule, special days and users; the drop test addresses
// entries by position here.
const std::vector<PendingChange> kExpected = {
    Change(Kind::Setting, "000004", 2, {}, "", "Door"),
    Change(Kind::Setting, "100023", 1, {}, {}, {}, 0, true),
    Change(Kind::Setting, "300002", 2, {}, "NO", "NC"),  // nothing stored: the default is in force
    Change(Kind::Setting, "700001", 0, {}, "Old site", "New site"),
    Change(Kind::ScheduleDay, {}, 1, {}, {}, {}, 2),
    Change(Kind::SpecialDayStaged, {}, 0, "2026-01-01", "2026-01-01", {}),
    Change(Kind::SpecialDayDeleted, {}, 0, "2026-02-02", "2026-02-02", {}),
    Change(Kind::SpecialDayStaged, {}, 0, "2026-03-03", {}, {}),
    Change(Kind::UserAdded, {}, 0, "carol", {}, {}),
    Change(Kind::UserField, "900002", 0, "alice", {}, {}, 0, true),
    Change(Kind::UserField, "900003", 0, "alice", "1", "2"),
    Change(Kind::UserRemoved, {}, 0, "bob", {}, {}),
};

TEST_F(PendingChangeTest, EveryStagedChangeIsListedWithItsValueInForceAndNoPasswordOrHash)
{
    Build(QStringLiteral("mix/"));
    const std::vector<PendingChange> changes = Collect();
    EXPECT_EQ(changes, kExpected);
    for (const PendingChange& c : changes)
        for (const QString& text : {c.before, c.after})
            for (const QString& hidden : {aliceHash, bobHash, QStringLiteral("secret"), QStringLiteral("new")})
                EXPECT_NE(text, hidden);
}

// Each case drops the entry at position drop, checks that Collect returns all the others, then
// runs check against the restored state.
TEST_F(PendingChangeTest, DroppingOneChangeRestoresTheValueInForceAndKeepsTheOthers)
{
    struct Case
    {
        std::size_t drop;  // position in kExpected
        std::function<void(PendingChangeTest&)> check;
    };
    const Case cases[] = {
        {3, [](PendingChangeTest& t) { EXPECT_EQ(ReadSetting(t.config, Setting::SiteName, 0), "Old site"); }},
        {2, [](PendingChangeTest& t) { EXPECT_FALSE(StoredSetting(t.config, Setting::SensorType, 2)); }},
        {1, [](PendingChangeTest& t) { EXPECT_FALSE(StoredSetting(t.config, Setting::IpServerPassword, 1)); }},
        {4,
         [](PendingChangeTest& t) {
             // The dropped cells read back as kUnread rather than as an applied letter.
             EXPECT_EQ(t.schedule.At(1, 0, 3), CScheduleTable::kUnread);
             EXPECT_EQ(t.schedule.At(5, kCameras, 0), 'N');  // another day keeps its edit
         }},
        {5,
         [](PendingChangeTest& t) {
             EXPECT_FALSE(QFile::exists(t.days->StagedPlanPath("2026-01-01")));
             QByteArray plan;
             ASSERT_TRUE(t.days->ReadPlan("2026-01-01", plan));
             // Removing the staged file makes ReadPlan return the applied plan, all 'T'.
             EXPECT_EQ(plan, QByteArray(CSpecialDayStore::kPlanSize, 'T'));
         }},
        {6, [](PendingChangeTest& t) { EXPECT_EQ(t.days->Entries()[1].state, State::Listed); }},
        {7,
         [](PendingChangeTest& t) {
             EXPECT_FALSE(QFile::exists(t.days->StagedPlanPath("2026-03-03")));
             EXPECT_EQ(t.days->Entries().size(), 2u);
         }},
        {8,
         [](PendingChangeTest& t) {
             QStringList ids;
             t.users.GetUserIDs(ids);
             // Carol vanishes, and bob stays out because his removal is still staged.
             EXPECT_EQ(ids, QStringList({"alice", "dave"}));
         }},
        {9, [](PendingChangeTest& t) { EXPECT_EQ(t.users.GetModData(kPassword, "alice"), t.aliceHash); }},
        {10, [](PendingChangeTest& t) { EXPECT_EQ(t.users.GetModData(kGroup, "alice"), "1"); }},
        {11,
         [](PendingChangeTest& t) {
             QStringList ids;
             t.users.GetUserIDs(ids);
             // Restoring bob puts him back before dave; carol, still staged, stays last.
             EXPECT_EQ(ids, QStringList({"alice", "bob", "dave", "carol"}));  // back in its place
             EXPECT_EQ(t.users.GetModData(kPassword, "bob"), t.bobHash);
             // The restored user is applied state again: an apply keeps it.
             ASSERT_TRUE(t.users.AppayAll() && t.users.CommitTran());
             t.users.CloseUserDB();
             ASSERT_TRUE(t.users.OpenUserDB(t.base));
             EXPECT_EQ(t.users.GetModData(kGroup, "bob"), "0");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dropping change " << c.drop);
        Build(QStringLiteral("drop%1/").arg(c.drop));
        ASSERT_TRUE(DropPendingChange(kExpected[c.drop], config, users, &schedule, days.get()));
        std::vector<PendingChange> rest = kExpected;
        rest.erase(rest.begin() + std::ptrdiff_t(c.drop));
        EXPECT_EQ(Collect(), rest);
        c.check(*this);
        // Closing both databases lets the next case's Build open them in its own folder.
        config.CloseConfigDB();
        users.CloseUserDB();
    }
}

TEST_F(PendingChangeTest, AChangeNoLongerStagedCannotBeDroppedTwice)
{
    Build(QStringLiteral("twice/"));
    // Each drop succeeds once; the second fails because the change is no longer staged.
    for (std::size_t i : {5u, 7u, 8u, 11u}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(DropPendingChange(kExpected[i], config, users, &schedule, days.get()));
        EXPECT_FALSE(DropPendingChange(kExpected[i], config, users, &schedule, days.get()));
    }
    // A change that was never staged is refused.
    EXPECT_FALSE(DropPendingChange(Change(Kind::SoundFile, {}, 0, "Motion.wav", {}, "/tmp/a.wav"), config, users,
                                   &schedule, days.get()));
}

// A camera's motion areas are one change: every area row of the camera, as
// in force and as staged, one a line; dropping it unstages them all and
// leaves other cameras' areas staged.
TEST_F(PendingChangeTest, ACamerasMotionAreasAreOneChange)
{
    Build(QStringLiteral("areas/"));
    const QString a = QStringLiteral("100062436272050031218136");
    const QString b = QStringLiteral("000000100100000000050050");
    // Applied state for camera 1: only its second area row holds a.
    config.SaveModData(Setting::MotionRect2.code, 1, a, "");
    ASSERT_TRUE(config.AppayAll() && config.CommitTran() && config.BeginTran());
    config.SaveModData(Setting::MotionRect1.code, 1, b, "");
    // Clearing a row is a staged edit too; the before text shows a there, the after text an empty
    // line.
    config.SaveModData(Setting::MotionRect2.code, 1, QString(), "");
    config.SaveModData(Setting::MotionRect4.code, 1, a, "");
    config.SaveModData(Setting::MotionRect3.code, 3, b, "");
    config.SaveModData(Setting::MotionSensitivity.code, 1, QStringLiteral("40"), "0");

    std::vector<PendingChange> areas;
    // Codes starting with '5' select the motion settings, so the areas and the sensitivity can be
    // compared on their own.
    for (const PendingChange& c : Collect())
        if (c.kind == Kind::Setting && c.code.startsWith(u'5'))
            areas.push_back(c);
    const std::vector<PendingChange> expected = {
        Change(Kind::Setting, "500002", 1, {}, QStringLiteral("\n%1\n\n\n").arg(a), QStringLiteral("%1\n\n\n%2\n").arg(b, a)),
        Change(Kind::Setting, "500002", 3, {}, "\n\n\n\n", QStringLiteral("\n\n%1\n\n").arg(b)),
        Change(Kind::Setting, "500007", 1, {}, "0", "40"),
    };
    EXPECT_EQ(areas, expected);

    // Dropping the grouped entry unstages all three rows of camera 1 at once.
    ASSERT_TRUE(DropPendingChange(expected[0], config, users, &schedule, days.get()));
    for (const SettingRow* row : {&Setting::MotionRect1, &Setting::MotionRect2, &Setting::MotionRect4})
        EXPECT_EQ(ReadSetting(config, *row, 1), row == &Setting::MotionRect2 ? a : QString()) << row->code;
    EXPECT_EQ(ReadSetting(config, Setting::MotionRect3, 3), b) << "another camera's areas stay staged";
    EXPECT_EQ(ReadSetting(config, Setting::MotionSensitivity, 1), "40");
}

TEST_F(PendingChangeTest, PagesNeverOpenedContributeNothing)
{
    Build(QStringLiteral("none/"));
    const std::vector<PendingChange> changes = CollectPendingChanges(config, users, nullptr, kCameras, nullptr);
    // Without the schedule and the day store, the ScheduleDay change and the three special-day
    // changes disappear, 4 in all.
    EXPECT_EQ(changes.size(), kExpected.size() - 4);
}

} // namespace
