/*
 * Tests for CStripChartCtrl. The chart keeps the newest values in a ring, maps a value range onto
 * the plot's rows and clamps values outside it, and joins neighbouring values without gaps. It
 * also scrolls when shown with the same result as a full redraw, repaints only the columns a value
 * adds, and clears on Reset. SetUpAsMotionGraph gives every chart the same size, range and three
 * distinct colours. TraceRows relies on those colours: it finds the trace in a grabbed image by
 * exact colour match on one plot column.
 */
#include "controls/stripchartctrl.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The three colours differ from one another, so a pixel's colour alone tells background, grid and
// trace apart; TraceRows depends on no grid or background pixel equalling kPlot.
const QColor kBackground(0, 0, 255);
const QColor kGrid(192, 192, 255);
const QColor kPlot(255, 255, 255);

// As the motion page sets it up.
void SetUpAsMotionGraph(CStripChartCtrl& chart)
{
    // A fixed size gives every chart the same plot rectangle, so expected rows and columns match
    // across charts, including the two compared pixel by pixel below.
    chart.resize(300, 120);
    // The 0 to 5 span sets the expected rows: a value's distance from 5, divided by 5, scales the
    // bottom row index.
    chart.SetRange(0.0, 5.0, 0);
    chart.SetYUnits(QStringLiteral("Motion"));
    chart.SetBackgroundColor(kBackground);
    chart.SetGridColor(kGrid);
    chart.SetPlotColor(kPlot);
}

// Rows of the plot's column x (plot coordinates) drawn in the plot colour.
std::vector<int> TraceRows(CStripChartCtrl& chart, int x)
{
    // grab() renders the widget afresh into a pixmap, so this shows what a full paint draws, not
    // what the window currently holds.
    const QImage image = chart.grab().toImage();
    const QRect plot = chart.PlotRect();
    std::vector<int> rows;
    // Rows are counted from the plot's top, so 0 is its top row and height() - 1 its bottom row.
    for (int y = 0; y < plot.height(); ++y)
        if (image.pixelColor(plot.left() + x, plot.top() + y) == kPlot)
            rows.push_back(y);
    return rows;
}

TEST(StripChart, RingKeepsTheNewestValues)
{
    CStripChartCtrl chart;
    SetUpAsMotionGraph(chart);
    // 37 more than the capacity makes the ring wrap and drop the oldest 37 values, 0 to 36.
    const int total = CStripChartCtrl::kCapacity + 37;
    for (int i = 0; i < total; ++i)
        chart.AppendPoint(i);
    EXPECT_EQ(chart.Count(), CStripChartCtrl::kCapacity);
    // Index 0 is the newest value. With values 0 to total - 1 appended, index 0 is total - 1 and
    // the last index kept is 37.
    EXPECT_EQ(chart.Value(0), total - 1);
    EXPECT_EQ(chart.Value(1), total - 2);
    EXPECT_EQ(chart.Value(CStripChartCtrl::kCapacity - 1), 37);
    // After Reset the ring counts from zero again, so the next append is both the newest and the
    // only value.
    chart.Reset();
    EXPECT_EQ(chart.Count(), 0);
    chart.AppendPoint(4);
    EXPECT_EQ(chart.Count(), 1);
    EXPECT_EQ(chart.Value(0), 4);
}

TEST(StripChart, RangeEdgesAreTheFirstAndLastRowAndValuesBeyondStayOnThem)
{
    CStripChartCtrl chart;
    SetUpAsMotionGraph(chart);
    // Equal bounds give no span, so the chart keeps its earlier 0 to 5 range, which Upper()
    // confirms.
    chart.SetRange(3.0, 3.0, 0);  // refused: no span
    ASSERT_EQ(chart.Upper(), 5.0);
    const int last = chart.PlotRect().height() - 1;
    // Below about 20 rows, the rounded rows of different cases could coincide, and the table would
    // stop telling them apart.
    ASSERT_GT(last, 20);
    // Expected row = round(last * (5 - value) / 5). For example, 1.0 gives last * 4 / 5. Values
    // above 5 stay on row 0, while values below 0 and NaN are expected on the bottom row.
    const struct {
        double value;
        int row;
    } cases[] = {
        {5.0, 0},
        {0.0, last},
        {2.5, int(std::lround(last / 2.0))},
        {1.0, int(std::lround(last * 4 / 5.0))},
        {9.0, 0},
        {-2.0, last},
        {std::numeric_limits<double>::quiet_NaN(), last},
    };
    // The newest value is drawn in the plot's rightmost column.
    const int newest = chart.PlotRect().width() - 1;
    for (const auto& c : cases) {
        // The same value twice: a flat line, one row high.
        chart.AppendPoint(c.value);
        // Appending the value a second time makes the segment into the newest column flat, so that
        // column holds exactly one trace pixel.
        chart.AppendPoint(c.value);
        EXPECT_EQ(TraceRows(chart, newest), std::vector<int>{c.row}) << c.value;
    }
}

