/*
 * Draws a foldable task list on a QListWidget: the list's items only fix row heights, carry
 * accessible text and hold a pointer to their group, while paintEvent draws every header and task.
 * Groups are owned in m_Groups and own their tasks; a group's m_nIndex is its header row, and an
 * expanded group's tasks take the rows right after it, a collapsed group's none. Every insert or
 * removal of rows is followed by ShiftIndexes for the groups below and by AfterRowsChanged. A
 * click is a left press and release on one row: a header folds, an enabled task emits taskCommand.
 */
#include "setupwnd/taskpane.h"

#include "controls/colorref.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <new>
#include <utility>

namespace {

constexpr int kInset = 12;          // left and right margin of every row
constexpr int kGroupGap = 12;       // space above each header
// Header rows include the kGroupGap above them, which is neither drawn nor hit.
constexpr int kHeaderRowHeight = 37;
constexpr int kTaskRowHeight = 25;
constexpr int kArrowWidth = 19;
constexpr int kArrowHeight = 20;
constexpr int kArrowFromRight = 23;
constexpr int kHeaderTextLeft = 10;
constexpr int kTaskTextLeft = 30;
constexpr int kIconSize = 16;
constexpr int kIconLeft = 8;

// One colour per slot of m_Colors, in slot order; SetColorScheme replaces them.
constexpr quint32 kDefaultScheme[] = {
    0xFFFFFF, 0xC65D21, 0xFF8E42, 0xF7DFD6, 0xFFF3EF, 0xFFFFFF, 0xFF8E42,
    0xC65D21, 0xB54900, 0xCE5D29, 0xFFFFFF, 0xFFD3C6, 0xE7A27B, 0xD67563,
};

// Disabled task text takes this grey whatever the scheme.
const QColor kDisabledText(0xC0, 0xC0, 0xC0);

// One line at a time, each channel interpolated so that the first line has
// exactly `from` and the last exactly `to`.
void FillGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to,
                  Qt::Orientation orientation)
{
    // Vertical fills one row of pixels per step, horizontal one column.
    const int steps = orientation == Qt::Vertical ? rect.height() : rect.width();
    // span is held at 1 or more, so a one-line rect divides by 1 and gets `from`, and an empty
    // rect draws nothing. With 3 lines from 0 to 100 the lines get 0, 50 and 100.
    const int span = std::max(steps - 1, 1);
    const auto mix = [span](int a, int b, int i) { return a + (b - a) * i / span; };
    for (int i = 0; i < steps; ++i) {
        const QColor c(mix(from.red(), to.red(), i), mix(from.green(), to.green(), i),
                       mix(from.blue(), to.blue(), i));
        if (orientation == Qt::Vertical)
            painter.fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), c);
        else
            painter.fillRect(QRect(rect.left() + i, rect.top(), 1, rect.height()), c);
    }
}

// Arrow image number: expanded special 0, collapsed special 2, expanded
// ordinary 4, collapsed ordinary 6, plus 1 when hot. A round button with a
// double chevron pointing the way the group will move when clicked.
QPixmap MakeArrow(int index)
{
    // Bit 0 is hot, bit 1 collapsed; indexes 0 to 3 are the special ones.
    const bool hot = index & 1;
    const bool collapsed = index & 2;
    const bool special = index < 4;

    QColor fill, ring, chevron;
    // Special headers get translucent white, letting the header gradient show through the button.
    if (special) {
        fill = QColor(255, 255, 255, hot ? 80 : 45);
        ring = QColor(255, 255, 255, hot ? 255 : 170);
        chevron = QColor(255, 255, 255, hot ? 255 : 225);
    } else {
        fill = Qt::white;
        ring = hot ? QColor(0x42, 0x8E, 0xFF) : QColor(0xB4, 0xC2, 0xE6);
        chevron = hot ? QColor(0x42, 0x8E, 0xFF) : QColor(0x21, 0x5D, 0xC6);
    }

    QPixmap pm(kArrowWidth, kArrowHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 1.0));
    p.setBrush(fill);
    // A 16-wide circle in the 19 by 20 image; the half-pixel offsets put the 1-pixel ring on whole
    // pixels.
    p.drawEllipse(QRectF(1.5, 2.5, 16.0, 16.0));

    p.setPen(QPen(chevron, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Two chevrons 4 apart. Collapsed puts the tip 3 below the wings, pointing down; expanded puts
    // it 3 above, pointing up.
    for (const qreal top : {6.5, 10.5}) {
        const qreal tip = collapsed ? top + 3.0 : top;
        const qreal wing = collapsed ? top : top + 3.0;
        const QPointF line[] = {{6.5, wing}, {9.5, tip}, {12.5, wing}};
        p.drawPolyline(line, 3);
    }
    return pm;
}

} // namespace

