/*
 * Keeps every cell of a grid, heading cells included, in one row-major vector, and shows only the
 * body to Qt's item views by offsetting each index by the fixed row and column counts. Changes to
 * the counts and fixed counts wrap Resize and DropMergesOutside in the matching begin/end calls so
 * attached views stay in step, then emit fixedCellsChanged for the headers. The Set... functions
 * change cells through Touch and say nothing else. setData checks operator input against the
 * cell's type and reports a real change with cellEdited. Joins are kept as rectangles and pruned
 * after every change of size or fixed counts.
 */
#include "controls/gridmodel.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// "a\nb\n" -> {"a", "b"}; the "\n" ends each choice, so a last choice without
// one still counts.
QStringList SplitChoices(const QString& choices)
{
    // Splitting "a\nb\n" gives {"a", "b", ""}, so only a trailing empty piece is removed. Empty
    // pieces in the middle, as in "a\n\nb", stay as choices.
    QStringList list = choices.split(QLatin1Char('\n'));
    if (!list.isEmpty() && list.constLast().isEmpty())
        list.removeLast();
    return list;
}

// The whole number a text begins with (after blanks, with its sign); none: nullopt.
std::optional<qint64> LeadingInteger(const QString& text)
{
    // Example: " -42abc" keeps the sign and the digits 4 and 2 and returns -42. A lone "+" or "-"
    // has no digits and gives nullopt.
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    const qsizetype digits = end;
    // At most 18 digits are read, so the value always fits in qint64. Only ASCII digits count, so
    // other Unicode digits end the number.
    while (end < t.size() && end - digits < 18 && t[end].isDigit() && t[end].unicode() < 128)
        ++end;
    if (end == digits)
        return std::nullopt;
    return t.left(end).toLongLong();
}

// setData uses this to keep editable text cells to a single line.
bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

// Example with choices {"10", "20", "30"}: the text "24x" gives 24, at distances 14, 4 and 6, so
// "20" wins. The text "15" is 5 from both 10 and 20, and the tie goes to "10".
QString NearestChoice(const QStringList& choices, const QString& text)
{
    // With no choices there is nothing to snap to, so the text stays as it is.
    if (choices.isEmpty() || choices.contains(text))
        return text;
    const QString trimmed = text.trimmed();
    for (const QString& choice : choices)
        if (choice.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            return choice;
    std::vector<qint64> numbers;
    for (const QString& choice : choices) {
        bool ok = false;
        // Choices are read as int even though the distances are qint64. One entry that is not a
        // number ends the numeric search, and the first entry is returned.
        const qint64 n = choice.trimmed().toInt(&ok);
        if (!ok)
            return choices.first();
        numbers.push_back(n);
    }
    // A text with no leading number counts as 0.
    const qint64 wanted = LeadingInteger(text).value_or(0);
    size_t nearest = 0;
    for (size_t i = 1; i < numbers.size(); ++i) {
        const qint64 d = std::abs(numbers[i] - wanted);
        const qint64 best = std::abs(numbers[nearest] - wanted);
        if (d < best || (d == best && numbers[i] < numbers[nearest]))
            nearest = i;
    }
    return choices[qsizetype(nearest)];
}

CGridModel::CGridModel(QObject* parent) : QAbstractTableModel(parent) {}

CGridModel::~CGridModel() = default;

// Keeps each cell that is inside both the old and the new size at its (row, column). For example,
// going from 3x4 to 2x5 moves cell (1,2) from index 1*4+2=6 to index 1*5+2=7. Negative sizes
// become 0.
void CGridModel::Resize(int rows, int cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    std::vector<Cell> cells(size_t(rows) * size_t(cols));
    const int keepRows = std::min(rows, m_nRows);
    const int keepCols = std::min(cols, m_nCols);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            cells[size_t(r) * cols + c] = std::move(m_Cells[size_t(r) * m_nCols + c]);
    m_Cells = std::move(cells);
    m_nRows = rows;
    m_nCols = cols;
    // Joins that now reach past the new edges are dropped here.
    DropMergesOutside();
}

void CGridModel::DropMergesOutside()
{
    // Headings and body are drawn by different widgets, so a join must lie
    // wholly in one of the four areas: corner, column headings, row headings
    // or body.
    const auto area = [this](int row, int col) { return (row < m_nFixedRows ? 2 : 0) + (col < m_nFixedCols ? 1 : 0); };
    const QRect all(0, 0, m_nCols, m_nRows);
    std::erase_if(m_Merges, [&](const QRect& m) {
        return !all.contains(m) || area(m.top(), m.left()) != area(m.bottom(), m.right());
    });
}

// The view only sees body rows, so growing or shrinking is reported as an insert or remove of body
// rows. For example, with 1 fixed row, going from 10 to 12 rows inserts body rows 9..10.
// fixedCellsChanged follows because the row headings gain or lose cells too.
void CGridModel::SetRowCount(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_nRows)
        return;
    const int oldBody = rowCount();
    const int newBody = std::max(rows - m_nFixedRows, 0);
    // Cutting into the fixed rows lowers the fixed count as well, which moves every body index, so
    // the model is reset instead of removing rows.
    if (rows < m_nFixedRows) {
        beginResetModel();
        Resize(rows, m_nCols);
        m_nFixedRows = rows;
        endResetModel();
        emit fixedCellsChanged();
        return;
    }
    if (newBody > oldBody) {
        beginInsertRows(QModelIndex(), oldBody, newBody - 1);
        Resize(rows, m_nCols);
        endInsertRows();
    } else if (newBody < oldBody) {
        beginRemoveRows(QModelIndex(), newBody, oldBody - 1);
        Resize(rows, m_nCols);
        endRemoveRows();
    } else {
        Resize(rows, m_nCols);
    }
    emit fixedCellsChanged();
}

