/*
 * Keeps up to kRects rectangles in panel coordinates and lets the mouse draw, move, resize and
 * remove them, painting only their frames. A left press picks a drag mode and saves the pressed
 * panel point and the rectangle as it was. Resize is chosen on a handle of the selected rectangle,
 * Move inside a rectangle, and Create in the first empty slot. Each move rebuilds the rectangle
 * from those saved values. Release applies a last move, empties a result under kMinSize and emits
 * rectanglesChanged only when the rectangle differs from the press. Every selection change goes
 * through Select, and panel values are scaled to widget pixels for painting and hit tests and to
 * picture units for PictureRectangle and RectText.
 */
#include "controls/motionareactrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

// Frame and handle colour of the selected rectangle; every other drawn rectangle is framed in
// kOther.
const QColor kSelected(0, 255, 0);
const QColor kOther(255, 0, 0);

// Keeps a text field to three decimal digits, so -4 becomes 0 and 1200 becomes 999 and every
// RectText field is exactly three characters wide.
int Field(int value)
{
    return std::clamp(value, 0, 999);
}

} // namespace

CMotionAreaCtrl::CMotionAreaCtrl(QWidget* parent) : QWidget(parent)
{
    // Strong focus lets the control take focus by tab or click, so paintEvent can draw the focus
    // frame.
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, so UpdateCursor can show the resize, move or
    // cross cursor before a press.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Motion detection areas"));
    setAccessibleDescription(QStringLiteral(
        "Up to five rectangles on the live picture, drawn with the mouse only: drag on the picture to draw one, "
        "drag a rectangle to move it, drag a corner or edge to resize it, right-click a rectangle to remove it."));
}

CMotionAreaCtrl::~CMotionAreaCtrl() = default;

void CMotionAreaCtrl::SetPanelSize(const QSize& size)
{
    // Refusing a zero or negative size keeps the divisions by panel width and height in ToWidget,
    // PictureRectangle and RectText away from zero. Stored rectangles are not rescaled and keep
    // their numbers in the new panel.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_PanelSize = size;
    update();
}

void CMotionAreaCtrl::SetPictureHeight(int height)
{
    // A height of zero or less is ignored and the previous height is kept.
    if (height > 0)
        m_nPictureHeight = height;
}