CTaskPane::CTask::CTask(const QString& caption, unsigned int commandId, const QIcon& icon)
    : m_strCaption(caption), m_Icon(icon), m_nCommandId(commandId)
{
}

CTaskPane::CTask::~CTask() = default;

// Any non-zero special draws the group in the special colours and arrows.
CTaskPane::CGroup::CGroup(const QString& caption, int special) : m_strCaption(caption), m_bSpecial(special)
{
}

CTaskPane::CGroup::~CGroup() = default;

// Until SetCaptionLookup, a resource id is captioned with its own decimal number.
CTaskPane::CTaskPane(QWidget* parent)
    : QListWidget(parent), m_CaptionLookup([](unsigned int id) { return QString::number(id); })
{
    // Rows must stay in insertion order, since m_nIndex and task positions are row numbers.
    setSortingEnabled(false);
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Moves without a pressed button must reach mouseMoveEvent to keep the hot row and hand cursor
    // current.
    viewport()->setMouseTracking(true);
    // paintEvent covers the whole viewport with its gradient, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    MakeFonts();
    for (int i = 0; i < SlotCount; ++i)
        m_Colors[i] = ColorFromRef(kDefaultScheme[i]);
    // Each arrow image is built once; DrawHeader picks one by MakeArrow's numbering.
    for (int i = 0; i < int(m_Arrows.size()); ++i)
        m_Arrows[i] = MakeArrow(i);
}

CTaskPane::~CTaskPane() = default;

