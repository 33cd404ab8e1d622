/*
 * Tests two setup-window widgets: CChildDialog, a panel placed exactly over a placeholder on a
 * page, and CxSkinButton, a button drawn from images through a colour-keyed mask. ProbePanel
 * records when OnInitDialog runs and where the panel sits at that moment. The button tests put
 * each button on a plain page painted with CSetupPage's background and grab it, so any masked
 * pixel shows the page colour and a face pixel shows its image. Helpers build solid images and a
 * corner mask, send hover events directly, and find the pixels where two shots differ.
 */
#include "basefixture.h"

#include "app/configapp.h"
#include "setupwnd/childdialog.h"
#include "setupwnd/setuppage.h"
#include "setupwnd/xskinbutton.h"

#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A panel that records how and when it was initialised.
class ProbePanel : public CChildDialog
{
public:
    // Lets a test check that set-up ran once and no more.
    int initCalls = 0;
    // Parent and geometry as they were during set-up, to show the panel was placed before its
    // controls were made.
    QWidget* parentAtInit = nullptr;
    QRect geometryAtInit;
    // A control inside the panel, for the key tests to type into.
    QLineEdit* edit = nullptr;

protected:
    bool OnInitDialog() override
    {
        // The base set-up runs first; the probe records only after it.
        CChildDialog::OnInitDialog();
        ++initCalls;
        parentAtInit = parentWidget();
        geometryAtInit = geometry();
        edit = new QLineEdit(this);
        edit->setGeometry(4, 4, 80, 22);
        return true;
    }
};

QImage Solid(const QColor& colour, QSize size = QSize(64, 24))
{
    // RGB32 with a default size of 64 x 24, matching the corner mask, so face and mask line up
    // pixel for pixel.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Black where the face shows, white (the pages' key 0xFFFFFF) in a 3 x 3 block
// at every corner.
QImage CornerMask(QSize size = QSize(64, 24))
{
    // Starts all black, then whitens 3 x 3 blocks: for 64 x 24 that is x 0 to 2 and 61 to 63 with
    // y 0 to 2 and 21 to 23.
    QImage mask = Solid(Qt::black, size);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            mask.setPixelColor(x, y, Qt::white);
            mask.setPixelColor(size.width() - 1 - x, y, Qt::white);
            mask.setPixelColor(x, size.height() - 1 - y, Qt::white);
            mask.setPixelColor(size.width() - 1 - x, size.height() - 1 - y, Qt::white);
        }
    }
    return mask;
}

void WriteBmp(const QString& path, const QImage& image)
{
    // The folder is made first because QImage::save does not create folders; the ASSERT ends only
    // this helper, not the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(image.save(path, "BMP"));
}

// A button on a plain page of a known colour, shown, so a grab of the page
// shows what the button lets through.
struct ButtonOnPage
{
    // Declared before the button, which the page owns as a Qt child and deletes with itself.
    QWidget page;
    CxSkinButton* button;

    explicit ButtonOnPage(QSize size = QSize(96, 32))
    {
        // The page is 20 pixels wider and taller than the button, which sits at (10, 10) with a
        // 10-pixel margin of page around it.
        page.resize(size.width() + 20, size.height() + 20);
        CSetupPage::PaintBackground(&page);
        button = new CxSkinButton(&page);
        button->setGeometry(QRect(QPoint(10, 10), size));
        page.show();
    }

    // The button's pixels as drawn over the page.
    QImage Shot() { return page.grab(button->geometry()).toImage(); }
};

// Compares red, green and blue each within the tolerance; alpha is ignored.
bool Near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

void Hover(QWidget* w, bool over)
{
    if (over) {
        // Sent straight to the widget instead of moving the real pointer, so the hover state does
        // not depend on where the mouse is.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
}

// Pixels whose colour differs between the two shots: where the caption is.
QList<QPoint> Differences(const QImage& a, const QImage& b)
{
    // Walks a's dimensions, so both images must be the same size.
    QList<QPoint> points;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                points.append(QPoint(x, y));
    return points;
}

// Empty fixtures that group the panel tests and the button tests under their own names.
class ChildDialogTest : public BaseFixture
{
};

class SkinButtonTest : public BaseFixture
{
};

} // namespace

