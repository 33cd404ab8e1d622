/*
 * Lays out the frame settings grid: a heading row, then one row per camera (at most 128), each
 * with a row heading and a cell per setting, plus a use-camera check column on rate-limited
 * boards. OnSetup takes the board model and video standard from the hardware info and must run
 * before the grid has rows, columns or widths; every resize shares the width out again. Text,
 * SetText and Number take camera and column counted past the fixed row and column, while item
 * calls such as SetItemNote take grid coordinates. Edits keep the rate list and its slider in step
 * and report the camera through gridRowChanged.
 */
#include "pages/camera/gridframesetup.h"

#include "app/configapp.h"
#include "controls/gridfonts.h"
#include "store/settingcatalogue.h"

#include <QResizeEvent>

#include <algorithm>
#include <limits>

namespace {

constexpr int kRowHeadingWidth = 70;
constexpr uint32_t kMaxCameras = 128;
// Room for the vertical scroll bar once the rows outgrow the page.
constexpr int kScrollBarRoom = 20;
constexpr int kRowHeight = 24;
const QColor kRowHeadingBackground(240, 240, 240);

// numberList(3) lists 0, 1, 2 and 3, each ending in a newline.
QString numberList(int last)
{
    QString list;
    for (int i = 0; i <= last; ++i)
        list += QString::number(i) + u'\n';
    return list;
}

// A "Not use" entry comes ahead of channels 1 to channels: audioList(2) lists Not use, 1 and 2.
QString audioList(int channels)
{
    QString list = QStringLiteral("Not use\n");
    for (int i = 1; i <= channels; ++i)
        list += QString::number(i) + u'\n';
    return list;
}

} // namespace

