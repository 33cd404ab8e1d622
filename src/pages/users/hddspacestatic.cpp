/*
 * Draws one drive's space as a stacked 3-D bar with a legend beside it. SetDrive asks the volume
 * layer for the drive's bytes, turns them into MiB figures and percentages through Compute and
 * stores texts and shares. paintEvent derives the bar's faces from the shares through UsedBox and
 * FreeBox, which callers may also query. The legend is placed from the top of the stack, so it
 * moves with the bar's height.
 */
#include "pages/users/hddspacestatic.h"

#include "app/configapp.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPlotTop = 50;  // room above the bar for the legend's title
constexpr int kDepth = 10;    // the 3-D faces reach this far right and up
constexpr int kShade = 35;
const QColor kUsedColor(0, 0, 255);
const QColor kFreeColor(255, 0, 255);
const QColor kRuleColor(0xC0, 0xC0, 0xC0);

QColor Shifted(const QColor& c, int delta)
{
    auto channel = [delta](int v) { return std::clamp(v + delta, 0, 255); };
    return QColor(channel(c.red()), channel(c.green()), channel(c.blue()));
}

QString MegabyteText(qint64 mb)
{
    return QStringLiteral(" %1 MByte").arg(mb);
}

} // namespace

CHddSpaceStatic::Figures CHddSpaceStatic::Compute(const IVolumes::Space& space)
{
    Figures f;
    // A file system may report more free than total blocks while it settles.
    const quint64 free = std::min(space.freeBytes, space.totalBytes);
    // Shifting by 20 gives whole MiB, truncated: 10 GiB total and 2.5 GiB free give 10240 and
    // 2560, so 7680 used.
    f.totalMb = qint64(space.totalBytes >> 20);
    f.freeMb = qint64(free >> 20);
    f.usedMb = f.totalMb - f.freeMb;
    if (space.totalBytes == 0) {
        f.usedPercent = f.freePercent = -1;
        return f;
    }
    // Computed in 128 bits so bytes times 100 cannot overflow; used truncates and free takes the
    // rest, so the two sum to 100. With 7.5 of 10 GiB used that is 75 and 25.
    const unsigned __int128 used = space.totalBytes - free;
    f.usedPercent = int(used * 100 / space.totalBytes);
    f.freePercent = 100 - f.usedPercent;
    return f;
}

CHddSpaceStatic::CHddSpaceStatic(QWidget* parent)
    : QWidget(parent),
      m_strCaption(GetLangText("J010006")),
      m_strDriveLabel(GetLangText("J010002")),
      m_strFreeLabel(GetLangText("J010003")),
      m_strUsedLabel(GetLangText("J010004")),
      m_strTotalLabel(GetLangText("J010005")),
      m_strTitleLabel(GetLangText("J010006"))
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(GetLangText("J010007"));
}

void CHddSpaceStatic::SetDrive(int drive)
{
    const QChar letter(char16_t(u'A' + drive));
    IVolumes::Space space;
    // An index outside A to Z or a failed query keeps the previous texts and shares, but the
    // description and painting still refresh, since the caption may have changed.
    if (drive >= 0 && drive < 26 && Volumes().GetDiskSpace(letter, space)) {
        const Figures f = Compute(space);
        // The drive name "D: " keeps its own trailing blank before the separating one.
        m_strDrive = QStringLiteral("      %1:  %2").arg(letter, m_strDriveLabel);
        m_strTotal = MegabyteText(f.totalMb);
        m_strFree = MegabyteText(f.freeMb);
        m_strUsed = MegabyteText(f.usedMb);
        m_strTotalLegend = m_strTotal + u' ' + m_strTotalLabel;
        m_strFreeLegend = m_strFree + u' ' + m_strFreeLabel;
        m_strUsedLegend = m_strUsed + u' ' + m_strUsedLabel;
        m_nUsedPercent = f.usedPercent;
        m_nFreePercent = f.freePercent;
    }
    UpdateAccessibleTexts();
    update();
}

void CHddSpaceStatic::UpdateAccessibleTexts()
{
    setAccessibleDescription(QStringList{m_strDrive.trimmed(), m_strCaption, m_strFreeLegend.trimmed(),
                                         m_strUsedLegend.trimmed()}
                                 .join(QStringLiteral(", ")));
}

