/*
 * Exercises the motion setup page. Each Open builds a fresh page at a fixed size, creates and
 * shows it, waits until it is exposed and clears the host's message log, so later checks see only
 * what the test caused. Helpers map panel coordinates to widget points for drawing areas with the
 * mouse, feed synthetic flicker frames through AnalyseFrame while reading the level graph, and
 * join the five per-camera area codes into one text. The cases cover captions and keyboard reach,
 * stored area texts, camera switching, sensitivity, move time, the reaction mask, tracking rules,
 * level measurement, the alarm sound, and remote and board limits.
 */
#include "camerapagefixture.h"
#include "fakesession.h"
#include "fakesoundplayer.h"
#include "motionframes.h"
#include "scriptedprompter.h"
#include "wavebytes.h"

#include "controls/stripchartctrl.h"
#include "pages/camera/childcammotiondlg.h"
#include "pages/camera/childselcamera.h"
#include "pages/camera/setupmotiondlg.h"
#include "setupwnd/livepreview.h"
#include "setupwnd/xskinbutton.h"
#include "store/framebudget.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using Rect = CMotionAreaCtrl::Rect;

std::string Rects(const QStringList& texts)
{
    // Joins with commas so an expected list compares directly with StoredRects.
    return texts.join(u',').toStdString();
}

// One setting code per area slot, slots 0 to 4 in order.
const char* const kRectCodes[] = {"500002", "500003", "500004", "500005", "500006"};

class SetupMotionDlgTest : public CameraPageFixture
{
protected:
    void SetUp() override
    {
        CameraPageFixture::SetUp();
        GetConfigApp().m_HwInfo.videoStandard = 2;
    }

    void TearDown() override
    {
        // Destroys the page first, then deletes any session a test installed and clears the
        // pointer, so the next test starts with none.
        page.reset();
        delete GetConfigApp().m_pSession;
        GetConfigApp().m_pSession = nullptr;
        CameraPageFixture::TearDown();
    }

    CSetupMotionDlg& Open()
    {
        // Dropping the old page before building the new one keeps two pages from existing at once,
        // since make_unique runs before the assignment would free the old one.
        page.reset();
        page = std::make_unique<CSetupMotionDlg>(nullptr);
        page->resize(790, 640);
        page->Create();
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        host.messages.clear();
        return *page;
    }

    template <typename T>
    T* Find(const char* name) const
    {
        T* widget = page->findChild<T*>(name);
        // EXPECT rather than ASSERT: a missing widget is reported by name and null comes back.
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    CChildCamMotionDlg* Area() const { return page->findChild<CChildCamMotionDlg*>(); }
    CStripChartCtrl* Graph() const { return Find<CStripChartCtrl>("motionGraph"); }
    QCheckBox* Check(const char* name) const { return Find<QCheckBox>(name); }

    // The widget point of a point in panel coordinates.
    QPoint At(QPoint panel) const
    {
        const QSize size = Area()->PanelSize();
        // Scales each axis from panel size to widget size, rounding to nearest by adding half the
        // divisor; for example, a 352-wide panel shown 704 pixels wide maps x 10 to (7040 + 176) /
        // 352 = 20.
        return {(panel.x() * Area()->width() + size.width() / 2) / size.width(),
                (panel.y() * Area()->height() + size.height() / 2) / size.height()};
    }
    // Press, move and release on the page's picture, in panel coordinates.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(Area(), Qt::LeftButton, {}, At(from));
        // The midpoint move makes the drag pass through an intermediate position before it ends.
        QTest::mouseMove(Area(), At((from + to) / 2));
        QTest::mouseMove(Area(), At(to));
        QTest::mouseRelease(Area(), Qt::LeftButton, {}, At(to));
    }

    void ClickCamera(int camera)
    {
        QTest::mouseClick(page->findChild<CChildSelCamera*>()->CameraButton(camera), Qt::LeftButton);
    }

    std::string StoredRects(int camera)
    {
        QStringList texts;
        for (const char* code : kRectCodes)
            texts << Value(code, camera);
        return texts.join(u',').toStdString();
    }

    // The levels plotted for count frames.
    QList<int> Feed(const FlickerFrames& frames, int count)
    {
        QList<int> levels;
        for (int n = 0; n < count; ++n) {
            const QByteArray frame = frames.Frame(n);
            // Frames are passed as format 2; a later case shows format 7 measured as level 0.
            page->AnalyseFrame(reinterpret_cast<const uint8_t*>(frame.constData()), frames.width, frames.height, 2);
            // Records the graph's value at index 0 after each frame, truncated to an integer.
            levels << int(Graph()->Value(0));
        }
        return levels;
    }

