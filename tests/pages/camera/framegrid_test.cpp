/*
 * Checks the frame setup grid on its own, without a page around it. Open fills the shared hardware
 * info, builds, sets up and shows the grid, and spies on gridRowChanged. Tests then check
 * headings, choice lists, column widths and what edits do to a row. Text, SetText and GridDriver
 * take camera rows and data columns. GetItemText, GetChoices, GetColumnWidth and GetCurrentCell
 * count the heading row and the camera column too, hence the +1 on each. TearDown releases the spy
 * before the grid and then settles pending events.
 */
#include "basefixture.h"
#include "griddriver.h"

#include "app/configapp.h"
#include "pages/camera/gridframesetup.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using Grid = CGridFrameSetup;

// Literal choice lists, one entry per line: kListA is 0 to 30 and kListB is 0 to 25. kListC and
// kListD are "Not use" followed by 1 to 16 and 1 to 8.
const char* const kListA = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\n22\n23\n24\n"
                           "25\n26\n27\n28\n29\n30\n";
const char* const kListB = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\n22\n23\n24\n25\n";
const char* const kListC = "Not use\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n";
const char* const kListD = "Not use\n1\n2\n3\n4\n5\n6\n7\n8\n";

QStringList Entries(const char* list)
{
    // SkipEmptyParts drops the empty piece after the trailing newline, so each list yields exactly
    // its entries.
    return QString::fromLatin1(list).split(u'\n', Qt::SkipEmptyParts);
}

class FrameGridTest : public BaseFixture
{
protected:
    // The hardware values are set before the grid is created and set up, so its layout and choice
    // lists follow them.
    void Open(uint32_t model, uint32_t standard, uint32_t cameras, uint32_t audio = 4)
    {
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.boardModel = model;
        hw.videoStandard = standard;
        hw.cameraCount = cameras;
        hw.audioCount = audio;
        grid = std::make_unique<Grid>();
        grid->resize(790, 440);
        grid->Setup();
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        rowChanged = std::make_unique<QSignalSpy>(grid.get(), &Grid::gridRowChanged);
    }

    void TearDown() override
    {
        // The spy points at the grid, so it is released first.
        rowChanged.reset();
        grid.reset();
        GridDriver::Settle();
        BaseFixture::TearDown();
    }

    // Reading does not clear the spy, so tests call clear() between steps.
    QList<int> ChangedRows() const
    {
        QList<int> rows;
        for (const QList<QVariant>& args : *rowChanged)
            rows << args.at(0).toInt();
        return rows;
    }

    std::unique_ptr<Grid> grid;
    std::unique_ptr<QSignalSpy> rowChanged;
};

