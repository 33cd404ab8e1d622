// What one "Apply" of a full 64-camera configuration costs the settings
// database: staging 2,000 values the way the pages do when they store their
// edits, then the change mask, the apply and the commit. The database lives
// in the temporary folder: TMPDIR=/dev/shm leaves out the disk syncs of the
// commit and shows the database's own work.
#include "store/configdatabase.h"

#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

struct Setting
{
    QString code;
    int index;
    QString defaultValue;
};

// 64 cameras x (22 camera + 8 recording codes) + 80 system-wide codes = 2,000.
std::vector<Setting> SixtyFourCameras()
{
    std::vector<Setting> settings;
    for (int camera = 0; camera < 64; ++camera) {
        for (int row = 0; row < 22; ++row)
            settings.push_back({QStringLiteral("%1%2").arg((row < 4 || row == 19 || row == 20) ? QStringLiteral("8000") : QStringLiteral("0000")).arg(row, 2, 10, QChar(u'0')),
                                camera, QStringLiteral("50")});
        for (int row = 1; row <= 8; ++row)
            settings.push_back({QStringLiteral("1000%1").arg(row, 2, 10, QChar(u'0')), camera, QStringLiteral("0")});
    }
    for (int row = 1; row <= 80; ++row)
        settings.push_back({QStringLiteral("70%1").arg(row, 4, 10, QChar(u'0')), 0, QString()});
    return settings;
}

// Stages every setting with a value that differs from the one in force.
void StageAll(CConfigDatabase& db, const std::vector<Setting>& settings, int round)
{
    const QString value = QString::number(round % 2 ? 70 : 30);
    for (const Setting& s : settings)
        db.SaveModData(s.code, s.index, value, s.defaultValue);
}

class DatabaseBench : public benchmark::Fixture
{
public:
    void SetUp(benchmark::State& state) override
    {
        db.OpenConfigDB(dir.path() + u'/');
        db.BeginTran();
        // The recorder's configuration already holds every value.
        StageAll(db, settings, 0);
        db.AppayAll();
        db.CommitTran();
        db.BeginTran();
        if (!db.IsOpen())
            state.SkipWithError("cannot open the settings database");
    }
    void TearDown(benchmark::State&) override { db.CloseConfigDB(); }

    QTemporaryDir dir;
    CConfigDatabase db;
    const std::vector<Setting> settings = SixtyFourCameras();
    int round = 1;
};

BENCHMARK_DEFINE_F(DatabaseBench, Stage2000Values)(benchmark::State& state)
{
    for (auto _ : state) {
        StageAll(db, settings, round++);
        state.PauseTiming();
        db.ResetModData();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(settings.size()));
}

BENCHMARK_DEFINE_F(DatabaseBench, Apply2000Values)(benchmark::State& state)
{
    // Timed by hand: pausing the benchmark's own clock costs more than a
    // commit's share of this figure.
    for (auto _ : state) {
        StageAll(db, settings, round++);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(db.CheckChanged());
        db.AppayAll();
        db.CommitTran();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        db.BeginTran();
    }
}

BENCHMARK_DEFINE_F(DatabaseBench, StageAndApply2000Values)(benchmark::State& state)
{
    for (auto _ : state) {
        StageAll(db, settings, round++);
        benchmark::DoNotOptimize(db.CheckChanged());
        db.AppayAll();
        db.CommitTran();
        db.BeginTran();
    }
}

BENCHMARK_REGISTER_F(DatabaseBench, Stage2000Values)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(DatabaseBench, Apply2000Values)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(DatabaseBench, StageAndApply2000Values)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
