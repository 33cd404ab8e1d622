/*
 * Runs the real camera page inside CDlgConfigMain, with only the frame page faked, and checks how
 * the page works with the host window. It checks where the picture is reported, what is stored on
 * page switches and on apply, and how host frames are drawn. SetUp saves every rectangle the
 * dialog sends with WM_HOST_COMMAND wParam 2 into `placed`. TearDown destroys the dialog before
 * the fixture tears down the host and the databases.
 */
#include "camerapagefixture.h"
#include "fakepages.h"
#include "scriptedprompter.h"

#include "entry/pagetable.h"
#include "setupwnd/childcamdispdlg.h"
#include "pages/camera/setupcameradlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/livepreview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// The camera page as the main dialog runs it.
class CameraInMainDialogTest : public CameraPageFixture
{
protected:
    void SetUp() override
    {
        CameraPageFixture::SetUp();
        WriteFile("Pantilt.dat", "[PTZ]\nCount=1\nPtz1=Dome\n");
        host.onMessage = [this](const FakeHost::Message& m) {
            if (m.message == WM_HOST_COMMAND && m.wParam == 2) {
                // lParam carries a pointer to the host rectangle.
                const auto* r = reinterpret_cast<const tagHostRect*>(m.lParam);
                // Right and bottom are exclusive, so one is taken off to build an inclusive QRect.
                // For example, left 10 and right 110 give a width of 100.
                placed = QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
            }
        };
        CDlgConfigMain::PageFactories factories = DefaultPageFactories();
        factories.merge(fakes.Factories({CDlgConfigMain::PageFrame}));
        dialog = std::make_unique<CDlgConfigMain>(nullptr, factories);
        dialog->show();
        page = qobject_cast<CSetupCameraDlg*>(dialog->Page(CDlgConfigMain::PageCamera));
        ASSERT_TRUE(page);
    }

    void TearDown() override
    {
        dialog.reset();
        CameraPageFixture::TearDown();
    }

    FakePageSet fakes;
    std::unique_ptr<CDlgConfigMain> dialog;
    CSetupCameraDlg* page = nullptr;
    QRect placed;
};

TEST_F(CameraInMainDialogTest, TheHostLearnsWhereThePictureIsOnceTheDialogIsLaidOut)
{
    const auto* preview = page->findChild<CChildCamDispDlg*>();
    const QRect onScreen(preview->mapToGlobal(QPoint(0, 0)), preview->size());
    // The rectangle is sent only after layout, so the test waits until it equals the preview's
    // global geometry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return placed == onScreen; }, 1000));
    // The reported picture lies within the dialog's page area.
    EXPECT_TRUE(dialog->PageArea()->geometry().contains(dialog->PageArea()->mapFromGlobal(placed.center())));
    // wParam 1 is sent exactly once, with an lParam of 0.
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 1), (QList<FakeHost::Message>{{WM_HOST_COMMAND, 1, 0}}));
}

TEST_F(CameraInMainDialogTest, LeavingStoresThePanTiltChoiceAndApplyStoresTheRest)
{
    // Key Down moves the device list from its empty first entry to Dome, the only model in
    // Pantilt.dat.
    QTest::keyClick(page->findChild<QComboBox*>("deviceList"), Qt::Key_Down);
    page->findChild<QLineEdit*>("titleEdit")->setText("Gate");
    dialog->ShowPage(CDlgConfigMain::PageFrame);
    EXPECT_EQ(Stored("000009", 0), QStringLiteral("Dome"));
    // The count of pending changes on a page switch stages the title too; only the apply applies it.
    EXPECT_EQ(Stored("000004", 0), QStringLiteral("Gate"));
    EXPECT_NE(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);

    GetConfigApp().m_HwInfo.videoStandard = 2;  // as the registry has it: no video-standard notice
    dialog->OnApply();
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    EXPECT_EQ(db.CheckChanged(), 0u);  // applied
    EXPECT_EQ(Stored("000004", 0), QStringLiteral("Gate"));
    // Applying sends wParam 3 to the host exactly once.
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 3).size(), 1);
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
}

TEST_F(CameraInMainDialogTest, ComingBackOpensOnTheCameraLastChosenElsewhere)
{
    page->findChild<QLineEdit*>("titleEdit")->setText("Gate");
    dialog->ShowPage(CDlgConfigMain::PageFrame);
    // Another page changed the shared current camera to 6 while the camera page was hidden.
    GetConfigApp().m_nCurCamera = 6;
    dialog->ShowPage(CDlgConfigMain::PageCamera);
    EXPECT_EQ(page->Preview()->Camera(), 6);
    EXPECT_EQ(Stored("000004", 0), QStringLiteral("Gate"));  // the camera left behind was stored first
    // Camera 6 has no stored title, so the edit comes back empty.
    EXPECT_EQ(page->findChild<QLineEdit*>("titleEdit")->text(), QString());
}

TEST_F(CameraInMainDialogTest, HostFramesOfTheShownCameraReachThePictureUpright)
{
    // Packed 4:2:2, rows top to bottom: a bright upper half over a dark lower half.
    const int width = 64, height = 48;
    // Two bytes per pixel, and each pair of pixels shares one chroma pair set to 128.
    QByteArray pixels(width * height * 2, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2) {
            char* p = pixels.data() + (y * width + x) * 2;
            // 235 and 16 are the top and bottom of video-range luma, giving bright and dark.
            const char luma = y < height / 2 ? char(235) : char(16);
            p[0] = luma;
            p[1] = char(128);
            p[2] = luma;
            p[3] = char(128);
        }
    tagFrameInfo frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = reinterpret_cast<const uint8_t*>(pixels.constData());
    auto send = [&](uint32_t camera) {
        frame.camera = camera;
        // The frame is passed by pointer in lParam, which works because sendEvent delivers the
        // event before it returns.
        HostMessageEvent event(WM_FRAME_TO_CONFIG, 1, reinterpret_cast<intptr_t>(&frame), &host);
        QCoreApplication::sendEvent(dialog.get(), &event);
    };

    auto* preview = page->findChild<CChildCamDispDlg*>();
    send(1);  // not the camera shown
    // A frame from a camera that is not shown is ignored, so nothing has been drawn yet.
    EXPECT_EQ(preview->FrameWidth(), 0);
    send(0);
    ASSERT_EQ(preview->FrameWidth(), width);
    const QImage shot = preview->grab().toImage();
    // A point a quarter of the way down is bright and a point three quarters down is dark, so the
    // picture is not flipped.
    EXPECT_GT(qGray(shot.pixel(shot.width() / 2, shot.height() / 4)), 200);
    EXPECT_LT(qGray(shot.pixel(shot.width() / 2, shot.height() * 3 / 4)), 40);
}

} // namespace
