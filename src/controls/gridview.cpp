/*
 * Shows a CGridModel in a table view, with CGridHeader headers drawing the fixed rows and columns
 * and the table's corner button drawing the corner cells. Column widths and row heights are kept
 * per grid column and row. SyncSections pushes the body part of them onto the header sections, and
 * SyncSpans turns body joins into table spans; both run after each model structure signal. Most
 * public calls take grid numbering and pass straight to the model. Operator input is reshaped by
 * type: edit triggers are filtered per cell type, Enter and Tab move the current cell, sliders
 * follow the mouse, and lists open on a click. Operator changes reach subclasses through
 * OnCellChanged, and Setup empties the grid before calling the OnSetup hook.
 */
#include "controls/gridview.h"

#include "controls/griddelegate.h"
#include "controls/gridheader.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Width of a new column, and the least width HeadingWidth gives.
constexpr int kDefaultColumnWidth = 64;

// Shift is allowed so capitals and shifted symbols count. Ctrl, Alt or Meta make the key a
// shortcut.
bool IsPlainCharacter(const QKeyEvent* event)
{
    const QString text = event->text();
    return text.size() == 1 && text.at(0).isPrint()
           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

CGridView::CGridView(QWidget* parent) : QTableView(parent)
{
    m_pColumnHeader = new CGridHeader(Qt::Horizontal, this);
    m_pRowHeader = new CGridHeader(Qt::Vertical, this);
    setHorizontalHeader(m_pColumnHeader);
    setVerticalHeader(m_pRowHeader);
    // setModel does not take ownership, and the model is a member of the view.
    setModel(&m_Model);
    // The delegate gets the model so it can read each cell's type and range.
    m_pDelegate = new CGridDelegate(this, m_Model);
    setItemDelegate(m_pDelegate);

    // Any key would open every editor. edit() below narrows this per cell type.
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setWordWrap(false);
    setTabKeyNavigation(true);
    m_pColumnHeader->setDefaultSectionSize(kDefaultColumnWidth);
    // Eight pixels of margin above the font's line height.
    m_nDefaultRowHeight = fontMetrics().height() + 8;
    m_pRowHeader->setDefaultSectionSize(m_nDefaultRowHeight);

    // The corner button of the table view draws the corner heading cells.
    setCornerButtonEnabled(true);
    // Takes the first direct child button. If none is found, m_pCorner stays null and the checks
    // below skip the corner.
    m_pCorner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_pCorner) {
        // The filter lets eventFilter paint the corner and answer its tooltips.
        m_pCorner->installEventFilter(this);
        connect(m_pCorner, &QAbstractButton::clicked, this, &CGridView::cornerClicked);
    }

    // Operator edits go through the virtual OnCellChanged, so a subclass sees them before
    // cellChanged is emitted.
    connect(&m_Model, &CGridModel::cellEdited, this, [this](int row, int col) { OnCellChanged(row, col); });
    connect(&m_Model, &CGridModel::fixedCellsChanged, this, [this] {
        // A heading text may have changed, so columns without a width of their own are fitted
        // before the headings repaint.
        FitUnsizedColumns();
        UpdateHeadings();
    });
    // A reset may change the fixed counts, so every section size and span is set again.
    connect(&m_Model, &QAbstractItemModel::modelReset, this, [this] {
        SyncSections();
        SyncSpans();
    });
    // Spans are in body numbering, so any insert or removal moves them and they are rebuilt from
    // the model's joins.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(&m_Model, signal, this, [this] {
            SyncSections();
            SyncSpans();
        });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateHeadings();
        emit selectionBlocksChanged();
    });
    // The table view selects a whole row or column only when more than one
    // cell may be selected; with one, a heading moves the current cell there.
    connect(m_pColumnHeader, &QHeaderView::sectionPressed, this, [this](int section) {
        if (selectionMode() == SingleSelection && selectionBehavior() == SelectItems)
            setCurrentIndex(m_Model.index(std::max(currentIndex().row(), 0), section));
    });
    connect(m_pRowHeader, &QHeaderView::sectionPressed, this, [this](int section) {
        if (selectionMode() == SingleSelection && selectionBehavior() == SelectItems)
            setCurrentIndex(m_Model.index(section, std::max(currentIndex().column(), 0)));
    });
    connect(m_pColumnHeader, &QHeaderView::sectionClicked, this,
            [this](int section) { emit fixedRowClicked(section + m_Model.GetFixedColumnCount()); });
    connect(m_pRowHeader, &QHeaderView::sectionClicked, this,
            [this](int section) { emit fixedColumnClicked(section + m_Model.GetFixedRowCount()); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Double-click indexes are body indexes and are reported in grid numbering.
        emit cellDoubleClicked(m_Model.GridRow(index), m_Model.GridColumn(index));
    });
    // The model starts empty, so both headers start hidden.
    SyncSections();
}