TEST_F(FrameGridTest, LayoutByModelAndStandard)
{
    struct Case
    {
        const char* what;
        uint32_t model;
        uint32_t standard;
        uint32_t audio;
        int columns;
        const char* resolutions;
        const char* rates;
        int sliderMaximum;
        const char* audioChoices;
        const char* firstResolution;
    };
    // Layouts with 8 columns lack Use, and those with 9 have it. The slider maximum is 30 or 25,
    // matching the top of each case's rate list.
    const Case cases[] = {
        {"generic NTSC", 0x10412, 2, 16, 8, "360X240\n720X240\n720X480\n", kListA, 30, kListC, "360X240"},
        {"generic PAL", 0x10412, 1, 8, 8, "360X288\n720X288\n720X576\n", kListB, 25, kListD, "360X288"},
        {"time-shared, no 8-channel audio", 0x11216, 2, 8, 9, "360X240\n720X240\n720X480\n", kListA, 30,
         "Not use\n1\n", "360X240"},
        {"IP model", 0x51204, 2, 4, 9, "360X240\n720X240\n720X480\n", kListA, 30, "Not use\n1\n2\n3\n4\n", "360X240"},
    };
    const char* const headings[] = {"Resolution",      "Frame rate (fps)", "Frame rate (fps)",
                                    "Pre-alarm (sec)", "Post-alarm (sec)", "Audio",
                                    "Audio gain",      "Quality",          "Use"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.model, c.standard, 4, c.audio);
        ASSERT_EQ(grid->CameraCount(), 4);
        ASSERT_EQ(grid->CameraColumns(), c.columns);
        EXPECT_EQ(grid->GetItemText(0, 0), "Camera");
        for (int col = 0; col < c.columns; ++col)
            EXPECT_EQ(grid->GetItemText(0, col + 1), headings[col]) << "heading of column " << col;
        // The rate heading merges heading columns 2 and 3, covering the rate list and its slider.
        EXPECT_EQ(grid->GridModel().MergeAt(0, 2), QRect(QPoint(2, 0), QPoint(3, 0))) << "rate heading spans the slider";

        for (int camera = 0; camera < 4; ++camera) {
            EXPECT_EQ(grid->GetItemText(camera + 1, 0), QStringLiteral("Cam%1").arg(camera + 1));
            EXPECT_EQ(grid->GetItemBkColour(camera + 1, 0), QColor(240, 240, 240));
        }
        EXPECT_EQ(grid->GetChoices(1, Grid::ColResolution + 1), Entries(c.resolutions));
        EXPECT_EQ(grid->GetChoices(1, Grid::ColRate + 1), Entries(c.rates));
        EXPECT_EQ(grid->GetCellType(1, Grid::ColRateSlider + 1), GridCellType::Slider);
        EXPECT_EQ(grid->GridModel().CellAt(1, Grid::ColRateSlider + 1)->maximum, c.sliderMaximum);
        for (int col : {Grid::ColPreAlarm, Grid::ColPostAlarm, Grid::ColAudioGain})
            EXPECT_EQ(grid->GetChoices(1, col + 1), Entries(kListA)) << "column " << col;
        EXPECT_EQ(grid->GetChoices(1, Grid::ColAudio + 1), Entries(c.audioChoices));
        EXPECT_EQ(grid->GetChoices(1, Grid::ColQuality + 1), Entries("1\n2\n3\n4\n5\n"));

        // These are the texts each data column of a fresh row starts with, checked on the fourth
        // camera.
        const QString initial[] = {c.firstResolution, "0", "0", "0", "0", "Not use", "15", "3", "1"};
        for (int col = 0; col < c.columns; ++col)
            EXPECT_EQ(grid->Text(3, col), initial[col]) << "initial text of column " << col;
        if (c.columns == 9) {
            EXPECT_EQ(grid->GetCellType(1, Grid::ColUseCamera + 1), GridCellType::Check);
            EXPECT_EQ(grid->GetItemBkColour(1, Grid::ColUseCamera + 1), QColor(Qt::white));
        }
        EXPECT_EQ(grid->GetItemFormat(2, Grid::ColQuality + 1), Qt::AlignCenter);
        EXPECT_LE(QFontMetrics(grid->GetItemFont(2, Grid::ColQuality + 1)).height(), 14);
        EXPECT_GE(QFontMetrics(grid->GetItemFont(2, Grid::ColQuality + 1)).height(), 11);
    }
}