QRect CHddSpaceStatic::ShareBox(int percent, int base) const
{
    const int plotHeight = height() - kPlotTop;
    if (percent < 0 || plotHeight <= 0)
        return {};
    // Heights scale with the plot area below kPlotTop: a 250-pixel widget has 200, so 75 percent
    // is 150 pixels and 25 percent is 50.
    int h = int(std::lround(percent * plotHeight / 100.0));
    // A sliver of space still shows.
    if (percent > 0 && h < 1)
        h = 1;
    h = std::min(h, plotHeight);
    // The bar is a quarter of the width wide and starts an eighth in; its bottom edge lies at base
    // - 1.
    const int w = width() / 4;
    return QRect(QPoint(w / 2, base - h), QPoint(w / 2 + w - 1, base - 1));
}

QRect CHddSpaceStatic::UsedBox() const
{
    return ShareBox(m_nUsedPercent, height());
}

QRect CHddSpaceStatic::FreeBox() const
{
    const QRect used = UsedBox();
    // The free share sits on top of the used one, or on the widget's bottom when used is not
    // drawn.
    return ShareBox(m_nFreePercent, used.isNull() ? height() : used.top());
}

void CHddSpaceStatic::DrawBox(QPainter& painter, const QRect& front, const QColor& color) const
{
    const int left = front.left(), right = front.right() + 1, top = front.top(), bottom = front.bottom() + 1;
    auto face = [&painter](const QPolygon& shape, const QColor& c) {
        painter.setPen(c);
        painter.setBrush(c);
        painter.drawPolygon(shape);
    };
    // The front face first, then a darker right face and a lighter top face, each slanting kDepth
    // pixels right and up.
    face(QPolygon(QRect(left, top, right - left - 1, bottom - top - 1)), color);
    face(QPolygon({QPoint(right, top), QPoint(right + kDepth, top - kDepth), QPoint(right + kDepth, bottom - kDepth),
                   QPoint(right, bottom)}),
         Shifted(color, -kShade));
    face(QPolygon({QPoint(left, top), QPoint(left + kDepth, top - kDepth), QPoint(right + kDepth, top - kDepth),
                   QPoint(right, top)}),
         Shifted(color, kShade));
}

void CHddSpaceStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));

    const QRect used = UsedBox();
    const QRect free = FreeBox();
    // With nothing drawn the legend stays where a full bar would put it.
    int stackTop = kPlotTop;
    if (!used.isNull()) {
        DrawBox(painter, used, kUsedColor);
        stackTop = used.top();
    }
    if (!free.isNull()) {
        DrawBox(painter, free, kFreeColor);
        stackTop = free.top();
    }

    // R is the bar's right edge; the legend below uses fixed offsets from R and from the stack's
    // top Y.
    const int w = width() / 4;
    const int R = w / 2 + w;
    const int Y = stackTop;

    auto frame3d = [&painter, this](const QRect& r, const QColor& fill) {
        painter.fillRect(r, fill);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    auto text = [&painter, this](int x, int y, int pixelSize, const QString& s) {
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(pixelSize);
        painter.setFont(f);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, y, width() - x, pixelSize + 6), Qt::AlignLeft | Qt::AlignTop, s);
    };

    text(R + 10, Y - 10, 16, QStringLiteral("     %1 %2").arg(m_strTitleLabel, m_strCaption));
    frame3d(QRect(QPoint(R + 20, Y + 16), QPoint(R + 187, Y + 18)), kRuleColor);
    frame3d(QRect(QPoint(R + 25, Y + 26), QPoint(R + 40, Y + 37)), kFreeColor);
    text(R + 46, Y + 25, 12, m_strFreeLegend);
    frame3d(QRect(QPoint(R + 25, Y + 46), QPoint(R + 40, Y + 57)), kUsedColor);
    text(R + 46, Y + 45, 12, m_strUsedLegend);
    frame3d(QRect(QPoint(R + 20, Y + 73), QPoint(R + 187, Y + 75)), kRuleColor);
}