// Mirrors SetRowCount for columns. The column headings are the part that gains or loses cells
// here.
void CGridModel::SetColumnCount(int cols)
{
    cols = std::max(cols, 0);
    if (cols == m_nCols)
        return;
    const int oldBody = columnCount();
    const int newBody = std::max(cols - m_nFixedCols, 0);
    if (cols < m_nFixedCols) {
        beginResetModel();
        Resize(m_nRows, cols);
        m_nFixedCols = cols;
        endResetModel();
        emit fixedCellsChanged();
        return;
    }
    if (newBody > oldBody) {
        beginInsertColumns(QModelIndex(), oldBody, newBody - 1);
        Resize(m_nRows, cols);
        endInsertColumns();
    } else if (newBody < oldBody) {
        beginRemoveColumns(QModelIndex(), newBody, oldBody - 1);
        Resize(m_nRows, cols);
        endRemoveColumns();
    } else {
        Resize(m_nRows, cols);
    }
    emit fixedCellsChanged();
}

// The count is clamped to the total rows. Every body index shifts by the change, so this needs a
// full reset. Joins that would now straddle headings and body are dropped.
void CGridModel::SetFixedRowCount(int rows)
{
    rows = std::clamp(rows, 0, m_nRows);
    if (rows == m_nFixedRows)
        return;
    beginResetModel();
    m_nFixedRows = rows;
    DropMergesOutside();
    endResetModel();
    emit fixedCellsChanged();
}

void CGridModel::SetFixedColumnCount(int cols)
{
    cols = std::clamp(cols, 0, m_nCols);
    if (cols == m_nFixedCols)
        return;
    beginResetModel();
    m_nFixedCols = cols;
    DropMergesOutside();
    endResetModel();
    emit fixedCellsChanged();
}

// Joins are cleared with the cells, so no rectangle is left pointing past an empty grid.
void CGridModel::Clear()
{
    beginResetModel();
    m_Cells.clear();
    m_Merges.clear();
    m_nRows = m_nCols = m_nFixedRows = m_nFixedCols = 0;
    endResetModel();
    emit fixedCellsChanged();
}

