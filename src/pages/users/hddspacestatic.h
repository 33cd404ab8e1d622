#pragma once

#include "platform/volumes.h"

#include <QString>
#include <QWidget>

// The drive-space chart: total, used and free space of one drive as a stacked
// 3-D bar (used in blue, free in magenta on top) with a legend. It shows and
// takes no input; its accessible name is the chart's title text and its
// description the free and used figures.
class CHddSpaceStatic : public QWidget
{
    Q_OBJECT

public:
    // Space of one drive in MiB, with used and free shares in whole percent.
    // A drive that reports no bytes at all has both shares at -1: nothing to draw.
    struct Figures
    {
        qint64 totalMb = 0;
        qint64 freeMb = 0;
        qint64 usedMb = 0;
        int usedPercent = 0;
        int freePercent = 0;
    };
    static Figures Compute(const IVolumes::Space& space);

    explicit CHddSpaceStatic(QWidget* parent = nullptr);

    // Shows drive d (0 = A:). A drive that cannot be asked keeps the previous figures.
    void SetDrive(int drive);

    // The drive's type text, set by the owner; part of the legend's title.
    QString m_strCaption;

    QString TotalText() const { return m_strTotal; }
    QString FreeText() const { return m_strFree; }
    QString UsedText() const { return m_strUsed; }
    QString DriveText() const { return m_strDrive; }
    int UsedPercent() const { return m_nUsedPercent; }
    int FreePercent() const { return m_nFreePercent; }

    // Where the bar's front faces lie, in widget coordinates; empty for a share not drawn.
    QRect UsedBox() const;
    QRect FreeBox() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The front face of a share stacked on top of base (the bottom edge's y).
    QRect ShareBox(int percent, int base) const;
    void DrawBox(class QPainter& painter, const QRect& front, const QColor& color) const;
    void UpdateAccessibleTexts();

    const QString m_strDriveLabel;  // "J010002"
    const QString m_strFreeLabel;   // "J010003"
    const QString m_strUsedLabel;   // "J010004"
    const QString m_strTotalLabel;  // "J010005"
    const QString m_strTitleLabel;  // "J010006"

    QString m_strDrive;
    QString m_strTotalLegend, m_strFreeLegend, m_strUsedLegend;
    QString m_strTotal, m_strFree, m_strUsed;
    int m_nUsedPercent = 0;
    int m_nFreePercent = 0;
};
