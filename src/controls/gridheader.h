#pragma once

#include <QHeaderView>

class CGridModel;
class CGridView;

// The fixed rows (horizontal header) or fixed columns (vertical header) of a
// CGridView. Each section stands for one body column (row) and shows the
// heading cells of that column (row) stacked in their fixed rows (columns);
// joined heading cells are drawn once across the sections they cover.
class CGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    CGridHeader(Qt::Orientation orientation, CGridView* grid);
    ~CGridHeader() override;

    QSize sizeHint() const override;

    // Draws one heading cell (grid numbering) into rect; also used for the corner.
    // A text too long for one line goes on two or more where the cell is
    // high enough, else it is cut short with an ellipsis.
    static void PaintCell(QPainter& painter, const QRect& rect, const CGridView& grid, int row, int col,
                          bool marked);
    // Whether the heading cell drawn in rect shows only part of its text.
    static bool IsCut(const QRect& rect, const CGridView& grid, int row, int col);
    // A heading cut short shows its whole text as the tooltip of widget,
    // where it is drawn in rect; for others any tooltip goes.
    static void ShowCutHeading(const QPoint& globalPos, QWidget* widget, const QRect& rect, const CGridView& grid,
                               int row, int col);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Rectangle, in viewport coordinates, of the heading cells in grid rows
    // row1..row2 and columns col1..col2; empty when none of it is shown.
    QRect CellsRect(int row1, int col1, int row2, int col2) const;

    CGridView* m_pGrid;
};
