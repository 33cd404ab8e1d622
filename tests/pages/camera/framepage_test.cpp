/*
 * Tests the frame page on its own through PageFixture, driving its grid with GridDriver as an
 * operator would. Board sets the fake hardware before a page opens, Preset stores settings
 * beforehand, and Open builds the page and a driver for its body cells. Most tests then pick
 * values and check both the grid text and what was stored. The cases cover loading and defaults,
 * the frame-rate budget across boards and cameras, the disk-time estimate, previous and default
 * settings, the video standard, the switching time, the live preview and the buttons that open
 * other dialogs.
 */
#include "fakehost.h"
#include "fakesession.h"
#include "fakevolumes.h"
#include "pagefixture.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "setupwnd/childcamdispdlg.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/setupframedlg.h"
#include "setupwnd/livepreview.h"
#include "store/settingcatalogue.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <vector>

namespace {

using Grid = CGridFrameSetup;

class FramePageTest : public PageFixture<CSetupFrameDlg>
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto fake = std::make_unique<FakeVolumes>();
        // The raw pointer is kept so tests can add drives after ownership moves into SetVolumes.
        volumes = fake.get();
        SetVolumes(std::move(fake));
        // Default hardware: one four-camera board on standard 2, which Board gives a 120 fps
        // budget.
        Board(0x10412, 2, 4);
    }

    void TearDown() override
    {
        // The page goes first and its deferred deletions run before the volumes and application
        // pointers it used are cleared.
        page.reset();
        GridDriver::Settle();
        SetVolumes(nullptr);
        CConfigApp& app = GetConfigApp();
        app.m_pDvrWnd = nullptr;
        // A test may install a session as a raw pointer; deleting and nulling it here keeps it
        // from reaching the next test.
        delete app.m_pSession;
        app.m_pSession = nullptr;
        PageFixture::TearDown();
    }

    // Fills the hardware info for a single board with the given camera count; tests that need
    // several boards change boardCount and camerasPerBoard afterwards. Standard 2 gives a budget
    // of 120 and any other value 100, the top rate equals the budget, and the default rate is 7.
    static void Board(uint32_t model, uint32_t standard, uint32_t cameras)
    {
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.boardModel = model;
        hw.videoStandard = standard;
        hw.cameraCount = cameras;
        hw.boardCount = 1;
        hw.camerasPerBoard = cameras;
        hw.audioCount = 4;
        hw.frameBudget = standard == 2 ? 120 : 100;
        hw.maxFrameRate = hw.frameBudget;
        hw.defaultFrameRate = 7;
    }

    void Open()
    {
        PageFixture::Open();
        grid = page->Grid();
        // The driver addresses body cells, so camera 0, column 0 is the first cell below the
        // headings.
        drive = std::make_unique<GridDriver>(grid, GridDriver::BodyCells);
    }

    QString Estimate() const { return Child<QLabel>("estimateStatic")->text(); }
    QString RateMessage() const { return Child<QLabel>("rateMessage")->text(); }
    // What stands beside a camera's rate slider.
    QString Note(int camera) const
    {
        // GetItemNote takes whole-grid coordinates, so the fixed rows and columns are added to the
        // body coordinates the other helpers use.
        return grid->GetItemNote(camera + grid->GetFixedRowCount(), Grid::ColRateSlider + grid->GetFixedColumnCount());
    }

    FakeVolumes* volumes = nullptr;
    CGridFrameSetup* grid = nullptr;
    std::unique_ptr<GridDriver> drive;
};

TEST_F(FramePageTest, LoadsTheStoredRowsAndFallsBackToDefaults)
{
    Board(0x11216, 2, 4);
    // Only camera index 1 gets stored values, so camera index 2 shows defaults; the 100018 value
    // stored under index 0 appears in the switching edit, not in a row.
    Preset("100001", 1, "720X240");
    Preset("100002", 1, "6");
    Preset("100006", 1, "5");
    Preset("100007", 1, "9");
    Preset("100003", 1, "2");
    Preset("100004", 1, "20");
    Preset("100005", 1, "4");
    Preset("100017", 1, "0");
    Preset("100018", 0, "11");
    Open();

    // The rate shows twice, in the rate list and in the slider column beside it, so "6" fills
    // columns 1 and 2.
    const QString row1[] = {"720X240", "6", "6", "5", "9", "2", "20", "4", "0"};
    const QString row2[] = {"360X240", "0", "0", "0", "0", "Not use", "15", "3", "1"};
    for (int col = 0; col < 9; ++col) {
        EXPECT_EQ(grid->Text(1, col), row1[col]) << "camera 2, column " << col;
        EXPECT_EQ(grid->Text(2, col), row2[col]) << "camera 3, column " << col;
    }
    EXPECT_EQ(Child<QLineEdit>("switchingEdit")->text(), "11");
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u) << "opening stores nothing";
}