CGridView::~CGridView() = default;

void CGridView::Setup()
{
    // Clear emits a model reset, which runs SyncSections on an empty grid.
    m_Model.Clear();
    m_ColWidths.clear();
    m_ColSized.clear();
    m_RowHeights.clear();
    // Sizes and spans are emptied so whatever OnSetup builds starts from defaults.
    clearSpans();
    OnSetup();
}

// Empty by default; a subclass builds its grid here.
void CGridView::OnSetup() {}

// Runs only for operator changes, meaning setData edits and a released slider, never for Set...
// calls.
void CGridView::OnCellChanged(int row, int col)
{
    emit cellChanged(row, col);
}

// ---- layout -------------------------------------------------------------

void CGridView::SetRowCount(int rows)
{
    m_Model.SetRowCount(rows);
}

void CGridView::SetColumnCount(int cols)
{
    m_Model.SetColumnCount(cols);
}

void CGridView::SetFixedRowCount(int rows)
{
    m_Model.SetFixedRowCount(rows);
}

void CGridView::SetFixedColumnCount(int cols)
{
    m_Model.SetFixedColumnCount(cols);
}

int CGridView::GetRowCount() const
{
    return m_Model.GetRowCount();
}

int CGridView::GetColumnCount() const
{
    return m_Model.GetColumnCount();
}

int CGridView::GetFixedRowCount() const
{
    return m_Model.GetFixedRowCount();
}

int CGridView::GetFixedColumnCount() const
{
    return m_Model.GetFixedColumnCount();
}

// Grows or shrinks the per-column and per-row vectors to the grid's size. New columns get the
// default width and no sized flag; new rows get 0, which means the default height. Only body
// columns and rows have header sections, so heading sizes are left to the headers.
void CGridView::SyncSections()
{
    const int rows = m_Model.GetRowCount();
    const int cols = m_Model.GetColumnCount();
    const int fixedRows = m_Model.GetFixedRowCount();
    const int fixedCols = m_Model.GetFixedColumnCount();
    m_ColWidths.resize(size_t(cols), kDefaultColumnWidth);
    m_ColSized.resize(size_t(cols), false);
    m_RowHeights.resize(size_t(rows), 0);
    for (int c = fixedCols; c < cols; ++c) {
        const int width = m_ColWidths[size_t(c)];
        // A body column of width 0 or less is hidden, not given a zero-width section.
        setColumnHidden(c - fixedCols, width <= 0);
        if (width > 0)
            m_pColumnHeader->resizeSection(c - fixedCols, width);
    }
    for (int r = fixedRows; r < rows; ++r)
        m_pRowHeader->resizeSection(r - fixedRows, GetRowHeight(r));
    // A header shows only when it has fixed cells to draw.
    m_pColumnHeader->setVisible(fixedRows > 0);
    m_pRowHeader->setVisible(fixedCols > 0);
    updateGeometries();
    UpdateHeadings();
}

