#include "controls/gridheader.h"

#include "controls/gridview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <vector>

CGridHeader::CGridHeader(Qt::Orientation orientation, CGridView* grid)
    : QHeaderView(orientation, grid), m_pGrid(grid)
{
    // The program sizes the sections; the operator does not drag them.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(true);
    setHighlightSections(false);
    setMinimumSectionSize(0);
}

CGridHeader::~CGridHeader() = default;

QSize CGridHeader::sizeHint() const
{
    const int extent = m_pGrid->FixedExtent(orientation());
    return orientation() == Qt::Horizontal ? QSize(0, extent) : QSize(extent, 0);
}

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
    QItemSelectionModel* selection = horizontal && rowsOnly ? nullptr : m_pGrid->selectionModel();

    QPainter painter(viewport());
    std::vector<QRect> drawnMerges;
    for (int s = 0; s < count(); ++s) {
        if (isSectionHidden(s) || sectionSize(s) <= 0)
            continue;
        const int pos = sectionViewportPosition(s);
        const QRect band = horizontal ? QRect(pos, 0, sectionSize(s), viewport()->height())
                                      : QRect(0, pos, viewport()->width(), sectionSize(s));
        if (!band.intersects(event->rect()))
            continue;
        for (int level = 0; level < levels; ++level) {
            const int row = horizontal ? level : s + model.GetFixedRowCount();
            const int col = horizontal ? s + model.GetFixedColumnCount() : level;
            const QRect merge = model.MergeAt(row, col);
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
            PaintCell(painter, rect, *m_pGrid, merge.top(), merge.left(), marked);
        }
    }
}

void CGridHeader::PaintCell(QPainter& painter, const QRect& rect, const CGridView& grid, int row, int col, bool marked)
{
    const CGridModel::Cell* cell = grid.GridModel().CellAt(row, col);
    if (!cell)
        return;
    const QPalette& palette = grid.palette();
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, cell->bkColour.isValid() ? cell->bkColour : palette.color(QPalette::Button));
    if (marked) {
        QColor tint = palette.color(QPalette::Highlight);
        tint.setAlpha(48);
        painter.fillRect(rect, tint);
    }

    // Same lines as the body: right and bottom edge of every cell.
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    const QColor line = QColor::fromRgba(QRgb(grid.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &grid)));
    painter.setPen(line);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());

    if (!cell->text.isEmpty()) {
        const QFont font = cell->font.value_or(grid.font());
        painter.setFont(font);
        painter.setPen(cell->fgColour.isValid() ? cell->fgColour : palette.color(QPalette::ButtonText));
        const QFontMetrics metrics(font);
        QRect textRect = rect.adjusted(3, 1, -4, -2);
        // A narrow heading ("24" over an hour) gives up its margin before its text.
        if (metrics.horizontalAdvance(cell->text) > textRect.width())
            textRect = rect.adjusted(1, 1, -1, -2);
        const QString text = metrics.elidedText(cell->text, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, int(cell->format.value_or(Qt::AlignCenter)) | Qt::TextSingleLine, text);
    }
    painter.restore();
}