// Captions are unique without regard to case, so a duplicate gives -1; a new group always becomes
// the last row, which is returned.
int CTaskPane::AddGroup(const QString& text, int special)
{
    if (FindGroup(text))
        return -1;
    CGroup* group = nullptr;
    // If allocation fails nothing has been added and no row is made.
    try {
        m_Groups.push_back(std::make_unique<CGroup>(text, special));
        group = m_Groups.back().get();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const int row = count();
    InsertRow(row, group, text);
    // Set only after InsertRow, which reads the still-unset index to give the row a header's
    // height.
    group->m_nIndex = row;
    AfterRowsChanged();
    return row;
}

int CTaskPane::AddGroup(unsigned int resourceId, int special)
{
    return AddGroup(m_CaptionLookup(resourceId), special);
}

int CTaskPane::AddTask(const QString& groupText, const QString& taskText, unsigned int commandId, const QIcon& icon)
{
    return AddTaskTo(FindGroup(groupText), taskText, commandId, icon);
}

int CTaskPane::AddTask(int groupRow, const QString& taskText, unsigned int commandId, const QIcon& icon)
{
    // A row that is no header, or no row at all, gives no group and so -1.
    return AddTaskTo(HeaderGroup(groupRow), taskText, commandId, icon);
}

int CTaskPane::AddTask(int groupRow, unsigned int resourceId, unsigned int commandId, const QIcon& icon)
{
    return AddTaskTo(HeaderGroup(groupRow), m_CaptionLookup(resourceId), commandId, icon);
}

int CTaskPane::AddTaskTo(CGroup* group, const QString& taskText, unsigned int commandId, const QIcon& icon)
{
    // Returns the group's new task count (1 for its first task), not a row; -1 without a group or
    // when allocation fails.
    if (!group)
        return -1;
    try {
        group->m_Tasks.push_back(std::make_unique<CTask>(taskText, commandId, icon));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const int tasks = int(group->m_Tasks.size());
    // A collapsed group gets no row now; ExpandGroup makes one per task later. Example: a header
    // at row 3 getting its second task inserts at row 5, and every header below 3 moves down one.
    if (group->m_bExpanded) {
        InsertRow(group->m_nIndex + tasks, group, taskText);
        ShiftIndexes(group->m_nIndex, 1);
        AfterRowsChanged();
    }
    return tasks;
}

// Removes the header and each row after it until a row of another group or the end; later headers
// move up by that count.
int CTaskPane::DeleteGroup(const QString& text)
{
    CGroup* group = FindGroup(text);
    if (!group)
        return 0;
    const int header = group->m_nIndex;
    int removed = 0;
    while (GroupOfRow(header) == group) {
        RemoveRow(header);
        ++removed;
    }
    ShiftIndexes(header, -removed);
    // The group is freed only once no row points at it.
    std::erase_if(m_Groups, [group](const std::unique_ptr<CGroup>& g) { return g.get() == group; });
    AfterRowsChanged();
    return 1;
}

int CTaskPane::DeleteGroup(unsigned int resourceId)
{
    return DeleteGroup(m_CaptionLookup(resourceId));
}

int CTaskPane::DeleteTask(const QString& groupText, int taskIndex)
{
    CGroup* group = FindGroup(groupText);
    // An index outside the group's tasks changes nothing and gives 0.
    if (!group || taskIndex < 0 || taskIndex >= int(group->m_Tasks.size()))
        return 0;
    if (group->m_bExpanded) {
        // The task has a row only while expanded: header + 1 + index.
        RemoveRow(group->m_nIndex + taskIndex + 1);
        ShiftIndexes(group->m_nIndex, -1);
    }
    group->m_Tasks.erase(group->m_Tasks.begin() + taskIndex);
    AfterRowsChanged();
    return 1;
}

int CTaskPane::DeleteTask(unsigned int resourceId, int taskIndex)
{
    return DeleteTask(m_CaptionLookup(resourceId), taskIndex);
}

int CTaskPane::Expand(const QString& text, int expand)
{
    CGroup* group = FindGroup(text);
    if (!group)
        return 0;
    ExpandGroup(group, expand != 0);
    return 1;
}

int CTaskPane::Expand(unsigned int resourceId, int expand)
{
    return Expand(m_CaptionLookup(resourceId), expand);
}

void CTaskPane::ExpandGroup(CGroup* group, bool expand)
{
    // Asking for the state the group already has does nothing, so rows are never doubled.
    if ((group->m_bExpanded != 0) == expand)
        return;
    // changed ends as the net number of rows: +tasks on expanding, minus the rows removed on
    // collapsing. Collapsing a header at row 2 with 3 tasks moves a header at row 6 to row 3.
    int changed = 0;
    if (expand) {
        for (const auto& task : group->m_Tasks)
            InsertRow(group->m_nIndex + 1 + changed++, group, task->m_strCaption);
    } else {
        while (GroupOfRow(group->m_nIndex + 1) == group) {
            RemoveRow(group->m_nIndex + 1);
            --changed;
        }
    }
    group->m_bExpanded = expand ? 1 : 0;
    ShiftIndexes(group->m_nIndex, changed);
    AfterRowsChanged();
}

int CTaskPane::EnableTask(const QString& groupText, int taskIndex, int enable)
{
    CGroup* group = FindGroup(groupText);
    if (!group || taskIndex < 0 || taskIndex >= int(group->m_Tasks.size()))
        return 0;
    group->m_Tasks[taskIndex]->m_bEnabled = enable ? 1 : 0;
    // Collapsed tasks are not drawn, so only an expanded group needs a repaint.
    if (group->m_bExpanded)
        viewport()->update();
    return 1;
}

int CTaskPane::IsExpanded(const QString& text) const
{
    const CGroup* group = FindGroup(text);
    return group ? group->m_bExpanded : 0;
}

int CTaskPane::IsGroup(int row) const
{
    const CGroup* group = GroupOfRow(row);
    // A row is a header when its group's header index is that row; an out-of-range row has no
    // group and gives 0.
    return group && group->m_nIndex == row ? 1 : 0;
}

void CTaskPane::EnableFocusRect(int enable)
{
    m_bFocusRect = enable ? 1 : 0;
    viewport()->update();
}

void CTaskPane::EnableArrows(int enable)
{
    m_bArrows = enable ? 1 : 0;
    viewport()->update();
}

// Arguments follow the slot order of kDefaultScheme.
void CTaskPane::SetColorScheme(quint32 c1, quint32 c2, quint32 c3, quint32 c4, quint32 c5, quint32 c6, quint32 c7,
                               quint32 c8, quint32 c9, quint32 c10, quint32 c11, quint32 c12, quint32 c13,
                               quint32 c14)
{
    const quint32 scheme[SlotCount] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14};
    for (int i = 0; i < SlotCount; ++i)
        m_Colors[i] = ColorFromRef(scheme[i]);
    viewport()->update();
}

void CTaskPane::SetCaptionLookup(CaptionLookup lookup)
{
    m_CaptionLookup = std::move(lookup);
}

void CTaskPane::ResetContent()
{
    // Items go before groups so no row is left holding a freed group's pointer.
    clear();
    m_Groups.clear();
    AfterRowsChanged();
}

int CTaskPane::HitTest(const QPoint& pt) const
{
    const QRect view = viewport()->rect();
    // Only rows meeting the viewport count, so off-screen rows are never hit.
    for (int row = 0; row < count(); ++row) {
        QRect rect = RowRect(row);
        if (!rect.intersects(view))
            continue;
        // A header's gap and the side insets are cut away, so the space between groups and the
        // margins hit nothing and give -1.
        if (IsGroup(row))
            rect.setTop(rect.top() + kGroupGap);
        rect.adjust(kInset, 0, -kInset, 0);
        if (rect.contains(pt))
            return row;
    }
    return -1;
}

const CTaskPane::CGroup* CTaskPane::GetGroup(int row) const
{
    return GroupOfRow(row);
}

const CTaskPane::CTask* CTaskPane::GetTask(int row) const
{
    const CGroup* group = GroupOfRow(row);
    // A header row or a number past the group's tasks gives null.
    if (!group || row == group->m_nIndex)
        return nullptr;
    const int taskNo = row - group->m_nIndex - 1;
    return taskNo >= 0 && taskNo < int(group->m_Tasks.size()) ? group->m_Tasks[taskNo].get() : nullptr;
}

// Pure black pixels keep their colour and alpha; any other pixel becomes the grey of its
// luminance, weights 0.299, 0.587 and 0.114, alpha kept. Example: (200, 100, 50) gives (59800 +
// 58700 + 5700) / 1000 = 124.
QImage CTaskPane::GrayImage(const QImage& image)
{
    QImage gray = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < gray.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(gray.scanLine(y));
        for (int x = 0; x < gray.width(); ++x) {
            const QRgb px = line[x];
            if (qRed(px) == 0 && qGreen(px) == 0 && qBlue(px) == 0)
                continue;
            const int level = (299 * qRed(px) + 587 * qGreen(px) + 114 * qBlue(px)) / 1000;
            line[x] = qRgba(level, level, level, qAlpha(px));
        }
    }
    return gray;
}