// Heading joins are drawn by the headers and the corner, so only body joins become spans. Example
// with one fixed row and column: a join over rows 2..3 and columns 1..2 becomes setSpan(1, 0, 2,
// 2).
void CGridView::SyncSpans()
{
    clearSpans();
    const int fixedRows = m_Model.GetFixedRowCount();
    const int fixedCols = m_Model.GetFixedColumnCount();
    for (const QRect& merge : m_Model.Merges())
        if (!m_Model.IsFixed(merge.top(), merge.left()))
            setSpan(merge.top() - fixedRows, merge.left() - fixedCols, merge.height(), merge.width());
}

void CGridView::UpdateHeadings()
{
    m_pColumnHeader->viewport()->update();
    m_pRowHeader->viewport()->update();
    if (m_pCorner)
        m_pCorner->update();
}

// Horizontal: the summed heights of the fixed rows. Vertical: the summed widths of the fixed
// columns. Example: two fixed rows at a default of 24 give 48.
int CGridView::FixedExtent(Qt::Orientation orientation) const
{
    int extent = 0;
    if (orientation == Qt::Horizontal)
        for (int r = 0; r < m_Model.GetFixedRowCount(); ++r)
            extent += GetRowHeight(r);
    else
        for (int c = 0; c < m_Model.GetFixedColumnCount(); ++c)
            extent += GetColumnWidth(c);
    return extent;
}

// Marks the column as sized so FitUnsizedColumns no longer replaces its width. Columns outside the
// grid are ignored.
void CGridView::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= m_Model.GetColumnCount())
        return;
    m_ColSized[size_t(col)] = true;
    ApplyColumnWidth(col, width);
}

// Negative widths become 0. The sized flag is left alone, so automatic fitting can use this too.
void CGridView::ApplyColumnWidth(int col, int width)
{
    width = std::max(width, 0);
    m_ColWidths[size_t(col)] = width;
    const int fixedCols = m_Model.GetFixedColumnCount();
    // Heading columns have no section of their own. The header's geometry is updated so it takes
    // the new width.
    if (col < fixedCols) {
        updateGeometries();
        UpdateHeadings();
        return;
    }
    // At width 0 a body column is hidden, and its section keeps its last size.
    setColumnHidden(col - fixedCols, width == 0);
    if (width > 0)
        m_pColumnHeader->resizeSection(col - fixedCols, width);
}

int CGridView::HeadingWidth(int col) const
{
    // A heading column holds a heading in every row, a body column in the fixed rows.
    const bool headingColumn = col < m_Model.GetFixedColumnCount();
    // A heading column holds headings in every row; a body column holds them only in the fixed
    // rows.
    const int rows = headingColumn ? m_Model.GetRowCount() : m_Model.GetFixedRowCount();
    int width = kDefaultColumnWidth;
    for (int r = 0; r < rows; ++r) {
        const CGridModel::Cell* cell = m_Model.CellAt(r, col);
        // A joined heading spreads over the widths of its columns.
        if (!cell || cell->text.isEmpty() || m_Model.MergeAt(r, col).width() > 1)
            continue;
        // The margins PaintCell keeps, and the grid line.
        const int text = QFontMetrics(cell->font.value_or(font())).horizontalAdvance(cell->text) + 8;
        width = std::max(width, text);
    }
    return width;
}

// Runs on every heading change. Columns given a width through SetColumnWidth keep it; the others
// follow their widest single-column heading. The comparison skips columns whose width would not
// change.
void CGridView::FitUnsizedColumns()
{
    // The size check also keeps the loop inside the vectors when they are shorter than the column
    // count.
    for (int col = 0; col < m_Model.GetColumnCount() && size_t(col) < m_ColSized.size(); ++col)
        if (!m_ColSized[size_t(col)] && m_ColWidths[size_t(col)] != HeadingWidth(col))
            ApplyColumnWidth(col, HeadingWidth(col));
}

int CGridView::GetColumnWidth(int col) const
{
    // Columns outside the grid have width 0, so they add nothing to FixedExtent or the corner
    // layout.
    return col >= 0 && size_t(col) < m_ColWidths.size() ? m_ColWidths[size_t(col)] : 0;
}

