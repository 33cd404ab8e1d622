// The special-day store with many dates, listed in remote mode from the
// recorder's list (not timed): marking every one deleted (each mark finds the
// date's entry) and the dates as they stand afterwards.
#include "store/specialdaystore.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class NoPeer : public CSpecialDayStore::Peer
{
public:
    bool Fetch(const QString&) override { return false; }
};

void BM_MarkEveryDayDeleted(benchmark::State& state)
{
    const int days = int(state.range(0));
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QByteArray list;
    const QDate first(2000, 1, 1);
    for (int i = 0; i < days; ++i)
        list += first.addDays(i).toString(Qt::ISODate).toLatin1();
    QFile file(folder + QLatin1String(CSpecialDayStore::kListFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size()) {
        state.SkipWithError("cannot write the list");
        return;
    }
    file.close();
    NoPeer peer;
    for (auto _ : state) {
        state.PauseTiming();
        CSpecialDayStore store(folder, &peer);
        const QStringList dates = store.List();
        state.ResumeTiming();
        for (const QString& date : dates)
            store.MarkDeleted(date);
        benchmark::DoNotOptimize(store.Dates());
        if (store.CountChanges() != days)
            state.SkipWithError("not every day was marked");
    }
}
BENCHMARK(BM_MarkEveryDayDeleted)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