TEST_F(FramePageTest, CaptionsComeFromTheLanguageFile)
{
    Open();
    EXPECT_EQ(Child<QPushButton>("previousButton")->text(), "Previous settings");
    EXPECT_EQ(Child<QPushButton>("tvoutButton")->text(), "TV out settings");
    EXPECT_EQ(Child<QLabel>("switchingLabel")->text(), "Automatic switching interval (Sec)");
    EXPECT_FALSE(Child<QPushButton>("syncButton")->isVisible());
    EXPECT_FALSE(Child<QPushButton>("autodeleteButton")->isVisible());
}

TEST_F(FramePageTest, AnAcceptedChangeStoresTheRow)
{
    Open();
    // After three picks on camera index 2 the whole row is stored, untouched columns included, and
    // 720X480 also stores 704 and 480.
    ASSERT_TRUE(drive->Pick(2, Grid::ColResolution, "720X480"));
    ASSERT_TRUE(drive->Pick(2, Grid::ColRate, "20"));
    ASSERT_TRUE(drive->Pick(2, Grid::ColPreAlarm, "4"));
    const std::pair<const char*, const char*> stored[] = {
        {"100001", "720X480"}, {"100002", "20"}, {"100006", "4"},   {"100007", "0"}, {"100003", "Not use"},
        {"100004", "15"},      {"100005", "3"},  {"100015", "704"}, {"100016", "480"},
    };
    for (const auto& [code, value] : stored)
        EXPECT_EQ(Value(code, 2), value) << code;
    // Stored returns the raw entry, kNone when nothing was written.
    EXPECT_EQ(Stored("100017", 2), kNone) << "not written on a model without the column";
    // Camera index 1 was not touched and keeps rate 0.
    EXPECT_EQ(Value("100002", 1), "0");
}

TEST_F(FramePageTest, ARateTheBoardsCannotDeliverIsPutBack)
{
    // Four cameras at 30 fill the 120 fps budget exactly.
    for (int camera = 0; camera < 4; ++camera)
        Preset("100002", camera, "30");
    Open();

    // A new picture size first sets the rate to 0, which fits.
    ASSERT_TRUE(drive->Pick(0, Grid::ColResolution, "720X240"));
    EXPECT_EQ(Value("100001", 0), "720X240");
    EXPECT_EQ(Value("100002", 0), "0");

    // 60 + 30 + 30 + 30 > 120: refused, and the page says why, without a box.
    ASSERT_TRUE(drive->Pick(0, Grid::ColRate, "30"));
    // At 720X240 a rate of 30 counts as 60, giving 150 against 120, so the rate list and the
    // slider both go back to 0 and nothing new is stored.
    EXPECT_EQ(grid->Text(0, Grid::ColRate), "0");
    EXPECT_EQ(grid->Text(0, Grid::ColRateSlider), "0");
    EXPECT_EQ(Value("100002", 0), "0");
    EXPECT_TRUE(prompter->boxes.isEmpty());
    EXPECT_EQ(RateMessage(),
              "30 fps for camera 1 is refused: all boards together would be over their budget (150/120 fps).");

    // Dragging past the slider's right end asks for its maximum, which meets the same refusal.
    drive->DragToEnd(0, Grid::ColRateSlider);
    EXPECT_EQ(grid->Text(0, Grid::ColRate), "0") << "the slider is checked the same way";
    EXPECT_EQ(grid->Text(0, Grid::ColRateSlider), "0");

    ASSERT_TRUE(drive->Pick(0, Grid::ColRate, "15"));
    EXPECT_EQ(Value("100002", 0), "15") << "60 + 30 + 30 + 30 fits again";
    EXPECT_EQ(RateMessage(), "") << "an accepted change takes the message away";
}