CTaskPane::CGroup* CTaskPane::FindGroup(const QString& text) const
{
    for (const auto& group : m_Groups) {
        // Case is ignored; AddGroup keeps captions unique, so at most one group matches.
        if (group->m_strCaption.compare(text, Qt::CaseInsensitive) == 0)
            return group.get();
    }
    return nullptr;
}

CTaskPane::CGroup* CTaskPane::GroupOfRow(int row) const
{
    const QListWidgetItem* it = item(row);
    // The group pointer round-trips through an integer in the item's UserRole; a row with no item
    // gives null.
    return it ? reinterpret_cast<CGroup*>(it->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

CTaskPane::CGroup* CTaskPane::HeaderGroup(int row) const
{
    return IsGroup(row) ? GroupOfRow(row) : nullptr;
}

void CTaskPane::InsertRow(int row, CGroup* group, const QString& caption)
{
    // The list takes ownership; RemoveRow deletes it again.
    auto* it = new QListWidgetItem;
    it->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(group)));
    // Kept for accessibility only; painting reads the CGroup and its CTask.
    it->setData(Qt::AccessibleTextRole, caption);
    // Only a header is inserted while its group has no row yet.
    it->setSizeHint(QSize(1, group->m_nIndex == -1 ? kHeaderRowHeight : kTaskRowHeight));
    insertItem(row, it);
}

