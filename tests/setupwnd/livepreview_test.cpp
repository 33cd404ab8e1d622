/*
 * Checks that the live picture on the setup pages is reported to the host at exactly its screen
 * rectangle. The fixture builds a local 16-camera recorder and hands the dialog a fake host. It
 * records each rectangle sent as WM_HOST_COMMAND with wParam 2. After opening, resizing, moving,
 * scrolling and switching pages, every recorded rectangle must equal the panel's global geometry.
 * Further tests cover small-screen layouts without overlapping controls, the letterboxed picture
 * rectangle, and remote sessions sending SetCamMask for the current camera.
 */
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
#include <QScrollArea>
#include <QScrollBar>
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
        // The pan-tilt file is written before any page opens, so pages that read it find one
        // entry.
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
                // The host rectangle's right and bottom are exclusive, so 1 is taken off for
                // QRect's inclusive corners; left 10 and right 110 give a width of 100.
                told << QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
                // lastTold survives the clearing of told after each check, so the wait can still
                // compare the newest rectangle.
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
        // The session is owned through the application pointer; in local tests it is null and
        // deleting it does nothing.
        delete app.m_pSession;
        app.m_pSession = nullptr;
        BaseFixture::TearDown();
    }

    void Open()
    {
        dialog = std::make_unique<CDlgConfigMain>(nullptr, DefaultPageFactories());
        dialog->show();
        // Waiting for exposure makes mapToGlobal give real screen positions before anything is
        // compared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // The page's picture panel when it has live video.
    CChildCamDispDlg* PictureOf(int index) const
    {
        CSetupPage* page = dialog->Page(index);
        // Null when the page has no live preview; callers use that to skip the page.
        return page && page->Preview() ? page->Preview()->Panel() : nullptr;
    }

    // Global coordinates, because the host rectangles are compared against the screen position.
    static QRect OnScreen(const QWidget* panel) { return QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()); }

    // Once the window system and the dialog have settled, the host was told
    // where the picture is, and never a place it is not.
    void ExpectToldWhereThePictureIs(const QWidget* panel, const char* when)
    {
        (void)QTest::qWaitFor([&] { return lastTold == OnScreen(panel); }, 300);
        EXPECT_TRUE(panel->isVisible()) << when;
        EXPECT_EQ(Text(lastTold), Text(OnScreen(panel))) << when;
        // Every rectangle sent since the last check must match, so an intermediate wrong position
        // fails even if the final one is right.
        for (const QRect& rect : told)
            EXPECT_EQ(Text(rect), Text(OnScreen(panel))) << when << ": on the way";
        told.clear();
    }

    FakeHost host;
    std::unique_ptr<CDlgConfigMain> dialog;
    QList<QRect> told;  // rectangles the host was given since the last check
    QRect lastTold;
};

// Visible widgets below parent that overlap a visible sibling, as text.
QStringList Overlaps(const QWidget* parent)
{
    QStringList found;
    QList<const QWidget*> shown;
    // Only visible, non-empty child widgets that are not windows take part; hidden or collapsed
    // controls may overlap freely.
    for (const QObject* child : parent->children())
        if (const auto* w = qobject_cast<const QWidget*>(child); w && !w->isWindow() && w->isVisible() && !w->size().isEmpty())
            shown << w;
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                found << QStringLiteral("%1/%2 and %3").arg(parent->objectName(), shown[i]->objectName(), shown[j]->objectName());
        // Each shown child is searched in turn, so overlaps are found at every depth but only
        // between siblings.
        found << Overlaps(shown[i]);
    }
    return found;
}

TEST_F(PreviewPlacementTest, SmallScreensScrollThePageAndNoControlCoversAnother)
{
    Open();
    for (const QSize size : {QSize(1024, 600), QSize(1280, 720), QSize(1024, 768)}) {
        dialog->resize(size);
        for (const auto& [index, factory] : DefaultPageFactories()) {
            SCOPED_TRACE(QStringLiteral("%1x%2, page %3").arg(size.width()).arg(size.height()).arg(index).toStdString());
            dialog->ShowPage(index);
            // Events are processed so the layout for the new size and page is applied before sizes
            // are read.
            QCoreApplication::processEvents();
            CSetupPage* page = dialog->Page(index);
            ASSERT_NE(page, nullptr);
            // A page is never squeezed below its minimum size hint; a small dialog must scroll
            // instead.
            EXPECT_GE(page->width(), page->minimumSizeHint().width());
            EXPECT_GE(page->height(), page->minimumSizeHint().height());
            const QStringList overlaps = Overlaps(page);
            EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(QStringLiteral("; ")).toStdString();
        }
    }
}

