// Cost of what the recording frame page does for one operator change: the
// frame-rate check alone, and the whole road of a changed cell (check with
// the intensive values read from the store, row stored, estimate redone).
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/setupframedlg.h"
#include "platform/volumes.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

namespace {

tagHwInfo Board(int cameras)
{
    tagHwInfo hw;
    hw.boardModel = 0x11648;  // 480 frames a second
    hw.videoStandard = 2;
    hw.boardCount = 4;
    hw.camerasPerBoard = uint32_t(cameras / 4);
    hw.cameraCount = uint32_t(cameras);
    hw.audioCount = 16;
    hw.frameBudget = 480;
    hw.maxFrameRate = 1920;
    return hw;
}

void BM_CheckFrameRate(benchmark::State& state)
{
    const int count = int(state.range(0));
    const tagHwInfo hw = Board(count);
    std::vector<FrameCamera> cameras(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        cameras[i].resolution = i % 3 ? QStringLiteral("360X240") : QStringLiteral("720X480");
        cameras[i].rate = 2;
        cameras[i].intensiveRate = int(i % 5);
        cameras[i].intensiveResolution = 1;
    }
    int rate = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckFrameRate(hw, cameras, count - 1, rate));
        rate = (rate + 1) % 31;
    }
}
BENCHMARK(BM_CheckFrameRate)->Arg(16)->Arg(128);

// A page on a fresh settings database in a temporary base folder.
struct PageOnDisk
{
    QTemporaryDir base;
    std::unique_ptr<CSetupFrameDlg> page;

    explicit PageOnDisk(int cameras)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, base.path());
        CConfigApp& app = GetConfigApp();
        app.m_strBaseDir = base.path() + u'/';
        app.m_strLangFile = QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng");
        app.m_HwInfo = Board(cameras);
        app.m_ConfigDB.OpenConfigDB(app.m_strBaseDir);
        app.m_ConfigDB.BeginTran();
        page = std::make_unique<CSetupFrameDlg>(nullptr);
        page->Create();
        page->resize(790, 640);
    }
    ~PageOnDisk()
    {
        page.reset();
        GetConfigApp().m_ConfigDB.CommitTran();
        GetConfigApp().m_ConfigDB.CloseConfigDB();
    }
};

void BM_RateChangeThroughThePage(benchmark::State& state)
{
    const int count = int(state.range(0));
    PageOnDisk disk(count);
    CGridFrameSetup* grid = disk.page->Grid();
    const QModelIndex cell = grid->GridModel().IndexOf(count, CGridFrameSetup::ColRate + 1);
    int rate = 0;
    for (auto _ : state) {
        // The operator's path: the model reports the edit to the grid, the grid to the page.
        grid->GridModel().setData(cell, QString::number(rate), Qt::EditRole);
        rate = (rate + 1) % 31;
    }
}
BENCHMARK(BM_RateChangeThroughThePage)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// No disks are counted: the estimate's arithmetic is measured, not the file systems.
class NoVolumes : public IVolumes
{
    QString MountPoint(QChar) const override { return {}; }
    QChar DriveLetter(const QString&) const override { return {}; }
    QChar AssignLetter(const QString&) override { return {}; }
    DriveType GetDriveType(QChar) const override { return DriveNoRootDir; }
    bool GetDiskSpace(QChar, Space&) const override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    const int result = RunQtBenchmarks(argc, argv, [] { SetVolumes(std::make_unique<NoVolumes>()); });
    SetVolumes(nullptr);
    return result;
}
