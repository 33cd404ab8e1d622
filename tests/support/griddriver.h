#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <Qt>

class CGridView;
class QWidget;

// Works a grid the way an operator does: clicks on cells and headings, picks
// from a cell's list, types into a cell or keys into the grid, drags over
// cells or a slider cell. Cells and headings are addressed in grid numbering,
// or with BodyCells from the first body cell (a page's rows and columns,
// after the fixed headings).
class GridDriver
{
public:
    enum Origin { GridCells, BodyCells };

    explicit GridDriver(CGridView* grid, Origin origin = GridCells);

    // Lets queued commits and editor deletions happen.
    static void Settle();

    // The cell's place in the viewport, scrolled into view first.
    QRect CellRect(int row, int col) const;
    QPoint CellCentre(int row, int col) const { return CellRect(row, col).center(); }

    void Click(int row, int col, Qt::KeyboardModifiers modifiers = {}) const;
    // What a double-click delivers: a click, then the double-click and its release.
    void DoubleClick(int row, int col) const;
    // Opens the cell's list with a click and picks the entry shown as text;
    // false, with the list closed again, when the list does not offer it.
    bool Pick(int row, int col, const QString& text) const;
    // Makes the cell current and types text (its first character opens the
    // editor and replaces the cell's text), then Enter commits; false when no
    // editor opened.
    bool Type(int row, int col, const QString& text) const;
    // A key pressed while the grid has the keyboard, no editor open.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const;
    void Key(char character, Qt::KeyboardModifiers modifiers = {}) const;
    // Presses on one cell, moves over the cells between and lets go on the other.
    void Drag(int row1, int col1, int row2, int col2) const;
    // Drags a slider cell from its left end past its right end and lets go.
    void DragToEnd(int row, int col) const;

    // Clicks on the heading of a column or of a row, or on the corner.
    void ClickColumnHeading(int col, Qt::KeyboardModifiers modifiers = {}) const;
    void ClickRowHeading(int row, Qt::KeyboardModifiers modifiers = {}) const;
    void ClickCorner() const;

    // The open editor: the visible child of the viewport; null when none is open.
    QWidget* EditorWidget() const;
    template <typename T>
    T* Editor() const
    {
        return qobject_cast<T*>(EditorWidget());
    }
    // Closes an open editor (and its list) with Escape.
    void CloseEditor() const;

private:
    int Row(int row) const;
    int Col(int col) const;

    CGridView* m_pGrid;
    Origin m_Origin;
};