void CTaskPane::RemoveRow(int row)
{
    // takeItem gives up the list's ownership, so the item is deleted here.
    delete takeItem(row);
}

void CTaskPane::ShiftIndexes(int after, int by)
{
    // Headers at or above after stay put, so callers pass the changed group's own header and only
    // the groups below it move.
    for (const auto& group : m_Groups) {
        if (group->m_nIndex > after)
            group->m_nIndex += by;
    }
}

// Row numbers have moved: a press no longer names the row it began on, and
// the row under the pointer may be another one.
void CTaskPane::AfterRowsChanged()
{
    m_nPressedRow = -1;
    SetHotRow(m_ptMouse ? HitTest(*m_ptMouse) : -1);
    viewport()->update();
}

void CTaskPane::Click(int row)
{
    // The row becomes current even for a disabled task, which then emits nothing.
    setCurrentRow(row);
    CGroup* group = GroupOfRow(row);
    if (!group)
        return;
    if (row == group->m_nIndex) {
        ExpandGroup(group, !group->m_bExpanded);
    } else if (const CTask* task = GetTask(row); task && task->m_bEnabled) {
        emit taskCommand(task->m_nCommandId);
    }
}

void CTaskPane::SetHotRow(int row)
{
    // Repaint and cursor change happen only when the hot row really changes.
    if (row == m_nHotRow)
        return;
    m_nHotRow = row;
    if (row == -1)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->update();
}

// Tahoma where it is installed, else the face the rest of the interface uses,
// at the size of the widget's font.
void CTaskPane::MakeFonts()
{
    m_fontNormal = font();
    m_fontNormal.setFamilies({QStringLiteral("Tahoma"), m_fontNormal.family()});
    m_fontNormal.setWeight(QFont::Normal);
    m_fontNormal.setUnderline(false);
    m_fontBold = m_fontNormal;
    // Bold for headers, underline for an enabled hot task; both follow the normal font's faces and
    // size.
    m_fontBold.setWeight(QFont::Bold);
    m_fontUnderline = m_fontNormal;
    m_fontUnderline.setUnderline(true);
}

QRect CTaskPane::RowRect(int row) const
{
    // The full viewport width at the item's height; painting and hit tests cut their own insets
    // from it.
    const QRect rect = visualItemRect(item(row));
    return QRect(0, rect.top(), viewport()->width(), rect.height());
}

void CTaskPane::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, so a press neither selects nor drags; only Click changes the
    // current row. A press on no row stores -1.
    if (event->button() == Qt::LeftButton)
        m_nPressedRow = HitTest(event->position().toPoint());
    event->accept();
}

void CTaskPane::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The press is forgotten either way; releasing over another row or over nothing clicks
    // nothing.
    const int pressed = std::exchange(m_nPressedRow, -1);
    const int row = HitTest(event->position().toPoint());
    if (row != -1 && row == pressed)
        Click(row);
}