    void TypeMoveTime(const QString& text)
    {
        QLineEdit* edit = Find<QLineEdit>("moveTimeEdit");
        edit->setFocus();
        edit->selectAll();
        // Deleting the selection first makes the typed text replace the whole field.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Forgets what earlier cases stored.
    void DropStaged()
    {
        page.reset();
        // The page goes first, then the staged configuration is cancelled, so values from earlier
        // cases are gone.
        ASSERT_TRUE(GetConfigApp().m_ConfigDB.AppayCancel());
    }

    std::unique_ptr<CSetupMotionDlg> page;
};

TEST_F(SetupMotionDlgTest, CaptionsComeFromTheLanguageFileAndEveryControlCanBeReached)
{
    Open();
    const std::pair<const char*, const char*> groups[] = {
        {"motionGroup", "G010001"}, {"sensitivityGroup", "G010014"}, {"waveGroup", "G010024"}};
    for (const auto& [name, key] : groups)
        EXPECT_EQ(Find<QGroupBox>(name)->title(), GetLangText(key)) << name;
    const std::pair<const char*, const char*> texts[] = {
        {"beepCheck", "G010002"},     {"waveCheck", "G010003"},      {"controlCheck", "G010004"},
        {"hideAreaCheck", "G010005"}, {"emailCheck", "G010007"},     {"trackingCheck", "G010009"},
        {"loadWaveButton", "G010027"}, {"playButton", "G010028"},    {"clearButton", "G010029"},
        {"fullButton", "G010030"},
    };
    for (const auto& [name, key] : texts)
        EXPECT_EQ(Find<QAbstractButton>(name)->text(), GetLangText(key)) << name;
    const std::pair<const char*, const char*> labels[] = {
        {"presetLabel", "G010010"}, {"secondLabel", "G010011"}, {"lowLabel", "G010015"}, {"highLabel", "G010016"}};
    for (const auto& [name, key] : labels)
        EXPECT_EQ(Find<QLabel>(name)->text(), GetLangText(key)) << name;
    // The hidden-indicator box stays hidden on this page, yet its bit is still shown and kept, as
    // the mask case checks.
    EXPECT_FALSE(Check("hideIndicatorCheck")->isVisibleTo(page.get()));

    // Drawing is mouse-only, and the picture says so.
    EXPECT_TRUE(Area()->toolTip().contains(GetLangText("G020001")));
    // Counts every visible widget reachable by Tab and requires each one to expose a non-empty
    // accessible name.
    int reachable = 0;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page.get()) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        ++reachable;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(face) << w->objectName().toStdString();
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << w->metaObject()->className() << ' '
                                                              << w->objectName().toStdString();
    }
    EXPECT_GE(reachable, 12);
    for (const char* name : {"sensitivitySlider", "moveTimeEdit", "beepCheck", "fullButton", "clearButton"})
        EXPECT_TRUE(Find<QWidget>(name)->focusPolicy() & Qt::TabFocus) << name;
    EXPECT_TRUE(Area()->focusPolicy() & Qt::TabFocus);

    // The level graph: 0 to 5, plotted white on blue.
    EXPECT_EQ(Graph()->Lower(), 0.0);
    EXPECT_EQ(Graph()->Upper(), 5.0);
    const QImage graph = Graph()->grab().toImage();
    const QRect plot = Graph()->PlotRect();
    // A pixel a third of the way down the plot, near its left edge, is expected to be pure blue.
    EXPECT_EQ(graph.pixelColor(plot.left() + 3, plot.top() + plot.height() / 3 + 2), QColor(0, 0, 255));
}

