#include "controls/stripchartctrl.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kGap = 3;  // between labels and plot

} // namespace

CStripChartCtrl::CStripChartCtrl(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted, and moving the window's pixels needs that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    m_strLowerLabel = QString::number(m_dLower, 'f', m_nDecimals);
    m_strUpperLabel = QString::number(m_dUpper, 'f', m_nDecimals);
    Relayout();
}

CStripChartCtrl::~CStripChartCtrl() = default;

void CStripChartCtrl::SetRange(double lower, double upper, int decimals)
{
    if (!(upper > lower))
        return;
    m_dLower = lower;
    m_dUpper = upper;
    m_nDecimals = std::clamp(decimals, 0, 9);
    m_strLowerLabel = QString::number(lower, 'f', m_nDecimals);
    m_strUpperLabel = QString::number(upper, 'f', m_nDecimals);
    Relayout();
}

void CStripChartCtrl::SetYUnits(const QString& text)
{
    const QString previous = m_strYUnits;
    m_strYUnits = text;
    if (accessibleName().isEmpty() || accessibleName() == previous)
        setAccessibleName(text);
    Relayout();
}

void CStripChartCtrl::SetXUnits(const QString& text)
{
    m_strXUnits = text;
    Relayout();
}

void CStripChartCtrl::SetBackgroundColor(const QColor& color)
{
    m_Background = color;
    RedrawPlot();
}

void CStripChartCtrl::SetGridColor(const QColor& color)
{
    m_Grid = color;
    RedrawPlot();
}

void CStripChartCtrl::SetPlotColor(const QColor& color)
{
    m_Plot = color;
    RedrawPlot();
}

void CStripChartCtrl::SetGridDivisions(int divisions)
{
    m_nGridDivisions = std::clamp(divisions, 1, kMaxGridDivisions);
    RedrawPlot();
}

void CStripChartCtrl::Reset()
{
    m_nCount = 0;
    m_nNewest = -1;
    RedrawPlot();
}

double CStripChartCtrl::Value(int age) const
{
    if (age < 0 || age >= m_nCount)
        return 0.0;
    return m_Values[std::size_t((m_nNewest - age + kCapacity) % kCapacity)];
}

int CStripChartCtrl::RowOf(double value) const
{
    const int height = m_Canvas.height();
    if (height <= 0)
        return 0;
    // NaN and values below the range go to the bottom.
    if (!(value > m_dLower))
        return height - 1;
    if (value >= m_dUpper)
        return 0;
    return int(std::lround((m_dUpper - value) / (m_dUpper - m_dLower) * (height - 1)));
}

void CStripChartCtrl::AppendPoint(double value)
{
    m_nNewest = (m_nNewest + 1) % kCapacity;
    m_Values[std::size_t(m_nNewest)] = value;
    m_nCount = std::min(m_nCount + 1, kCapacity);
    const int width = m_Canvas.width();
    if (width <= 0)
        return;

    // Move the plot left and draw the columns that came free.
    const int keep = std::max(width - kStep, 0);
    for (int y = 0; y < m_Canvas.height(); ++y) {
        uchar* line = m_Canvas.scanLine(y);
        std::memmove(line, line + kStep * 4, std::size_t(keep) * 4);
    }
    for (int x = keep; x < width; ++x)
        DrawColumn(x);
    scroll(-kStep, 0, m_PlotRect);
}

