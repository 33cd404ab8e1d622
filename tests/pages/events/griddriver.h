#pragma once

#include "controls/gridview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Works a page's grid the way an operator does: clicks, picks from the
// drop-down lists, types into text cells. Cells are addressed by item (the
// body row: a sensor, an output) and column (after the row heading).
class GridDriver
{
public:
    explicit GridDriver(CGridView* grid) : m_pGrid(grid) {}

    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QRect CellRect(int item, int column) const
    {
        const QModelIndex index = m_pGrid->GridModel().IndexOf(item + m_pGrid->GetFixedRowCount(),
                                                               column + m_pGrid->GetFixedColumnCount());
        m_pGrid->scrollTo(index);
        return m_pGrid->visualRect(index);
    }

    void Click(int item, int column) const
    {
        QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, CellRect(item, column).center());
        Settle();
    }

    // Opens the cell's list with a click and picks the entry shown as text;
    // false when no list opens or it does not offer the entry.
    bool Pick(int item, int column, const QString& text) const
    {
        Click(item, column);
        auto* list = Editor<QComboBox>();
        if (!list)
            return false;
        const int entry = list->findText(text, Qt::MatchExactly);
        if (entry < 0) {
            QTest::keyClick(list->view(), Qt::Key_Escape);
            Settle();
            return false;
        }
        list->view()->setCurrentIndex(list->model()->index(entry, 0));
        QTest::keyClick(list->view(), Qt::Key_Return);
        Settle();
        return true;
    }

    // Makes the cell current and types text: the first character opens the
    // editor, Enter commits. False when no editor opened.
    bool Type(int item, int column, const QString& text) const
    {
        Click(item, column);
        if (text.isEmpty())
            return false;
        QTest::keyClick(m_pGrid, text.at(0).toLatin1());
        auto* line = Editor<QLineEdit>();
        if (!line)
            return false;
        QTest::keyClicks(line, text.mid(1));
        QTest::keyClick(line, Qt::Key_Return);
        Settle();
        return true;
    }

    // The open editor, or null.
    template <typename T>
    T* Editor() const
    {
        for (QWidget* w : m_pGrid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                if (auto* editor = qobject_cast<T*>(w))
                    return editor;
        return nullptr;
    }

private:
    CGridView* m_pGrid;
};
