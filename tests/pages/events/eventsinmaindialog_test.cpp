/*
 * Runs the sensor and control pages inside a real CDlgConfigMain, with a fake camera page and a
 * FakeHost in place of the main window. It checks what one apply or one close does across both
 * pages. Each test opens a page through the dialog's command handler and edits cells through
 * GridDriver. The scripted prompter answers the file and message prompts. The test then reads the
 * store, the copied wave file and the host messages.
 */
#include "fakehost.h"
#include "fakepages.h"
#include "griddriver.h"
#include "scriptedprompter.h"
#include "settingsfixture.h"
#include "wavebytes.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "entry/pagetable.h"
#include "pages/events/gridcontrolsetup.h"
#include "pages/events/gridsensorsetup.h"
#include "pages/events/setupcontroldlg.h"
#include "pages/events/setupsensordlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "store/settingcatalogue.h"
#include "store/settinggroups.h"

#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The sensor and control pages as the main dialog runs them, on a board
// with 4 sensors and 4 relays.
class EventsInMainDialogTest : public SettingsFixture
{
protected:
    // The hardware counts are set before the dialog exists, so its pages see 4 sensors and 4
    // relays when they open.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.sensorCount = 4;
        hw.controlCount = 4;
        hw.videoStandard = 2;  // as the registry has it: no video-standard notice
        // Messages the dialog sends to the host land in host, where the tests read them back with
        // Commands. TearDown clears the pointer again.
        GetConfigApp().m_pDvrWnd = &host;
        // The camera page stays out of the way.
        CDlgConfigMain::PageFactories factories = fakes.Factories({CDlgConfigMain::PageCamera});
        // The fake factories go in first and the defaults are merged in after them. So the fake
        // camera factory is the one used, and every other page gets its default.
        factories.merge(DefaultPageFactories());
        dialog = std::make_unique<CDlgConfigMain>(nullptr, factories);
        dialog->show();
    }

    void TearDown() override
    {
        // The dialog goes first, and Settle then runs the deferred deletions it queued, so no page
        // outlives the fixture's store or the host pointer.
        dialog.reset();
        GridDriver::Settle();
        GetConfigApp().m_pDvrWnd = nullptr;
        SettingsFixture::TearDown();
    }

    // Selects a page through the dialog's command handler and checks its type and that it became
    // current. It returns null when the page has another type, and each caller turns that into a
    // failure with ASSERT_TRUE.
    template <typename Page>
    Page* Show(unsigned command, int index)
    {
        dialog->OnCommand(command);
        auto* page = qobject_cast<Page*>(dialog->Page(index));
        EXPECT_NE(page, nullptr);
        EXPECT_EQ(dialog->CurrentPage(), index);
        return page;
    }

    FakeHost host;
    FakePageSet fakes;
    std::unique_ptr<CDlgConfigMain> dialog;
};

// Edits on two pages, then a single apply. Both pages store, the loaded wave is copied to
// Wave/Sensor.wav, and the host is told once, with both setting groups ORed together.
TEST_F(EventsInMainDialogTest, ApplyStoresBothPagesAndCopiesTheNewSound)
{
    const QByteArray wave = wavebytes::GoodWave();
    WriteFile("in/bell.wav", wave);

    auto* sensors = Show<CSetupSensorDlg>(32796, CDlgConfigMain::PageSensor);
    ASSERT_TRUE(sensors);
    GridDriver sensorGrid(sensors->Grid(), GridDriver::BodyCells);
    ASSERT_TRUE(sensorGrid.Pick(2, CGridSensorSetup::ColType, "NC"));
    ASSERT_TRUE(sensorGrid.Type(2, CGridSensorSetup::ColPosition, "Loading bay"));
    // The next file prompt returns this path, and the Load wave button asks for a file.
    prompter->fileAnswers.push_back(PathInBase("in/bell.wav"));
    QTest::mouseClick(sensors->findChild<QPushButton*>("loadWaveButton"), Qt::LeftButton);

    auto* controls = Show<CSetupControlDlg>(32797, CDlgConfigMain::PageControl);
    ASSERT_TRUE(controls);
    GridDriver controlGrid(controls->Grid(), GridDriver::BodyCells);
    // On at 7:30 gives 7*60+30 = 450 minutes. Off at 19, with its minute left at 0, gives 19*60 =
    // 1140. These are the values checked after the apply.
    ASSERT_TRUE(controlGrid.Pick(1, CGridControlSetup::ColOnHour, "7"));
    ASSERT_TRUE(controlGrid.Pick(1, CGridControlSetup::ColOnMinute, "30"));
    ASSERT_TRUE(controlGrid.Pick(1, CGridControlSetup::ColOffHour, "19"));

    dialog->OnApply();
    EXPECT_EQ(Stored(Setting::SensorType.code, 2), "NC");
    EXPECT_EQ(Stored(Setting::SensorPosition.code, 2), "Loading bay");
    EXPECT_EQ(Stored(Setting::ControlAutoOnTime.code, 1), "450");
    EXPECT_EQ(Stored(Setting::ControlAutoOffTime.code, 1), "1140");
    EXPECT_EQ(Stored(Setting::SensorType.code, 1), kNone) << "rows left alone are not written";
    EXPECT_EQ(ReadFile("Wave/Sensor.wav"), wave);
    // Exactly one host command of this kind must arrive, and its lParam carries the groups that
    // changed.
    const auto applied = host.Commands(WM_HOST_COMMAND, 3);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(uint32_t(applied[0].lParam), SettingGroup::kSensor | SettingGroup::kControl);
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});

    // All applied: closing has nothing to ask.
    prompter->boxes.clear();
    dialog->OnClose();
    EXPECT_TRUE(prompter->boxes.isEmpty());
}

// A loaded wave with no grid edit is still a pending change. Closing asks with S010001, and
// answering No drops the change, so Wave/Sensor.wav never appears.
TEST_F(EventsInMainDialogTest, ANewSoundAloneMakesClosingAsk)
{
    WriteFile("in/bell.wav", wavebytes::GoodWave());
    auto* sensors = Show<CSetupSensorDlg>(32796, CDlgConfigMain::PageSensor);
    ASSERT_TRUE(sensors);
    prompter->fileAnswers.push_back(PathInBase("in/bell.wav"));
    QTest::mouseClick(sensors->findChild<QPushButton*>("loadWaveButton"), Qt::LeftButton);

    prompter->answers.push_back(QMessageBox::No);
    dialog->OnClose();
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010001")});
    EXPECT_EQ(ReadFile("Wave/Sensor.wav"), kMissing) << "declined: nothing copied";
}

} // namespace