void CGridView::SetRowHeight(int row, int height)
{
    // Heights of 0 or less are ignored. Since 0 in m_RowHeights means "use the default", a row
    // cannot be set back to the default here.
    if (row < 0 || row >= m_Model.GetRowCount() || height <= 0)
        return;
    m_RowHeights[size_t(row)] = height;
    const int fixedRows = m_Model.GetFixedRowCount();
    // Fixed rows live inside the column header, so its geometry is updated instead of a section
    // being resized.
    if (row < fixedRows) {
        updateGeometries();
        UpdateHeadings();
        return;
    }
    m_pRowHeader->resizeSection(row - fixedRows, height);
}

int CGridView::GetRowHeight(int row) const
{
    if (row < 0 || size_t(row) >= m_RowHeights.size())
        return 0;
    // Rows without their own height follow the current default, so SetDefaultRowHeight moves all
    // of them.
    return m_RowHeights[size_t(row)] > 0 ? m_RowHeights[size_t(row)] : m_nDefaultRowHeight;
}

void CGridView::SetDefaultRowHeight(int height)
{
    if (height <= 0)
        return;
    m_nDefaultRowHeight = height;
    m_pRowHeader->setDefaultSectionSize(height);
    // Sends the new default to every body section.
    SyncSections();
}

int CGridView::GetClientWidth() const
{
    return contentsRect().width();
}

// Stores the shares and applies them at once. They are applied again on each resize.
void CGridView::SetColumnShares(int headingWidth, std::vector<int> percents)
{
    m_nShareHeadingWidth = std::max(headingWidth, 0);
    m_SharePercents = std::move(percents);
    ApplyColumnShares();
}

void CGridView::ApplyColumnShares()
{
    // Works only with exactly one heading column. m_bSharing stops re-entry, since resizing
    // sections can change the viewport and call back here through viewportEvent.
    if (m_SharePercents.empty() || m_bSharing || m_Model.GetFixedColumnCount() != 1)
        return;
    m_bSharing = true;
    // The heading column is drawn in the row header, so the header's width is part of the room
    // being shared.
    const int header = m_pRowHeader->isHidden() ? 0 : m_pRowHeader->width();
    const int w = std::max(viewport()->width() + header - m_nShareHeadingWidth, 0);
    int used = 0;
    for (int c = 1; c < m_Model.GetColumnCount(); ++c) {
        const size_t share = size_t(c - 1);
        // Example: viewport 400, header 100 and heading width 80 give w = 420. Shares {50, 25}
        // give 210 and 105. Columns past the listed shares get 0 and are hidden.
        const int width = share < m_SharePercents.size() ? w * std::max(m_SharePercents[share], 0) / 100 : 0;
        SetColumnWidth(c, width);
        used += width;
    }
    // The heading column gets its set width plus what is left over. In the example that is 80 +
    // (420 - 315) = 185, and rounding losses from the integer division land here too.
    SetColumnWidth(0, m_nShareHeadingWidth + std::max(w - used, 0));
    m_bSharing = false;
}

void CGridView::resizeEvent(QResizeEvent* event)
{
    // The base class lays out the viewport first, so the shares are worked out from its new width.
    QTableView::resizeEvent(event);
    ApplyColumnShares();
}

bool CGridView::viewportEvent(QEvent* event)
{
    const bool handled = QTableView::viewportEvent(event);
    // The vertical scroll bar came or went.
    if (event->type() == QEvent::Resize)
        ApplyColumnShares();
    return handled;
}

// ---- cells --------------------------------------------------------------

bool CGridView::SetItemText(int row, int col, const QString& text)
{
    return m_Model.SetText(row, col, text);
}

QString CGridView::GetItemText(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    return cell ? cell->text : QString();
}

int CGridView::GetBodyRowCount() const
{
    // Never negative.
    return std::max(GetRowCount() - GetFixedRowCount(), 0);
}

QString CGridView::GetBodyText(int row, int col) const
{
    return GetItemText(row + GetFixedRowCount(), col + GetFixedColumnCount());
}

