/*
 * A header view that draws the fixed rows or columns of a CGridView's model. Each header section
 * stands for one body column (horizontal) or row (vertical), and the fixed rows or columns, called
 * levels, are stacked across it using the grid's own row heights and column widths. paintEvent
 * walks the visible sections and levels, resolves merged headings with MergeAt, turns them into
 * viewport rectangles with CellsRect, and draws each once with PaintCell. viewportEvent finds the
 * heading under the pointer for tooltips, which show the full text only when LayOut had to cut it.
 */
#include "controls/gridheader.h"

#include "controls/gridview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include <algorithm>
#include <vector>

CGridHeader::CGridHeader(Qt::Orientation orientation, CGridView* grid)
    : QHeaderView(orientation, grid), m_pGrid(grid)
{
    // The program sizes the sections; the operator does not drag them.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(true);
    setHighlightSections(false);
    // Allows sections of size 0, which paintEvent and CellsRect skip.
    setMinimumSectionSize(0);
}

CGridHeader::~CGridHeader() = default;

QSize CGridHeader::sizeHint() const
{
    // The grid decides the depth across the header; the length along it is left to the layout.
    const int extent = m_pGrid->FixedExtent(orientation());
    return orientation() == Qt::Horizontal ? QSize(0, extent) : QSize(extent, 0);
}

// Maps a range of model cells to viewport coordinates. Example: a horizontal header with 1 fixed
// column and rows 20 and 18 high: cells at row 1, columns 3..4 become sections 2..3, x from
// section 2's position to the end of section 3, y 20, height 18.
QRect CGridHeader::CellsRect(int row1, int col1, int row2, int col2) const
{
    const CGridModel& model = m_pGrid->GridModel();
    const bool horizontal = orientation() == Qt::Horizontal;
    // Sections run along the header; levels (the fixed rows or columns) across it.
    const int first = horizontal ? col1 - model.GetFixedColumnCount() : row1 - model.GetFixedRowCount();
    const int last = horizontal ? col2 - model.GetFixedColumnCount() : row2 - model.GetFixedRowCount();
    // Positions are negative for sections scrolled partly out to the left or top.
    bool any = false;
    int start = 0;
    int end = 0;
    // Sections before 0 belong to the fixed part and are skipped; a range lying wholly in it gives
    // an empty rect.
    for (int s = std::max(first, 0); s <= last && s < count(); ++s) {
        if (isSectionHidden(s) || sectionSize(s) <= 0)
            continue;
        const int pos = sectionViewportPosition(s);
        if (!any)
            start = pos;
        any = true;
        end = pos + sectionSize(s);
    }
    if (!any)
        return QRect();
    int across = 0;
    const int levelFirst = horizontal ? row1 : col1;
    const int levelLast = horizontal ? row2 : col2;
    for (int level = 0; level < levelFirst; ++level)
        across += horizontal ? m_pGrid->GetRowHeight(level) : m_pGrid->GetColumnWidth(level);
    int depth = 0;
    for (int level = levelFirst; level <= levelLast; ++level)
        depth += horizontal ? m_pGrid->GetRowHeight(level) : m_pGrid->GetColumnWidth(level);
    return horizontal ? QRect(start, across, end - start, depth) : QRect(across, start, depth, end - start);
}

void CGridHeader::paintEvent(QPaintEvent* event)
{
    const CGridModel& model = m_pGrid->GridModel();
    const bool horizontal = orientation() == Qt::Horizontal;
    const int levels = horizontal ? model.GetFixedRowCount() : model.GetFixedColumnCount();
    // Whole-row selection reaches every column; marking them all says nothing.
    const bool rowsOnly = m_pGrid->selectionBehavior() == QAbstractItemView::SelectRows;
    // With no selection model nothing is marked.
    QItemSelectionModel* selection = horizontal && rowsOnly ? nullptr : m_pGrid->selectionModel();

    QPainter painter(viewport());
    std::vector<QRect> drawnMerges;
    for (int s = 0; s < count(); ++s) {
        if (isSectionHidden(s) || sectionSize(s) <= 0)
            continue;
        const int pos = sectionViewportPosition(s);
        const QRect band = horizontal ? QRect(pos, 0, sectionSize(s), viewport()->height())
                                      : QRect(0, pos, viewport()->width(), sectionSize(s));
        // Sections outside the repaint area are not drawn at all.
        if (!band.intersects(event->rect()))
            continue;
        for (int level = 0; level < levels; ++level) {
            const int row = horizontal ? level : s + model.GetFixedRowCount();
            const int col = horizontal ? s + model.GetFixedColumnCount() : level;
            const QRect merge = model.MergeAt(row, col);
            // A merge of more than one cell is drawn the first time any of its sections is met and
            // skipped afterwards; single cells are not tracked.
            if (merge.width() * merge.height() > 1) {
                if (std::find(drawnMerges.begin(), drawnMerges.end(), merge) != drawnMerges.end())
                    continue;
                drawnMerges.push_back(merge);
            }
            const QRect rect = CellsRect(merge.top(), merge.left(), merge.bottom(), merge.right());
            if (rect.isEmpty() || !rect.intersects(event->rect()))
                continue;
            // A heading is marked when the selection reaches into its rows or columns.
            bool marked = false;
            const int from = horizontal ? merge.left() - model.GetFixedColumnCount() : merge.top() - model.GetFixedRowCount();
            const int to = horizontal ? merge.right() - model.GetFixedColumnCount() : merge.bottom() - model.GetFixedRowCount();
            for (int k = from; selection && k <= to && !marked; ++k)
                marked = horizontal ? selection->columnIntersectsSelection(k, QModelIndex())
                                    : selection->rowIntersectsSelection(k, QModelIndex());
            // The whole merge is drawn from its top-left cell, which holds its text and colours.
            PaintCell(painter, rect, *m_pGrid, merge.top(), merge.left(), marked);
        }
    }
}