// Beside every rate slider stands the highest rate the boards take for that
// camera now, and a refused rate names the budget it would exceed.
TEST_F(FramePageTest, EachSliderShowsItsLimitAndARefusalSaysWhy)
{
    // Each case sets a board layout and stored rates, then names the camera whose note and refusal
    // text are checked.
    struct Case
    {
        const char* what;
        uint32_t model;
        uint32_t cameras;
        uint32_t boards;
        std::vector<std::pair<int, const char*>> rates;  // stored before the page opens
        int camera;
        const char* note;  // beside the camera's slider
        const char* message;
    };
    // Second case: 8 cameras on 2 boards put cameras 4 to 7 on board 2, where 30 + 50 + 30 = 110
    // leaves 10 of 120 for camera 6, and 11 would make 121. Third case: the same sum on one board
    // leaves 10 for the fourth camera. First case: the time-shared model caps each camera at 8.
    const Case cases[] = {
        {"16 cameras on a time-shared board", 0x11216, 16, 1, {}, 5, "max 8",
         "9 fps for camera 6 is refused: the camera records at most 8 fps."},
        {"the second of two boards", 0x11612, 8, 2, {{4, "30"}, {6, "50"}, {7, "30"}}, 5, "max 10",
         "11 fps for camera 6 is refused: board 2 would be over its budget (121/120 fps)."},
        {"one board", 0x10412, 4, 1, {{0, "30"}, {1, "50"}, {2, "30"}}, 3, "max 10",
         "11 fps for camera 4 is refused: all boards together would be over their budget (121/120 fps)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board(c.model, 2, c.cameras);
        GetConfigApp().m_HwInfo.boardCount = c.boards;
        // Cameras are split evenly, 8 / 2 = 4 per board.
        GetConfigApp().m_HwInfo.camerasPerBoard = c.cameras / c.boards;
        for (const auto& [camera, rate] : c.rates)
            Preset("100002", camera, rate);
        Open();
        EXPECT_EQ(Note(c.camera), c.note);
        // The first camera's note reads max 30 on the other models even where it holds 30 and the
        // budget has 10 to spare, as in the one-board case.
        EXPECT_EQ(Note(0), c.model == 0x11216 ? "max 8" : "max 30");
        EXPECT_EQ(RateMessage(), "");

        // "max 10" gives "10" after mid(4), so 11 must be refused and 10 accepted.
        const int largest = LeadingNumber(QString::fromLatin1(c.note).mid(4));
        const QString before = grid->Text(c.camera, Grid::ColRate);
        ASSERT_TRUE(drive->Pick(c.camera, Grid::ColRate, QString::number(largest + 1)));
        // A refused pick leaves the rate as it was.
        EXPECT_EQ(grid->Text(c.camera, Grid::ColRate), before);
        EXPECT_EQ(RateMessage(), c.message);
        EXPECT_TRUE(Child<QLabel>("rateMessage")->isVisible());

        ASSERT_TRUE(drive->Pick(c.camera, Grid::ColRate, QString::number(largest)));
        EXPECT_EQ(Value("100002", c.camera), QString::number(largest)) << "the limit shown is taken";
        EXPECT_EQ(RateMessage(), "");
        // The page is closed and its deletions run, so the next case's Open builds a fresh page on
        // the new board.
        page.reset();
        GridDriver::Settle();
    }
}

// At the page's usual size every heading is shown whole, the long ones on
// two lines; where the page is too narrow for that, a cut heading shows its
// whole text as a tooltip.
TEST_F(FramePageTest, HeadingsAreWholeOrShowTheirTextAsATooltip)
{
    Open();
    QHeaderView* header = grid->horizontalHeader();
    // Hides any tooltip already up so isVisible reflects only this help event, sends a ToolTip
    // event at the middle of the column's heading and returns the tip text, or an empty string
    // when none appears.
    const auto tooltip = [&](int column) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel"))
                top->hide();
        const QPoint pos(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                         header->height() / 2);
        QHelpEvent help(QEvent::ToolTip, pos, header->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(header->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // At the usual size every heading from resolution to quality is whole, so none offers a
    // tooltip.
    for (int column = Grid::ColResolution; column <= Grid::ColQuality; ++column)
        EXPECT_EQ(tooltip(column), "") << "column " << column;

    // As a small setup window leaves it.
    grid->resize(480, grid->height());
    // At 480 wide the alarm headings are cut and their tooltip carries the full caption.
    EXPECT_EQ(tooltip(Grid::ColPreAlarm), "Pre-alarm (sec)");
    EXPECT_EQ(tooltip(Grid::ColPostAlarm), "Post-alarm (sec)");
}

TEST_F(FramePageTest, ANegativeStoredRateTakesNothingFromTheBoards)
{
    Preset("100002", 0, "-300");
    for (int camera = 1; camera < 4; ++camera)
        Preset("100002", camera, "30");
    Open();

    // The first camera's -300 counts as 0: 0 + 120 + 30 + 30 > 120.
    ASSERT_TRUE(drive->Pick(1, Grid::ColResolution, "720X480"));
    ASSERT_TRUE(drive->Pick(1, Grid::ColRate, "30"));
    // The refused rate leaves the 0 that the picture-size change set, and 0 is what is stored.
    EXPECT_EQ(grid->Text(1, Grid::ColRate), "0");
    EXPECT_EQ(Stored("100002", 1), "0");
}

TEST_F(FramePageTest, ARefusedRowKeepsItsOtherEdits)
{
    // Camera 1's intensive recording alone takes the whole budget.
    for (int camera = 0; camera < 4; ++camera)
        Preset("100002", camera, "30");
    Preset("100008", 0, "30");
    Preset("100011", 0, "2");
    Open();

    // Camera index 1 stays at its stored 30 while the quality pick is still stored.
    ASSERT_TRUE(drive->Pick(1, Grid::ColQuality, "5"));
    EXPECT_EQ(grid->Text(1, Grid::ColRate), "30");
    EXPECT_EQ(Value("100005", 1), "5") << "a quality edit is not lost with the refused row";

    // A new picture size would come back with the old rate: both go back.
    ASSERT_TRUE(drive->Pick(2, Grid::ColResolution, "720X480"));
    // Size and rate go back both on screen and in the store, and the stored 240 that goes with
    // 360X240 stays too.
    EXPECT_EQ(grid->Text(2, Grid::ColResolution), "360X240");
    EXPECT_EQ(grid->Text(2, Grid::ColRate), "30");
    EXPECT_EQ(Value("100001", 2), "360X240");
    EXPECT_EQ(Value("100002", 2), "30");
    EXPECT_EQ(Value("100016", 2), "240");
}

TEST_F(FramePageTest, TheEstimateFollowsTheRates)
{
    // Two fixed drives of 256000 each, 512000 together, which the estimate shows as 500 GB.
    volumes->AddDrive('D', IVolumes::DriveFixed, 256000);
    volumes->AddDrive('E', IVolumes::DriveFixed, 256000);
    GetConfigApp().m_nDataHddMask = (1 << 3) | (1 << 4);
    Board(0x10412, 2, 16);
    Open();
    // Every stored rate is 0, so nothing is recorded and only the space is shown.
    EXPECT_EQ(Estimate(), "No recording. Total HDD space  [500 GB]");

    ASSERT_TRUE(drive->Pick(0, Grid::ColRate, "30"));
    EXPECT_EQ(Estimate(), "[101.1 Day(s)]  Total HDD space [500 GB]");

    ASSERT_TRUE(drive->Pick(0, Grid::ColQuality, "5"));
    // Days fall in proportion to the cost per frame: 101.1 × 2 / 3 = 67.4, so the default quality
    // costs 2 a frame.
    EXPECT_EQ(Estimate(), "[67.4 Day(s)]  Total HDD space [500 GB]") << "quality 5 costs 3 a frame";
}

TEST_F(FramePageTest, PreviousSettingsBringBackWhatIsInForce)
{
    // The values in force: rate 10 for camera 0 and switching time 4.
    Preset("100002", 0, "10");
    Preset("100018", 0, "4");
    Open();
    ASSERT_TRUE(drive->Pick(0, Grid::ColRate, "20"));
    ASSERT_TRUE(drive->Pick(0, Grid::ColAudio, "3"));
    Child<QLineEdit>("switchingEdit")->setText("9");
    // The 9 is stored, so the button must undo a stored value, not only an edit.
    page->SaveSwitchingTime();
    ASSERT_EQ(Value("100002", 0), "20");

    // The button restores the grid, the stored rate and the switching edit; afterwards
    // CheckChanged reports nothing changed.
    Child<QPushButton>("previousButton")->click();
    EXPECT_EQ(grid->Text(0, Grid::ColRate), "10");
    EXPECT_EQ(grid->Text(0, Grid::ColRateSlider), "10");
    // Audio returns to "Not use" because no audio value was stored.
    EXPECT_EQ(grid->Text(0, Grid::ColAudio), "Not use");
    EXPECT_EQ(Value("100002", 0), "10");
    EXPECT_EQ(Child<QLineEdit>("switchingEdit")->text(), "4");
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

TEST_F(FramePageTest, DefaultSettingsStoreEveryRowUnchecked)
{
    // 16 cameras at 30 are far beyond a time-shared board; defaults are not checked.
    Board(0x11216, 2, 16);
    // The hardware's default rate of 30 fills every row's rate and slider.
    GetConfigApp().m_HwInfo.defaultFrameRate = 30;
    // Camera index 5's stored values are all replaced by defaults, the 0 under 100017 becoming 1.
    Preset("100017", 5, "0");
    Preset("100001", 5, "720X480");
    Preset("100004", 5, "28");
    Open();

    Child<QPushButton>("defaultButton")->click();
    const QString row[] = {"360X240", "30", "30", "0", "0", "Not use", "15", "3", "1"};
    for (int camera : {0, 5, 15})
        for (int col = 0; col < 9; ++col)
            EXPECT_EQ(grid->Text(camera, col), row[col]) << "camera " << camera << " column " << col;
    EXPECT_EQ(Value("100001", 5), "360X240");
    EXPECT_EQ(Value("100002", 15), "30");
    EXPECT_EQ(Value("100004", 5), "15");
    EXPECT_EQ(Value("100017", 5), "1");
    // 360X240 is stored with 352 beside it, not 360.
    EXPECT_EQ(Value("100015", 5), "352");
}

TEST_F(FramePageTest, SwitchingToPalResetsAndStoresEveryRow)
{
    Preset("100001", 1, "720X480");
    Preset("100002", 1, "12");
    Preset("100005", 3, "5");
    Open();
    // Standard 2 shows as NTSC.
    ASSERT_TRUE(Child<QRadioButton>("ntscRadio")->isChecked());

    // The click sets the hardware standard to 1 at once, offers only PAL sizes, lowers the slider
    // maximum to 25, and resets and stores every row: size 360X288, rate 0, quality 3.
    QTest::mouseClick(Child<QRadioButton>("palRadio"), Qt::LeftButton);
    EXPECT_EQ(GetConfigApp().m_HwInfo.videoStandard, 1u);
    // GetChoices and CellAt take whole-grid coordinates, hence the +1; row 1 is the first camera.
    EXPECT_EQ(grid->GetChoices(1, Grid::ColResolution + 1), QStringList({"360X288", "720X288", "720X576"}));
    EXPECT_EQ(grid->GridModel().CellAt(1, Grid::ColRateSlider + 1)->maximum, 25);
    for (int camera = 0; camera < 4; ++camera) {
        EXPECT_EQ(grid->Text(camera, Grid::ColResolution), "360X288");
        EXPECT_EQ(grid->Text(camera, Grid::ColRate), "0");
        EXPECT_EQ(Value("100001", camera), "360X288");
        EXPECT_EQ(Value("100002", camera), "0");
        EXPECT_EQ(Value("100005", camera), "3");
        EXPECT_EQ(Value("100015", camera), "352");
        EXPECT_EQ(Value("100016", camera), "288");
    }

    // Choosing the standard in force again keeps the operator's edits.
    ASSERT_TRUE(drive->Pick(2, Grid::ColRate, "25"));
    // A click on the PAL radio already checked changes nothing, so camera index 2's 25 stays.
    QTest::mouseClick(Child<QRadioButton>("palRadio"), Qt::LeftButton);
    EXPECT_EQ(grid->Text(2, Grid::ColRate), "25");
    EXPECT_EQ(Value("100002", 2), "25");
}

TEST_F(FramePageTest, VideoStandardChoiceOnOpening)
{
    struct Case
    {
        const char* what;
        int configType;
        uint32_t model;
        uint32_t standard;
        int registry;  // -1: not set
        bool ntsc;
        bool radiosEnabled;
        bool tvoutEnabled;
        bool intensiveEnabled;
    };
    // Locally the registry decides: absent or 2 gives NTSC whatever the board says, 1 or 0 gives
    // PAL. Remote cases follow the hardware standard, 1 PAL and 2 NTSC, with the radios and TV-out
    // disabled. The IP model shows NTSC with radios, TV-out and intensive recording disabled.
    const Case cases[] = {
        {"local, nothing in the registry", 1, 0x10412, 1, -1, true, true, true, true},
        {"local, registry 2", 1, 0x10412, 1, 2, true, true, true, true},
        {"local, registry 1", 1, 0x10412, 2, 1, false, true, true, true},
        {"local, registry 0", 1, 0x10412, 2, 0, false, true, true, true},
        {"remote follows the recorder's record", 0, 0x10412, 1, 2, false, false, false, true},
        {"remote, NTSC recorder", 0, 0x10412, 2, 1, true, false, false, true},
        {"IP model: always NTSC", 1, 0x51204, 1, 1, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case removes the value first so an earlier case's value does not carry over, and
        // sync writes it before the page reads it.
        QSettings reg(QSettings::NativeFormat, QSettings::SystemScope, "RARADOV", "CONFIG");
        reg.remove("SITEINFO/VIDEOTYPE");
        if (c.registry >= 0)
            reg.setValue("SITEINFO/VIDEOTYPE", c.registry);
        reg.sync();
        GetConfigApp().m_nConfigType = c.configType;
        Board(c.model, c.standard, 4);
        Open();
        EXPECT_EQ(Child<QRadioButton>("ntscRadio")->isChecked(), c.ntsc);
        EXPECT_EQ(Child<QRadioButton>("palRadio")->isChecked(), !c.ntsc);
        EXPECT_EQ(Child<QRadioButton>("ntscRadio")->isEnabled(), c.radiosEnabled);
        EXPECT_EQ(Child<QRadioButton>("palRadio")->isEnabled(), c.radiosEnabled);
        EXPECT_EQ(Child<QPushButton>("tvoutButton")->isEnabled(), c.tvoutEnabled);
        EXPECT_EQ(Child<QPushButton>("intensiveButton")->isEnabled(), c.intensiveEnabled);
        // Destroying the page lets the next case's Open read the registry anew.
        page.reset();
    }
}

TEST_F(FramePageTest, SwitchingTimeIsStoredAsTyped)
{
    Open();
    struct Case
    {
        const char* typed;
        const char* stored;
    };
    // An empty edit stores 3, any other text as typed.
    const Case cases[] = {{"", "3"}, {"7", "7"}, {"15", "15"}};
    for (const Case& c : cases) {
        Child<QLineEdit>("switchingEdit")->setText(c.typed);
        EXPECT_TRUE(page->SaveSwitchingTime());
        EXPECT_EQ(Value("100018"), c.stored) << '"' << c.typed << '"';
    }
    Child<QLineEdit>("switchingEdit")->setText("6");
    // The store step the main dialog calls also saves the switching time.
    page->StoreSettings(true);
    EXPECT_EQ(Value("100018"), "6") << "the main dialog's store step";
}

TEST_F(FramePageTest, PreviewCameraIsShownByTheHostOrTheRecorder)
{
    FakeHost host;
    GetConfigApp().m_pDvrWnd = &host;
    Open();
    // Selecting sends exactly one command 1, naming camera 3.
    page->Preview()->SelectCamera(3);  // as the main dialog does
    EXPECT_EQ(page->Preview()->Camera(), 3);
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 1), (QList<FakeHost::Message>{{WM_HOST_COMMAND, 1, 3}}));

    tagHostRect placed;
    // Copies the rect sent with command 2, since lParam points to memory valid only during the
    // call.
    host.onMessage = [&](const FakeHost::Message& m) {
        if (m.message == WM_HOST_COMMAND && m.wParam == 2)
            placed = *reinterpret_cast<const tagHostRect*>(m.lParam);
    };
    page->Preview()->Place();
    auto* panel = page->findChild<CChildCamDispDlg*>();
    ASSERT_NE(panel, nullptr);
    const QPoint origin = panel->mapToGlobal(QPoint(0, 0));
    // The rect is in screen coordinates at the panel's global origin, with right and bottom one
    // panel width and height past left and top.
    EXPECT_EQ(placed.left, origin.x());
    EXPECT_EQ(placed.top, origin.y());
    EXPECT_EQ(placed.right - placed.left, panel->width());
    EXPECT_EQ(placed.bottom - placed.top, panel->height());
    EXPECT_EQ(panel->geometry(), QRect(8, 8, 256, 192)) << "the panel sits in the upper left corner";

    page->Preview()->Show(false);
    EXPECT_FALSE(panel->isVisible());
    page->Preview()->Show(true);
    EXPECT_TRUE(panel->isVisible());

    // Remote: the recorder is asked for that camera's video.
    page.reset();
    // Cleared so only messages from the remote page are checked.
    host.messages.clear();
    auto* session = new FakeSession;
    GetConfigApp().m_pSession = session;
    GetConfigApp().m_nConfigType = 0;
    Open();
    page->Preview()->ShowCamera(2);
    // Remotely the camera goes to the session as SetCamMask 2 and the host gets no command 1.
    EXPECT_EQ(session->Matching("SetCamMask"), QStringList{"SetCamMask 2"});
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 1).isEmpty());
}

TEST_F(FramePageTest, PreviewShowsFramesOfItsCamera)
{
    Open();
    page->Preview()->ShowCamera(1);
    auto* panel = page->findChild<CChildCamDispDlg*>();
    ASSERT_NE(panel, nullptr);
    std::vector<uint8_t> frame(std::size_t(352) * 240 * 3, 0x80);
    // A frame for a camera other than the one shown is refused and leaves the panel empty.
    EXPECT_FALSE(page->Preview()->PutPreviewFrame(frame.data(), 2, 352, 240)) << "another camera's frame";
    EXPECT_EQ(panel->FrameWidth(), 0);
    EXPECT_TRUE(page->Preview()->PutPreviewFrame(frame.data(), 1, 352, 240));
    EXPECT_EQ(panel->FrameWidth(), 352);
    EXPECT_EQ(panel->FrameHeight(), 240);
    // Showing the same camera again keeps its picture; another camera clears it.
    page->Preview()->ShowCamera(1);
    EXPECT_EQ(panel->FrameWidth(), 352) << "the same camera keeps its picture";
    page->Preview()->ShowCamera(2);
    EXPECT_EQ(panel->FrameWidth(), 0) << "another camera's last picture is dropped";
}

TEST_F(FramePageTest, ClickingARowChoosesTheCamera)
{
    FakeHost host;
    Open();
    drive->Click(2, Grid::ColQuality);
    // Without a host window a click changes neither the current camera nor the preview.
    EXPECT_EQ(GetConfigApp().m_nCurCamera, 0) << "nothing without a host window";
    EXPECT_EQ(page->Preview()->Camera(), 0);

    GetConfigApp().m_pDvrWnd = &host;
    // With a host window a click on any cell of camera index 2's row selects camera 2 and sends
    // one command 1.
    drive->Click(2, Grid::ColQuality);
    EXPECT_EQ(GetConfigApp().m_nCurCamera, 2);
    EXPECT_EQ(page->Preview()->Camera(), 2) << "frames of the chosen camera reach the preview";
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 1), (QList<FakeHost::Message>{{WM_HOST_COMMAND, 1, 2}}));
}

TEST_F(FramePageTest, ButtonsOpenTheirDialogs)
{
    Open();
    const std::pair<const char*, const char*> buttons[] = {
        {"intensiveButton", "CSetupIntensiveDlg"},   {"regularButton", "CSetupRegularDlg"},
        {"syncButton", "CSetupSyncronizeRecDlg"},     {"tvoutButton", "CSetupTvoutDlg"},
        {"videolossButton", "CSetupVideolossDlg"},    {"autodeleteButton", "CSetupAutoDeleteDlg"},
    };
    for (const auto& [button, dialog] : buttons) {
        // Cleared before each click so exactly one recorded dialog name is expected per button.
        prompter->dialogsRun.clear();
        Child<QPushButton>(button)->click();
        EXPECT_EQ(prompter->dialogsRun, QStringList{dialog}) << button;
    }
}

} // namespace
