/*
 * Tests the sensor page's copy-to action, which stages the shown sensor's settings and camera
 * links for other sensors. It compares snapshots of the staged rows taken before and after the
 * copy. PresetSensorTwo saves and applies a known sensor 2 and the per-camera link masks.
 * AnswerCopyTo scripts the copy dialog's ticked sensors, chosen groups and closing button. A last
 * test runs the camera and sensor pages together in the main dialog and checks that the
 * pending-change review lists the copied links.
 */
#include "../camera/copytoanswer.h"
#include "camerapagefixture.h"
#include "eventpagefixture.h"
#include "scriptedprompter.h"

#include "entry/pagetable.h"
#include "pages/camera/setupcameradlg.h"
#include "pages/events/gridsensorsetup.h"
#include "pages/events/setupsensordlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/pendingchangesdlg.h"
#include "store/configdatabase.h"

#include <map>
#include <tuple>
#include <string>
#include <utility>

namespace {

using StagedSet = std::map<std::pair<std::string, int>, std::string>;

// Keys each staged row by code and index, so two snapshots compare as maps whatever order
// StagedRows returns them in.
StagedSet StagedNow()
{
    StagedSet staged;
    for (const CConfigDatabase::StagedRow& row : GetConfigApp().m_ConfigDB.StagedRows())
        staged[{row.code.toStdString(), row.index}] = row.staged.toStdString();
    return staged;
}

// Sensor 2 (index 1) unused, closing, with a position, a dwell time and the
// wave; cameras 1 and 3 linked to it, camera 2 to sensor 5 only.
void PresetSensorTwo()
{
    // The 000007 rows are per-camera sensor bit masks. 3 sets bits 0 and 1 (sensors 1 and 2), 16
    // sets bit 4 (sensor 5), and 2 sets bit 1 (sensor 2).
    const std::tuple<const char*, int, const char*> values[] = {
        {"300001", 1, "0"}, {"300002", 1, "NC"}, {"300003", 1, "Back door"}, {"300004", 1, "5"}, {"300006", 1, "1"},
        {"000007", 0, "3"}, {"000007", 1, "16"}, {"000007", 2, "2"},
    };
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    for (const auto& [code, index, value] : values)
        ASSERT_TRUE(db.SaveModData(QLatin1String(code), index, QLatin1String(value), QStringLiteral("\x01")));
    // The saved rows are applied at once, so the page finds them stored rather than staged when it
    // opens.
    ASSERT_TRUE(db.AppayAll());
}

class SensorCopyToTest : public EventPageFixture<CSetupSensorDlg>
{
protected:
    void SetUp() override
    {
        EventPageFixture::SetUp();
        // Eight sensors leave room for targets 4 and 5. The counts are set here, before any test
        // calls Open.
        Board(8, 4);
        GetConfigApp().m_HwInfo.cameraCount = 4;
    }
};

TEST_F(SensorCopyToTest, StagesTheChosenGroupsOfTheShownSensorForTheTickedSensors)
{
    struct Case
    {
        const char* name;
        std::vector<CopyGroup> groups;
        StagedSet added;
    };
    const StagedSet settings = {
        {{"300001", 3}, "0"}, {{"300002", 3}, "NC"}, {{"300004", 3}, "5"}, {{"300006", 3}, "1"},
        {{"300001", 4}, "0"}, {{"300002", 4}, "NC"}, {{"300004", 4}, "5"}, {{"300006", 4}, "1"},
    };
    // Sensors 4 and 5 (bits 3 and 4) follow sensor 2 (bit 1) at each camera.
    const StagedSet links = {{{"000007", 0}, "27"}, {{"000007", 1}, "0"}, {{"000007", 2}, "26"}};
    StagedSet both = settings;
    both.insert(links.begin(), links.end());
    // Copying sensor 2's links to sensors 4 and 5 adds bits 3 and 4, worth 24. Camera 1 becomes
    // 3|24 = 27 and camera 3 becomes 2|24 = 26. Camera 2's mask 16 lacks bit 1, so bit 4 is
    // cleared and the mask becomes 0. The position row 300003 is absent from settings, so copying
    // settings leaves the targets' positions alone.
    const Case cases[] = {
        {"settings", {CopyGroup::SensorSettings}, settings},
        {"links", {CopyGroup::SensorLinks}, links},
        {"both", {CopyGroup::SensorSettings, CopyGroup::SensorLinks}, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty staging area and a fresh page, so one case's copies
        // cannot show in the next.
        GetConfigApp().m_ConfigDB.ResetModData();
        PresetSensorTwo();
        Open();
        // A click on item 1 makes sensor 2 the shown sensor, which is the copy's source. The save
        // then stages whatever the page holds so far, and before captures it.
        drive->Click(1, CGridSensorSetup::ColUse + 1);
        GridDriver::Settle();
        page->SaveSensorData();
        const StagedSet before = StagedNow();

        prompter->dialogHandlers.push_back(AnswerCopyTo({3, 4}, c.groups));
        QTest::mouseClick(Child<QPushButton>("copyButton"), Qt::LeftButton);

        // std::map::insert keeps entries already present. So each added row must be a key that
        // before lacks, or this expectation would not see it.
        StagedSet expected = before;
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(StagedNow(), expected);
        // The grid shows what was staged.
        if (c.added.count({"300002", 3})) {
            EXPECT_EQ(page->Grid()->Text(3, CGridSensorSetup::ColType), QStringLiteral("NC"));
        }
        EXPECT_TRUE(prompter->boxes.isEmpty());
        // The page is closed so that Open in the next pass builds a new one.
        page.reset();
    }
}

// Cancel closes the copy dialog with sensors and groups chosen. CCopyToDlg must be the only dialog
// run, and nothing more is staged.
TEST_F(SensorCopyToTest, CancelStagesNothing)
{
    PresetSensorTwo();
    Open();
    drive->Click(1, CGridSensorSetup::ColUse + 1);
    page->SaveSensorData();
    const StagedSet before = StagedNow();
    prompter->dialogHandlers.push_back(AnswerCopyTo({0, 2, 7}, {CopyGroup::SensorSettings, CopyGroup::SensorLinks},
                                                    "cancelButton"));
    QTest::mouseClick(Child<QPushButton>("copyButton"), Qt::LeftButton);
    EXPECT_EQ(prompter->dialogsRun, QList<QString>{QStringLiteral("CCopyToDlg")});
    EXPECT_EQ(StagedNow(), before);
}

// The camera page shows camera 1 with its links while the sensor page
// copies a sensor's links: what the camera page stores later must not undo them.
class SensorCopyInMainDialogTest : public CameraPageFixture
{
protected:
    void TearDown() override
    {
        dialog.reset();
        GridDriver::Settle();
        CameraPageFixture::TearDown();
    }

    std::unique_ptr<CDlgConfigMain> dialog;
};

// Copying sensor 2's links to sensor 5 alone adds bit 4, worth 16. Camera 1 becomes 3|16 = 19, and
// camera 3 becomes 2|16 = 18. Camera 2's 16 lacks bit 1, so it is cleared to 0. These must hold
// after every page has stored, including the camera page, which loaded camera 1's earlier mask.
TEST_F(SensorCopyInMainDialogTest, TheReviewListsTheCopiedLinksAfterEveryPageStored)
{
    GetConfigApp().m_HwInfo.videoStandard = 2;
    PresetSensorTwo();
    dialog = std::make_unique<CDlgConfigMain>(nullptr, DefaultPageFactories());
    dialog->show();
    // The camera page is shown first, so it loads camera 1's links before the copy changes them.
    dialog->ShowPage(CDlgConfigMain::PageCamera);
    ASSERT_TRUE(qobject_cast<CSetupCameraDlg*>(dialog->Page(CDlgConfigMain::PageCamera)));
    dialog->ShowPage(CDlgConfigMain::PageSensor);
    auto* sensors = qobject_cast<CSetupSensorDlg*>(dialog->Page(CDlgConfigMain::PageSensor));
    ASSERT_TRUE(sensors);
    GridDriver(sensors->Grid(), GridDriver::BodyCells).Click(1, CGridSensorSetup::ColUse + 1);

    prompter->dialogHandlers.push_back(AnswerCopyTo({4}, {CopyGroup::SensorLinks}));
    QTest::mouseClick(sensors->findChild<QPushButton*>("copyButton"), Qt::LeftButton);

    // The three changes are expected in camera order, each under code 000007.
    const std::vector<PendingChange> changes = dialog->PendingChanges(true);
    ASSERT_EQ(changes.size(), 3u);
    // Camera 1 keeps sensors 1 and 2 and gains sensor 5; camera 2 loses sensor 5; camera 3 gains it.
    const std::pair<int, const char*> expected[] = {{0, "19"}, {1, "0"}, {2, "18"}};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].code, QStringLiteral("000007"));
        EXPECT_EQ(changes[i].index, expected[i].first);
        EXPECT_EQ(changes[i].after, QLatin1String(expected[i].second));
    }
    // Column 4 of the first row names the sensors camera 1 links after the change. Each is the
    // W010014 text followed by a 1-based number, joined with commas.
    const QString sensor = GetLangText("W010014");
    EXPECT_EQ(CPendingChangesDlg::RowTexts(changes[0]).at(4),
              QStringList({sensor + QStringLiteral(" 1"), sensor + QStringLiteral(" 2"), sensor + QStringLiteral(" 5")})
                  .join(QStringLiteral(", ")))
        << CPendingChangesDlg::RowTexts(changes[0]).join(u'|').toStdString();
    EXPECT_EQ(dialog->ChangeCount(), 3);
}

} // namespace
