// The recount of pending changes that runs after the operator's edits and on
// every page switch: every created page stores its controls, then the stores
// are compared. Measured with all ten setup pages created on a recorder of
// 16 cameras, with a few dozen changes staged.
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "entry/pagetable.h"
#include "setupwnd/dlgconfigmain.h"
#include "store/settingcatalogue.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

void BM_RecountPendingChanges(benchmark::State& state)
{
    QTemporaryDir base;
    const QString dir = base.path() + u'/';
    QFile::copy(QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng"), dir + "language.eng");
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir + "registry");
    CConfigApp& app = GetConfigApp();
    app.m_strBaseDir = dir;
    app.m_strLangFile = dir + "language.eng";
    app.m_nConfigType = 1;
    tagHwInfo& hw = app.m_HwInfo;
    hw.boardKind = 3;
    hw.cameraCount = hw.sensorCount = hw.controlCount = 16;
    hw.camerasPerBoard = 4;
    hw.videoStandard = 2;
    app.m_ConfigDB.OpenConfigDB(dir);
    app.m_UserDB.OpenUserDB(dir);
    {
        CDlgConfigMain dialog(nullptr, DefaultPageFactories());
        for (int page : {CDlgConfigMain::PageFrame, CDlgConfigMain::PageSchedule, CDlgConfigMain::PageSpecialDay,
                         CDlgConfigMain::PageMotion, CDlgConfigMain::PageSensor, CDlgConfigMain::PageControl,
                         CDlgConfigMain::PageUser, CDlgConfigMain::PageSystem, CDlgConfigMain::PageNetwork})
            dialog.ShowPage(page);
        for (int camera = 0; camera < 16; ++camera) {
            SaveSetting(Setting::CameraPosition, camera, QStringLiteral("Cam %1").arg(camera));
            SaveSetting(Setting::SensorPosition, camera, QStringLiteral("Door %1").arg(camera));
        }
        dialog.ReloadPages();
        for (auto _ : state) {
            dialog.UpdateChangeCount();
            benchmark::DoNotOptimize(dialog.ChangeCount());
        }
        state.counters["changes"] = dialog.ChangeCount();
        // Leaves without the save question, which would wait for an answer.
        app.m_ConfigDB.AppayCancel();
    }
    app.m_UserDB.CloseUserDB();
    app.m_ConfigDB.CloseConfigDB();
}
BENCHMARK(BM_RecountPendingChanges)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
