#pragma once

#include "controls/colorref.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a grid cell shows and how the operator changes it.
enum class GridCellType
{
    Text,    // plain text; editable only when it carries the editable marker
    List,    // drop-down list of choices
    Check,   // check box; the text holds the state ("1" ticked, "0" not)
    Slider,  // horizontal slider over the cell's range; the text holds the value
    Arrow,   // number with up and down arrows over the cell's range
};

// A text cell is editable when its user parameter is this value or its label
// is kGridEditableLabel.
inline constexpr qint64 kGridEditableParam = 120;
inline constexpr const char* kGridEditableLabel = "CELLTYPE_IS_EDITABLE";

// The entry of choices that text stands for: the entry itself; else the one
// equal to it without regard to case and surrounding blanks; else, when every
// entry is a whole number, the entry nearest the number the text begins with
// (none: 0), the smaller of two equally near; else the first entry.
QString NearestChoice(const QStringList& choices, const QString& text);


// The cells of a grid, addressed by (row, column) in the grid's own numbering:
// the fixed (heading) rows and columns come first and count. The item-view
// side of the model shows only the body: index (r, c) is grid cell
// (r + fixed rows, c + fixed columns); the fixed cells are drawn by the
// grid's headers from CellAt.
//
// Changes made through the Set... functions are the program's own and are
// silent apart from Qt's repaint signals. setData is the operator's path
// (editors and clicks of the view): a change made there is reported by
// cellEdited. It takes for an editable text one line within the cell's
// limit, for a list one of its choices, and refuses anything else.
class CGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        CellTypeRole = Qt::UserRole + 1,  // GridCellType as int
        ChoicesRole,                      // QStringList
        MinimumRole,                      // int, slider and arrow cells
        MaximumRole,                      // int
        ValueRole,                        // int: the text as a number, kept in range
        TextLimitRole,                    // int: most characters of editable text, 0 no limit
        NoteRole,                         // QString: a short text at the cell's right end
    };

    struct Cell
    {
        QString text;
        QString label;
        qint64 param = 0;
        GridCellType type = GridCellType::Text;
        QStringList choices;
        int minimum = 0;
        int maximum = 100;
        int textLimit = 0;           // editable text: most characters the operator may enter; 0 no limit
        QString note;                // shown at the right end, beside what the cell holds (a slider's limit)
        bool nearestChoice = false;  // list: holds only its choices (NearestChoice)
        std::optional<QFont> font;
        std::optional<Qt::Alignment> format;
        QColor fgColour;  // invalid: the palette's text colour
        QColor bkColour;  // invalid: the palette's base (body) or button (headings) colour
    };

    explicit CGridModel(QObject* parent = nullptr);
    ~CGridModel() override;

    // Counts include the fixed rows and columns. Shrinking drops the cells
    // and joins outside the new size; fixed counts are capped by the totals.
    void SetRowCount(int rows);
    void SetColumnCount(int cols);
    void SetFixedRowCount(int rows);
    void SetFixedColumnCount(int cols);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    // Empties the grid: no rows, no columns, no joins.
    void Clear();

    bool IsValid(int row, int col) const;
    bool IsFixed(int row, int col) const;
    // Null when (row, col) is outside the grid.
    const Cell* CellAt(int row, int col) const;

    bool SetText(int row, int col, const QString& text);
    bool SetLabel(int row, int col, const QString& label);
    bool SetParam(int row, int col, qint64 param);
    bool SetType(int row, int col, GridCellType type, const QString& choices);
    bool SetRange(int row, int col, int minimum, int maximum);
    bool SetTextLimit(int row, int col, int limit);
    bool SetNote(int row, int col, const QString& note);
    // On: the list cell shows only its choices; a text the program gives it
    // (and the one it holds) becomes NearestChoice of it.
    bool SetNearestChoice(int row, int col, bool on);
    bool SetFont(int row, int col, const QFont& font);
    bool SetFormat(int row, int col, Qt::Alignment format);
    bool SetFgColour(int row, int col, const QColor& colour);
    bool SetBkColour(int row, int col, const QColor& colour);

    bool IsEditable(int row, int col) const;
    bool GetCheck(int row, int col) const;
    int GetValue(int row, int col) const;

    // Joins are rectangles in grid numbering (x = column, y = row). A join
    // lies wholly among the heading cells or wholly in the body and overlaps
    // no other join.
    bool Merge(int row1, int col1, int row2, int col2);
    const std::vector<QRect>& Merges() const { return m_Merges; }
    // The join holding (row, col), or a 1x1 rectangle of the cell itself.
    QRect MergeAt(int row, int col) const;

    // Item-view side (the body only).
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Moves a numeric cell's value by step; the cell's own rules decide whether it is taken.
    bool StepValue(const QModelIndex& index, int step);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QModelIndex IndexOf(int row, int col) const;
    int GridRow(const QModelIndex& index) const { return index.row() + m_nFixedRows; }
    int GridColumn(const QModelIndex& index) const { return index.column() + m_nFixedCols; }

signals:
    // The operator changed a cell (grid numbering).
    void cellEdited(int row, int col);
    // A heading cell changed, or the heading layout did.
    void fixedCellsChanged();

private:
    Cell* MutableCell(int row, int col);
    void Touch(int row, int col);
    void Resize(int rows, int cols);
    void DropMergesOutside();

    int m_nRows = 0;
    int m_nCols = 0;
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    std::vector<Cell> m_Cells;  // row-major, m_nRows x m_nCols
    std::vector<QRect> m_Merges;
};
