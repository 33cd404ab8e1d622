#pragma once

#include "controls/gridmodel.h"

#include <QTableView>

#include <functional>
#include <vector>

class CGridDelegate;
class CGridHeader;
class QAbstractButton;

// A cell address in grid numbering.
struct CGridCellId
{
    int row = -1;
    int col = -1;
    friend bool operator==(const CGridCellId&, const CGridCellId&) = default;
};

// The setup pages' grid: a table of cells with fixed heading rows and
// columns that stay in view while the body scrolls.
//
// Numbering: every row and column argument counts the fixed ones. With one
// fixed row and one fixed column, (0, 0) is the corner, (0, c) the heading of
// column c, (r, 0) the heading of row r and (r, c) with r, c >= 1 the body.
//
// Cell kinds (GridCellType): text (editable with the editable marker: user
// parameter kGridEditableParam or label kGridEditableLabel), drop-down list
// (choices given as one text, each choice followed by "\n"), check box, slider
// and arrow (a number stepped with up/down arrows). Check, slider and arrow
// cells keep their state in the cell text ("1"/"0", "%d").
//
// Mouse and keys:
//  - editable text: double-click, F2 or a typed character opens the editor;
//    a typed character replaces the text. Enter commits and moves down,
//    Escape cancels, Tab commits and moves on; Delete empties the cell. The
//    text is one line: a line break pasted into the editor becomes a blank,
//    and the editor takes no more than the cell's limit.
//  - list: a click, F2, Space or Alt+Down opens the list; picking commits,
//    closing it without a pick (Escape, a click elsewhere) leaves the cell.
//  - check box: a click on the box or Space toggles it.
//  - slider: a click or drag sets the value (committed on release); '+' and
//    '-' step it; F2 opens a keyboard slider.
//  - arrow: a click on the upper or lower half of the arrows steps the value;
//    '+' and '-' step it; F2 or a digit opens a number editor.
//  - arrows, Tab, Home/End, PageUp/PageDown move; Enter moves down. Tab on
//    the last cell (Shift+Tab on the first) moves on to the next control.
//  - selection (multi-selection on): a click selects a cell, a drag a block,
//    Ctrl adds a block, Shift extends; a column heading selects its column, a
//    row heading its row, the corner everything.
//
// Notifications, all in grid numbering:
//  - cellChanged: the operator changed a cell (committed an edit, toggled a
//    check box, picked a different list entry, released or stepped a slider
//    or arrow cell with a new value). Changes made by the program through the
//    Set... functions are not reported. A derived grid reacts in
//    OnCellChanged before the signal goes out.
//  - cellPressed: left button down on a body cell.
//  - cellDoubleClicked, characterTyped: on body cells, before any editing
//    they start.
//  - fixedRowClicked(col), fixedColumnClicked(row), cornerClicked: heading
//    clicks, on release.
//  - selectionBlocksChanged: the selection changed.
class CGridView : public QTableView
{
    Q_OBJECT

public:
    explicit CGridView(QWidget* parent = nullptr);
    ~CGridView() override;

    // Empties the grid (cells, joins, sizes, selection) and calls OnSetup.
    void Setup();

    // Layout. Counts include the fixed rows and columns.
    void SetRowCount(int rows);
    void SetColumnCount(int cols);
    void SetFixedRowCount(int rows);
    void SetFixedColumnCount(int cols);
    int GetRowCount() const;
    int GetColumnCount() const;
    int GetFixedRowCount() const;
    int GetFixedColumnCount() const;
    // A width of 0 hides the column (its cells keep their values). A
    // column the program never sizes is as wide as its headings' texts.
    void SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    void SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    // Height given to rows the program has not sized.
    void SetDefaultRowHeight(int height);
    // The width inside the border, scroll bar included: what the columns
    // share when no scroll bar is shown.
    int GetClientWidth() const;
    // Columns that share the width the grid has, kept so whenever it changes
    // (a resize, the vertical scroll bar coming or going): with W the width
    // beside the scroll bar less headingWidth, body column c gets
    // W * percents[c] / 100 (0 hides it) and the heading column headingWidth
    // plus what the truncations leave. For grids with one heading column.
    void SetColumnShares(int headingWidth, std::vector<int> percents);