TEST(StripChart, LineJoinsTheValuesWithoutGaps)
{
    CStripChartCtrl chart;
    SetUpAsMotionGraph(chart);
    chart.AppendPoint(0.0);
    // A jump from the bottom to the top between neighbouring values is split over two columns.
    chart.AppendPoint(5.0);
    const int newest = chart.PlotRect().width() - 1;
    const int last = chart.PlotRect().height() - 1;
    // Two columns from the bottom row to the top: each covers its half.
    std::vector<int> both = TraceRows(chart, newest - 1);
    const std::vector<int> top = TraceRows(chart, newest);
    ASSERT_FALSE(both.empty());
    ASSERT_FALSE(top.empty());
    // top.back() is the newest column's lowest pixel and both.front() the older column's highest.
    // A difference of at most 1 means the two halves meet or overlap.
    EXPECT_EQ(both.back(), last);
    EXPECT_EQ(top.front(), 0);
    EXPECT_LE(top.back() - both.front(), 1) << "a gap between the columns";
    // Older columns are empty: the oldest value is a single point.
    EXPECT_EQ(TraceRows(chart, newest - 2), std::vector<int>{last});
    // Column newest - 3 lies left of every drawn value, so no trace reaches it.
    EXPECT_TRUE(TraceRows(chart, newest - 3).empty());
}

// Values moving left pixel by pixel give the same picture as drawing the
// whole plot afresh from the ring, also after the ring has wrapped.
TEST(StripChart, MovingThePlotEqualsRedrawingIt)
{
    CStripChartCtrl moving;
    SetUpAsMotionGraph(moving);
    // Only the shown chart takes the incremental path of moving pixels left; the fresh chart is
    // never shown and only ever draws from its ring.
    moving.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&moving));
    CStripChartCtrl fresh;
    SetUpAsMotionGraph(fresh);

    const int total = CStripChartCtrl::kCapacity + 300;
    for (int i = 0; i < total; ++i) {
        // 2.5 ± 3.5 spans about -1 to 6, so some values leave the 0 to 5 range and exercise
        // clamping while the ring wraps.
        const double value = 2.5 + 3.5 * std::sin(i * 0.21) * std::cos(i * 0.037);
        moving.AppendPoint(value);
        fresh.AppendPoint(value);
        // Processing events every 97 values lets the shown chart paint at uneven points, sometimes
        // after one value and sometimes after many.
        if (i % 97 == 0)
            QApplication::processEvents();
    }
    // A size change draws the plot from the ring.
    fresh.resize(301, 120);
    // Resizing away and back forces the fresh chart to rebuild its plot from the ring at the same
    // size as the moving one.
    fresh.resize(300, 120);
    const QImage a = moving.grab().toImage();
    const QImage b = fresh.grab().toImage();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    // This guards against both images matching only because neither shows a trace.
    EXPECT_GT(TraceRows(moving, moving.PlotRect().width() - 1).size(), 0u);
}

// Collects the union of every region handed to paintEvent, so a test can see exactly which area an
// append invalidated.
class PaintLog : public CStripChartCtrl
{
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted += event->region();
        CStripChartCtrl::paintEvent(event);
    }
};

TEST(StripChart, AValueRepaintsOnlyItsNewColumns)
{
    PaintLog chart;
    SetUpAsMotionGraph(chart);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.AppendPoint(1.0);
    QApplication::processEvents();
    // The region is cleared after the first value has been painted, so only the second append's
    // repaint is measured.
    chart.painted = QRegion();

    chart.AppendPoint(4.0);
    QApplication::processEvents();
    const QRect plot = chart.PlotRect();
    // The expected region is the rightmost kStep columns across the full plot height. For example,
    // plot.right() = R gives x from R - kStep + 1 to R.
    EXPECT_EQ(chart.painted, QRegion(plot.right() - CStripChartCtrl::kStep + 1, plot.top(), CStripChartCtrl::kStep,
                                     plot.height()));
}

// The window's own pixels, moved and topped up value by value, are those of
// the chart painted whole.
TEST(StripChart, WindowShowsWhatAWholePaintWouldShow)
{
    CStripChartCtrl chart;
    SetUpAsMotionGraph(chart);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    for (int i = 0; i < 200; ++i) {
        // (i * 7) % 11 runs over 0 to 10, so values step through 0 to 5 in halves in a scrambled
        // order.
        chart.AppendPoint((i * 7) % 11 / 2.0);
        // Events are handled after each value, so every append reaches the window as its own
        // scroll and top-up.
        QApplication::processEvents();
    }
    // grabWindow reads the pixels the window really holds, built up by moving and topping up.
    // Converting both images to RGB32 keeps format differences out of the comparison.
    const QImage screen = chart.screen()->grabWindow(chart.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), whole.size());
    EXPECT_TRUE(screen == whole);
}

TEST(StripChart, ResetLeavesAnEmptyPlot)
{
    CStripChartCtrl chart;
    SetUpAsMotionGraph(chart);
    for (int i = 0; i < 50; ++i)
        chart.AppendPoint(i % 6);
    // After 50 values and a Reset, no trace pixel may remain anywhere in the plot.
    chart.Reset();
    const QImage image = chart.grab().toImage();
    const QRect plot = chart.PlotRect();
    int trace = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            trace += image.pixelColor(x, y) == kPlot;
    EXPECT_EQ(trace, 0);
    EXPECT_EQ(image.pixelColor(plot.center()), kBackground);
}

TEST(StripChart, AccessibleNameIsTheAxisTextUnlessSet)
{
    CStripChartCtrl chart;
    chart.SetYUnits(QStringLiteral("Motion"));
    // While no name has been set, the accessible name follows SetYUnits.
    EXPECT_EQ(chart.accessibleName(), QStringLiteral("Motion"));
    chart.SetYUnits(QStringLiteral("Level"));
    EXPECT_EQ(chart.accessibleName(), QStringLiteral("Level"));
    chart.setAccessibleName(QStringLiteral("Motion level of the selected area"));
    chart.SetYUnits(QStringLiteral("Motion"));
    // Once setAccessibleName is called, later SetYUnits calls leave the name alone.
    EXPECT_EQ(chart.accessibleName(), QStringLiteral("Motion level of the selected area"));
}

} // namespace
