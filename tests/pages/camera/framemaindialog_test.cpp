/*
 * Tests the frame page as the main dialog hosts it, with a FakeHost as the host window and one
 * four-camera board. SetUp builds the dialog with only a frame-page factory, shows that page and
 * keeps a pointer to it, which the dialog owns. TearDown destroys the dialog and runs deferred
 * deletions before the volumes and the host pointer are cleared. The tests check which camera the
 * preview selects, how a PAL switch is announced and recorded in the registry, and which host
 * frames reach the preview panel.
 */
#include "basefixture.h"
#include "fakehost.h"
#include "fakevolumes.h"
#include "griddriver.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "setupwnd/childcamdispdlg.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/setupframedlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/livepreview.h"

#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <memory>

namespace {

// The frame page inside the real main dialog.
class FrameMainDialogTest : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        OpenDatabases();
        SetVolumes(std::make_unique<FakeVolumes>());
        CConfigApp& app = GetConfigApp();
        // The host pointer is set before the dialog exists, so the page finds a host window from
        // its first show; TearDown clears it because host is destroyed with the fixture.
        app.m_pDvrWnd = &host;
        tagHwInfo& hw = app.m_HwInfo;
        hw.boardModel = 0x10412;
        hw.videoStandard = 2;
        hw.cameraCount = 4;
        hw.boardCount = 1;
        hw.camerasPerBoard = 4;
        // Budget and top rate are both 120 for this single board.
        hw.frameBudget = hw.maxFrameRate = 120;

        CDlgConfigMain::PageFactories factories;
        factories[CDlgConfigMain::PageFrame] = [](CDlgConfigMain* owner) { return new CSetupFrameDlg(owner); };
        dialog = std::make_unique<CDlgConfigMain>(nullptr, factories);
        dialog->show();
        dialog->ShowPage(CDlgConfigMain::PageFrame);
        page = static_cast<CSetupFrameDlg*>(dialog->Page(CDlgConfigMain::PageFrame));
        ASSERT_NE(page, nullptr);
    }

    void TearDown() override
    {
        dialog.reset();
        // Deferred deletions left by the dialog run here, while the volumes and host pointer are
        // still in place.
        GridDriver::Settle();
        SetVolumes(nullptr);
        GetConfigApp().m_pDvrWnd = nullptr;
        BaseFixture::TearDown();
    }

    static uint32_t RegistryVideoType()
    {
        return GetConfigApp().m_Reg.GetInt("SITEINFO", "VIDEOTYPE", 0);
    }

    FakeHost host;
    std::unique_ptr<CDlgConfigMain> dialog;
    CSetupFrameDlg* page = nullptr;
};

TEST_F(FrameMainDialogTest, ShowingThePageSelectsTheCurrentCamera)
{
    GetConfigApp().m_nCurCamera = 2;
    dialog->ShowPage(CDlgConfigMain::PageFrame);
    EXPECT_EQ(page->Preview()->Camera(), 2);
    // Command 2 carries the preview's place, and the last command 1 names camera 2.
    EXPECT_FALSE(host.Commands(WM_HOST_COMMAND, 2).isEmpty()) << "the preview's place goes to the host";
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 1).last(), (FakeHost::Message{WM_HOST_COMMAND, 1, 2}));
}

TEST_F(FrameMainDialogTest, SwitchingToPalIsAnnouncedOnceOnApply)
{
    const QString announcement = GetLangText("F010021");
    QTest::mouseClick(page->findChild<QRadioButton*>("palRadio"), Qt::LeftButton);
    // The radio click only changes the page; the announcement appears and the registry gets 1 only
    // when OnApply runs.
    dialog->OnApply();
    EXPECT_EQ(prompter->Texts().count(announcement), 1);
    EXPECT_EQ(RegistryVideoType(), 1u);

    // A second apply with another change: the standard is already recorded.
    GridDriver(page->Grid(), GridDriver::BodyCells).Pick(0, CGridFrameSetup::ColQuality, "4");
    dialog->OnApply();
    EXPECT_EQ(prompter->Texts().count(announcement), 1);
    // S010002 is shown on each apply, so twice, while the PAL announcement is not repeated.
    EXPECT_EQ(prompter->Texts().count(GetLangText("S010002")), 2);

    // The page reads the registry's choice the next time it opens.
    dialog.reset();
    // A page built outside the dialog after the dialog is gone checks PAL from the registry value
    // when Create runs.
    CSetupFrameDlg reopened(nullptr);
    reopened.Create();
    EXPECT_TRUE(reopened.findChild<QRadioButton*>("palRadio")->isChecked());
}

TEST_F(FrameMainDialogTest, FramesOfThePreviewCameraReachThePanel)
{
    page->Preview()->ShowCamera(1);
    auto* panel = page->findChild<CChildCamDispDlg*>();
    ASSERT_NE(panel, nullptr);
    QByteArray pixels(176 * 144 * 2, '\x80');
    tagFrameInfo frame;
    frame.width = 176;
    frame.height = 144;
    frame.pixels = reinterpret_cast<const uint8_t*>(pixels.constData());

    frame.camera = 0;
    // Road 1 with a frame of camera 0 while the preview shows camera 1. The lParam points to a
    // stack frame, which is valid because sendEvent delivers synchronously.
    HostMessageEvent other(WM_FRAME_TO_CONFIG, 1, reinterpret_cast<intptr_t>(&frame), &host);
    QCoreApplication::sendEvent(dialog.get(), &other);
    EXPECT_EQ(panel->FrameWidth(), 0) << "another camera's frame";

    frame.camera = 1;
    HostMessageEvent own(WM_FRAME_TO_CONFIG, 1, reinterpret_cast<intptr_t>(&frame), &host);
    QCoreApplication::sendEvent(dialog.get(), &own);
    EXPECT_EQ(panel->FrameWidth(), 176);
    EXPECT_EQ(panel->FrameHeight(), 144);
}

} // namespace
