// What the operator waits for on the schedule page of a 64-camera recorder:
// stamping a mode on the whole grid with all seven days ticked (cells set,
// the grid copied into the week), and showing another day. Each includes
// painting the grid in a shown window, so it is one screen refresh's worth
// of work and should stay within 16 ms.
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "pages/camera/gridschedulesetup.h"
#include "pages/camera/setupscheduledlg.h"
#include "store/scheduletable.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// A shown page over a week whose days alternate between two letters.
struct ShownPage
{
    QTemporaryDir base;
    std::unique_ptr<CSetupScheduleDlg> page;

    ShownPage()
    {
        CConfigApp& app = GetConfigApp();
        app.m_nConfigType = 1;
        app.m_strBaseDir = base.path() + u'/';
        app.m_strLangFile = QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng");
        app.m_HwInfo.cameraCount = CScheduleTable::kCameras;
        QByteArray week;
        for (int day = 0; day < CScheduleTable::kDays; ++day)
            week += QByteArray(CScheduleTable::kDaySize, "CS"[day % 2]);
        QDir().mkpath(app.m_strBaseDir + QStringLiteral("config"));
        QFile file(CScheduleTable::PathIn(app.m_strBaseDir));
        if (file.open(QIODevice::WriteOnly))
            file.write(week);
        file.close();
        page = std::make_unique<CSetupScheduleDlg>(nullptr);
        page->Create();
        page->resize(790, 640);
        page->show();
        QCoreApplication::processEvents();
    }

    QAbstractButton* Button(const char* name) const { return page->findChild<QAbstractButton*>(name); }
    // The grid with its headings, as the next screen refresh draws it.
    void Paint() const { page->Grid()->repaint(); }
};

void BM_StampWholeGridOnAllDays(benchmark::State& state)
{
    ShownPage shown;
    CGridScheduleSetup* grid = shown.page->Grid();
    shown.Button("selectAllButton")->click();
    QAbstractButton* const modes[] = {shown.Button("continuousButton"), shown.Button("sensorButton")};
    int round = 0;
    for (auto _ : state) {
        grid->selectAll();
        modes[round++ % 2]->click();
        shown.Paint();
    }
    if (shown.page->Table().At(6, 63, 23) != "CS"[(round - 1) % 2])
        state.SkipWithError("the stamp did not reach the last day");
}
BENCHMARK(BM_StampWholeGridOnAllDays)->Unit(benchmark::kMillisecond);

void BM_ShowDay(benchmark::State& state)
{
    ShownPage shown;
    QAbstractButton* const days[] = {shown.Button("monCheck"), shown.Button("tueCheck")};
    int round = 0;
    for (auto _ : state) {
        days[round++ % 2]->click();
        shown.Paint();
    }
    if (shown.page->ShownDay() != 1 + (round - 1) % 2)
        state.SkipWithError("the day clicked is not shown");
}
BENCHMARK(BM_ShowDay)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