bool CGridModel::IsValid(int row, int col) const
{
    return row >= 0 && col >= 0 && row < m_nRows && col < m_nCols;
}

bool CGridModel::IsFixed(int row, int col) const
{
    // Does not check bounds. Callers test IsValid first where that matters.
    return row < m_nFixedRows || col < m_nFixedCols;
}

const CGridModel::Cell* CGridModel::CellAt(int row, int col) const
{
    return IsValid(row, col) ? &m_Cells[size_t(row) * m_nCols + col] : nullptr;
}

CGridModel::Cell* CGridModel::MutableCell(int row, int col)
{
    return IsValid(row, col) ? &m_Cells[size_t(row) * m_nCols + col] : nullptr;
}

// Heading cells have no model index, so the headers are told through fixedCellsChanged instead of
// dataChanged.
void CGridModel::Touch(int row, int col)
{
    if (IsFixed(row, col)) {
        emit fixedCellsChanged();
        return;
    }
    const QModelIndex index = IndexOf(row, col);
    emit dataChanged(index, index);
}

bool CGridModel::SetText(int row, int col, const QString& text)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    // Only a list with nearestChoice on snaps the program's text to a choice. Every other cell
    // keeps the text exactly as given. Nothing is emitted when the stored text stays the same.
    const QString shown = cell->type == GridCellType::List && cell->nearestChoice ? NearestChoice(cell->choices, text) : text;
    if (cell->text != shown) {
        cell->text = shown;
        Touch(row, col);
    }
    return true;
}

bool CGridModel::SetLabel(int row, int col, const QString& label)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    cell->label = label;
    Touch(row, col);
    return true;
}

bool CGridModel::SetParam(int row, int col, qint64 param)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    cell->param = param;
    Touch(row, col);
    return true;
}

bool CGridModel::SetType(int row, int col, GridCellType type, const QString& choices)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    cell->type = type;
    // Choices are kept only for lists. Changing a list to another type drops them.
    cell->choices = type == GridCellType::List ? SplitChoices(choices) : QStringList();
    Touch(row, col);
    // Running the current text through SetText again lets a nearest-choice list snap it to the new
    // choices.
    return SetText(row, col, cell->text);
}

bool CGridModel::SetRange(int row, int col, int minimum, int maximum)
{
    Cell* cell = MutableCell(row, col);
    // A range with minimum above maximum is refused and leaves the old range in place.
    if (!cell || minimum > maximum)
        return false;
    cell->minimum = minimum;
    cell->maximum = maximum;
    Touch(row, col);
    return true;
}

bool CGridModel::SetTextLimit(int row, int col, int limit)
{
    Cell* cell = MutableCell(row, col);
    if (!cell || limit < 0)
        return false;
    cell->textLimit = limit;
    return true;
}

bool CGridModel::SetNote(int row, int col, const QString& note)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    if (cell->note != note) {
        cell->note = note;
        Touch(row, col);
    }
    return true;
}

bool CGridModel::SetNearestChoice(int row, int col, bool on)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    // Turning it on at once snaps the text the cell already holds.
    cell->nearestChoice = on;
    return SetText(row, col, cell->text);
}

bool CGridModel::SetFont(int row, int col, const QFont& font)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    cell->font = font;
    Touch(row, col);
    return true;
}

bool CGridModel::SetFormat(int row, int col, Qt::Alignment format)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    cell->format = format;
    Touch(row, col);
    return true;
}

bool CGridModel::SetFgColour(int row, int col, const QColor& colour)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    cell->fgColour = colour;
    Touch(row, col);
    return true;
}

bool CGridModel::SetBkColour(int row, int col, const QColor& colour)
{
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    cell->bkColour = colour;
    Touch(row, col);
    return true;
}