CMotionAreaCtrl::Rect CMotionAreaCtrl::Ordered(const Rect& r)
{
    // Swaps values so left <= right and top <= bottom; {50,40,10,20} becomes {10,20,50,40}. A drag
    // toward the top-left therefore still gives a positive width and height, which IsEmpty needs.
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

CMotionAreaCtrl::Rect CMotionAreaCtrl::Rectangle(int index) const
{
    // An index outside 0..kRects-1 gives an all-zero Rect, which IsEmpty counts as empty.
    return index >= 0 && index < kRects ? m_Rects[std::size_t(index)] : Rect();
}

void CMotionAreaCtrl::SetRectangle(int index, const Rect& rect)
{
    if (index < 0 || index >= kRects)
        return;
    m_Rects[std::size_t(index)] = Ordered(rect);
    // When the selected rectangle is emptied, the selection moves to the first drawn one, or to -1
    // when none is left.
    if (index == m_nSelected && m_Rects[std::size_t(index)].IsEmpty())
        Select(FirstDrawn());
    update();
}

CMotionAreaCtrl::Rect CMotionAreaCtrl::PictureRectangle(int index) const
{
    const Rect r = Rectangle(index);
    const int w = m_PanelSize.width();
    const int h = m_PanelSize.height();
    // With the initial 352 x 240 panel and a 480-high picture, panel {10,20,110,80} gives
    // {10*704/352, 20*480/240, 110*704/352, 80*480/240} = {20,40,220,160}. Integer division
    // truncates, so a ratio that is not whole can lose up to one unit.
    const Rect picture{r.left * kPictureWidth / w, r.top * m_nPictureHeight / h, r.right * kPictureWidth / w,
                       r.bottom * m_nPictureHeight / h};
    // The emptiness test runs on the scaled values, so kMinSize counts in picture units here.
    return picture.IsEmpty() ? Rect() : picture;
}

QString CMotionAreaCtrl::RectText(int index) const
{
    const Rect r = Rectangle(index);
    // Only an exactly zero width or height yields an empty text; a rectangle narrower than
    // kMinSize but not zero is still written out.
    if (r.right == r.left || r.bottom == r.top)
        return QString();
    const int w = m_PanelSize.width();
    const int h = m_PanelSize.height();
    // Panel {10,20,110,80} with the initial sizes yields the fields 20,40,220,160,10,20,110,80 and
    // the text "020040220160010020110080".
    const int fields[8] = {r.left * kPictureWidth / w, r.top * m_nPictureHeight / h, r.right * kPictureWidth / w,
                           r.bottom * m_nPictureHeight / h, r.left, r.top, r.right, r.bottom};
    QString text;
    text.reserve(kTextLength);
    for (int value : fields)
        text += QStringLiteral("%1").arg(Field(value), 3, 10, QLatin1Char('0'));
    return text;
}

void CMotionAreaCtrl::SetRectText(int index, const QString& text)
{
    if (index < 0 || index >= kRects)
        return;
    Rect r;
    // Only the panel fields at offsets 12, 15, 18 and 21 are read. A shorter text leaves r all
    // zero and empties the slot, and a field that is not a number reads as 0 through toInt.
    if (text.size() >= kTextLength) {
        r.left = text.mid(12, 3).toInt();
        r.top = text.mid(15, 3).toInt();
        r.right = text.mid(18, 3).toInt();
        r.bottom = text.mid(21, 3).toInt();
    }
    // SetRectangle orders the corners, so a text holding right before left still gives a proper
    // rectangle.
    SetRectangle(index, r);
}

void CMotionAreaCtrl::SetSelectedIndex(int index)
{
    // Asking for an empty slot or an index out of range clears the selection.
    Select(index >= 0 && index < kRects && !m_Rects[std::size_t(index)].IsEmpty() ? index : -1);
}

void CMotionAreaCtrl::Select(int index)
{
    // The early return means selectionChanged is emitted only for a real change.
    if (index == m_nSelected)
        return;
    m_nSelected = index;
    update();
    emit selectionChanged(index);
}

int CMotionAreaCtrl::FirstDrawn() const
{
    // Lowest index holding a non-empty rectangle, or -1; used wherever the selection must leave an
    // emptied rectangle.
    for (int i = 0; i < kRects; ++i)
        if (!m_Rects[std::size_t(i)].IsEmpty())
            return i;
    return -1;
}

void CMotionAreaCtrl::ClearAll()
{
    // Unlike SetFullArea this ignores m_bLocked, and neither function emits rectanglesChanged.
    m_Rects.fill(Rect());
    Select(-1);
    update();
}

void CMotionAreaCtrl::SetFullArea()
{
    if (m_bLocked)
        return;
    m_Rects.fill(Rect());
    // With the initial 352 x 240 panel this gives {2,2,350,238}.
    m_Rects[0] = {kFullAreaInset, kFullAreaInset, m_PanelSize.width() - kFullAreaInset,
                  m_PanelSize.height() - kFullAreaInset};
    Select(0);
    update();
}

void CMotionAreaCtrl::SetLocked(bool locked)
{
    m_bLocked = locked;
    // Locking mid-drag puts back the rectangle saved at the press, so a half-moved or half-drawn
    // rectangle does not stay; a Create drag gets its slot's earlier empty value back.
    if (locked && m_Drag != Drag::None) {
        // A drag under way is undone.
        m_Rects[std::size_t(m_nDragIndex)] = m_RectBefore;
        m_Drag = Drag::None;
        m_nDragIndex = -1;
        // A Create drag had selected its own slot; once that slot is empty again, the selection
        // moves to the first drawn rectangle.
        if (m_nSelected >= 0 && m_Rects[std::size_t(m_nSelected)].IsEmpty())
            Select(FirstDrawn());
        update();
    }
    // Resets the cursor on both lock and unlock; when unlocked, the next mouse move sets it again
    // through UpdateCursor.
    unsetCursor();
}

QRect CMotionAreaCtrl::ToWidget(const Rect& r) const
{
    const int w = m_PanelSize.width();
    const int h = m_PanelSize.height();
    const int left = r.left * width() / w;
    const int top = r.top * height() / h;
    // Right and bottom lie one past the rectangle, so 1 is taken off for QRect's inclusive corner.
    // With a 352-wide panel shown 704 pixels wide, left 10 and right 110 map to pixels 20 and 219.
    return QRect(QPoint(left, top), QPoint(r.right * width() / w - 1, r.bottom * height() / h - 1));
}

QPoint CMotionAreaCtrl::ToPanel(const QPoint& p) const
{
    // Adding half the widget size rounds to the nearest panel unit. With the widget 704 wide and
    // the panel 352, x=5 gives (1760+352)/704 = 3.
    const int x = width() > 0 ? (p.x() * m_PanelSize.width() + width() / 2) / width() : 0;
    const int y = height() > 0 ? (p.y() * m_PanelSize.height() + height() / 2) / height() : 0;
    // Clamping holds a drag that leaves the widget on the panel edge.
    return {std::clamp(x, 0, m_PanelSize.width()), std::clamp(y, 0, m_PanelSize.height())};
}

int CMotionAreaCtrl::RectangleAt(const QPoint& p) const
{
    // The selected rectangle is tested first, so where rectangles overlap a press takes the one
    // painted on top in green.
    if (m_nSelected >= 0 && ToWidget(m_Rects[std::size_t(m_nSelected)]).contains(p))
        return m_nSelected;
    for (int i = 0; i < kRects; ++i)
        if (!m_Rects[std::size_t(i)].IsEmpty() && ToWidget(m_Rects[std::size_t(i)]).contains(p))
            return i;
    return -1;
}

int CMotionAreaCtrl::HandleAt(const QPoint& p) const
{
    // Only the selected rectangle has handles, so with no selection nothing is hit.
    if (m_nSelected < 0)
        return 0;
    const QRect r = ToWidget(m_Rects[std::size_t(m_nSelected)]);
    const int xs[3] = {r.left(), r.center().x(), r.right()};
    const int ys[3] = {r.top(), r.center().y(), r.bottom()};
    // The column and row edge bits combine into eight handles: corners carry two bits such as
    // EdgeLeft|EdgeTop, edge midpoints carry one, and the centre gives 0 and is skipped.
    const int xEdges[3] = {EdgeLeft, 0, EdgeRight};
    const int yEdges[3] = {EdgeTop, 0, EdgeBottom};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int edges = xEdges[i] | yEdges[j];
            if (edges == 0)
                continue;
            // Each handle is a kHandleSize square centred on its point, the same squares
            // paintEvent fills.
            QRect handle(0, 0, kHandleSize, kHandleSize);
            handle.moveCenter(QPoint(xs[i], ys[j]));
            if (handle.contains(p))
                return edges;
        }
    return 0;
}

