/*
 * Builds and drives the camera-by-hour schedule grid. OnSetup sizes it from the capture-board
 * camera count and styles the heading row and column. ShowPlan, Stamp and Letters then move mode
 * letters between a flat byte plan, laid out as camera * 24 + hour, and the body cells, where body
 * cell (row, col) is camera row-1 and hour col-1. Typed mode letters and the mode buttons change
 * no cell themselves; they only emit modeChosen for the page to act on.
 */
#include "pages/camera/gridschedulesetup.h"

#include "app/configapp.h"
#include "controls/colorref.h"
#include "store/recordingmode.h"
#include "store/scheduletable.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr int kHours = CScheduleTable::kHours;
// The heading column's share of the width, and what is left beside it for
// the scroll bar when more than 16 cameras do not fit.
constexpr int kHeadingWidth = 70;
constexpr int kScrollBarAllowance = 20;
constexpr int kCamerasWithoutScrolling = 16;

QFont HeadingFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(12);
    font.setWeight(QFont::Black);
    return font;
}

QFont BodyFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setWeight(QFont::ExtraBold);
    return font;
}

} // namespace

CGridScheduleSetup::CGridScheduleSetup(QWidget* parent) : CGridView(parent)
{
    // Nothing here is edited in place: Tab leaves the grid, the arrows move in it.
    setTabKeyNavigation(false);
}

CGridScheduleSetup::~CGridScheduleSetup() = default;

void CGridScheduleSetup::OnSetup()
{
    // The row count never exceeds what the schedule table holds, and a count that turns negative
    // as an int gives no camera rows.
    const int cameras = std::clamp(int(GetConfigApp().m_HwInfo.cameraCount), 0, CScheduleTable::kCameras);
    // One extra row and one extra column carry the headings.
    SetRowCount(cameras + 1);
    SetColumnCount(kHours + 1);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    SetMultiSelection(true);

    const QFont heading = HeadingFont();
    const QColor headingBackground(240, 240, 240);
    auto setHeading = [&](int row, int col, const QString& text) {
        SetItemText(row, col, text);
        SetItemFont(row, col, heading);
        SetItemBkColour(row, col, headingBackground);
        SetItemFormat(row, col, Qt::AlignCenter);
    };
    setHeading(0, 0, QStringLiteral("All"));
    for (int hour = 0; hour < kHours; ++hour)
        setHeading(0, hour + 1, QString::number(hour + 1));
    const QFont body = BodyFont();
    for (int camera = 0; camera < cameras; ++camera) {
        setHeading(camera + 1, 0, QStringLiteral("Cam%1").arg(camera + 1));
        for (int hour = 0; hour < kHours; ++hour) {
            SetItemFont(camera + 1, hour + 1, body);
            SetItemFormat(camera + 1, hour + 1, Qt::AlignCenter);
        }
    }
    SetColumnWidths();
}

void CGridScheduleSetup::SetColumnWidths()
{
    const int width = GetClientWidth() - kHeadingWidth
                      - (CameraCount() > kCamerasWithoutScrolling ? kScrollBarAllowance : 0);
    if (width < kHours)
        return;  // not laid out yet
    // Example with a 600-pixel client and 16 cameras or fewer: width is 530, each hour gets 22,
    // and the 2 pixels left over go to the heading column, which becomes 72 wide.
    const int hourWidth = width / kHours;
    SetColumnWidth(0, width - kHours * hourWidth + kHeadingWidth);
    for (int hour = 0; hour < kHours; ++hour)
        SetColumnWidth(hour + 1, hourWidth);
}

void CGridScheduleSetup::ShowLetter(int camera, int hour, char stored)
{
    // The cell keeps only the displayed letter, so LetterAt later returns that letter and not the
    // byte passed in.
    SetItemText(camera + 1, hour + 1, QString(QLatin1Char(RecordingMode::Shown(stored))));
    SetItemFgColour(camera + 1, hour + 1, ColorFromRef(RecordingMode::Colour(stored)));
}

void CGridScheduleSetup::ShowPlan(QByteArrayView plan)
{
    // Only whole 24-byte rows count, so a 50-byte plan fills two cameras and ignores the spare
    // bytes. Rows past the plan keep what they showed.
    const int cameras = std::min<int>(CameraCount(), int(plan.size() / kHours));
    for (int camera = 0; camera < cameras; ++camera)
        for (int hour = 0; hour < kHours; ++hour)
            ShowLetter(camera, hour, plan[camera * kHours + hour]);
    clearSelection();
    viewport()->update();
}

void CGridScheduleSetup::Stamp(char letter)
{
    // Grid coordinates are turned back into camera and hour by removing the heading row and
    // column.
    for (const CGridCellId& cell : GetSelectedCells())
        ShowLetter(cell.row - 1, cell.col - 1, letter);
    clearSelection();
    viewport()->update();
}

char CGridScheduleSetup::LetterAt(int camera, int hour) const
{
    const QString text = GetItemText(camera + 1, hour + 1);
    // An empty cell reads as '\0', and so does a character that has no Latin-1 form.
    return text.isEmpty() ? '\0' : text.at(0).toLatin1();
}

QByteArray CGridScheduleSetup::Letters() const
{
    // The bytes use the same row-major layout that ShowPlan reads, so the result can be shown
    // again unchanged.
    QByteArray letters(qsizetype(CameraCount()) * kHours, '\0');
    for (int camera = 0; camera < CameraCount(); ++camera)
        for (int hour = 0; hour < kHours; ++hour)
            letters[camera * kHours + hour] = LetterAt(camera, hour);
    return letters;
}

void CGridScheduleSetup::SetModeButtons(const std::array<QAbstractButton*, RecordingMode::kModes.size()>& buttons)
{
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Each lambda captures its own letter by value, so every button reports its own mode.
        const char letter = RecordingMode::kModes[i].letter;
        connect(buttons[i], &QAbstractButton::clicked, this, [this, letter] { emit modeChosen(letter); });
    }
}

void CGridScheduleSetup::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Shift and keypad are allowed so that capitals and keypad typing still count; Ctrl or Alt
    // combinations go on to the base grid.
    const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    if (plain && text.size() == 1) {
        const char letter = text.at(0).toUpper().toLatin1();
        if (RecordingMode::IsMode(letter)) {
            emit modeChosen(letter);
            return;
        }
    }
    // Keys that are no mode letter, such as the arrows, keep the grid's own navigation.
    CGridView::keyPressEvent(event);
}

void CGridScheduleSetup::resizeEvent(QResizeEvent* event)
{
    CGridView::resizeEvent(event);
    SetColumnWidths();
}