TEST_F(SetupMotionDlgTest, AreasDrawnWithTheMouseAreStoredAsTheirTextsAtMostFive)
{
    // Each text holds four three-digit picture coordinates followed by the four panel coordinates
    // drawn. Panel (10, 20)-(110, 70) becomes picture (20, 40)-(220, 140) on 480 lines, while on
    // 576 lines y is scaled by 2.4, giving 48 and 168.
    struct Case { uint32_t standard; const char* first; } cases[] = {
        {2, "020040220140010020110070"},  // 480 lines
        {1, "020048220168010020110070"},  // 576 lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard);
        GetConfigApp().m_HwInfo.videoStandard = c.standard;
        // Starting each standard with nothing staged keeps the first standard's areas out of the
        // second.
        DropStaged();
        Open();
        Drag({10, 20}, {110, 70});
        EXPECT_EQ(Area()->SelectedIndex(), 0);
        ASSERT_TRUE(page->SaveMotionData());
        EXPECT_EQ(StoredRects(0), Rects({c.first, "", "", "", ""}));

        // Five more tries: the last finds no free place.
        for (int i = 0; i < 5; ++i)
            Drag({10 + 60 * i, 150}, {60 + 60 * i, 200});
        page->SaveMotionData();
        QStringList texts{c.first};
        for (int i = 1; i < 5; ++i)
            texts << Area()->RectText(i);
        EXPECT_EQ(StoredRects(0), texts.join(u',').toStdString());
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(texts[i].mid(12), QString::number(10 + 60 * (i - 1)).rightJustified(3, u'0') + "150"
                                            + QString::number(60 + 60 * (i - 1)).rightJustified(3, u'0') + "200");
        // Slot 4 holds the fourth extra drag, at x 10 + 60 × 3 = 190 to 240.
        EXPECT_EQ(Area()->Rectangle(4), (Rect{190, 150, 240, 200}));
    }
    // The recording frame page may switch the standard while the page lives.
    GetConfigApp().m_HwInfo.videoStandard = 2;
    // The page was opened on 576 lines, yet saving now writes the 480-line text, because picture
    // coordinates follow the standard at save time.
    page->SaveMotionData();
    EXPECT_EQ(Value("500002", 0), QString::fromLatin1(cases[0].first));
}

TEST_F(SetupMotionDlgTest, ClearAndFullAreaButtons)
{
    Open();
    Drag({10, 20}, {110, 70});
    Drag({200, 20}, {300, 70});
    QTest::mouseClick(Find<QPushButton>("fullButton"), Qt::LeftButton);
    page->SaveMotionData();
    // The full area spans panel (2, 2)-(350, 238), stored as picture (4, 4)-(700, 476), and
    // replaces both drawn areas.
    EXPECT_EQ(StoredRects(0), Rects({"004004700476002002350238", "", "", "", ""}));
    EXPECT_EQ(Area()->SelectedIndex(), 0);

    // By keyboard.
    QPushButton* clear = Find<QPushButton>("clearButton");
    clear->setFocus();
    QTest::keyClick(clear, Qt::Key_Space);
    page->SaveMotionData();
    EXPECT_EQ(StoredRects(0), Rects({"", "", "", "", ""}));
    EXPECT_EQ(Area()->SelectedIndex(), -1);
}

TEST_F(SetupMotionDlgTest, EachCameraKeepsItsOwnAreasAndSettings)
{
    Preset("500002", 1, "000000000000050050150150");
    Preset("500003", 1, "");
    Preset("500004", 1, "12345");  // too short to be an area
    Preset("500007", 1, "3");
    // Mask 33 is 32 + 1: the wave and beep boxes are ticked and the control box is not.
    Preset("500001", 1, "33");
    Preset("500009", 1, "45");
    Open();
    Drag({10, 20}, {110, 70});
    // Switching camera stores camera 0's drawn area, loads camera 1, and sends the host one
    // WM_HOST_COMMAND message.
    ClickCamera(1);
    EXPECT_EQ(StoredRects(0), Rects({"020040220140010020110070", "", "", "", ""}));
    EXPECT_EQ(page->CurrentCamera(), 1);
    EXPECT_EQ(GetConfigApp().m_nCurCamera, 1);
    EXPECT_EQ(page->Preview()->Camera(), 1);
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 1), (QList<FakeHost::Message>{{WM_HOST_COMMAND, 1, 1}}));

    // The stored picture coordinates were zero, so camera 1's area comes from its panel
    // coordinates; the empty and too-short texts leave slots 1 to 4 empty.
    EXPECT_EQ(Area()->Rectangle(0), (Rect{50, 50, 150, 150}));
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(Area()->Rectangle(i).IsEmpty()) << i;
    EXPECT_EQ(Area()->SelectedIndex(), 0);
    EXPECT_EQ(Find<QSlider>("sensitivitySlider")->value(), 3);
    // Slider position 3 gives threshold level 5, that is 320 / 64, matching the sensitivity case.
    EXPECT_EQ(page->ThresholdLevel(), 5);
    EXPECT_TRUE(Check("beepCheck")->isChecked());
    EXPECT_TRUE(Check("waveCheck")->isChecked());
    EXPECT_FALSE(Check("controlCheck")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("moveTimeEdit")->text(), QStringLiteral("45"));

    ClickCamera(0);
    EXPECT_EQ(Area()->Rectangle(0), (Rect{10, 20, 110, 70}));
    EXPECT_TRUE(Area()->Rectangle(1).IsEmpty());
    EXPECT_EQ(Find<QSlider>("sensitivitySlider")->value(), 0);
    EXPECT_FALSE(Check("beepCheck")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("moveTimeEdit")->text(), QStringLiteral("60"));
    // Stored again in picture coordinates worked out from the panel's.
    EXPECT_EQ(Value("500002", 1), QStringLiteral("100100300300050050150150"));
    EXPECT_EQ(Stored("500008", 1), kNone) << "tracking is not this page's to write";
}