// Column x of the plot: background, grid dots and the piece of line that
// crosses it. Value of age a sits at column width - 1 - a * kStep, and column
// x belongs to the line from age a + 1 to age a with a = (width - 1 - x) / kStep,
// so a column's pixels depend only on its distance from the right edge and
// moving the plot left keeps it what a full redraw would give.
void CStripChartCtrl::DrawColumn(int x)
{
    const int width = m_Canvas.width();
    const int height = m_Canvas.height();
    const QRgb background = m_Background.rgb();
    const QRgb grid = m_Grid.rgb();
    const QRgb plot = m_Plot.rgb();

    for (int y = 0; y < height; ++y)
        reinterpret_cast<QRgb*>(m_Canvas.scanLine(y))[x] = background;
    // Dots on every second column, so moving by kStep keeps them in place.
    if (x % 2 == 0) {
        for (int i = 1; i < m_nGridDivisions; ++i) {
            const int y = int(std::lround(double(i) * (height - 1) / m_nGridDivisions));
            reinterpret_cast<QRgb*>(m_Canvas.scanLine(y))[x] = grid;
        }
    }

    const int age = (width - 1 - x) / kStep;
    if (age >= m_nCount)
        return;
    const int newerX = width - 1 - age * kStep;
    const int newerY = RowOf(Value(age));
    int from = newerY;
    int to = newerY;
    if (age + 1 < m_nCount) {
        const int olderY = RowOf(Value(age + 1));
        const auto rowAt = [&](int column) {
            const int t = kStep - (newerX - column);  // 0 at the older value, kStep at the newer
            return olderY + int(std::lround(double(newerY - olderY) * t / kStep));
        };
        from = rowAt(x - 1);
        to = rowAt(x);
    } else if (x != newerX) {
        return;  // the oldest value is a single point
    }
    if (from > to)
        std::swap(from, to);
    for (int y = from; y <= to; ++y)
        reinterpret_cast<QRgb*>(m_Canvas.scanLine(y))[x] = plot;
}

void CStripChartCtrl::RedrawPlot()
{
    for (int x = 0; x < m_Canvas.width(); ++x)
        DrawColumn(x);
    update();
}

void CStripChartCtrl::Relayout()
{
    const QFontMetrics fm = fontMetrics();
    const int textHeight = fm.height();
    const int labels = std::max(fm.horizontalAdvance(m_strLowerLabel), fm.horizontalAdvance(m_strUpperLabel));
    const int left = kGap + (m_strYUnits.isEmpty() ? 0 : textHeight + kGap) + labels + kGap;
    // Room for half a label above the top line and below the bottom one.
    const int top = textHeight / 2 + kGap;
    const int bottom = textHeight / 2 + kGap + (m_strXUnits.isEmpty() ? 0 : textHeight + kGap);
    m_PlotRect = rect().adjusted(left, top, -kGap - 1, -bottom);
    if (m_PlotRect.width() <= 0 || m_PlotRect.height() <= 0)
        m_PlotRect = QRect();
    if (m_Canvas.size() != m_PlotRect.size())
        m_Canvas = m_PlotRect.isEmpty() ? QImage() : QImage(m_PlotRect.size(), QImage::Format_RGB32);
    RedrawPlot();
}

void CStripChartCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void CStripChartCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Relayout();
}

void CStripChartCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_Canvas.isNull()) {
        const QRect target = event->rect() & m_PlotRect;
        if (!target.isEmpty())
            painter.drawImage(target, m_Canvas, target.translated(-m_PlotRect.topLeft()));
    }
    // Only the new columns of the plot: the frame and labels are untouched.
    if (m_PlotRect.contains(event->rect()))
        return;

    const QRegion outside = QRegion(rect()) - QRegion(m_PlotRect);
    painter.setClipRegion(outside);
    painter.fillRect(rect(), m_Background);
    painter.setPen(m_Grid);
    if (m_PlotRect.isEmpty())
        return;
    painter.drawRect(m_PlotRect.adjusted(-1, -1, 0, 0));

    const QFontMetrics fm = fontMetrics();
    const int labelRight = m_PlotRect.left() - kGap - 1;
    const int half = fm.height() / 2;
    painter.drawText(QRect(0, m_PlotRect.top() - half, labelRight, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                     m_strUpperLabel);
    painter.drawText(QRect(0, m_PlotRect.bottom() - half, labelRight, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                     m_strLowerLabel);
    if (!m_strYUnits.isEmpty()) {
        painter.save();
        painter.translate(kGap, m_PlotRect.center().y());
        painter.rotate(-90);
        painter.drawText(QRect(-m_PlotRect.height() / 2, 0, m_PlotRect.height(), fm.height()), Qt::AlignCenter,
                         m_strYUnits);
        painter.restore();
    }
    if (!m_strXUnits.isEmpty())
        painter.drawText(QRect(m_PlotRect.left(), m_PlotRect.bottom() + 1 + kGap, m_PlotRect.width(), fm.height() + kGap),
                         Qt::AlignCenter, m_strXUnits);
}
