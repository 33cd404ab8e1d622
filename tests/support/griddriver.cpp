/*
 * Drives a CGridView with synthesised mouse and key events on its viewport and headers. Every
 * address goes through Row and Col, which add the fixed heading counts under BodyCells. Cell
 * positions come from CellRect, which scrolls the cell into view first. Most actions end with
 * Settle, so queued commits and deleted editors are done before the test looks.
 */
#include "griddriver.h"

#include "controls/gridview.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>

GridDriver::GridDriver(CGridView* grid, Origin origin) : m_pGrid(grid), m_Origin(origin) {}

void GridDriver::Settle()
{
    // The first pass runs queued work, the deferred deletes then remove closed editors, and the
    // second pass runs whatever was posted meanwhile.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

int GridDriver::Row(int row) const
{
    // With BodyCells and one fixed row, body row 0 is grid row 1.
    return m_Origin == BodyCells ? row + m_pGrid->GetFixedRowCount() : row;
}

int GridDriver::Col(int col) const
{
    return m_Origin == BodyCells ? col + m_pGrid->GetFixedColumnCount() : col;
}

QRect GridDriver::CellRect(int row, int col) const
{
    const QModelIndex index = m_pGrid->GridModel().IndexOf(Row(row), Col(col));
    // Scrolling first keeps the rectangle inside the viewport, so a click at its centre lands on
    // the cell.
    m_pGrid->scrollTo(index);
    return m_pGrid->visualRect(index);
}

void GridDriver::Click(int row, int col, Qt::KeyboardModifiers modifiers) const
{
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, modifiers, CellCentre(row, col));
    Settle();
}

void GridDriver::DoubleClick(int row, int col) const
{
    const QPoint at = CellCentre(row, col);
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(m_pGrid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(m_pGrid->viewport(), Qt::LeftButton, {}, at);
}

bool GridDriver::Pick(int row, int col, const QString& text) const
{
    Click(row, col);
    auto* list = Editor<QComboBox>();
    if (!list)
        return false;
    // Only an exact text match counts; otherwise the list is closed so no editor stays open after
    // false.
    const int entry = list->findText(text, Qt::MatchExactly);
    if (entry < 0) {
        CloseEditor();
        return false;
    }
    // The entry is made current in the popup and Return chooses it, as a keyboard choice would.
    list->view()->setCurrentIndex(list->model()->index(entry, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
    Settle();
    return true;
}

bool GridDriver::Type(int row, int col, const QString& text) const
{
    m_pGrid->SetCurrentCell(Row(row), Col(col));
    // Only the first character goes to the grid, where it opens the editor; the rest is typed into
    // that editor. With empty text no key is sent at all.
    if (!text.isEmpty())
        QTest::keyClick(m_pGrid, text.front().toLatin1());
    QWidget* editor = EditorWidget();
    if (editor) {
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    Settle();
    return editor != nullptr;
}

void GridDriver::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(m_pGrid, key, modifiers);
}

void GridDriver::Key(char character, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(m_pGrid, character, modifiers);
}

void GridDriver::Drag(int row1, int col1, int row2, int col2) const
{
    QWidget* viewport = m_pGrid->viewport();
    const QPoint from = CellCentre(row1, col1);
    const QPoint to = CellCentre(row2, col2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Four moves reach the target, e.g. from (0,0) to (40,80) the pointer passes (10,20), (20,40),
    // (30,60), (40,80).
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, from + (to - from) * step / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    Settle();
}

void GridDriver::DragToEnd(int row, int col) const
{
    const QRect cell = CellRect(row, col);
    // Letting go 40 pixels past the right edge puts the release beyond the slider's end.
    const QPoint past(cell.right() + 40, cell.center().y());
    QTest::mousePress(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
    QTest::mouseMove(m_pGrid->viewport(), past);
    QTest::mouseRelease(m_pGrid->viewport(), Qt::LeftButton, {}, past);
    Settle();
}

void GridDriver::ClickColumnHeading(int col, Qt::KeyboardModifiers modifiers) const
{
    m_pGrid->scrollTo(m_pGrid->GridModel().IndexOf(m_pGrid->GetFixedRowCount(), Col(col)));
    QHeaderView* header = m_pGrid->horizontalHeader();
    // Header sections count only body columns, so the fixed column count is taken off; the scroll
    // targets the first body row.
    const int section = Col(col) - m_pGrid->GetFixedColumnCount();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers,
                      QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                             header->height() / 2));
    Settle();
}

void GridDriver::ClickRowHeading(int row, Qt::KeyboardModifiers modifiers) const
{
    m_pGrid->scrollTo(m_pGrid->GridModel().IndexOf(Row(row), m_pGrid->GetFixedColumnCount()));
    QHeaderView* header = m_pGrid->verticalHeader();
    const int section = Row(row) - m_pGrid->GetFixedRowCount();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers,
                      QPoint(header->width() / 2,
                             header->sectionViewportPosition(section) + header->sectionSize(section) / 2));
    Settle();
}

void GridDriver::ClickCorner() const
{
    // The grid's first direct QAbstractButton child is taken as the corner.
    auto* corner = m_pGrid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    QTest::mouseClick(corner, Qt::LeftButton, {}, corner->rect().center());
    Settle();
}

QWidget* GridDriver::EditorWidget() const
{
    // The first visible direct child of the viewport counts as the editor.
    for (QWidget* w : m_pGrid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            return w;
    return nullptr;
}

void GridDriver::CloseEditor() const
{
    // Up to three Escapes go to an open popup first, else to the editor, so a list and then its
    // editor close in turn. The loop stops once editing ends or nothing is left to press.
    for (int i = 0; i < 3 && m_pGrid->IsEditing(); ++i) {
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = EditorWidget();
        if (!target)
            break;
        QTest::keyClick(target, Qt::Key_Escape);
        Settle();
    }
    Settle();
}
