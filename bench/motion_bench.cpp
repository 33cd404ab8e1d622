// Costs that repeat with every live frame on the motion page: measuring a
// 704 x 480 frame, next to comparing the frame's bytes as the floor no
// measurement can go below, and drawing one value into the level graph.
#include "support/qtbenchmain.h"
#include "controls/stripchartctrl.h"
#include "motion/imgmotiondetect.h"

#include <QElapsedTimer>
#include <QWindow>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 480;

// Two frames that differ in places, so some blocks count as changed.
std::array<std::vector<uint8_t>, 2> Frames()
{
    std::array<std::vector<uint8_t>, 2> frames;
    for (int f = 0; f < 2; ++f) {
        frames[f].resize(CImgMotionDetect::FrameBytes(CImgMotionDetect::Packed422, kWidth, kHeight));
        for (std::size_t i = 0; i < frames[f].size(); ++i)
            frames[f][i] = uint8_t((i * 31 + (i / 4096 % 7 == 0 ? f * 90 : 0)) & 0xFF);
    }
    return frames;
}

void BM_MemcmpFrame(benchmark::State& state)
{
    const auto frames = Frames();
    std::vector<uint8_t> copy = frames[0];
    for (auto _ : state) {
        int result = std::memcmp(frames[0].data(), copy.data(), copy.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(copy.size()));
}
BENCHMARK(BM_MemcmpFrame)->Unit(benchmark::kMicrosecond);

// Five strips side by side covering the picture, each measured.
void BM_DetectFiveRectangles(benchmark::State& state)
{
    const auto frames = Frames();
    std::array<CImgMotionDetect, 5> detectors;
    const int strip = kWidth / 5;
    for (int i = 0; i < 5; ++i)
        detectors[i].Setup(1 + i * strip, 1, i == 4 ? kWidth - 1 : 1 + (i + 1) * strip, kHeight - 1, kWidth, kHeight,
                           6 * 64);
    int n = 0;
    for (auto _ : state) {
        const uint8_t* frame = frames[n++ & 1].data();
        for (CImgMotionDetect& d : detectors)
            benchmark::DoNotOptimize(d.Measure(frame, CImgMotionDetect::Packed422));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames[0].size()));
}
BENCHMARK(BM_DetectFiveRectangles)->Unit(benchmark::kMicrosecond);

// What the page does per frame: the selected rectangle only, here the whole picture.
void BM_DetectWholePicture(benchmark::State& state)
{
    const auto frames = Frames();
    CImgMotionDetect detector;
    detector.Setup(1, 1, kWidth - 1, kHeight - 1, kWidth, kHeight, 6 * 64);
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.Measure(frames[n++ & 1].data(), CImgMotionDetect::Packed422));
}
BENCHMARK(BM_DetectWholePicture)->Unit(benchmark::kMicrosecond);

// A graph of the motion page's set-up, shown offscreen.
struct Graph
{
    CStripChartCtrl chart;
    Graph()
    {
        chart.resize(420, 150);
        chart.SetRange(0.0, 5.0, 0);
        chart.SetYUnits(QStringLiteral("Motion"));
        chart.SetBackgroundColor(QColor(0, 0, 255));
        chart.SetGridColor(QColor(192, 192, 255));
        chart.SetPlotColor(Qt::white);
        chart.show();
        QElapsedTimer waited;
        waited.start();
        while (!(chart.windowHandle() && chart.windowHandle()->isExposed()) && waited.elapsed() < 5000)
            QApplication::processEvents();
        QApplication::processEvents();
    }
};

// One value in, and the window brought up to date.
void BM_GraphValueRepainted(benchmark::State& state)
{
    Graph graph;
    int n = 0;
    for (auto _ : state) {
        graph.chart.AppendPoint(2.5 + 2.5 * std::sin(n++ * 0.3));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_GraphValueRepainted)->Unit(benchmark::kMicrosecond);

// For comparison: the whole chart repainted per value.
void BM_GraphWholeRepaint(benchmark::State& state)
{
    Graph graph;
    int n = 0;
    for (auto _ : state) {
        graph.chart.AppendPoint(2.5 + 2.5 * std::sin(n++ * 0.3));
        graph.chart.update();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_GraphWholeRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
