#pragma once

#include "pages/camera/gridframesetup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

// Works the frame grid the way an operator does: clicks, picks from the
// drop-down lists, drags sliders. Cells are addressed by camera and column.
class FrameGridDriver
{
public:
    explicit FrameGridDriver(CGridFrameSetup* grid) : m_pGrid(grid) {}

    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QRect CellRect(int camera, int column) const
    {
        const QModelIndex index = m_pGrid->GridModel().IndexOf(camera + 1, column + 1);
        m_pGrid->scrollTo(index);
        return m_pGrid->visualRect(index);
    }

    void Click(int camera, int column) const
    {
        QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, CellRect(camera, column).center());
        Settle();
    }

    // Opens the cell's list with a click and picks the entry shown as text;
    // false when the list does not offer it.
    bool Pick(int camera, int column, const QString& text) const
    {
        Click(camera, column);
        QComboBox* list = nullptr;
        for (QComboBox* w : m_pGrid->viewport()->findChildren<QComboBox*>())
            if (w->isVisible())
                list = w;
        if (!list)
            return false;
        const int entry = list->findText(text, Qt::MatchExactly);
        if (entry < 0) {
            QTest::keyClick(list->view(), Qt::Key_Escape);
            Settle();
            if (list->isVisible())
                QTest::keyClick(list, Qt::Key_Escape);
            Settle();
            return false;
        }
        list->view()->setCurrentIndex(list->model()->index(entry, 0));
        QTest::keyClick(list->view(), Qt::Key_Return);
        Settle();
        return true;
    }

    // Drags a slider cell all the way to the right and lets go.
    void SlideToEnd(int camera, int column) const
    {
        const QRect cell = CellRect(camera, column);
        QTest::mousePress(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
        QTest::mouseMove(m_pGrid->viewport(), QPoint(cell.right() + 40, cell.center().y()));
        QTest::mouseRelease(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() + 40, cell.center().y()));
        Settle();
    }

private:
    CGridFrameSetup* m_pGrid;
};
