#include "griddriver.h"

#include "controls/gridview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

GridDriver::GridDriver(CGridView* grid, Origin origin) : m_pGrid(grid), m_Origin(origin) {}

void GridDriver::Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

int GridDriver::Row(int row) const
{
    return m_Origin == BodyCells ? row + m_pGrid->GetFixedRowCount() : row;
}

int GridDriver::Col(int col) const
{
    return m_Origin == BodyCells ? col + m_pGrid->GetFixedColumnCount() : col;
}

QRect GridDriver::CellRect(int row, int col) const
{
    const QModelIndex index = m_pGrid->GridModel().IndexOf(Row(row), Col(col));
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
    const int entry = list->findText(text, Qt::MatchExactly);
    if (entry < 0) {
        CloseEditor();
        return false;
    }
    list->view()->setCurrentIndex(list->model()->index(entry, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
    Settle();
    return true;
}

void GridDriver::Type(int row, int col, const QString& text) const
{
    m_pGrid->SetCurrentCell(Row(row), Col(col));
    if (!text.isEmpty())
        QTest::keyClick(m_pGrid, text.front().toLatin1());
    if (QWidget* editor = EditorWidget()) {
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    Settle();
}

void GridDriver::DragToEnd(int row, int col) const
{
    const QRect cell = CellRect(row, col);
    const QPoint past(cell.right() + 40, cell.center().y());
    QTest::mousePress(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
    QTest::mouseMove(m_pGrid->viewport(), past);
    QTest::mouseRelease(m_pGrid->viewport(), Qt::LeftButton, {}, past);
    Settle();
}

QWidget* GridDriver::EditorWidget() const
{
    for (QWidget* w : m_pGrid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            return w;
    return nullptr;
}

void GridDriver::CloseEditor() const
{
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