    // Cells. The setters return false for a cell outside the grid.
    bool SetItemText(int row, int col, const QString& text);
    QString GetItemText(int row, int col) const;
    // The body in its own numbering, from the first cell after the fixed rows
    // and columns: grids whose rows stand for items (a camera, a sensor) read
    // and write their cells so.
    int GetBodyRowCount() const;
    QString GetBodyText(int row, int col) const;
    bool SetBodyText(int row, int col, const QString& text);
    bool GetBodyCheck(int row, int col) const;
    bool SetItemFgColour(int row, int col, const QColor& colour);
    bool SetItemBkColour(int row, int col, const QColor& colour);
    QColor GetItemFgColour(int row, int col) const;
    QColor GetItemBkColour(int row, int col) const;
    bool SetItemFont(int row, int col, const QFont& font);
    QFont GetItemFont(int row, int col) const;
    bool SetItemFormat(int row, int col, Qt::Alignment format);
    Qt::Alignment GetItemFormat(int row, int col) const;
    bool SetItemData(int row, int col, qint64 param);
    qint64 GetItemData(int row, int col) const;
    bool SetItemLabel(int row, int col, const QString& label);
    QString GetItemLabel(int row, int col) const;
    // choices: each entry followed by "\n" (list cells only).
    bool SetCellType(int row, int col, GridCellType type, const QString& choices = QString());
    GridCellType GetCellType(int row, int col) const;
    QStringList GetChoices(int row, int col) const;
    bool IsCellEditable(int row, int col) const;
    bool SetCheck(int row, int col, bool checked);
    bool GetCheck(int row, int col) const;
    // Range of slider and arrow cells (default 0..100).
    bool SetCellRange(int row, int col, int minimum, int maximum);
    // Most characters the operator may enter into an editable text cell (0: no limit).
    bool SetTextLimit(int row, int col, int limit);
    // A short text at the right end of a cell, beside its text or slider
    // (a limit, a unit); screen readers hear it after the cell's value.
    bool SetItemNote(int row, int col, const QString& note);
    QString GetItemNote(int row, int col) const;
    // A list cell that shows only its choices (see NearestChoice).
    bool SetNearestChoice(int row, int col, bool on);
    int GetItemValue(int row, int col) const;
    // Joins a rectangle of heading cells or of body cells into one.
    bool MergeCells(int row1, int col1, int row2, int col2);

    // Selection and the current cell.
    void SetMultiSelection(bool multi);
    bool GetMultiSelection() const;
    // Selecting a cell selects its whole row.
    void SetRowSelection(bool wholeRows);
    bool IsCellSelected(int row, int col) const;
    std::vector<CGridCellId> GetSelectedCells() const;  // sorted by row, then column
    // Selects the body cells of the rectangle, adding to the selection or replacing it.
    void SelectCells(int row1, int col1, int row2, int col2, bool add = false);
    CGridCellId GetCurrentCell() const;
    void SetCurrentCell(int row, int col);
    // Opens the editor of a body cell as F2 would; false when the cell has none.
    bool EditCell(int row, int col);
    bool IsEditing() const { return state() == EditingState; }

    // Typing goes to the current cell; it never jumps to another.
    void keyboardSearch(const QString&) override {}

    CGridModel& GridModel() { return m_Model; }
    const CGridModel& GridModel() const { return m_Model; }

signals:
    void cellChanged(int row, int col);
    void cellPressed(int row, int col);
    void cellDoubleClicked(int row, int col);
    void characterTyped(int row, int col, QChar ch);
    void fixedRowClicked(int col);
    void fixedColumnClicked(int row);
    void cornerClicked();
    void selectionBlocksChanged();

protected:
    // Builds the grid; called by Setup.
    virtual void OnSetup();
    // The operator changed (row, col); the default emits cellChanged.
    virtual void OnCellChanged(int row, int col);

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CGridHeader;

    void SyncSections();
    void SyncSpans();
    void UpdateHeadings();
    void MoveCurrent(CursorAction action);
    int FixedExtent(Qt::Orientation orientation) const;
    void PaintCorner(QPainter& painter);
    // Each heading cell of the corner (a join once), with where it is drawn.
    void ForEachCornerCell(const std::function<void(const QRect&, int, int)>& visit) const;
    void ApplyColumnShares();
    void ApplyColumnWidth(int col, int width);
    // The width that shows the column's headings whole (at least the default).
    int HeadingWidth(int col) const;
    void FitUnsizedColumns();

    CGridModel m_Model;
    CGridDelegate* m_pDelegate = nullptr;
    CGridHeader* m_pColumnHeader = nullptr;
    CGridHeader* m_pRowHeader = nullptr;
    QAbstractButton* m_pCorner = nullptr;
    std::vector<int> m_ColWidths;   // grid numbering
    std::vector<bool> m_ColSized;   // the program set the width
    std::vector<int> m_RowHeights;  // grid numbering; 0 = default height
    int m_nDefaultRowHeight = 0;
    int m_nShareHeadingWidth = 0;
    std::vector<int> m_SharePercents;  // empty: the program sizes the columns itself
    bool m_bSharing = false;

    // Slider drag in progress.
    QPersistentModelIndex m_SliderIndex;
    QString m_strSliderStart;
    // Where the left button went down, for a list opened by a click.
    QPersistentModelIndex m_PressedIndex;
};
