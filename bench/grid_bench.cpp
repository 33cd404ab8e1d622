// Costs of the setup pages' grid at the largest size a page asks for: the
// schedule grid of 64 cameras by 24 hours, filled, painted and stamped.
#include "support/qtbenchmain.h"
#include "controls/gridview.h"

#include <QPixmap>

namespace {

constexpr int kCameras = 64;
constexpr int kHours = 24;
const char kLetters[] = "NCMSAO";
const quint32 kColours[] = {0, 16716800, 37632, 255, 8388736, 16646399};

void BuildSchedule(CGridView& grid)
{
    grid.resize(860, 520);
    grid.SetRowCount(kCameras + 1);
    grid.SetColumnCount(kHours + 1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetMultiSelection(true);
    QFont heading(grid.font());
    heading.setPixelSize(12);
    heading.setBold(true);
    for (int c = 0; c <= kHours; ++c) {
        grid.SetItemText(0, c, c ? QString::number(c) : QStringLiteral("All"));
        grid.SetItemFont(0, c, heading);
        grid.SetItemBkColour(0, c, QColor(240, 240, 240));
        grid.SetColumnWidth(c, c ? 32 : 70);
    }
    for (int r = 1; r <= kCameras; ++r) {
        grid.SetItemText(r, 0, QStringLiteral("Cam%1").arg(r));
        grid.SetItemFont(r, 0, heading);
        grid.SetItemBkColour(r, 0, QColor(240, 240, 240));
    }
}

// Showing one day: every cell gets its letter, colour, font and alignment.
void FillDay(CGridView& grid, int day)
{
    QFont cell(grid.font());
    cell.setPixelSize(14);
    cell.setWeight(QFont::ExtraBold);
    for (int r = 1; r <= kCameras; ++r)
        for (int c = 1; c <= kHours; ++c) {
            const int mode = (r + c + day) % 6;
            grid.SetItemText(r, c, QString(QLatin1Char(kLetters[mode])));
            grid.SetItemFgColour(r, c, ColorFromRef(kColours[mode]));
            grid.SetItemFont(r, c, cell);
            grid.SetItemFormat(r, c, Qt::AlignCenter);
        }
}

void BM_ShowScheduleDay(benchmark::State& state)
{
    CGridView grid;
    BuildSchedule(grid);
    grid.show();
    int day = 0;
    for (auto _ : state)
        FillDay(grid, ++day);
    state.SetItemsProcessed(state.iterations() * kCameras * kHours);
}
BENCHMARK(BM_ShowScheduleDay)->Unit(benchmark::kMicrosecond);

// One full repaint of the visible part, headings included.
void BM_PaintScheduleGrid(benchmark::State& state)
{
    CGridView grid;
    BuildSchedule(grid);
    FillDay(grid, 0);
    grid.SelectCells(3, 2, 20, 12);
    grid.show();
    QPixmap target(grid.size());
    for (auto _ : state)
        grid.render(&target);
}
BENCHMARK(BM_PaintScheduleGrid)->Unit(benchmark::kMicrosecond);

// Stamping a mode on the whole grid: read the selection, set every selected cell.
void BM_StampSelection(benchmark::State& state)
{
    CGridView grid;
    BuildSchedule(grid);
    FillDay(grid, 0);
    grid.show();
    for (auto _ : state) {
        grid.SelectCells(1, 1, kCameras, kHours);
        for (const CGridCellId& cell : grid.GetSelectedCells()) {
            grid.SetItemText(cell.row, cell.col, QStringLiteral("C"));
            grid.SetItemFgColour(cell.row, cell.col, ColorFromRef(kColours[1]));
        }
        grid.clearSelection();
    }
    state.SetItemsProcessed(state.iterations() * kCameras * kHours);
}
BENCHMARK(BM_StampSelection)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