TEST_F(SetupMotionDlgTest, SensitivityIsStoredAndSetsTheThreshold)
{
    // The whole picture brightens by 24 between frames: each block sum moves
    // by 16 x 24 = 384, which is motion only where the threshold is below it.
    struct Case { int position; int threshold; bool motion; } cases[] = {
        {0, 512, false}, {1, 448, false}, {2, 384, false}, {3, 320, true}, {4, 256, true},
    };
    FlickerFrames frames;
    // Clear of the last column of blocks, whose sum shares an entry with the
    // first block of the next row.
    frames.bar = QRect(0, 0, 600, frames.height);
    frames.dark = 100;
    frames.bright = 124;
    Open();
    QSlider* slider = Find<QSlider>("sensitivitySlider");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Home);
        for (int i = 0; i < c.position; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_EQ(page->ThresholdLevel() * 64, c.threshold);
        const QList<int> levels = Feed(frames, 5);
        EXPECT_EQ(Graph()->Count(), 5) << "the graph starts again with each sensitivity";
        EXPECT_EQ(levels.mid(0, 2), (QList<int>{0, 0})) << "warming up";
        EXPECT_EQ(levels[4] > 0, c.motion);
        page->SaveMotionData();
        // The slider position itself is what gets stored.
        EXPECT_EQ(Value("500007", 0), QString::number(c.position));
    }
}

TEST_F(SetupMotionDlgTest, MoveTimeIsAtLeastThreeSecondsWhileTracking)
{
    // Typed while tracking is ticked; without tracking the box is off and
    // keeps what was stored.
    struct Case { bool tracking; const char* before; const char* typed; const char* stored; } cases[] = {
        {true, "60", "1", "3"},    {true, "60", "", "3"},    {true, "60", "3", "3"},
        {true, "60", "120", "120"}, {true, "60", "4x5", "45"}, {false, "1", nullptr, "1"},
        {false, "", nullptr, ""},
    };
    // A device stored under 000009 is needed before tracking can be ticked, as the tracking cases
    // show.
    Preset("000009", 0, "Dome");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tracking << ' ' << c.before << ' ' << (c.typed ? c.typed : "-"));
        DropStaged();
        Preset("500009", 0, QString::fromLatin1(c.before));
        Open();
        if (c.tracking)
            QTest::mouseClick(Check("trackingCheck"), Qt::LeftButton);
        ASSERT_EQ(Check("trackingCheck")->isChecked(), c.tracking);
        EXPECT_EQ(Find<QLineEdit>("moveTimeEdit")->isEnabled(), c.tracking);
        if (c.typed)
            TypeMoveTime(QString::fromLatin1(c.typed));
        page->SaveMotionData();
        EXPECT_EQ(Value("500009", 0), QString::fromLatin1(c.stored));
        EXPECT_EQ(Find<QLineEdit>("moveTimeEdit")->text(), QString::fromLatin1(c.stored));
    }
}