// ------------------------------------------------------------ child panel

TEST_F(ChildDialogTest, SitsExactlyOverPlaceholderAndInitialisesOnce)
{
    QWidget page;
    page.resize(400, 300);
    auto* placeholder = new QWidget(&page);
    placeholder->setGeometry(30, 40, 200, 120);

    ProbePanel panel;
    // Placing the panel makes it a child of the page rather than a window, gives it the
    // placeholder's rectangle, runs set-up once and hides the placeholder.
    ASSERT_TRUE(panel.CreateGenericChildDialog(&page, placeholder));
    EXPECT_EQ(panel.parentWidget(), &page);
    EXPECT_FALSE(panel.isWindow());
    EXPECT_EQ(panel.geometry(), QRect(30, 40, 200, 120));
    EXPECT_EQ(panel.initCalls, 1);
    EXPECT_EQ(panel.parentAtInit, &page);   // controls are made with the panel in place
    EXPECT_EQ(panel.geometryAtInit, QRect(30, 40, 200, 120));
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_FALSE(panel.isHidden());
    EXPECT_TRUE(panel.IsCreated());

    // A second creation neither moves the panel nor runs the set-up again.
    auto* other = new QWidget(&page);
    other->setGeometry(0, 0, 10, 10);
    // A second creation returns false and leaves the other placeholder shown.
    EXPECT_FALSE(panel.CreateGenericChildDialog(&page, other));
    EXPECT_EQ(panel.initCalls, 1);
    EXPECT_EQ(panel.geometry(), QRect(30, 40, 200, 120));
    EXPECT_FALSE(other->isHidden());
}

TEST_F(ChildDialogTest, PlaceholderInsideAGroupBoxIsMappedToThePage)
{
    QWidget page;
    page.resize(400, 300);
    auto* group = new QGroupBox(QStringLiteral("Link to sensor"), &page);
    group->setGeometry(50, 60, 300, 200);
    auto* inner = new QWidget(group);
    inner->setGeometry(13, 20, 100, 50);

    ProbePanel panel;
    ASSERT_TRUE(panel.CreateGenericChildDialog(&page, inner));
    EXPECT_EQ(panel.parentWidget(), &page);
    // The group box sits at (50, 60) and the placeholder at (13, 20) inside it, so the panel lands
    // at (63, 80) on the page.
    EXPECT_EQ(panel.geometry(), QRect(63, 80, 100, 50));
}

TEST_F(ChildDialogTest, GroupBoxPlaceholderKeepsItsCaptionVisible)
{
    QWidget page;
    page.resize(400, 300);
    auto* group = new QGroupBox(QStringLiteral("Link to control"), &page);
    group->setGeometry(10, 10, 200, 100);

    ProbePanel panel;
    // When the placeholder is a group box it stays shown, caption and all, and the panel takes its
    // rectangle.
    ASSERT_TRUE(panel.CreateGenericChildDialog(&page, group));
    EXPECT_FALSE(group->isHidden());
    EXPECT_EQ(panel.geometry(), group->geometry());
}

TEST_F(ChildDialogTest, RefusesWhatCannotBePlaced)
{
    QWidget page;
    QWidget elsewhere;
    auto* foreign = new QWidget(&elsewhere);
    auto* own = new QWidget(&page);

    struct Case
    {
        const char* name;
        QWidget* page;
        QWidget* placeholder;
    };
    const Case cases[] = {
        {"no page", nullptr, own},
        {"no placeholder", &page, nullptr},
        {"placeholder of another window", &page, foreign},
        {"the page itself", &page, &page},
    };
    // Each refused placement leaves the panel uncreated and unparented, and set-up never runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbePanel panel;
        EXPECT_FALSE(panel.CreateGenericChildDialog(c.page, c.placeholder));
        EXPECT_EQ(panel.initCalls, 0);
        EXPECT_FALSE(panel.IsCreated());
        EXPECT_EQ(panel.parentWidget(), nullptr);
    }
    // A refused placeholder is not hidden.
    EXPECT_FALSE(foreign->isHidden());
}