// The second press of a double click is not a new click: a header folds
// once, a task is chosen once.
void CTaskPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void CTaskPane::mouseMoveEvent(QMouseEvent* event)
{
    // Kept so row changes and scrolling can recompute the hot row without a new move.
    m_ptMouse = event->position().toPoint();
    SetHotRow(HitTest(*m_ptMouse));
    event->accept();
}

void CTaskPane::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the pane too, not to a default button of its dialog.
    const int key = event->key();
    // Other keys, such as arrows moving the current row, go to the list.
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
        QListWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const QList<QListWidgetItem*> selected = selectedItems();
    // With single selection this is the one selected row, clicked as by the mouse.
    if (!selected.isEmpty())
        Click(row(selected.first()));
}

bool CTaskPane::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        // With the pointer gone, later row changes and scrolls must not light a row.
        m_ptMouse.reset();
        SetHotRow(-1);
    }
    return QListWidget::viewportEvent(event);
}

void CTaskPane::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    // Rows move under a pointer that stands still.
    if (m_ptMouse)
        SetHotRow(HitTest(*m_ptMouse));
}

void CTaskPane::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Row heights are fixed constants, so only the fonts are rebuilt.
        MakeFonts();
        viewport()->update();
    }
}

void CTaskPane::paintEvent(QPaintEvent*)
{
    QWidget* view = viewport();
    // Drawn into a buffer at the screen's pixel ratio and copied in one step, so the viewport only
    // receives finished frames.
    const qreal dpr = view->devicePixelRatioF();
    QPixmap buffer(view->size() * dpr);
    buffer.setDevicePixelRatio(dpr);
    {
        QPainter painter(&buffer);
        FillGradient(painter, view->rect(), m_Colors[BackgroundTop], m_Colors[BackgroundBottom], Qt::Vertical);
        // Rows run top to bottom, so the first one starting below the viewport ends the loop; rows
        // wholly above are skipped.
        for (int row = 0; row < count(); ++row) {
            const QRect rect = RowRect(row);
            if (rect.top() >= view->height())
                break;
            if (rect.bottom() < 0)
                continue;
            const CGroup* group = GroupOfRow(row);
            if (!group)
                continue;
            if (row == group->m_nIndex)
                DrawHeader(painter, row, *group);
            else
                DrawTask(painter, row, *group, std::size_t(row - group->m_nIndex - 1));
        }
    }
    QPainter(view).drawPixmap(0, 0, buffer);
}

void CTaskPane::DrawHeader(QPainter& painter, int row, const CGroup& group) const
{
    // The row less its gap and side insets; too small a rect draws nothing.
    const QRect rect = RowRect(row).adjusted(kInset, kGroupGap, -kInset, 0);
    if (rect.width() < 4 || rect.height() < 3)
        return;
    const bool hot = row == m_nHotRow;
    const QColor& start = m_Colors[group.m_bSpecial ? HeaderSpecialStart : HeaderOrdinaryStart];
    const QColor& end = m_Colors[group.m_bSpecial ? HeaderSpecialEnd : HeaderOrdinaryEnd];

    // Cut top corners: the outer two columns on each side start lower.
    const int left = rect.left();
    // Equals rect.right(). Example: left 12, width 200 gives right 211: columns 12 and 211 start 2
    // lower, 13 and 210 one lower, and the gradient fills 14 to 209.
    const int right = rect.left() + rect.width() - 1;
    painter.fillRect(QRect(left, rect.top() + 2, 1, rect.height() - 2), start);
    painter.fillRect(QRect(left + 1, rect.top() + 1, 1, rect.height() - 1), start);
    FillGradient(painter, QRect(left + 2, rect.top(), rect.width() - 4, rect.height()), start, end, Qt::Horizontal);
    painter.fillRect(QRect(right - 1, rect.top() + 1, 1, rect.height() - 1), end);
    painter.fillRect(QRect(right, rect.top() + 2, 1, rect.height() - 2), end);

    int textRight = right;
    if (m_bArrows) {
        // The arrow starts 23 in from the right edge, and the text stops 2 short of it.
        const int arrowLeft = right + 1 - kArrowFromRight;
        // A collapsed, ordinary, hot group gives 2 + 4 + 1 = 7.
        const int image = (group.m_bExpanded ? 0 : 2) + (group.m_bSpecial ? 0 : 4) + (hot ? 1 : 0);
        painter.drawPixmap(arrowLeft, rect.top() + 1, m_Arrows[image]);
        textRight = arrowLeft - 2;
    }

    // The hot colour wins over special or ordinary.
    const QColor& color = m_Colors[hot ? HeaderTextHot : group.m_bSpecial ? HeaderTextSpecial : HeaderTextOrdinary];
    const QRect textRect(QPoint(left + kHeaderTextLeft, rect.top()), QPoint(textRight, rect.bottom()));
    painter.setFont(m_fontBold);
    painter.setPen(color);
    // A long caption ends in an ellipsis inside the text rect instead of running under the arrow.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(m_fontBold).elidedText(group.m_strCaption, Qt::ElideRight, textRect.width()));

    // Only the current row of a focused pane gets the frame, and only after EnableFocusRect turned
    // it on.
    if (m_bFocusRect && hasFocus() && row == currentRow())
        DrawFocus(painter, rect, color);
}

