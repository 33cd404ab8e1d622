#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>

// A strip chart, as on an oscilloscope: each value appended enters at the
// right edge of the plot and the older ones move left by kStep pixels, joined
// by a line. The vertical axis is labelled with its lower and upper value and
// a text; the plot has dotted horizontal grid lines dividing the range.
//
// Values live in a ring of kCapacity entries, allocated once. The plot is
// kept in an image of its own: appending a value moves that image and the
// window's pixels left and draws and repaints only the new columns, so a
// value costs the same however wide the chart is.
//
// The chart shows; it takes no input and no focus. Its accessible name is its
// vertical-axis text unless one is set.
class CStripChartCtrl : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCapacity = 2048;
    static constexpr int kStep = 2;
    static constexpr int kMaxGridDivisions = 20;

    explicit CStripChartCtrl(QWidget* parent = nullptr);
    ~CStripChartCtrl() override;

    // The value range from bottom to top and the decimals of its labels. An
    // upper value not above the lower one is refused.
    void SetRange(double lower, double upper, int decimals);
    double Lower() const { return m_dLower; }
    double Upper() const { return m_dUpper; }
    // Texts along the vertical and the horizontal axis; empty for none.
    void SetYUnits(const QString& text);
    void SetXUnits(const QString& text);
    void SetBackgroundColor(const QColor& color);
    void SetGridColor(const QColor& color);
    void SetPlotColor(const QColor& color);
    // Horizontal grid lines divide the range into this many bands (1 to kMaxGridDivisions; 5 at first).
    void SetGridDivisions(int divisions);

    // Forgets every value.
    void Reset();
    // Adds the newest value; values outside the range are drawn at its edge.
    void AppendPoint(double value);

    // Values kept, at most kCapacity; age 0 is the newest.
    int Count() const { return m_nCount; }
    double Value(int age) const;

    // Where the values are drawn, in widget coordinates.
    QRect PlotRect() const { return m_PlotRect; }
    // The row of the plot a value is drawn at, 0 at the top.
    int RowOf(double value) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Relayout();
    void RedrawPlot();
    void DrawColumn(int x);

    std::array<double, kCapacity> m_Values{};
    int m_nNewest = -1;  // index of the newest value in the ring
    int m_nCount = 0;

    double m_dLower = 0.0;
    double m_dUpper = 100.0;
    int m_nDecimals = 1;
    int m_nGridDivisions = 5;
    QString m_strYUnits;
    QString m_strXUnits;
    QString m_strLowerLabel;
    QString m_strUpperLabel;
    QColor m_Background = Qt::black;
    QColor m_Grid = Qt::gray;
    QColor m_Plot = Qt::white;

    QRect m_PlotRect;
    QImage m_Canvas;  // the plot, m_PlotRect's size
};