TEST_F(ChildDialogTest, HiddenPlaceholderStillFollowsTheLayout)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* placeholder = new QWidget(&page);
    layout->addWidget(placeholder);
    page.resize(300, 200);
    page.show();
    const QRect before = placeholder->geometry();

    ProbePanel panel;
    // Taken while the page is shown and laid out, so the panel matches the placeholder's laid-out
    // rectangle.
    ASSERT_TRUE(panel.CreateGenericChildDialog(&page, placeholder));
    EXPECT_EQ(panel.geometry(), before);

    page.resize(500, 400);
    // Processing events lets the layout run, and it still resizes the placeholder although it is
    // hidden.
    QCoreApplication::processEvents();
    EXPECT_GT(placeholder->width(), before.width());
    EXPECT_GT(placeholder->height(), before.height());
}

TEST_F(ChildDialogTest, EnterAndEscapeNeverCloseThePanelOrItsPage)
{
    QDialog page;   // pages are dialogs too: the keys must not reach them either
    page.resize(400, 300);
    auto* placeholder = new QWidget(&page);
    placeholder->setGeometry(10, 10, 200, 100);
    ProbePanel panel;
    ASSERT_TRUE(panel.CreateGenericChildDialog(&page, placeholder));
    page.show();

    QSignalSpy panelFinished(&panel, &QDialog::finished);
    QSignalSpy pageFinished(&page, &QDialog::finished);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // Each key goes both to the panel and to the edit inside it.
        for (QWidget* target : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(panel.edit)}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(panel.isVisible());
            EXPECT_TRUE(page.isVisible());
        }
    }
    // No finished signal means neither dialog ran accept, reject or done.
    EXPECT_EQ(panelFinished.count(), 0);
    EXPECT_EQ(pageFinished.count(), 0);

    // Ordinary keys still reach the panel's controls.
    QTest::keyClicks(panel.edit, QStringLiteral("ab"));
    EXPECT_EQ(panel.edit->text(), QStringLiteral("ab"));
}

TEST_F(ChildDialogTest, PaintsOnThePageBackground)
{
    QWidget page;
    page.resize(300, 200);
    auto* placeholder = new QWidget(&page);
    placeholder->setGeometry(20, 20, 150, 100);
    ProbePanel panel;
    ASSERT_TRUE(panel.CreateGenericChildDialog(&page, placeholder));
    page.show();

    const QImage shot = panel.grab().toImage();
    // A point near the panel's lower right corner, clear of the edit at (4, 4, 80, 22), shows the
    // expected background grey.
    EXPECT_EQ(shot.pixelColor(140, 90), QColor(243, 243, 243));
}

// ----------------------------------------------------------- skin button