bool CGridView::SetBodyText(int row, int col, const QString& text)
{
    return SetItemText(row + GetFixedRowCount(), col + GetFixedColumnCount(), text);
}

bool CGridView::GetBodyCheck(int row, int col) const
{
    return GetCheck(row + GetFixedRowCount(), col + GetFixedColumnCount());
}

bool CGridView::SetItemFgColour(int row, int col, const QColor& colour)
{
    return m_Model.SetFgColour(row, col, colour);
}

bool CGridView::SetItemBkColour(int row, int col, const QColor& colour)
{
    return m_Model.SetBkColour(row, col, colour);
}

QColor CGridView::GetItemFgColour(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    return cell ? cell->fgColour : QColor();
}

QColor CGridView::GetItemBkColour(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    return cell ? cell->bkColour : QColor();
}

bool CGridView::SetItemFont(int row, int col, const QFont& font)
{
    return m_Model.SetFont(row, col, font);
}

QFont CGridView::GetItemFont(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    // A cell without its own font reports the view's font.
    return cell && cell->font ? *cell->font : font();
}

bool CGridView::SetItemFormat(int row, int col, Qt::Alignment format)
{
    return m_Model.SetFormat(row, col, format);
}

Qt::Alignment CGridView::GetItemFormat(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    if (!cell)
        return Qt::Alignment();
    // Without its own format, a heading is centred and a body cell is aligned left and centred
    // vertically, as in the model's data().
    const Qt::Alignment fallback = m_Model.IsFixed(row, col) ? Qt::Alignment(Qt::AlignCenter) : Qt::AlignLeft | Qt::AlignVCenter;
    return cell->format.value_or(fallback);
}

bool CGridView::SetItemData(int row, int col, qint64 param)
{
    return m_Model.SetParam(row, col, param);
}

qint64 CGridView::GetItemData(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    return cell ? cell->param : 0;
}

bool CGridView::SetItemLabel(int row, int col, const QString& label)
{
    return m_Model.SetLabel(row, col, label);
}

QString CGridView::GetItemLabel(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    return cell ? cell->label : QString();
}

// For lists, choices is one text with a "\n" after each choice.
bool CGridView::SetCellType(int row, int col, GridCellType type, const QString& choices)
{
    return m_Model.SetType(row, col, type, choices);
}

GridCellType CGridView::GetCellType(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    return cell ? cell->type : GridCellType::Text;
}

QStringList CGridView::GetChoices(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    return cell ? cell->choices : QStringList();
}

bool CGridView::IsCellEditable(int row, int col) const
{
    return m_Model.IsEditable(row, col);
}