TEST(LivePictureTest, KeepsItsProportionsInAnyPanel)
{
    // A 704×576 picture in a 400×400 panel scales to 400×327 and is centred at top 37. In an
    // 800×288 panel, at offset 10, it becomes 352×288 at left 10 + 224 = 234. A zero-sized picture
    // gives an empty rectangle.
    struct Case { QRect panel; QSize picture; QRect expected; } cases[] = {
        {QRect(0, 0, 704, 576), {704, 576}, QRect(0, 0, 704, 576)},
        {QRect(0, 0, 400, 400), {704, 576}, QRect(0, 37, 400, 327)},   // bars above and below
        {QRect(10, 20, 800, 288), {704, 576}, QRect(234, 20, 352, 288)},  // bars left and right
        {QRect(0, 0, 352, 240), {352, 240}, QRect(0, 0, 352, 240)},
        {QRect(0, 0, 300, 300), {0, 0}, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(CChildCamDispDlg::PictureRect(c.panel, c.picture.width(), c.picture.height())), Text(c.expected))
            << Text(c.panel);
}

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

        // On a small screen the page scrolls, and the picture with it.
        dialog->resize(1024, 600);
        ExpectToldWhereThePictureIs(panel, "made small");
        QScrollBar* bar = dialog->findChild<QScrollArea*>("pageScroll")->verticalScrollBar();
        // At 1024×600 the page must be taller than the view, or the scrolling steps prove nothing.
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(bar->maximum() / 2);
        ExpectToldWhereThePictureIs(panel, "scrolled");
        bar->setValue(0);
        ExpectToldWhereThePictureIs(panel, "scrolled back");

        // Away to a page without live video, where the dialog is made smaller, and back.
        dialog->ShowPage(CDlgConfigMain::PageInfoHdd);
        dialog->resize(1024, 768);
        dialog->move(0, 0);
        // The pause lets the window system settle the move and resize while the picture page is
        // hidden.
        QTest::qWait(20);
        dialog->ShowPage(index);
        ExpectToldWhereThePictureIs(panel, "shown again");
    }
    const std::set<int> expected{CDlgConfigMain::PageCamera, CDlgConfigMain::PageFrame, CDlgConfigMain::PageMotion};
    // std::includes only requires these three pages to have a preview; other pages may have one
    // too.
    EXPECT_TRUE(std::includes(withPreview.begin(), withPreview.end(), expected.begin(), expected.end()));
}

TEST_F(PreviewPlacementTest, RemotelyEachPageAsksTheRecorderForItsCamera)
{
    CConfigApp& app = GetConfigApp();
    app.m_nConfigType = 0;
    // The session is deleted in TearDown through the application pointer.
    auto* session = new FakeSession;
    app.m_pSession = session;
    Open();
    int camera = 2;
    for (const auto& [index, factory] : DefaultPageFactories()) {
        SCOPED_TRACE(index);
        // The current camera changes before each page, so each SetCamMask can be tied to its page;
        // the first page gets camera 3.
        app.m_nCurCamera = ++camera;
        dialog->ShowPage(index);
        const CLivePreview* preview = dialog->Page(index)->Preview();
        if (!preview)
            continue;
        EXPECT_EQ(preview->Camera(), camera);
        ASSERT_FALSE(session->Matching("SetCamMask").isEmpty());
        // Only the newest SetCamMask is checked, so the page must send it after the current camera
        // was set.
        EXPECT_EQ(session->Matching("SetCamMask").last(), QStringLiteral("SetCamMask %1").arg(camera));
    }
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 1).isEmpty()) << "the host shows only its own cameras";
}

} // namespace
