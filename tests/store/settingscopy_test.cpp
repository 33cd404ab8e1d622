/*
 * Tests StageSettingsCopy, which copies a group of settings from one source index onto a list of
 * targets through the settings database's staged rows. The fixture opens the database under the
 * test's base folder, begins a transaction and stages one edit for index 1, so each test starts
 * with exactly one staged row. The camera and sensor counts in tagHwInfo decide which targets are
 * accepted.
 */
#include "store/settingscopy.h"

#include "store/configdatabase.h"
#include "store/settingcatalogue.h"

#include "corefixture.h"

#include <QDir>

namespace {

// The settings database, with a way to make the store refuse a write.
class RefusingDatabase : public CConfigDatabase
{
public:
    // Every later write of a staged value for index fails.
    bool RefuseIndex(int index)
    {
        // A temporary trigger exists only on this connection; RAISE(ABORT) makes inserting a
        // staged row for that index fail while rows for other indexes still insert.
        const QByteArray sql = QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON staged WHEN NEW.idx = %1 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(index)
                                   .toLatin1();
        return Exec(sql.constData());
    }
};

class SettingsCopyTest : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        QDir().mkpath(PathInBase(QStringLiteral("config")));
        ASSERT_TRUE(db.OpenConfigDB(BaseDir()));
        // The source edit and any rows a copy stages are written inside this open transaction.
        ASSERT_TRUE(db.BeginTran());
        hw.cameraCount = 4;
        hw.sensorCount = 2;
        ASSERT_TRUE(db.SaveModData(Setting::Brightness.code, 1, QStringLiteral("70"), Setting::Brightness.defaultValue));
    }

    RefusingDatabase db;
    tagHwInfo hw;
};

TEST_F(SettingsCopyTest, AStoreThatFailsHalfWayStagesNothingOfTheCopy)
{
    ASSERT_TRUE(db.RefuseIndex(3));
    const int targets[] = {0, 2, 3};
    const CopyGroup groups[] = {CopyGroup::PictureAdjustment};
    // Target 3 is refused, and the outcome shows that the rows for 0 and 2 are not left behind
    // either, so one failure undoes the whole copy.
    const SettingsCopyOutcome outcome = StageSettingsCopy(db, hw, 1, targets, groups);
    EXPECT_FALSE(outcome.stored);
    EXPECT_TRUE(outcome.copied.empty());
    const std::vector<CConfigDatabase::StagedRow> staged = db.StagedRows();
    ASSERT_EQ(staged.size(), 1u) << "only the source's own edit";
    EXPECT_EQ(staged.front().index, 1);
}

TEST_F(SettingsCopyTest, TargetsOutsideTheRecorderTheSourceAndRepeatsAreSkipped)
{
    // With four cameras the valid targets are 0 to 3. Here -1 and 4 fall outside, 1 is the source
    // and the second 2 repeats, so only 2 is left, and the staged rows are the source edit plus
    // target 2.
    const int targets[] = {-1, 1, 2, 2, 4};
    const CopyGroup groups[] = {CopyGroup::PictureAdjustment};
    const SettingsCopyOutcome outcome = StageSettingsCopy(db, hw, 1, targets, groups);
    EXPECT_TRUE(outcome.stored);
    EXPECT_EQ(outcome.copied, std::vector<int>{2});
    EXPECT_EQ(db.StagedRows().size(), 2u);

    // Sensors are counted as sensors: the recorder has two.
    const int sensors[] = {1, 2};
    const CopyGroup sensorGroups[] = {CopyGroup::SensorSettings};
    // With sensorCount 2 only 0 and 1 are sensors, so 2 is dropped even though four cameras exist;
    // source 0 copies to 1 alone.
    EXPECT_EQ(StageSettingsCopy(db, hw, 0, sensors, sensorGroups).copied, std::vector<int>{1});
}

} // namespace
