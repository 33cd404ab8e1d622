// What the week schedule's file work costs an apply and a page: reading
// "Schedule.dat", stamping one shown 64-camera day into all seven days with
// the change count the main dialog asks for, and the atomic save (temporary
// file, sync, rename). The file lives in the temporary folder: TMPDIR=/dev/shm
// leaves out the disk's sync and shows the library's own work.
#include "store/scheduletable.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class ScheduleTableBench : public benchmark::Fixture
{
public:
    void SetUp(benchmark::State&) override
    {
        path = CScheduleTable::PathIn(dir.path() + u'/');
        CScheduleTable table;
        table.Save(path);
    }

    QTemporaryDir dir;
    QString path;
};

BENCHMARK_DEFINE_F(ScheduleTableBench, Read)(benchmark::State& state)
{
    CScheduleTable table;
    for (auto _ : state)
        benchmark::DoNotOptimize(table.Read(path));
}

BENCHMARK_DEFINE_F(ScheduleTableBench, StampAllDaysAndCount)(benchmark::State& state)
{
    CScheduleTable table;
    table.Read(path);
    QByteArray grid(CScheduleTable::kDaySize, 'C');
    int round = 0;
    for (auto _ : state) {
        grid.fill("CS"[round++ % 2]);
        for (int day = 0; day < CScheduleTable::kDays; ++day)
            table.SetRows(day, grid, CScheduleTable::kCameras);
        benchmark::DoNotOptimize(table.CountChanges(CScheduleTable::kCameras));
    }
}

BENCHMARK_DEFINE_F(ScheduleTableBench, Save)(benchmark::State& state)
{
    CScheduleTable table;
    table.Read(path);
    int round = 0;
    for (auto _ : state) {
        table.Set(0, 0, 0, "CS"[round++ % 2]);
        if (!table.Save(path)) {
            state.SkipWithError("cannot save");
            break;
        }
    }
}

BENCHMARK_REGISTER_F(ScheduleTableBench, Read)->Unit(benchmark::kMicrosecond);
BENCHMARK_REGISTER_F(ScheduleTableBench, StampAllDaysAndCount)->Unit(benchmark::kMicrosecond);
BENCHMARK_REGISTER_F(ScheduleTableBench, Save)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
