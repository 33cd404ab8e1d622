// Opening the sensor and control output pages: the page built, its grid set
// up and loaded from the settings store, and its first picture drawn.
#include "support/benchapp.h"
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "pages/events/setupcontroldlg.h"
#include "pages/events/setupsensordlg.h"
#include "store/settingcatalogue.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// A base folder whose settings hold a value for every row of every item,
// so that loading reads each one.
struct StoreOnDisk
{
    // The settings database is opened inside this folder, which is removed along with the store.
    QTemporaryDir base;

    // The item count sets both the sensor and control counts and the number of rows written for
    // each setting.
    explicit StoreOnDisk(int items)
    {
        const QString dir = base.path() + u'/';
        CConfigApp& app = UseBenchFolder(dir);
        app.m_HwInfo.sensorCount = uint32_t(items);
        app.m_HwInfo.controlCount = uint32_t(items);
        CConfigDatabase& db = app.m_ConfigDB;
        db.OpenConfigDB(dir);
        db.BeginTran();
        for (int i = 0; i < items; ++i) {
            const QString position = QStringLiteral("Position %1").arg(i + 1);
            // Odd items are stored as "NC" and even ones as "NO", so item 0 gets "NO" and item 1
            // gets "NC".
            db.SaveModData(Setting::SensorType.code, i, i % 2 ? "NC" : "NO", Setting::SensorType.defaultValue);
            db.SaveModData(Setting::SensorPosition.code, i, position, "");
            db.SaveModData(Setting::SensorDwellTime.code, i, "20", Setting::SensorDwellTime.defaultValue);
            db.SaveModData(Setting::SensorLinkToWave.code, i, "1", Setting::SensorLinkToWave.defaultValue);
            db.SaveModData(Setting::ControlPosition.code, i, position, "");
            // The values differ per item: item 3 gets 423 for on and 1143 for off.
            db.SaveModData(Setting::ControlAutoOnTime.code, i, QString::number(7 * 60 + i), "0");
            db.SaveModData(Setting::ControlAutoOffTime.code, i, QString::number(19 * 60 + i), "0");
        }
        db.AppayAll();
        db.CommitTran();
        // A fresh transaction is left open so that the destructor's CommitTran has one to end.
        db.BeginTran();
    }
    ~StoreOnDisk()
    {
        CConfigApp& app = GetConfigApp();
        // The transaction is committed before the database is closed.
        app.m_ConfigDB.CommitTran();
        app.m_ConfigDB.CloseConfigDB();
    }
};

template <typename Page>
void BM_OpenPage(benchmark::State& state)
{
    // The store is filled once, before the timed loop, so writing the settings is never measured.
    StoreOnDisk store(int(state.range(0)));
    for (auto _ : state) {
        auto page = std::make_unique<Page>(nullptr);
        page->Create();
        page->resize(790, 640);
        page->show();
        benchmark::DoNotOptimize(page->grab());
        // Destroying the page is kept out of the timing; only building, showing and the first grab
        // count.
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
// Arg becomes state.range(0), so each page is measured with 16 and with 64 items.
BENCHMARK_TEMPLATE(BM_OpenPage, CSetupSensorDlg)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OpenPage, CSetupControlDlg)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