TEST_F(SkinButtonTest, DrawModeFollowsStateInOrderOfPrecedence)
{
    struct Case
    {
        const char* name;
        bool enabled, on, over, pressed;
        int mode;
    };
    // Cases in order of precedence: a disabled button wins over on and hover, on wins over hover,
    // and a press while hovered draws as down.
    const Case cases[] = {
        {"idle", true, false, false, false, CxSkinButton::DrawNormal},
        {"hovered", true, false, true, false, CxSkinButton::DrawOver},
        {"pressed", true, false, true, true, CxSkinButton::DrawDown},
        {"on", true, true, false, false, CxSkinButton::DrawDown},
        {"on and hovered", true, true, true, false, CxSkinButton::DrawDown},
        {"disabled", false, false, false, false, CxSkinButton::DrawDisabled},
        {"disabled while on and hovered", false, true, true, false, CxSkinButton::DrawDisabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnPage bp;
        CxSkinButton& b = *bp.button;
        // The on state is set before enabling, so each case sets both no matter which order the
        // button needs.
        b.SetEnableBtn(c.on);
        b.SetEnable(c.enabled);
        Hover(&b, c.over);
        if (c.pressed)
            QTest::mousePress(&b, Qt::LeftButton);
        EXPECT_EQ(b.GetDrawMode(), c.mode);
        if (c.pressed)
            QTest::mouseRelease(&b, Qt::LeftButton);
    }
}

TEST_F(SkinButtonTest, LeavingEndsTheOverLook)
{
    ButtonOnPage bp;
    Hover(bp.button, true);
    Hover(bp.button, false);
    EXPECT_EQ(bp.button->GetDrawMode(), CxSkinButton::DrawNormal);
}

TEST_F(SkinButtonTest, ClickSignalsButLeavesTheOnStateToTheOwner)
{
    ButtonOnPage bp;
    CxSkinButton& b = *bp.button;
    QSignalSpy clicked(&b, &QAbstractButton::clicked);

    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // A click signals but leaves the on state as it was.
    EXPECT_EQ(b.GetEnable(), 0);

    // Any non-zero value reads back as on, here 5 as 1.
    b.SetEnableBtn(5);
    EXPECT_EQ(b.GetEnable(), 1);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(b.GetEnable(), 1);
    b.SetEnableBtn(0);
    EXPECT_EQ(b.GetEnable(), 0);

    b.SetEnable(0);
    EXPECT_FALSE(b.isEnabled());
    // A disabled button ignores the click, so the count stays at 2.
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
    b.SetEnable(1);
    EXPECT_TRUE(b.isEnabled());
}

TEST_F(SkinButtonTest, EachStateShowsItsImageAndTheMaskLetsThePageThrough)
{
    ButtonOnPage bp(QSize(64, 24));
    CxSkinButton& b = *bp.button;
    const QColor normal(200, 40, 40), over(40, 200, 40), down(40, 40, 200), disabled(120, 120, 40);
    // Key 0xFFFFFF makes the mask's white corners transparent and leaves its black area showing
    // the face.
    b.SetSkinInfo(QString(), QString(), QStringLiteral("CommonDisplay"), QString(), 0xFFFFFF, Solid(normal),
                  Solid(over), Solid(down), Solid(disabled), CornerMask());

    struct Case
    {
        const char* name;
        std::function<void()> set;
        QColor face;
    };
    // The cases run in order on one button, each undoing what the one before set.
    const Case cases[] = {
        {"normal", [] {}, normal},
        {"over", [&] { Hover(&b, true); }, over},
        {"on", [&] { Hover(&b, false); b.SetEnableBtn(1); }, down},
        {"disabled", [&] { b.SetEnableBtn(0); b.SetEnable(0); }, disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        const QImage shot = bp.Shot();
        // (32, 12) is the centre of the face; (0, 0) and (63, 23) fall in masked corners; (3, 3)
        // lies just past a 3 x 3 corner block and shows the face.
        EXPECT_EQ(shot.pixelColor(32, 12), c.face);
        EXPECT_EQ(shot.pixelColor(0, 0), QColor(CSetupPage::kBackground));
        EXPECT_EQ(shot.pixelColor(63, 23), QColor(CSetupPage::kBackground));
        EXPECT_EQ(shot.pixelColor(3, 3), c.face);
    }
}

TEST_F(SkinButtonTest, MaskKeyIsTheColourThatTurnsTransparent)
{
    // With black as the key the same mask works the other way round.
    ButtonOnPage bp(QSize(64, 24));
    const QColor face(200, 40, 40);
    // With black as the key the mask's black area turns transparent, so the centre shows the page
    // and the white corners show the face.
    bp.button->SetSkinInfo(QString(), QString(), QString(), QString(), 0x000000, Solid(face), QImage(), QImage(),
                           QImage(), CornerMask());
    const QImage shot = bp.Shot();
    EXPECT_EQ(shot.pixelColor(0, 0), face);
    EXPECT_EQ(shot.pixelColor(32, 12), QColor(CSetupPage::kBackground));
}

TEST_F(SkinButtonTest, StretchedFaceKeepsItsCorners)
{
    // A 64 x 24 face with 3-pixel transparent corners and a one-pixel dark
    // edge, drawn much larger and much smaller than the image.
    QImage face = Solid(QColor(200, 40, 40));
    // Rows 0 and 23, the top and bottom edges, are painted dark blue.
    for (int x = 0; x < 64; ++x) {
        face.setPixelColor(x, 0, Qt::darkBlue);
        face.setPixelColor(x, 23, Qt::darkBlue);
    }
    // Three sizes: stretched, shrunk, and the image's own size.
    for (QSize size : {QSize(240, 60), QSize(30, 12), QSize(64, 24)}) {
        SCOPED_TRACE(size.width());
        ButtonOnPage bp(size);
        bp.button->SetSkinInfo(QString(), QString(), QString(), QString(), 0xFFFFFF, face, QImage(), QImage(),
                               QImage(), CornerMask());
        const QImage shot = bp.Shot();
        const int w = size.width(), h = size.height();
        for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(shot.pixelColor(corner), QColor(CSetupPage::kBackground)) << corner.x() << "," << corner.y();
        // The edge stays one image pixel thick: not smeared over the middle.
        EXPECT_EQ(shot.pixelColor(w / 2, 0), QColor(Qt::darkBlue));
        EXPECT_EQ(shot.pixelColor(w / 2, 1), QColor(200, 40, 40));
        EXPECT_EQ(shot.pixelColor(w / 2, h / 2), QColor(200, 40, 40));
    }
}

TEST_F(SkinButtonTest, CaptionContrastsWithEveryFace)
{
    // Light faces get a dark caption and dark faces a light one; disabled
    // captions are dimmed towards the face.
    struct Case
    {
        const char* name;
        QColor face;
        bool disabled;
        bool darkInk;
    };
    const Case cases[] = {
        {"dark grey", QColor(50, 52, 56), false, false},
        {"blue", QColor(30, 110, 210), false, false},
        {"orange", QColor(250, 160, 30), false, true},
        {"pale", QColor(235, 235, 235), false, true},
        {"dark grey disabled", QColor(50, 52, 56), true, false},
        {"pale disabled", QColor(235, 235, 235), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnPage bp(QSize(96, 32));
        CxSkinButton& b = *bp.button;
        // A blank shot and a captioned shot of the same face differ only where the caption is
        // drawn.
        b.SetSkinInfo(QString(), QString(), QString(), QString(), 0xFFFFFF, Solid(c.face), QImage(), QImage(),
                      QImage(), QImage());
        b.SetEnable(!c.disabled);
        const QImage blank = bp.Shot();
        b.SetSkinInfo(QString(), QString(), QString(), QStringLiteral("Cam12"), 0xFFFFFF, Solid(c.face), QImage(),
                      QImage(), QImage(), QImage());
        const QImage captioned = bp.Shot();

        const QList<QPoint> ink = Differences(blank, captioned);
        ASSERT_FALSE(ink.isEmpty());
        // The strongest caption pixel.
        int best = c.darkInk ? 255 : 0;
        for (QPoint p : ink) {
            const int g = qGray(captioned.pixel(p));
            best = c.darkInk ? qMin(best, g) : qMax(best, g);
        }
        const int faceGray = qGray(c.face.rgb());
        const int contrast = qAbs(best - faceGray);
        // A disabled caption must still contrast by more than 40 grey levels but less than 140; an
        // enabled one by more than 140.
        if (c.disabled) {
            EXPECT_GT(contrast, 40);
            EXPECT_LT(contrast, 140);
        } else {
            EXPECT_GT(contrast, 140);
        }
        EXPECT_EQ(best < faceGray, c.darkInk);
        // Centred: the caption's box is centred on the button within a pixel or two.
        QRect box;
        for (QPoint p : ink)
            box |= QRect(p, QSize(1, 1));
        // The button is 96 x 32, so the caption's box must centre on (48, 16) within two pixels.
        EXPECT_LE(qAbs(box.center().x() - 48), 2);
        EXPECT_LE(qAbs(box.center().y() - 16), 2);
    }
}

TEST_F(SkinButtonTest, MissingImagesFallBackToAFlatFaceThatShowsEveryState)
{
    ButtonOnPage bp(QSize(64, 24));
    CxSkinButton& b = *bp.button;
    b.SetSkinInfo(QString(), QString(), QStringLiteral("ConfigCam"), QStringLiteral("Cam1"), 0xFFFFFF, QImage(),
                  QImage(), QImage(), QImage(), QImage());

    // Left of the centred caption, so only the face colour is read.
    const QPoint probe(4, 12);   // face, clear of the caption
    const QColor normal = bp.Shot().pixelColor(probe);
    Hover(&b, true);
    const QColor over = bp.Shot().pixelColor(probe);
    Hover(&b, false);
    b.SetEnableBtn(1);
    const QColor on = bp.Shot().pixelColor(probe);
    b.SetEnableBtn(0);
    b.SetEnable(0);
    const QColor off = bp.Shot().pixelColor(probe);

    const QColor page(CSetupPage::kBackground);
    // Each state's flat face differs from the page by more than 20 in at least one channel.
    for (const QColor& c : {normal, over, on, off})
        EXPECT_FALSE(Near(c, page, 20)) << c.name().toStdString();
    EXPECT_NE(normal, over);
    EXPECT_NE(normal, on);
    EXPECT_NE(normal, off);
    EXPECT_NE(over, on);
}

TEST_F(SkinButtonTest, MissingOverAndDisabledImagesUseTheNormalOne)
{
    ButtonOnPage bp(QSize(64, 24));
    CxSkinButton& b = *bp.button;
    const QColor normal(200, 40, 40);
    // Only normal and down images are given; the down image is blue but is shown only when the
    // button is on.
    b.SetSkinInfo(QString(), QString(), QString(), QString(), 0xFFFFFF, Solid(normal), QImage(),
                  Solid(Qt::blue), QImage(), QImage());
    Hover(&b, true);
    EXPECT_EQ(bp.Shot().pixelColor(32, 12), normal);
    Hover(&b, false);
    b.SetEnable(0);
    EXPECT_EQ(bp.Shot().pixelColor(32, 12), normal);
}

TEST_F(SkinButtonTest, TextsNameTheGroupAndTheCaption)
{
    QWidget panel;
    for (int cam = 1; cam <= 3; ++cam) {
        auto* b = new CxSkinButton(&panel);
        b->SetSkinInfo(QStringLiteral("ConfigCam"), QStringLiteral("Cam%1").arg(cam), QStringLiteral("ConfigCam"),
                       QStringLiteral("Cam%1").arg(cam), 0xFFFFFF, QImage(), QImage(), QImage(), QImage(), QImage());
    }
    auto* group = new CxSkinButton(&panel);
    group->SetSkinInfo(QStringLiteral("GroupPre"), QStringLiteral("<"), QStringLiteral("GroupPre"),
                       QStringLiteral("<"), 0xFFFFFF, QImage(), QImage(), QImage(), QImage(), QImage());

    // Buttons are found by their set name, and the caption gives the text and accessible name.
    const auto cams = panel.findChildren<CxSkinButton*>(QStringLiteral("ConfigCam"));
    ASSERT_EQ(cams.size(), 3);
    EXPECT_EQ(cams[1]->text(), QStringLiteral("Cam2"));
    EXPECT_EQ(cams[1]->accessibleName(), QStringLiteral("Cam2"));
    EXPECT_EQ(group->objectName(), QStringLiteral("GroupPre"));

    // Re-skinning (the selector's next group) replaces the caption.
    cams[0]->SetSkinInfo(QStringLiteral("ConfigCam"), QStringLiteral("Cam17"), QStringLiteral("ConfigCam"),
                         QStringLiteral("Cam17"), 0xFFFFFF, QImage(), QImage(), QImage(), QImage(), QImage());
    EXPECT_EQ(cams[0]->text(), QStringLiteral("Cam17"));
}

TEST_F(SkinButtonTest, OwnImagesBelowTheBaseFolderReplaceTheSharedOnes)
{
    const QColor shared(200, 40, 40), sharedDown(40, 40, 200), own(20, 180, 20), stray(250, 0, 250);
    // A button's own down image sits under the base folder in GUI/<set>/<name>_Down.bmp.
    WriteBmp(PathInBase(QStringLiteral("GUI/ConfigCam/Cam1_Down.bmp")), Solid(own));
    // Files a bad name could reach outside GUI/<set>/.
    WriteBmp(PathInBase(QStringLiteral("evil_Down.bmp")), Solid(stray));
    // Stray images sit where a set or name containing ".." or a separator could lead; every such
    // case must keep the shared down image.
    WriteBmp(PathInBase(QStringLiteral("GUI/evil_Down.bmp")), Solid(stray));

    struct Case
    {
        const char* name;
        QString set, image;
        QColor down;
    };
    const Case cases[] = {
        {"own down image", QStringLiteral("ConfigCam"), QStringLiteral("Cam1"), own},
        {"no own image for this camera", QStringLiteral("ConfigCam"), QStringLiteral("Cam2"), sharedDown},
        {"no set", QString(), QStringLiteral("Cam1"), sharedDown},
        {"parent folder as set", QStringLiteral(".."), QStringLiteral("evil"), sharedDown},
        {"current folder as set", QStringLiteral("."), QStringLiteral("evil"), sharedDown},
        {"separator in the set", QStringLiteral("ConfigCam/.."), QStringLiteral("evil"), sharedDown},
        {"separator in the name", QStringLiteral("ConfigCam"), QStringLiteral("../evil"), sharedDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnPage bp(QSize(64, 24));
        CxSkinButton& b = *bp.button;
        // The base folder is set before skinning, so each case looks for its own images there.
        b.m_strBaseDir = BaseDir();
        b.SetSkinInfo(c.set, c.image, QStringLiteral("ConfigCam"), QString(), 0xFFFFFF, Solid(shared), QImage(),
                      Solid(sharedDown), QImage(), QImage());
        // Only down images exist on disk, so the normal look always comes from the shared image.
        EXPECT_EQ(bp.Shot().pixelColor(32, 12), shared);
        b.SetEnableBtn(1);
        EXPECT_EQ(bp.Shot().pixelColor(32, 12), c.down);
    }
}

// The shipped demo skins, loaded the way the application loads them.
TEST_F(SkinButtonTest, DemoSkinsLoadAndEveryStateHasAReadableCaption)
{
    // Mode 1 is traced as local and 2 as remote; each loads the demo bitmaps afresh.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "local" : "remote");
        for (const char* name : {"GUI_Normal", "GUI_Over", "GUI_Down", "GUI_Mask", "CMS_Normal", "CMS_Over",
                                 "CMS_Down", "CMS_Mask"}) {
            const QString rel = QStringLiteral("GUI/%1.bmp").arg(QLatin1String(name));
            // The old copy is removed first because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(PathInBase(rel));
            QDir().mkpath(PathInBase(QStringLiteral("GUI")));
            ASSERT_TRUE(QFile::copy(QStringLiteral(DVR_SOURCE_DIR "/src/res/demo/") + rel, PathInBase(rel)));
        }
        CConfigApp& app = GetConfigApp();
        // The app is reset and its loaded flag cleared so LoadSkin reads the files again with this
        // mode's config type.
        app.ExitInstance();
        app.m_bSkinLoaded = false;
        app.m_nConfigType = mode;
        ASSERT_TRUE(app.LoadSkin());
        // Every loaded image must be present and 64 x 24.
        for (const QImage& image : app.m_bmpSkin) {
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(64, 24));
        }

        ButtonOnPage bp(QSize(64, 24));
        CxSkinButton& b = *bp.button;
        b.m_strBaseDir = BaseDir();
        const auto& skin = app.m_bmpSkin;
        auto skinWith = [&](const QString& caption) {
            // The five images go in the order SetSkinInfo takes them: normal, over, down,
            // disabled, mask.
            b.SetSkinInfo(QStringLiteral("ConfigCam"), QStringLiteral("Cam1"), QStringLiteral("ConfigCam"), caption,
                          0xFFFFFF, skin[0], skin[1], skin[2], skin[3], skin[4]);
        };
        const std::function<void()> states[] = {
            [] {},
            [&] { Hover(&b, true); },
            [&] { Hover(&b, false); b.SetEnableBtn(1); },
        };
        // States build on one another: idle, then hovered, then left and switched on.
        for (const auto& set : states) {
            set();
            // Re-skinned without and then with a caption in each state, so the two shots differ
            // only by the caption.
            skinWith(QString());
            const QImage blank = bp.Shot();
            skinWith(QStringLiteral("Cam1"));
            const QImage captioned = bp.Shot();
            SCOPED_TRACE(b.GetDrawMode());

            EXPECT_EQ(blank.pixelColor(0, 0), QColor(CSetupPage::kBackground));   // rounded corner
            const QList<QPoint> ink = Differences(blank, captioned);
            ASSERT_FALSE(ink.isEmpty());
            int contrast = 0;
            for (QPoint p : ink)
                contrast = qMax(contrast, qAbs(qGray(captioned.pixel(p)) - qGray(blank.pixel(p))));
            EXPECT_GT(contrast, 140);
        }
    }
}