TEST_F(SetupMotionDlgTest, EachReactionIsOneBitOfTheMask)
{
    struct Case { const char* box; int bit; } cases[] = {
        {"beepCheck", 1}, {"controlCheck", 2}, {"hideAreaCheck", 4}, {"emailCheck", 16},
        {"waveCheck", 32}, {"trackingCheck", 64},
    };
    Preset("000009", 0, "Dome");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        DropStaged();
        Preset("500001", 0, "0");
        Open();
        // Starting from mask 0, one click sets exactly that box's bit.
        QTest::mouseClick(Check(c.box), Qt::LeftButton);
        page->SaveMotionData();
        EXPECT_EQ(Value("500001", 0), QString::number(c.bit));
    }
    // Every bit shows and is kept, the hidden indicator's too.
    for (const char* mask : {"127", "8"}) {
        DropStaged();
        Preset("500001", 0, QString::fromLatin1(mask));
        Open();
        EXPECT_EQ(Check("hideIndicatorCheck")->isChecked(), true);
        page->SaveMotionData();
        EXPECT_EQ(Value("500001", 0), QString::fromLatin1(mask));
    }
}

struct TrackingCase
{
    const char* name;
    const char* device;  // nullptr: none stored
    const char* comm;
    int mask;
    int othersTracking;  // cameras 1.. with tracking stored
    // Expected state of the tracking box (ticked, enabled) and whether the two note labels show.
    bool checked, enabled, notes;
    // The mask text expected after saving.
    const char* storedMask;
};

// Lets gtest print a case by its name only.
void PrintTo(const TrackingCase& c, std::ostream* os)
{
    *os << c.name;
}

class MotionTrackingTest : public SetupMotionDlgTest, public testing::WithParamInterface<TrackingCase>
{
};

TEST_P(MotionTrackingTest, NeedsAPanTiltDeviceAndOneOfFourPlaces)
{
    const TrackingCase& c = GetParam();
    if (c.device)
        Preset("000009", 0, QString::fromLatin1(c.device));
    Preset("000014", 0, QString::fromLatin1(c.comm));
    Preset("500001", 0, QString::number(c.mask));
    // Mask 65 on each other camera is tracking (64) plus beep (1).
    for (int camera = 1; camera <= c.othersTracking; ++camera)
        Preset("500001", camera, QStringLiteral("65"));
    Open();
    QCheckBox* tracking = Check("trackingCheck");
    EXPECT_EQ(tracking->isChecked(), c.checked);
    EXPECT_EQ(tracking->isEnabled(), c.enabled);
    // The area picture is locked exactly when tracking is ticked.
    EXPECT_EQ(Area()->IsLocked(), c.checked);
    for (const char* name : {"presetLabel", "moveTimeEdit", "secondLabel"})
        EXPECT_EQ(Find<QWidget>(name)->isEnabled(), c.checked) << name;
    for (const char* name : {"noteLabel1", "noteLabel2"})
        EXPECT_EQ(Find<QWidget>(name)->isVisibleTo(page.get()), c.notes) << name;
    page->SaveMotionData();
    EXPECT_EQ(Value("500001", 0), QString::fromLatin1(c.storedMask));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MotionTrackingTest,
    testing::Values(TrackingCase{"NoDevice", nullptr, "RS485", 65, 0, false, false, false, "1"},
                    TrackingCase{"EmptyDevice", "", "RS485", 64, 0, false, false, false, "0"},
                    TrackingCase{"Rs485Device", "Dome", "RS485", 64, 0, true, true, true, "64"},
                    TrackingCase{"OtherLink", "Dome", "RS232", 64, 0, true, true, false, "64"},
                    TrackingCase{"FourOthersTrack", "Dome", "RS485", 0, 4, false, false, false, "0"},
                    TrackingCase{"ThreeOthersTrack", "Dome", "RS485", 0, 3, false, true, false, "0"},
                    TrackingCase{"OneOfFour", "Dome", "RS485", 64, 3, true, true, true, "64"}),
    [](const testing::TestParamInfo<TrackingCase>& info) { return std::string(info.param.name); });