bool CGridView::SetCheck(int row, int col, bool checked)
{
    // Goes through SetText, so a program-set tick never emits cellEdited or cellChanged.
    return m_Model.SetText(row, col, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

bool CGridView::GetCheck(int row, int col) const
{
    return m_Model.GetCheck(row, col);
}

bool CGridView::SetCellRange(int row, int col, int minimum, int maximum)
{
    return m_Model.SetRange(row, col, minimum, maximum);
}

bool CGridView::SetTextLimit(int row, int col, int limit)
{
    return m_Model.SetTextLimit(row, col, limit);
}

bool CGridView::SetItemNote(int row, int col, const QString& note)
{
    return m_Model.SetNote(row, col, note);
}

QString CGridView::GetItemNote(int row, int col) const
{
    const CGridModel::Cell* cell = m_Model.CellAt(row, col);
    return cell ? cell->note : QString();
}

bool CGridView::SetNearestChoice(int row, int col, bool on)
{
    return m_Model.SetNearestChoice(row, col, on);
}

int CGridView::GetItemValue(int row, int col) const
{
    return m_Model.GetValue(row, col);
}

bool CGridView::MergeCells(int row1, int col1, int row2, int col2)
{
    // A refused join changes nothing. A body join becomes a span, and a heading join shows after
    // the repaint.
    if (!m_Model.Merge(row1, col1, row2, col2))
        return false;
    SyncSpans();
    UpdateHeadings();
    return true;
}

// ---- selection ----------------------------------------------------------

void CGridView::SetMultiSelection(bool multi)
{
    setSelectionMode(multi ? ExtendedSelection : SingleSelection);
}

bool CGridView::GetMultiSelection() const
{
    return selectionMode() == ExtendedSelection;
}

void CGridView::SetRowSelection(bool wholeRows)
{
    setSelectionBehavior(wholeRows ? SelectRows : SelectItems);
}

bool CGridView::IsCellSelected(int row, int col) const
{
    // Heading cells have no model index, so they never count as selected.
    const QModelIndex index = m_Model.IndexOf(row, col);
    return index.isValid() && selectionModel()->isSelected(index);
}

std::vector<CGridCellId> CGridView::GetSelectedCells() const
{
    std::vector<CGridCellId> cells;
    // selectedIndexes gives no fixed order, hence the sort by row and then by column.
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        cells.push_back({m_Model.GridRow(index), m_Model.GridColumn(index)});
    std::sort(cells.begin(), cells.end(), [](const CGridCellId& a, const CGridCellId& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return cells;
}

void CGridView::SelectCells(int row1, int col1, int row2, int col2, bool add)
{
    // The corners are clamped to the body. Example with one fixed row and 5 rows: rows 0..9 become
    // 1..4.
    const int top = std::max(std::min(row1, row2), m_Model.GetFixedRowCount());
    const int bottom = std::min(std::max(row1, row2), m_Model.GetRowCount() - 1);
    const int left = std::max(std::min(col1, col2), m_Model.GetFixedColumnCount());
    const int right = std::min(std::max(col1, col2), m_Model.GetColumnCount() - 1);
    const auto command = add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    // If nothing of the range is left, a replacing selection still clears the old one.
    if (top > bottom || left > right) {
        if (!add)
            selectionModel()->clearSelection();
        return;
    }
    selectionModel()->select(QItemSelection(m_Model.IndexOf(top, left), m_Model.IndexOf(bottom, right)), command);
}

CGridCellId CGridView::GetCurrentCell() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return {};
    return {m_Model.GridRow(index), m_Model.GridColumn(index)};
}

void CGridView::SetCurrentCell(int row, int col)
{
    const QModelIndex index = m_Model.IndexOf(row, col);
    if (index.isValid())
        setCurrentIndex(index);
}

bool CGridView::EditCell(int row, int col)
{
    const QModelIndex index = m_Model.IndexOf(row, col);
    // Cells without the editable flag are refused before the current cell moves.
    if (!index.isValid() || !(m_Model.flags(index) & Qt::ItemIsEditable))
        return false;
    setCurrentIndex(index);
    // EditKeyPressed passes the per-type filter in edit() for every type.
    return edit(index, EditKeyPressed, nullptr);
}

// ---- operator input -----------------------------------------------------

void CGridView::MoveCurrent(CursorAction action)
{
    const QModelIndex next = moveCursor(action, Qt::NoModifier);
    // When moveCursor finds no cell, the current cell stays where it is.
    if (next.isValid())
        setCurrentIndex(next);
}

bool CGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (index.isValid()) {
        const auto type = GridCellType(index.data(CGridModel::CellTypeRole).toInt());
        bool allowed = true;
        // Triggers other than double-click and typing are passed on unchanged.
        if (trigger == DoubleClicked)
            allowed = type != GridCellType::Slider;  // the mouse drags the slider itself
        else if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            switch (type) {
            case GridCellType::Text:
            case GridCellType::Check:
                break;
            case GridCellType::Arrow:
                // An arrow cell opens on a typed digit only. A letter or a minus sign leaves it
                // closed.
                allowed = IsPlainCharacter(key) && key->text().at(0).isDigit();
                break;
            case GridCellType::List:
            case GridCellType::Slider:
                // Typing never opens a list or slider. Lists open with Space, Alt+Down or a click.
                allowed = false;
                break;
            }
        }
        if (!allowed)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void CGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    switch (hint) {
    case QAbstractItemDelegate::EditNextItem:
    case QAbstractItemDelegate::EditPreviousItem: {
        // Tab moves on; only text opens for typing at once, lists and sliders
        // wait to be asked.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        MoveCurrent(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious);
        const QModelIndex next = currentIndex();
        if (next.isValid() && GridCellType(next.data(CGridModel::CellTypeRole).toInt()) == GridCellType::Text
            && (m_Model.flags(next) & Qt::ItemIsEditable))
            QTableView::edit(next);
        return;
    }
    case QAbstractItemDelegate::SubmitModelCache:
        // Enter: committed, and on to the next row as in a spreadsheet.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        MoveCurrent(MoveDown);
        return;
    default:
        QTableView::closeEditor(editor, hint);
    }
}

bool CGridView::focusNextPrevChild(bool next)
{
    // The table view would wrap round to the other end and keep the
    // keyboard in the grid for good.
    const QModelIndex current = currentIndex();
    // This applies only while not editing. During editing, closeEditor handles Tab.
    if (tabKeyNavigation() && current.isValid() && state() != EditingState) {
        const QModelIndex to = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
        const auto order = [](const QModelIndex& index) { return std::pair(index.row(), index.column()); };
        // Example: on the last cell MoveNext wraps to the first, which comes before the current
        // cell in (row, column) order, so the keyboard leaves the grid.
        if (!to.isValid() || (next ? order(to) <= order(current) : order(to) >= order(current)))
            return QWidget::focusNextPrevChild(next);
    }
    return QTableView::focusNextPrevChild(next);
}

void CGridView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (state() == EditingState || !current.isValid()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int row = m_Model.GridRow(current);
    const int col = m_Model.GridColumn(current);
    const auto type = GridCellType(current.data(CGridModel::CellTypeRole).toInt());
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    // Emitted for each plain character, before and whether or not an editor opens.
    if (IsPlainCharacter(event))
        emit characterTyped(row, col, event->text().at(0));

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain) {
            // Moves down without opening an editor.
            MoveCurrent(MoveDown);
            return;
        }
        break;
    case Qt::Key_Delete:
        if (plain && type == GridCellType::Text && m_Model.IsEditable(row, col)) {
            // Clearing goes through setData, so it is an operator edit reported by cellEdited.
            m_Model.setData(current, QString(), Qt::EditRole);
            return;
        }
        break;
    case Qt::Key_Space:
        if (plain && type == GridCellType::List) {
            QTableView::edit(current);
            return;
        }
        break;
    case Qt::Key_Down:
        if (event->modifiers() == Qt::AltModifier && type == GridCellType::List) {
            QTableView::edit(current);
            return;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (type == GridCellType::Slider || type == GridCellType::Arrow) {
            // Works with any modifiers, so the keypad keys step as well. setData clamps the value
            // to the cell's range.
            m_Model.StepValue(current, event->key() == Qt::Key_Plus ? 1 : -1);
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void CGridView::mousePressEvent(QMouseEvent* event)
{
    // Only a left press is remembered, so a right press followed by a left release is no click.
    const QModelIndex index = indexAt(event->position().toPoint());
    m_PressedIndex = event->button() == Qt::LeftButton ? index : QModelIndex();
    // The base class runs first, so selection and the current cell are already on the pressed
    // cell.
    QTableView::mousePressEvent(event);
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    // A press on the note beside a slider is no press on the slider.
    if (event->modifiers() == Qt::NoModifier
        && GridCellType(index.data(CGridModel::CellTypeRole).toInt()) == GridCellType::Slider
        && m_pDelegate->ContentRect(visualRect(index), index).contains(event->position().toPoint())) {
        m_SliderIndex = index;
        // The starting value is kept so the release can tell whether anything changed.
        m_strSliderStart = index.data(Qt::EditRole).toString();
        // SetText sets the value quietly, so a drag reports nothing until the release.
        m_Model.SetText(m_Model.GridRow(index), m_Model.GridColumn(index),
                        QString::number(m_pDelegate->SliderValueAt(visualRect(index), index, event->position().toPoint())));
    }
    emit cellPressed(m_Model.GridRow(index), m_Model.GridColumn(index));
}

void CGridView::mouseMoveEvent(QMouseEvent* event)
{
    // m_SliderIndex is set only by a press on a slider's content, so other drags select as usual.
    if (m_SliderIndex.isValid() && (event->buttons() & Qt::LeftButton)) {
        // A drag on a slider moves the slider, not the selection.
        const QModelIndex index = m_SliderIndex;
        m_Model.SetText(m_Model.GridRow(index), m_Model.GridColumn(index),
                        QString::number(m_pDelegate->SliderValueAt(visualRect(index), index, event->position().toPoint())));
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void CGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_SliderIndex.isValid() && event->button() == Qt::LeftButton) {
        const QModelIndex index = m_SliderIndex;
        // Cleared first, so later moves fall back to selection.
        m_SliderIndex = QModelIndex();
        // Only the value the operator lets go at counts as a change.
        if (index.data(Qt::EditRole).toString() != m_strSliderStart)
            OnCellChanged(m_Model.GridRow(index), m_Model.GridColumn(index));
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click needs a plain left press and release on the same cell.
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_PressedIndex
                       && event->modifiers() == Qt::NoModifier;
    m_PressedIndex = QModelIndex();
    QTableView::mouseReleaseEvent(event);
    // A single click opens a list's editor, unless an editor is already open.
    if (click && state() != EditingState
        && GridCellType(index.data(CGridModel::CellTypeRole).toInt()) == GridCellType::List)
        QTableView::edit(index);
}

bool CGridView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pCorner && event->type() == QEvent::Paint) {
        QPainter painter(m_pCorner);
        PaintCorner(painter);
        // Returning true keeps the button from painting over the corner cells.
        return true;
    }
    if (watched == m_pCorner && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        bool shown = false;
        ForEachCornerCell([&](const QRect& rect, int row, int col) {
            // Only the first corner cell under the pointer gets a tooltip.
            if (!shown && rect.contains(help->pos())) {
                CGridHeader::ShowCutHeading(help->globalPos(), m_pCorner, rect, *this, row, col);
                shown = true;
            }
        });
        if (!shown)
            QToolTip::hideText();
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void CGridView::ForEachCornerCell(const std::function<void(const QRect&, int, int)>& visit) const
{
    const int fixedRows = m_Model.GetFixedRowCount();
    const int fixedCols = m_Model.GetFixedColumnCount();
    std::vector<int> xs{0};
    std::vector<int> ys{0};
    // Running sums of widths and heights. Example: fixed columns 50 and 30 wide give xs {0, 50,
    // 80}.
    for (int c = 0; c < fixedCols; ++c)
        xs.push_back(xs.back() + GetColumnWidth(c));
    for (int r = 0; r < fixedRows; ++r)
        ys.push_back(ys.back() + GetRowHeight(r));
    for (int r = 0; r < fixedRows; ++r)
        for (int c = 0; c < fixedCols; ++c) {
            const QRect merge = m_Model.MergeAt(r, c);
            // Joins in the corner never leave it, so merge.right() and merge.bottom() are always
            // fixed indices and stay inside xs and ys.
            if (merge.top() != r || merge.left() != c)
                continue;  // drawn with its first cell
            // A join over columns 0..1 in the example spans x 0..79, because the right edge is one
            // pixel before the next start.
            visit(QRect(QPoint(xs[size_t(c)], ys[size_t(r)]),
                        QPoint(xs[size_t(merge.right()) + 1] - 1, ys[size_t(merge.bottom()) + 1] - 1)),
                  r, c);
        }
}

void CGridView::PaintCorner(QPainter& painter)
{
    // The whole button is filled first, so any part not covered by corner cells still has the
    // button colour.
    painter.fillRect(m_pCorner->rect(), palette().color(QPalette::Button));
    // Corner cells are never drawn as marked.
    ForEachCornerCell([&](const QRect& rect, int row, int col) { CGridHeader::PaintCell(painter, rect, *this, row, col, false); });
}
