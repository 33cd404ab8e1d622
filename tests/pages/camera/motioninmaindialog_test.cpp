/*
 * Tests the motion page inside the main dialog, fed FlickerFrames pictures through host frame
 * messages. SetUp builds the dialog with the default pages, waits until it is exposed, shows the
 * motion page and puts the flickering bar over the left 176 columns, so consecutive frames differ
 * there. The tests check which frames move the motion graph and reach the preview, and how a newly
 * loaded sound is copied into place on apply or left out when closing without applying.
 */
#include "camerapagefixture.h"
#include "fakesoundplayer.h"
#include "motionframes.h"
#include "scriptedprompter.h"
#include "wavebytes.h"

#include "controls/stripchartctrl.h"
#include "entry/pagetable.h"
#include "pages/camera/childselcamera.h"
#include "pages/camera/setupmotiondlg.h"
#include "setupwnd/childcamdispdlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/livepreview.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// The motion page as the main dialog runs it, fed by the host's frames.
class MotionInMainDialogTest : public CameraPageFixture
{
protected:
    void SetUp() override
    {
        CameraPageFixture::SetUp();
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.videoStandard = 2;
        hw.motionParam = 2;
        dialog = std::make_unique<CDlgConfigMain>(nullptr, DefaultPageFactories());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->ShowPage(CDlgConfigMain::PageMotion);
        page = qobject_cast<CSetupMotionDlg*>(dialog->Page(CDlgConfigMain::PageMotion));
        ASSERT_TRUE(page);
        // Full-height bar over the left 176 of 704 columns.
        frames.bar = QRect(0, 0, 176, 480);
    }

    void TearDown() override
    {
        dialog.reset();
        CameraPageFixture::TearDown();
    }

    // Frame n of the flickering picture from camera, on the live road (1) or
    // the measurement-only road (2).
    void Send(uintptr_t road, uint32_t camera, int n)
    {
        // pixels lives until Send returns, and sendEvent delivers synchronously, so the frame's
        // pointer stays valid throughout.
        const QByteArray pixels = frames.Frame(n);
        tagFrameInfo frame;
        frame.camera = camera;
        frame.width = uint32_t(frames.width);
        frame.height = uint32_t(frames.height);
        frame.pixels = reinterpret_cast<const uint8_t*>(pixels.constData());
        HostMessageEvent event(WM_FRAME_TO_CONFIG, road, reinterpret_cast<intptr_t>(&frame), &host);
        QCoreApplication::sendEvent(dialog.get(), &event);
    }

    CStripChartCtrl* Graph() const { return page->findChild<CStripChartCtrl*>("motionGraph"); }

    std::unique_ptr<CDlgConfigMain> dialog;
    CSetupMotionDlg* page = nullptr;
    FlickerFrames frames;
};

TEST_F(MotionInMainDialogTest, FramesOfThePagesCameraMoveTheGraphAndOthersAreIgnored)
{
    for (int n = 0; n < 6; ++n)
        Send(1, 0, n);
    // Six frames of camera 0 on road 1 add six values, the flicker makes the first one above 0,
    // and the preview panel receives the 704-wide picture.
    EXPECT_EQ(Graph()->Count(), 6);
    EXPECT_GT(Graph()->Value(0), 0.0);
    EXPECT_EQ(page->Preview()->Panel()->FrameWidth(), 704);

    for (int n = 0; n < 3; ++n) {
        Send(1, 3, n);
        Send(2, 3, n);
    }
    // Camera 3's frames add nothing on either road while camera 0 is chosen.
    EXPECT_EQ(Graph()->Count(), 6) << "another camera's frames";
    Send(2, 0, 6);
    // A road 2 frame of the chosen camera still adds a value.
    EXPECT_EQ(Graph()->Count(), 7) << "a frame for measurement only";

    // Another camera chosen: its frames count, camera 0's no longer.
    QTest::mouseClick(page->findChild<CChildSelCamera*>()->CameraButton(3), Qt::LeftButton);
    Send(1, 0, 7);
    EXPECT_EQ(Graph()->Count(), 7);
    Send(1, 3, 8);
    // Camera 0's frame after the switch left the count at 7; camera 3's first frame restarts it at
    // 1.
    EXPECT_EQ(Graph()->Count(), 1) << "the graph starts again for the new camera";

    // Hidden, the page measures nothing.
    dialog->ShowPage(CDlgConfigMain::PageFrame);
    Send(2, 3, 9);
    EXPECT_EQ(Graph()->Count(), 1);
}

TEST_F(MotionInMainDialogTest, ApplyStoresThePageAndPutsANewSoundInPlace)
{
    WriteFile("chosen/bell.wav", wavebytes::GoodWave());
    // The file dialog is answered with the copied wave's path.
    prompter->fileAnswers = {PathInBase("chosen/bell.wav")};
    QTest::mouseClick(page->findChild<QPushButton*>("loadWaveButton"), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QPushButton*>("fullButton"), Qt::LeftButton);
    // Apply stores the page's values and copies the sound to Wave/Motion.wav, sending one command
    // 3 to the host.
    dialog->OnApply();
    EXPECT_EQ(Stored("500002", 0), QStringLiteral("004004700476002002350238"));
    EXPECT_TRUE(QFile::exists(PathInBase("Wave/Motion.wav")));
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 3).size(), 1);
}

TEST_F(MotionInMainDialogTest, ClosingWithANewSoundAsksWhetherToApply)
{
    WriteFile("chosen/bell.wav", wavebytes::GoodWave());
    prompter->fileAnswers = {PathInBase("chosen/bell.wav")};
    QTest::mouseClick(page->findChild<QPushButton*>("loadWaveButton"), Qt::LeftButton);
    // Answering No to the apply prompt leaves the sound uncopied, and that prompt is the only text
    // shown.
    prompter->answers = {QMessageBox::No};
    dialog->OnClose();
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010001")});
    EXPECT_FALSE(QFile::exists(PathInBase("Wave/Motion.wav")));
}

} // namespace