TEST_F(SetupMotionDlgTest, TickingTrackingEmptiesAndLocksTheAreas)
{
    Preset("000009", 0, "Dome");
    Preset("000014", 0, "RS485");
    Open();
    Drag({10, 20}, {110, 70});
    QCheckBox* tracking = Check("trackingCheck");
    QTest::mouseClick(tracking, Qt::LeftButton);
    EXPECT_TRUE(Area()->IsLocked());
    // Ticking tracking removes the drawn area at once.
    EXPECT_TRUE(Area()->Rectangle(0).IsEmpty());
    EXPECT_TRUE(Find<QWidget>("noteLabel1")->isVisible());
    Drag({10, 20}, {110, 70});
    QTest::mouseClick(Find<QPushButton>("fullButton"), Qt::LeftButton);
    EXPECT_TRUE(Area()->Rectangle(0).IsEmpty()) << "nothing is drawn while tracking";
    page->SaveMotionData();
    EXPECT_EQ(StoredRects(0), Rects({"", "", "", "", ""}));

    QTest::mouseClick(tracking, Qt::LeftButton);
    EXPECT_FALSE(Area()->IsLocked());
    EXPECT_FALSE(Find<QWidget>("moveTimeEdit")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("noteLabel1")->isVisibleTo(page.get()));
    // Unticking unlocks drawing but leaves the areas empty, so the next drag fills slot 0 again.
    Drag({10, 20}, {110, 70});
    EXPECT_EQ(Area()->Rectangle(0), (Rect{10, 20, 110, 70}));
}

TEST_F(SetupMotionDlgTest, LevelIsMeasuredInTheSelectedAreaOrTheWholePicture)
{
    FlickerFrames frames;
    // 176 is a quarter of the 704-column frame.
    frames.bar = QRect(0, 0, 176, 480);  // the left quarter moves
    Open();
    QList<int> levels = Feed(frames, 6);
    EXPECT_EQ(levels.mid(0, 2), (QList<int>{0, 0}));
    EXPECT_GT(levels[5], 0) << "no area drawn: the whole picture";

    // An area on the still right half; the graph starts again.
    Drag({200, 20}, {340, 220});
    // With an area selected, only its pixels count, and this first area lies over still picture.
    levels = Feed(frames, 6);
    EXPECT_EQ(levels, (QList<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Graph()->Count(), 6);

    // A second area over the moving part is selected as it is drawn.
    Drag({10, 20}, {80, 220});
    // The area just drawn becomes the selected one.
    EXPECT_EQ(Area()->SelectedIndex(), 1);
    levels = Feed(frames, 6);
    EXPECT_GT(levels[5], 0);

    // Selecting the still one again with a click.
    QTest::mouseClick(Area(), Qt::LeftButton, {}, At({270, 120}));
    EXPECT_EQ(Area()->SelectedIndex(), 0);
    levels = Feed(frames, 3);
    EXPECT_EQ(levels.last(), 0);

    // Neither another format nor a null frame is measured as motion.
    const QByteArray frame = frames.Frame(1);
    // Reselects the area over the moving bar, so the zero level below comes from the format and
    // not from the area.
    Area()->SetSelectedIndex(1);
    Feed(frames, 4);
    page->AnalyseFrame(reinterpret_cast<const uint8_t*>(frame.constData()), 704, 480, 7);
    EXPECT_EQ(Graph()->Value(0), 0.0);
    const int count = Graph()->Count();
    // A null frame adds no point to the graph.
    page->AnalyseFrame(nullptr, 704, 480, 2);
    EXPECT_EQ(Graph()->Count(), count);
}

TEST_F(SetupMotionDlgTest, AreasFollowTheFrameSize)
{
    // The area is drawn on the right half of the picture (panel 180-350 of
    // 352, picture 360-700); frames of 352 columns or of 240 and 288 lines
    // have it halved, other frames smaller than the picture have it cut at
    // their edge.
    struct Case
    {
        int width, height;
        QRect bar;
        bool motion;
    } cases[] = {
        {704, 480, QRect(400, 0, 100, 480), true},
        {704, 480, QRect(200, 0, 60, 480), false},
        {352, 240, QRect(200, 0, 60, 240), true},   // halved across and down
        {352, 480, QRect(200, 0, 60, 480), true},   // halved across only
        {704, 240, QRect(400, 130, 100, 40), true}, // halved down only
        {704, 240, QRect(400, 232, 100, 8), false},
        {704, 576, QRect(400, 500, 100, 76), false},  // below the area
        {640, 480, QRect(600, 0, 40, 480), true},   // cut at the frame's right edge
        {320, 240, QRect(200, 0, 60, 240), false},  // not halved across: beyond the frame
    };
    // Halved down on 240 lines, the area covers rows 10 to 230, so a bar at 232 misses it; on 576
    // lines it stays at rows 20 to 460, above the bar at 500.
    Open();
    // Panel x 180-350 and y 10-230 are picture 360-700 by 20-460 on 480 lines.
    Drag({180, 10}, {350, 230});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << 'x' << c.height << " bar at " << c.bar.x());
        FlickerFrames frames;
        frames.width = c.width;
        frames.height = c.height;
        frames.bar = c.bar;
        // Each case feeds fresh frames of its own size against the same drawn area.
        const QList<int> levels = Feed(frames, 5);
        EXPECT_EQ(levels[4] > 0, c.motion);
    }
}