void CMotionAreaCtrl::UpdateCursor(const QPoint& p)
{
    if (m_bLocked) {
        unsetCursor();
        return;
    }
    // Corner handles get diagonal arrows and edge handles straight ones; when no handle is hit,
    // control falls past the switch to the move or cross cursor.
    switch (HandleAt(p)) {
    case EdgeLeft | EdgeTop:
    case EdgeRight | EdgeBottom:
        setCursor(Qt::SizeFDiagCursor);
        return;
    case EdgeRight | EdgeTop:
    case EdgeLeft | EdgeBottom:
        setCursor(Qt::SizeBDiagCursor);
        return;
    case EdgeLeft:
    case EdgeRight:
        setCursor(Qt::SizeHorCursor);
        return;
    case EdgeTop:
    case EdgeBottom:
        setCursor(Qt::SizeVerCursor);
        return;
    }
    if (RectangleAt(p) >= 0)
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::CrossCursor);
}

void CMotionAreaCtrl::mousePressEvent(QMouseEvent* event)
{
    // A press of another button during a drag is passed on and does not restart the drag.
    if (m_bLocked || event->button() != Qt::LeftButton || m_Drag != Drag::None) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    m_PressPoint = ToPanel(at);
    // Saved so that a release which draws nothing can restore the earlier selection.
    m_nSelectedBefore = m_nSelected;
    // Handles are tested before insides, so a corner handle lying inside a rectangle resizes
    // rather than moves.
    if (const int edges = HandleAt(at)) {
        m_Drag = Drag::Resize;
        m_nDragIndex = m_nSelected;
        m_nDragEdges = edges;
    } else if (const int index = RectangleAt(at); index >= 0) {
        m_Drag = Drag::Move;
        m_nDragIndex = index;
    } else {
        auto free = std::find_if(m_Rects.begin(), m_Rects.end(), [](const Rect& r) { return r.IsEmpty(); });
        if (free == m_Rects.end())
            return;  // all five are drawn
        m_Drag = Drag::Create;
        m_nDragIndex = int(free - m_Rects.begin());
    }
    // This state at the press is what moves rebuild from, what SetLocked restores and what release
    // compares against.
    m_RectBefore = m_Rects[std::size_t(m_nDragIndex)];
    if (m_Drag == Drag::Create)
        m_Rects[std::size_t(m_nDragIndex)] = {m_PressPoint.x(), m_PressPoint.y(), m_PressPoint.x(), m_PressPoint.y()};
    Select(m_nDragIndex);
}

void CMotionAreaCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_Drag == Drag::None) {
        UpdateCursor(at);
        return;
    }
    const QPoint p = ToPanel(at);
    // Each move starts from the press-time rectangle and point rather than the previous move, so
    // rounding never builds up.
    Rect r = m_RectBefore;
    switch (m_Drag) {
    case Drag::Create:
        r = Ordered({m_PressPoint.x(), m_PressPoint.y(), p.x(), p.y()});
        break;
    case Drag::Move: {
        // The whole rectangle stays on the panel.
        const int dx = std::clamp(p.x() - m_PressPoint.x(), -r.left, m_PanelSize.width() - r.right);
        const int dy = std::clamp(p.y() - m_PressPoint.y(), -r.top, m_PanelSize.height() - r.bottom);
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        break;
    }
    case Drag::Resize:
        // Only the edges in m_nDragEdges follow the pointer; dragging one edge past the opposite
        // one swaps them through Ordered.
        if (m_nDragEdges & EdgeLeft)
            r.left = p.x();
        if (m_nDragEdges & EdgeRight)
            r.right = p.x();
        if (m_nDragEdges & EdgeTop)
            r.top = p.y();
        if (m_nDragEdges & EdgeBottom)
            r.bottom = p.y();
        r = Ordered(r);
        break;
    case Drag::None:
        break;
    }
    m_Rects[std::size_t(m_nDragIndex)] = r;
    update();
}

void CMotionAreaCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A right release empties the rectangle under the pointer, the selected one first; it is
    // ignored while locked or during a left drag.
    if (event->button() == Qt::RightButton && !m_bLocked && m_Drag == Drag::None) {
        const int index = RectangleAt(at);
        if (index >= 0) {
            m_Rects[std::size_t(index)] = Rect();
            Select(FirstDrawn());
            update();
            emit rectanglesChanged();
        }
        return;
    }
    if (event->button() != Qt::LeftButton || m_Drag == Drag::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Applies the release position as a final move, so the rectangle ends where the button was let
    // go.
    mouseMoveEvent(event);
    const int index = m_nDragIndex;
    m_Drag = Drag::None;
    m_nDragIndex = -1;
    Rect& r = m_Rects[std::size_t(index)];
    // A result under kMinSize either way is reset to all zero, which returns a Create click to an
    // empty slot.
    if (r.IsEmpty()) {
        r = Rect();
        // A click that drew nothing leaves the selection as it was.
        Select(m_nSelectedBefore >= 0 && !m_Rects[std::size_t(m_nSelectedBefore)].IsEmpty() ? m_nSelectedBefore
                                                                                          : FirstDrawn());
    }
    update();
    UpdateCursor(at);
    // A click without movement leaves the rectangle equal to its press state and sends nothing.
    if (r != m_RectBefore)
        emit rectanglesChanged();
}

void CMotionAreaCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto frame = [&](int i, const QColor& color) {
        painter.setPen(QPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2-pixel line inside the rectangle's pixels.
        painter.drawRect(QRectF(ToWidget(m_Rects[std::size_t(i)])).adjusted(1, 1, 0, 0));
    };
    // The other rectangles are painted first, so the selected one appears over them.
    for (int i = 0; i < kRects; ++i)
        if (i != m_nSelected && !m_Rects[std::size_t(i)].IsEmpty())
            frame(i, kOther);
    // Drawn last so it stays in view where rectangles overlap; while it is
    // being drawn it may still be small.
    if (m_nSelected >= 0 && (!m_Rects[std::size_t(m_nSelected)].IsEmpty() || m_Drag != Drag::None)) {
        frame(m_nSelected, kSelected);
        // Handles are hidden during a drag; otherwise the same eight points HandleAt tests are
        // filled.
        if (m_Drag == Drag::None) {
            const QRect r = ToWidget(m_Rects[std::size_t(m_nSelected)]);
            for (int x : {r.left(), r.center().x(), r.right()})
                for (int y : {r.top(), r.center().y(), r.bottom()}) {
                    if (x == r.center().x() && y == r.center().y())
                        continue;
                    QRect handle(0, 0, kHandleSize, kHandleSize);
                    handle.moveCenter(QPoint(x, y));
                    painter.fillRect(handle, kSelected);
                }
        }
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The focus frame is drawn 1 pixel inside the widget's edge.
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