TEST_F(FrameGridTest, AudioChoicesByChannelCount)
{
    struct Case
    {
        uint32_t audio;
        uint32_t model;
        const char* choices;
    };
    // The same channel count gives different lists by model. For example, 8 channels give kListD
    // on one model but only "Not use" and 1 on two others.
    const Case cases[] = {
        {16, 0x10412, kListC},        {8, 0x10412, kListD},          {4, 0x10412, "Not use\n1\n2\n3\n4\n"},
        {2, 0x10412, "Not use\n1\n"}, {0, 0x10412, "Not use\n1\n"},  {16, 0x11204, kListC},
        {8, 0x11204, "Not use\n1\n"}, {8, 0x51204, "Not use\n1\n"}, {4, 0x13004, "Not use\n1\n2\n3\n4\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grid::AudioChoices(c.audio, c.model), QString::fromLatin1(c.choices))
            << c.audio << " channels, model " << std::hex << c.model;
}

TEST_F(FrameGridTest, ColumnWidthsShareTheWidth)
{
    const std::vector<int> generic = {13, 7, 20, 12, 12, 12, 12};
    const std::vector<int> timeShared = {12, 7, 19, 11, 11, 11, 11, 7};
    struct Case
    {
        const char* what;
        uint32_t model;
        uint32_t cameras;
        std::vector<int> percent;    // of W = client width - 70; -1: the remainder
        std::vector<int> remainder;  // the remainder is W less these shares
        int scrollBarRoom;
    };
    const Case cases[] = {
        {"generic", 0x10412, 16, {13, 7, 20, 12, 12, 12, 12, -1}, generic, 0},
        {"generic, 32 cameras", 0x10412, 32, {13, 7, 20, 12, 12, 12, 12, -1}, generic, 20},
        {"time-shared", 0x11216, 16, {12, 7, 19, 11, 11, 11, 11, -1, 7}, timeShared, 0},
        {"time-shared, 32 cameras", 0x11216, 32, {12, 7, 19, 11, 11, 11, 11, -1, 7}, timeShared, 20},
        {"IP model: resolution, audio and use hidden", 0x51204, 32, {0, 7, 20, 12, 12, 0, 0, -1, 0}, generic, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.model, 2, c.cameras);
        ASSERT_EQ(grid->CameraColumns(), int(c.percent.size()));
        // W is the client width less the 70-pixel camera column. Each share is w * p / 100,
        // rounded down.
        const int w = grid->GetClientWidth() - 70;
        ASSERT_GT(w, 500);
        // The -1 column gets whatever is left, less the scroll-bar room, so it absorbs the
        // rounding. For example, with w = 700 the generic shares are 91 + 49 + 140 + 4 * 84 = 616,
        // which leaves 84 (or 64 with 20 of room). For the IP model the hidden columns get 0, yet
        // the remainder still subtracts the generic shares.
        int remainder = w - c.scrollBarRoom;
        for (int p : c.remainder)
            remainder -= w * p / 100;
        EXPECT_EQ(grid->GetColumnWidth(0), 70);
        for (int col = 0; col < grid->CameraColumns(); ++col) {
            const int p = c.percent[std::size_t(col)];
            EXPECT_EQ(grid->GetColumnWidth(col + 1), p >= 0 ? w * p / 100 : remainder) << "column " << col;
        }

        // And again after a resize.
        grid->resize(600, 300);
        GridDriver::Settle();
        const int narrow = grid->GetClientWidth() - 70;
        // After the resize the slider column is again its percentage of the new width, not a
        // leftover of the old one.
        EXPECT_EQ(grid->GetColumnWidth(Grid::ColRateSlider + 1), narrow * c.percent[Grid::ColRateSlider] / 100);
    }
}

TEST_F(FrameGridTest, ChangesInARowFollowTheRules)
{
    Open(0x11216, 2, 4);
    GridDriver drive(grid.get(), GridDriver::BodyCells);
    for (int camera = 0; camera < 4; ++camera) {
        // Changes made through SetText count as the program's own and emit no gridRowChanged.
        grid->SetText(camera, Grid::ColRate, "7");
        grid->SetText(camera, Grid::ColRateSlider, "7");
    }
    EXPECT_EQ(rowChanged->count(), 0) << "the program's own changes are not reported";

    // A new resolution sets that row's rate and slider to 0 and reports only row 2.
    ASSERT_TRUE(drive.Pick(2, Grid::ColResolution, "720X240"));
    EXPECT_EQ(grid->Text(2, Grid::ColResolution), "720X240");
    EXPECT_EQ(grid->Text(2, Grid::ColRate), "0") << "a new picture size starts from no frames";
    EXPECT_EQ(grid->Text(2, Grid::ColRateSlider), "0");
    EXPECT_EQ(grid->Text(1, Grid::ColRate), "7") << "other rows keep theirs";
    EXPECT_EQ(ChangedRows(), QList<int>{2});

    rowChanged->clear();
    ASSERT_TRUE(drive.Pick(1, Grid::ColRate, "12"));
    EXPECT_EQ(grid->Text(1, Grid::ColRateSlider), "12") << "the slider follows the list";
    EXPECT_EQ(ChangedRows(), QList<int>{1});

    rowChanged->clear();
    drive.DragToEnd(3, Grid::ColRateSlider);
    // Dragging to the end stops at 30, the slider maximum for this layout, and the rate list
    // follows it.
    EXPECT_EQ(grid->Text(3, Grid::ColRateSlider), "30");
    EXPECT_EQ(grid->Text(3, Grid::ColRate), "30") << "the list follows the slider";
    EXPECT_EQ(ChangedRows(), QList<int>{3});

    rowChanged->clear();
    // Unticking Use zeroes the row's rate and slider.
    drive.Click(0, Grid::ColUseCamera);
    EXPECT_EQ(grid->Text(0, Grid::ColUseCamera), "0");
    EXPECT_EQ(grid->Text(0, Grid::ColRate), "0") << "a camera switched off records nothing";
    EXPECT_EQ(grid->Text(0, Grid::ColRateSlider), "0");
    EXPECT_EQ(ChangedRows(), QList<int>{0});

    rowChanged->clear();
    ASSERT_TRUE(drive.Pick(1, Grid::ColQuality, "5"));
    EXPECT_EQ(grid->Text(1, Grid::ColRate), "12") << "other columns leave the rate alone";
    EXPECT_EQ(ChangedRows(), QList<int>{1});
}

TEST_F(FrameGridTest, LeftClickChoosesTheCameraOfTheRow)
{
    Open(0x10412, 2, 20);
    QSignalSpy clicked(grid.get(), &Grid::cameraClicked);
    GridDriver drive(grid.get(), GridDriver::BodyCells);
    // A click on a body cell emits the zero-based camera index of its row.
    drive.Click(17, Grid::ColQuality);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 17);

    // The row heading belongs to the row.
    QHeaderView* headings = grid->verticalHeader();
    // Aims at the middle of row 17's heading section, 10 pixels in from its left edge.
    const int y = headings->sectionViewportPosition(17) + headings->sectionSize(17) / 2;
    QTest::mouseClick(headings->viewport(), Qt::LeftButton, {}, QPoint(10, y));
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 17);
    // The current cell counts the heading row, so camera 17 is grid row 18.
    EXPECT_EQ(grid->GetCurrentCell().row, 18) << "the clicked row becomes the grid's current row";
}

} // namespace