TEST_F(SetupMotionDlgTest, TheAlarmSoundIsCheckedPlayedOnlyWhenUsedAndCopiedOnApply)
{
    // A valid wave and a text file in a chosen folder cover the accept and reject paths.
    WriteFile("chosen/bell.wav", wavebytes::GoodWave());
    WriteFile("chosen/notes.txt", "not a sound");
    Open();
    // Opening the page creates the Wave folder in the base folder.
    EXPECT_TRUE(QFileInfo(PathInBase("Wave")).isDir());
    EXPECT_FALSE(page->HasNewSoundFile());

    prompter->fileAnswers = {PathInBase("chosen/notes.txt")};
    QTest::mouseClick(Find<QPushButton>("loadWaveButton"), Qt::LeftButton);
    // A file that is not a sound is refused with message V020002, and no new sound is kept.
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("V020002")});
    EXPECT_FALSE(page->HasNewSoundFile());

    prompter->fileAnswers = {PathInBase("chosen/bell.wav")};
    QTest::mouseClick(Find<QPushButton>("loadWaveButton"), Qt::LeftButton);
    EXPECT_TRUE(page->HasNewSoundFile());

    // Playing also needs the wave box ticked.
    QTest::mouseClick(Find<QPushButton>("playButton"), Qt::LeftButton);
    EXPECT_TRUE(soundPlayer->played.isEmpty()) << "plays only when the wave is used";
    QTest::mouseClick(Check("waveCheck"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>("playButton"), Qt::LeftButton);
    EXPECT_EQ(soundPlayer->played, QStringList{PathInBase("chosen/bell.wav")});

    page->StoreSettings(false);  // closing: no files
    EXPECT_FALSE(QFile::exists(PathInBase("Wave/Motion.wav")));
    // Applying copies the chosen sound to Wave/Motion.wav and clears the pending flag.
    page->StoreSettings(true);
    QFile copied(PathInBase("Wave/Motion.wav"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), wavebytes::GoodWave());
    EXPECT_FALSE(page->HasNewSoundFile());
    EXPECT_FALSE(page->SaveMotionWave()) << "already in place";

    // The recorder's file is the one offered next time.
    Open();
    // The wave bit was stored on apply, so the reopened page ticks the box and plays the copied
    // file.
    EXPECT_TRUE(Check("waveCheck")->isChecked());
    QTest::mouseClick(Find<QPushButton>("playButton"), Qt::LeftButton);
    EXPECT_EQ(soundPlayer->played.last(), PathInBase("Wave/Motion.wav"));
}

TEST_F(SetupMotionDlgTest, RemotelyTheRecorderShowsTheCameraAndKeepsItsSound)
{
    CConfigApp& app = GetConfigApp();
    // Config type 0 with a session set is the remote run this test covers.
    app.m_nConfigType = 0;
    auto* session = new FakeSession;
    app.m_pSession = session;
    Preset("500001", 2, "32");
    Open();
    for (const char* name : {"waveCheck", "loadWaveButton", "playButton"})
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(Check("beepCheck")->isEnabled());
    ClickCamera(2);
    // Camera selection goes to the recorder as a SetCamMask command instead of a host message.
    EXPECT_EQ(session->Matching("SetCamMask").last(), QStringLiteral("SetCamMask 2"));
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 1).isEmpty());
    EXPECT_TRUE(Check("waveCheck")->isChecked());
    page->SaveMotionData();
    EXPECT_EQ(Value("500001", 2), QStringLiteral("32")) << "the recorder's choice is kept";
    EXPECT_FALSE(QFileInfo::exists(PathInBase("Wave"))) << "nothing of a remote run lands in the base folder";
}

TEST_F(SetupMotionDlgTest, AnIpServerBoardHasNoControlOutputLink)
{
    GetConfigApp().m_HwInfo.boardModel = BoardModel::kIpServer;
    Open();
    // On this board only the control output box is disabled; the other reactions stay usable.
    EXPECT_FALSE(Check("controlCheck")->isEnabled());
    EXPECT_TRUE(Check("beepCheck")->isEnabled());
}

} // namespace