void CTaskPane::DrawTask(QPainter& painter, int row, const CGroup& group, std::size_t taskNo) const
{
    // A row whose number runs past the group's tasks draws nothing.
    if (taskNo >= group.m_Tasks.size())
        return;
    const CTask& task = *group.m_Tasks[taskNo];
    const QRect rect = RowRect(row).adjusted(kInset, 0, -kInset, 0);
    if (rect.width() < 2)
        return;

    painter.fillRect(rect, m_Colors[group.m_bSpecial ? TaskFillSpecial : TaskFillOrdinary]);
    const QColor& border = m_Colors[TaskBorder];
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), border);
    painter.fillRect(QRect(rect.left() + rect.width() - 1, rect.top(), 1, rect.height()), border);
    // Only the group's last task draws a bottom border, closing the block; the others stay open
    // below and meet the next task.
    if (taskNo + 1 == group.m_Tasks.size())
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), border);

    if (!task.m_Icon.isNull()) {
        // Centred vertically: a 25-high row puts the icon 4 below its top.
        const QRect iconRect(rect.left() + kIconLeft, rect.top() + (rect.height() - kIconSize) / 2, kIconSize,
                             kIconSize);
        const qreal dpr = painter.device()->devicePixelRatioF();
        // Taken at the device's ratio so the icon stays sharp on dense screens.
        QPixmap icon = task.m_Icon.pixmap(QSize(kIconSize, kIconSize), dpr);
        if (!task.m_bEnabled) {
            icon = QPixmap::fromImage(GrayImage(icon.toImage()));
            // The grey copy gets the ratio again so it draws at the same logical size.
            icon.setDevicePixelRatio(dpr);
        }
        painter.drawPixmap(iconRect, icon);
    }

    const bool hot = row == m_nHotRow;
    // A disabled task never underlines, and its text takes the fixed grey.
    const QFont& font = task.m_bEnabled && hot ? m_fontUnderline : m_fontNormal;
    const QColor& color = !task.m_bEnabled ? kDisabledText : m_Colors[hot ? TaskTextHot : TaskText];
    const QRect textRect(QPoint(rect.left() + kTaskTextLeft, rect.top()), QPoint(rect.right() - 2, rect.bottom()));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(task.m_strCaption, Qt::ElideRight, textRect.width()));

    if (m_bFocusRect && hasFocus() && row == currentRow())
        DrawFocus(painter, rect, color);
}

// Two pixels in the caption's colour: plain to see on the light task area
// and on the dark header alike.
void CTaskPane::DrawFocus(QPainter& painter, const QRect& rect, const QColor& color) const
{
    painter.save();
    QPen pen(color, 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by 3 so the 2-pixel frame sits inside the row's border.
    painter.drawRect(QRectF(rect).adjusted(3, 3, -3, -3));
    painter.restore();
}