namespace {

// How a heading's text is set into its cell.
struct HeadingText
{
    QRect rect;
    QString text;
    int flags = 0;
    bool cut = false;
};

HeadingText LayOut(const QRect& cellRect, const CGridModel::Cell& cell, const QFont& font)
{
    const QFontMetrics metrics(font);
    HeadingText shown;
    // The first try keeps margins of 3, 1, 4 and 2 pixels.
    shown.rect = cellRect.adjusted(3, 1, -4, -2);
    shown.text = cell.text;
    // Without a format of its own, a heading is centred.
    shown.flags = int(cell.format.value_or(Qt::AlignCenter));
    if (metrics.horizontalAdvance(cell.text) <= shown.rect.width()) {
        shown.flags |= Qt::TextSingleLine;
        return shown;
    }
    // A narrow heading ("24" over an hour) gives up its margin before its text.
    shown.rect = cellRect.adjusted(1, 1, -1, -2);
    if (metrics.horizontalAdvance(cell.text) <= shown.rect.width()) {
        shown.flags |= Qt::TextSingleLine;
        return shown;
    }
    // Then it takes more lines, where the cell is high enough for them.
    const QRect wrapped = metrics.boundingRect(shown.rect, shown.flags | Qt::TextWordWrap, cell.text);
    // Wrapping is used only when the wrapped block fits the rect in both width and height.
    if (wrapped.width() <= shown.rect.width() && wrapped.height() <= shown.rect.height()) {
        shown.flags |= Qt::TextWordWrap;
        return shown;
    }
    shown.text = metrics.elidedText(cell.text, Qt::ElideRight, shown.rect.width());
    shown.flags |= Qt::TextSingleLine;
    // Only the elided case sets cut, and that flag drives the tooltip.
    shown.cut = true;
    return shown;
}

QFont HeadingFont(const CGridModel::Cell& cell, const CGridView& grid)
{
    return cell.font.value_or(grid.font());
}

} // namespace

bool CGridHeader::IsCut(const QRect& rect, const CGridView& grid, int row, int col)
{
    const CGridModel::Cell* cell = grid.GridModel().CellAt(row, col);
    // A missing cell or empty text is never cut. The check uses the same LayOut and font as
    // PaintCell, so the tooltip appears exactly when the drawn text is elided.
    return cell && !cell->text.isEmpty() && LayOut(rect, *cell, HeadingFont(*cell, grid)).cut;
}

void CGridHeader::ShowCutHeading(const QPoint& globalPos, QWidget* widget, const QRect& rect, const CGridView& grid,
                                 int row, int col)
{
    if (IsCut(rect, grid, row, col))
        QToolTip::showText(globalPos, grid.GridModel().CellAt(row, col)->text, widget, rect);
    else
        QToolTip::hideText();
}

bool CGridHeader::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const CGridModel& model = m_pGrid->GridModel();
    const bool horizontal = orientation() == Qt::Horizontal;
    const int section = logicalIndexAt(help->pos());
    // The level (fixed row or column) under the pointer.
    const int across = horizontal ? help->pos().y() : help->pos().x();
    const int levels = horizontal ? model.GetFixedRowCount() : model.GetFixedColumnCount();
    int level = 0;
    // Finds the first level whose far edge lies beyond the pointer. Example: rows 20 and 18 high:
    // y 25 gives level 1, and y 40 runs past both rows, gives level 2 and so no tooltip.
    for (int edge = 0; level < levels; ++level) {
        edge += horizontal ? m_pGrid->GetRowHeight(level) : m_pGrid->GetColumnWidth(level);
        if (across < edge)
            break;
    }
    if (section < 0 || level >= levels) {
        QToolTip::hideText();
        // The tooltip event counts as handled even when nothing is shown.
        return true;
    }
    const int row = horizontal ? level : section + model.GetFixedRowCount();
    const int col = horizontal ? section + model.GetFixedColumnCount() : level;
    // Resolving the merge makes the tooltip cover the whole merged heading and read its top-left
    // cell.
    const QRect merge = model.MergeAt(row, col);
    const QRect rect = CellsRect(merge.top(), merge.left(), merge.bottom(), merge.right());
    ShowCutHeading(help->globalPos(), viewport(), rect, *m_pGrid, merge.top(), merge.left());
    return true;
}

void CGridHeader::PaintCell(QPainter& painter, const QRect& rect, const CGridView& grid, int row, int col, bool marked)
{
    const CGridModel::Cell* cell = grid.GridModel().CellAt(row, col);
    // A cell the model does not have is left undrawn.
    if (!cell)
        return;
    const QPalette& palette = grid.palette();
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, cell->bkColour.isValid() ? cell->bkColour : palette.color(QPalette::Button));
    if (marked) {
        QColor tint = palette.color(QPalette::Highlight);
        // A lighter tint than the body's selected cells.
        tint.setAlpha(48);
        painter.fillRect(rect, tint);
    }

    // Same lines as the body: right and bottom edge of every cell.
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    // Takes the line colour the style gives for table grids, so header lines match the body's.
    const QColor line = QColor::fromRgba(QRgb(grid.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &grid)));
    painter.setPen(line);
    // Only the right and bottom edges are drawn; neighbouring cells draw the others.
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());

    if (!cell->text.isEmpty()) {
        const QFont font = HeadingFont(*cell, grid);
        painter.setFont(font);
        painter.setPen(cell->fgColour.isValid() ? cell->fgColour : palette.color(QPalette::ButtonText));
        const HeadingText shown = LayOut(rect, *cell, font);
        painter.drawText(shown.rect, shown.flags, shown.text);
    }
    painter.restore();
}