bool CGridModel::IsEditable(int row, int col) const
{
    const Cell* cell = CellAt(row, col);
    if (!cell || IsFixed(row, col))
        return false;
    switch (cell->type) {
    case GridCellType::Text:
        // Text cells become editable only through the marker parameter or the marker label. Check
        // cells are never edited here; setData toggles them through CheckStateRole without this
        // test.
        return cell->param == kGridEditableParam || cell->label == QLatin1String(kGridEditableLabel);
    case GridCellType::List:
    case GridCellType::Slider:
    case GridCellType::Arrow:
        return true;
    case GridCellType::Check:
        return false;
    }
    return false;
}

bool CGridModel::GetCheck(int row, int col) const
{
    const Cell* cell = CellAt(row, col);
    // Example: "1" or " 2 " are ticked. "0", "" and "abc" are not, because toLongLong gives 0 when
    // it fails.
    return cell && cell->text.trimmed().toLongLong() != 0;
}

int CGridModel::GetValue(int row, int col) const
{
    const Cell* cell = CellAt(row, col);
    if (!cell)
        return 0;
    // Text that is not a number reads as 0 before clamping. With a range of 10..20 it gives 10.
    return std::clamp(cell->text.trimmed().toInt(), cell->minimum, cell->maximum);
}

bool CGridModel::Merge(int row1, int col1, int row2, int col2)
{
    // The corners may be given in any order. QRect(QPoint, QPoint) includes both corners, so rows
    // 1..3 in column 2 give width 1 and height 3.
    const QRect merge = QRect(QPoint(col1, row1), QPoint(col2, row2)).normalized();
    // A single cell is no join and is refused.
    if (!QRect(0, 0, m_nCols, m_nRows).contains(merge) || merge.width() * merge.height() < 2)
        return false;
    for (const QRect& m : m_Merges)
        if (m.intersects(merge))
            return false;
    m_Merges.push_back(merge);
    // The new join is added first and then checked by the same rule that prunes joins after a
    // resize. If the count drops, that rule threw the new join out.
    const size_t before = m_Merges.size();
    DropMergesOutside();
    if (m_Merges.size() != before)
        return false;  // it straddled the headings and the body
    // Heading joins repaint through the headers, body joins through the view.
    if (IsFixed(merge.top(), merge.left()))
        emit fixedCellsChanged();
    else
        emit dataChanged(IndexOf(merge.top(), merge.left()), IndexOf(merge.bottom(), merge.right()));
    return true;
}

QRect CGridModel::MergeAt(int row, int col) const
{
    // Joins never overlap, so at most one rectangle contains the cell.
    for (const QRect& m : m_Merges)
        if (m.contains(col, row))
            return m;
    return QRect(col, row, 1, 1);
}

int CGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: children of any valid index have no rows or columns.
    return parent.isValid() ? 0 : m_nRows - m_nFixedRows;
}

int CGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nCols - m_nFixedCols;
}

QModelIndex CGridModel::IndexOf(int row, int col) const
{
    if (!IsValid(row, col) || IsFixed(row, col))
        return QModelIndex();
    return index(row - m_nFixedRows, col - m_nFixedCols);
}

