/*
 * Drives a CGridScheduleSetup with QTest mouse and key events, naming cells by zero-based camera
 * and hour. Every position comes from the live view: the model index is scrolled into sight before
 * its rectangle is read, so cells off screen are still hit. The driver holds only the grid
 * pointer, so the grid must outlive it.
 */
#pragma once

#include "pages/camera/gridschedulesetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QTest>

// Works the schedule grid the way an operator does: clicks and drags over
// cells and headings, keys typed into the grid. Cells by camera and hour.
class ScheduleGridDriver
{
public:
    explicit ScheduleGridDriver(CGridScheduleSetup* grid) : m_pGrid(grid) {}

    // Row 0 and column 0 of the model hold the headings, hence the +1: camera 2, hour 5 is model
    // cell (3, 6).
    QPoint CellCentre(int camera, int hour) const
    {
        const QModelIndex index = m_pGrid->GridModel().IndexOf(camera + 1, hour + 1);
        m_pGrid->scrollTo(index);
        return m_pGrid->visualRect(index).center();
    }

    void Click(int camera, int hour, Qt::KeyboardModifiers mods = {}) const
    {
        QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, mods, CellCentre(camera, hour));
    }

    // Presses on one cell, moves over the cells between and lets go on the other.
    void Drag(int camera1, int hour1, int camera2, int hour2) const
    {
        QWidget* viewport = m_pGrid->viewport();
        const QPoint from = CellCentre(camera1, hour1);
        const QPoint to = CellCentre(camera2, hour2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // The moves go in quarters of the way, so from (0,0) to (40,80) they land at (10,20),
        // (20,40), (30,60) and (40,80).
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(viewport, from + (to - from) * step / 4);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }

    void ClickHourHeading(int hour) const
    {
        QHeaderView* header = m_pGrid->horizontalHeader();
        // The point is in the header viewport's coordinates, at the middle of the section's
        // visible span.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(hour) + header->sectionSize(hour) / 2,
                                 header->height() / 2));
    }

    void ClickCameraHeading(int camera) const
    {
        QHeaderView* header = m_pGrid->verticalHeader();
        // A section's viewport position is only on screen when its row is visible, so the camera's
        // row is scrolled into view first.
        m_pGrid->scrollTo(m_pGrid->GridModel().IndexOf(camera + 1, 1));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->width() / 2,
                                 header->sectionViewportPosition(camera) + header->sectionSize(camera) / 2));
    }

    void ClickCorner() const
    {
        // The first QAbstractButton that is a direct child of the view is taken as its corner
        // button.
        auto* corner = m_pGrid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
        QTest::mouseClick(corner, Qt::LeftButton, {}, corner->rect().center());
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) const { QTest::keyClick(m_pGrid, key, mods); }
    void Type(char letter) const { QTest::keyClicks(m_pGrid, QString(QLatin1Char(letter))); }

private:
    CGridScheduleSetup* m_pGrid;
};