CGridFrameSetup::CGridFrameSetup(QWidget* parent) : CGridView(parent)
{
    SetDefaultRowHeight(kRowHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Presses on the heading row are ignored; a press in grid row 5 reports camera 4.
    connect(this, &CGridView::cellPressed, this, [this](int row, int) {
        if (row >= GetFixedRowCount())
            emit cameraClicked(row - GetFixedRowCount());
    });
    // The row heading belongs to its camera's row as well.
    connect(this, &CGridView::fixedColumnClicked, this, [this](int row) {
        if (row >= GetFixedRowCount())
            emit cameraClicked(row - GetFixedRowCount());
    });
}

CGridFrameSetup::~CGridFrameSetup() = default;

QString CGridFrameSetup::ResolutionChoices(uint32_t videoStandard)
{
    // Standard 2 gets the 240-line sizes; every other value gets the 288-line ones.
    return videoStandard == 2 ? QStringLiteral("360X240\n720X240\n720X480\n")
                              : QStringLiteral("360X288\n720X288\n720X576\n");
}

QString CGridFrameSetup::RateChoices(uint32_t videoStandard)
{
    // Standard 2 offers rates 0 to 30, any other 0 to 25, matching RateCeiling.
    return numberList(videoStandard == 2 ? 30 : 25);
}

QString CGridFrameSetup::AudioChoices(uint32_t audioCount, uint32_t boardModel)
{
    // Audio counts other than 16, 8 and 4 offer a single channel.
    switch (audioCount) {
    case 16:
        return audioList(16);
    case 8:
        // The rate-limited boards have no 8-channel audio variant.
        return audioList(BoardModel::IsRateLimited(boardModel) ? 1 : 8);
    case 4:
        return audioList(4);
    default:
        return audioList(1);
    }
}

int CGridFrameSetup::CameraColumns() const
{
    // Zero before OnSetup rather than a negative count.
    return std::max(GetColumnCount() - GetFixedColumnCount(), 0);
}

int CGridFrameSetup::Number(int camera, int column) const
{
    return LeadingNumber(Text(camera, column));
}

void CGridFrameSetup::SetInitialRow(int camera)
{
    // Fills a fresh row: smallest resolution, no frames, no alarm seconds, no audio, gain 15,
    // quality 3 and, where the column exists, the camera on.
    SetText(camera, ColResolution, m_nVideoStandard == 2 ? QStringLiteral("360X240") : QStringLiteral("360X288"));
    SetText(camera, ColRate, QStringLiteral("0"));
    SetText(camera, ColRateSlider, QStringLiteral("0"));
    SetText(camera, ColPreAlarm, QStringLiteral("0"));
    SetText(camera, ColPostAlarm, QStringLiteral("0"));
    SetText(camera, ColAudio, QStringLiteral("Not use"));
    SetText(camera, ColAudioGain, QStringLiteral("15"));
    SetText(camera, ColQuality, QStringLiteral("3"));
    if (CameraColumns() > ColUseCamera)
        SetText(camera, ColUseCamera, QStringLiteral("1"));
}

void CGridFrameSetup::SetLargestRate(int camera, int rate)
{
    // SetItemNote takes grid coordinates, so the fixed row and column are added here.
    const int row = camera + GetFixedRowCount();
    // A negative rate is shown as 0.
    SetItemNote(row, ColRateSlider + GetFixedColumnCount(),
                GetConfigApp().FormatLangText(QStringLiteral("F010030"), "d", {std::max(rate, 0)}));
}

int CGridFrameSetup::RateCeiling() const
{
    return m_nVideoStandard == 2 ? 30 : 25;
}

void CGridFrameSetup::OnSetup()
{
    const tagHwInfo& hw = GetConfigApp().m_HwInfo;
    // Kept for SetColumnWidths, RateCeiling and SetInitialRow, which run later.
    m_nBoardModel = hw.boardModel;
    m_nVideoStandard = hw.videoStandard;
    // Camera masks reach 128 cameras; a larger count is no real recorder.
    const int cameras = static_cast<int>(std::min<uint32_t>(hw.cameraCount, kMaxCameras));
    // Rate-limited boards get the ninth, use-camera column.
    const int columns = BoardModel::IsRateLimited(m_nBoardModel) ? 9 : 8;

    // One more row and column than cameras and settings, for the headings.
    SetRowCount(cameras + 1);
    SetColumnCount(columns + 1);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    // The heading row is at least 28 pixels, more if two lines of heading need it.
    SetRowHeight(0, std::max(kRowHeight + 4, GridTwoLineHeadingHeight()));

    const QFont heading = GridHeadingFont();
    // One key per column; the rate list and its slider share a key since their headings are
    // merged, and with eight columns the last key is unused.
    const char* headingKeys[] = {"F010014", "F010015", "F010015", "F010016", "F010017",
                                 "F010018", "F010019", "F010020", "F010022"};
    SetItemText(0, 0, GetLangText("F010013"));
    SetItemFont(0, 0, heading);
    for (int c = 0; c < columns; ++c) {
        SetItemText(0, c + 1, GetLangText(headingKeys[c]));
        SetItemFont(0, c + 1, heading);
    }
    // One heading over the rate list and its slider.
    MergeCells(0, ColRate + 1, 0, ColRateSlider + 1);

    const QString rates = RateChoices(m_nVideoStandard);
    const QString seconds = numberList(30);
    // Read by column index; the slider's entry is empty as it takes a range instead, and the audio
    // gain list reuses 0 to 30.
    const QString choices[] = {ResolutionChoices(m_nVideoStandard),
                               rates,
                               QString(),
                               seconds,
                               seconds,
                               AudioChoices(hw.audioCount, m_nBoardModel),
                               seconds,
                               QStringLiteral("1\n2\n3\n4\n5\n")};
    const QFont body = GridCellFont();
    for (int camera = 0; camera < cameras; ++camera) {
        const int row = camera + 1;
        SetItemText(row, 0, QStringLiteral("Cam%1").arg(camera + 1));
        SetItemFont(row, 0, heading);
        SetItemBkColour(row, 0, kRowHeadingBackground);
        for (int c = 0; c < columns; ++c) {
            const int col = c + 1;
            if (c == ColRateSlider) {
                SetCellType(row, col, GridCellType::Slider);
                // The slider runs from 0 to 25 or 30 by video standard.
                SetCellRange(row, col, 0, RateCeiling());
            } else if (c == ColUseCamera) {
                SetCellType(row, col, GridCellType::Check);
                SetItemBkColour(row, col, Qt::white);
            } else {
                SetCellType(row, col, GridCellType::List, choices[c]);
            }
            SetItemFont(row, col, body);
            SetItemFormat(row, col, Qt::AlignCenter);
        }
        // Initial values go in after the cell types are set.
        SetInitialRow(camera);
    }
    SetColumnWidths();
}

void CGridFrameSetup::SetColumnWidths()
{
    // Fewer than nine grid columns means OnSetup has not run; both layouts have at least nine.
    if (GetColumnCount() < 9)
        return;
    // The width left after the row heading is shared by percent. For a generic board 870 pixels
    // wide, w is 800: resolution 104, rate 56, slider 160, four columns of 96, and quality takes
    // the rest, 96.
    const int w = std::max(GetClientWidth() - kRowHeadingWidth, 0);
    const auto share = [w](int percent) { return w * percent / 100; };
    int widths[9] = {};
    if (m_nBoardModel == BoardModel::kIpServer) {
        // Resolution, audio and "use" stay hidden; the quality column takes
        // what the generic layout would leave it.
        widths[ColRate] = share(7);
        widths[ColRateSlider] = share(20);
        widths[ColPreAlarm] = widths[ColPostAlarm] = share(12);
        widths[ColQuality] = w - share(13) - share(7) - share(20) - 4 * share(12);
    } else if (BoardModel::IsTimeShared(m_nBoardModel)) {
        widths[ColResolution] = share(12);
        widths[ColRate] = share(7);
        widths[ColRateSlider] = share(19);
        for (int c = ColPreAlarm; c <= ColAudioGain; ++c)
            widths[c] = share(11);
        widths[ColUseCamera] = share(7);
        widths[ColQuality] = w - widths[ColResolution] - widths[ColRate] - widths[ColRateSlider] - 4 * share(11)
                             - widths[ColUseCamera];
    } else {
        widths[ColResolution] = share(13);
        widths[ColRate] = share(7);
        widths[ColRateSlider] = share(20);
        for (int c = ColPreAlarm; c <= ColAudioGain; ++c)
            widths[c] = share(12);
        widths[ColQuality] = w - widths[ColResolution] - widths[ColRate] - widths[ColRateSlider] - 4 * share(12);
    }
    // Beyond 16 rows the vertical scroll bar's room comes out of the quality column, except on IP
    // server grids.
    if (CameraCount() > 16 && m_nBoardModel != BoardModel::kIpServer)
        widths[ColQuality] -= kScrollBarRoom;

    SetColumnWidth(0, kRowHeadingWidth);
    // Negative widths become 0; only the columns the grid has are set, so the ninth width is
    // dropped on eight-column grids.
    for (int c = 0; c < CameraColumns(); ++c)
        SetColumnWidth(c + 1, std::max(widths[c], 0));
}

void CGridFrameSetup::OnCellChanged(int row, int col)
{
    // Grid coordinates to camera and setting; changes in the heading row or column are ignored.
    const int camera = row - GetFixedRowCount();
    const int column = col - GetFixedColumnCount();
    if (camera < 0 || column < 0)
        return;
    switch (column) {
    case ColResolution:
    case ColUseCamera:
        // A new picture size or a camera switched on or off starts from no frames.
        SetText(camera, ColRate, QStringLiteral("0"));
        SetText(camera, ColRateSlider, QStringLiteral("0"));
        break;
    case ColRate:
        // The list's text becomes the slider's, so the two show the same rate.
        SetText(camera, ColRateSlider, Text(camera, ColRate));
        break;
    case ColRateSlider:
        // The slider's value is written back as the list's text, 12 giving "12".
        SetText(camera, ColRate, QString::number(GetItemValue(row, col)));
        break;
    default:
        break;
    }
    // The base handler runs after the paired cell is updated, then the camera's row is reported.
    CGridView::OnCellChanged(row, col);
    emit gridRowChanged(camera);
}

void CGridFrameSetup::resizeEvent(QResizeEvent* event)
{
    CGridView::resizeEvent(event);
    // Column widths follow the new client width.
    SetColumnWidths();
}
