#include "basefixture.h"
#include "fakehost.h"
#include "fakesession.h"
#include "fakevolumes.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "entry/pagetable.h"
#include "setupwnd/childcamdispdlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/livepreview.h"
#include "setupwnd/setuppage.h"

#include <QList>
#include <QRect>
#include <QTest>
#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

// Rectangles as the failure text shows them.
std::string Text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Every page of the default table inside the real main dialog, on a local
// recorder whose host draws the picture where it is told.
class PreviewPlacementTest : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        OpenDatabases();
        SetVolumes(std::make_unique<FakeVolumes>());
        WriteFile("Pantilt.dat", "[PTZ]\nCount=1\nPtz1=Dome\n");
        CConfigApp& app = GetConfigApp();
        tagHwInfo& hw = app.m_HwInfo;
        hw.boardKind = 1;
        hw.boardModel = 0x10412;
        hw.videoStandard = 2;
        hw.boardCount = 1;
        hw.cameraCount = 16;
        hw.camerasPerBoard = 16;
        hw.sensorCount = 16;
        hw.controlCount = 16;
        hw.frameBudget = hw.maxFrameRate = 120;
        hw.defaultFrameRate = 7;
        app.m_pDvrWnd = &host;
        host.onMessage = [this](const FakeHost::Message& m) {
            if (m.message == WM_HOST_COMMAND && m.wParam == 2) {
                const auto* r = reinterpret_cast<const tagHostRect*>(m.lParam);
                told << QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
                lastTold = told.last();
            }
        };
    }

    void TearDown() override
    {
        dialog.reset();
        SetVolumes(nullptr);
        CConfigApp& app = GetConfigApp();
        app.m_pDvrWnd = nullptr;
        delete app.m_pSession;
        app.m_pSession = nullptr;
        BaseFixture::TearDown();
    }

    void Open()
    {
        dialog = std::make_unique<CDlgConfigMain>(nullptr, DefaultPageFactories());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // The page's picture panel when it has live video.
    CChildCamDispDlg* PictureOf(int index) const
    {
        CSetupPage* page = dialog->Page(index);
        return page && page->Preview() ? page->Preview()->Panel() : nullptr;
    }

    static QRect OnScreen(const QWidget* panel) { return QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()); }

    // Once the window system and the dialog have settled, the host was told
    // where the picture is, and never a place it is not.
    void ExpectToldWhereThePictureIs(const QWidget* panel, const char* when)
    {
        (void)QTest::qWaitFor([&] { return lastTold == OnScreen(panel); }, 300);
        EXPECT_TRUE(panel->isVisible()) << when;
        EXPECT_EQ(Text(lastTold), Text(OnScreen(panel))) << when;
        for (const QRect& rect : told)
            EXPECT_EQ(Text(rect), Text(OnScreen(panel))) << when << ": on the way";
        told.clear();
    }

    FakeHost host;
    std::unique_ptr<CDlgConfigMain> dialog;
    QList<QRect> told;  // rectangles the host was given since the last check
    QRect lastTold;
};

TEST_F(PreviewPlacementTest, TheHostIsToldWhereEachPagesPictureSits)
{
    Open();
    std::set<int> withPreview;
    for (const auto& [index, factory] : DefaultPageFactories()) {
        SCOPED_TRACE(index);
        dialog->ShowPage(index);
        const CChildCamDispDlg* panel = PictureOf(index);
        if (!panel)
            continue;
        withPreview.insert(index);
        ExpectToldWhereThePictureIs(panel, "opened");

        dialog->resize(1180, 860);
        ExpectToldWhereThePictureIs(panel, "resized");
        dialog->move(dialog->pos() + QPoint(37, 21));
        ExpectToldWhereThePictureIs(panel, "moved");

        // Away to a page without live video, where the dialog is made smaller, and back.
        dialog->ShowPage(CDlgConfigMain::PageInfoHdd);
        dialog->resize(1024, 768);
        dialog->move(0, 0);
        QTest::qWait(20);
        dialog->ShowPage(index);
        ExpectToldWhereThePictureIs(panel, "shown again");
    }
    const std::set<int> expected{CDlgConfigMain::PageCamera, CDlgConfigMain::PageFrame, CDlgConfigMain::PageMotion};
    EXPECT_TRUE(std::includes(withPreview.begin(), withPreview.end(), expected.begin(), expected.end()));
}

TEST_F(PreviewPlacementTest, RemotelyEachPageAsksTheRecorderForItsCamera)
{
    CConfigApp& app = GetConfigApp();
    app.m_nConfigType = 0;
    auto* session = new FakeSession;
    app.m_pSession = session;
    Open();
    int camera = 2;
    for (const auto& [index, factory] : DefaultPageFactories()) {
        SCOPED_TRACE(index);
        app.m_nCurCamera = ++camera;
        dialog->ShowPage(index);
        const CLivePreview* preview = dialog->Page(index)->Preview();
        if (!preview)
            continue;
        EXPECT_EQ(preview->Camera(), camera);
        ASSERT_FALSE(session->Matching("SetCamMask").isEmpty());
        EXPECT_EQ(session->Matching("SetCamMask").last(), QStringLiteral("SetCamMask %1").arg(camera));
    }
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 1).isEmpty()) << "the host shows only its own cameras";
}

} // namespace