QVariant CGridModel::data(const QModelIndex& index, int role) const
{
    const Cell* cell = index.isValid() ? CellAt(GridRow(index), GridColumn(index)) : nullptr;
    if (!cell)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Check boxes and sliders draw their own content, so they give no display text.
        return cell->type == GridCellType::Check || cell->type == GridCellType::Slider ? QVariant()
                                                                                        : QVariant(cell->text);
    case Qt::EditRole:
        return cell->text;
    case Qt::AccessibleTextRole:
        // Check boxes and sliders show no text: a reader names a box by its
        // column (its state is the check state) and a slider by its value.
        // A note is read after what the cell holds.
        if (cell->type == GridCellType::Check)
            return headerData(index.column(), Qt::Horizontal, Qt::DisplayRole);
        if (!cell->note.isEmpty())
            return cell->text + QStringLiteral(", ") + cell->note;
        return cell->type == GridCellType::Slider ? QVariant(cell->text) : QVariant();
    case Qt::CheckStateRole:
        if (cell->type != GridCellType::Check)
            return QVariant();
        return GetCheck(GridRow(index), GridColumn(index)) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole:
        return cell->font ? QVariant(*cell->font) : QVariant();
    case Qt::TextAlignmentRole:
        // Without its own format, a body cell is aligned left and centred vertically.
        return QVariant::fromValue(cell->format.value_or(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        return cell->fgColour.isValid() ? QVariant(cell->fgColour) : QVariant();
    case Qt::BackgroundRole:
        return cell->bkColour.isValid() ? QVariant(cell->bkColour) : QVariant();
    case CellTypeRole:
        return int(cell->type);
    case ChoicesRole:
        return cell->choices;
    case MinimumRole:
        return cell->minimum;
    case MaximumRole:
        return cell->maximum;
    case TextLimitRole:
        return cell->textLimit;
    case NoteRole:
        return cell->note;
    case ValueRole:
        return GetValue(GridRow(index), GridColumn(index));
    default:
        return QVariant();
    }
}

bool CGridModel::StepValue(const QModelIndex& index, int step)
{
    // ValueRole is already clamped, and setData clamps again. A step past the maximum therefore
    // stores the same text, returns true and emits nothing.
    const int value = index.data(ValueRole).toInt();
    return setData(index, QString::number(value + step), Qt::EditRole);
}

bool CGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int row = GridRow(index);
    const int col = GridColumn(index);
    Cell* cell = MutableCell(row, col);
    if (!cell)
        return false;
    QString text;
    // A check cell takes only CheckStateRole. Any state other than Unchecked, a partial one
    // included, is stored as "1".
    if (role == Qt::CheckStateRole && cell->type == GridCellType::Check)
        text = value.value<Qt::CheckState>() == Qt::Unchecked ? QStringLiteral("0") : QStringLiteral("1");
    else if (role == Qt::EditRole && IsEditable(row, col))
        text = value.toString();
    else
        return false;
    // A list takes only one of its exact choices. An empty text is refused unless "" is itself a
    // choice.
    if (cell->type == GridCellType::List && !cell->choices.contains(text))
        return false;
    if (cell->type == GridCellType::Text
        && (HasLineBreak(text) || (cell->textLimit > 0 && text.size() > cell->textLimit)))
        return false;
    if (cell->type == GridCellType::Slider || cell->type == GridCellType::Arrow) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok)
            return false;
        // Example with range 0..100: "150" is stored as "100" and "abc" is refused.
        text = QString::number(std::clamp(v, cell->minimum, cell->maximum));
    }
    // An unchanged value counts as success but emits neither signal, so cellEdited marks only real
    // edits.
    if (cell->text == text)
        return true;
    cell->text = text;
    emit dataChanged(index, index);
    emit cellEdited(row, col);
    return true;
}

Qt::ItemFlags CGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int row = GridRow(index);
    const int col = GridColumn(index);
    const Cell* cell = CellAt(row, col);
    if (!cell)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Makes a check cell toggle through setData with CheckStateRole, even though it is never
    // editable.
    if (cell->type == GridCellType::Check)
        f |= Qt::ItemIsUserCheckable;
    if (IsEditable(row, col))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant CGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Screen readers name a heading by its whole text, however narrow its
    // column draws it.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return QVariant();
    // The heading nearest the body names the section; a joined heading
    // names every section it covers.
    const int row = orientation == Qt::Horizontal ? m_nFixedRows - 1 : section + m_nFixedRows;
    const int col = orientation == Qt::Horizontal ? section + m_nFixedCols : m_nFixedCols - 1;
    // The join's top-left cell holds the text shown for the whole join.
    const QRect merge = MergeAt(row, col);
    const Cell* cell = CellAt(merge.top(), merge.left());
    return cell ? QVariant(cell->text) : QVariant();
}
