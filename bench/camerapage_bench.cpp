// Costs on the camera page that the operator waits for or that repeat with
// every live frame: taking and painting a frame, switching cameras (store one,
// load another) and giving every camera of a 64-camera recorder the defaults.
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "setupwnd/childcamdispdlg.h"
#include "pages/camera/setupcameradlg.h"

#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <vector>

namespace {

std::vector<uint8_t> TestFrame(int width, int height)
{
    std::vector<uint8_t> bgr(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = uint8_t(i * 7);
    return bgr;
}

// A base folder with the language file and open databases, a transaction
// open as while the dialog runs.
struct Recorder
{
    QTemporaryDir base;

    explicit Recorder(uint32_t cameras)
    {
        CConfigApp& app = GetConfigApp();
        const QString dir = base.path() + u'/';
        QFile::copy(QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng"), dir + "language.eng");
        app.m_strBaseDir = dir;
        app.m_strLangFile = dir + "language.eng";
        app.m_HwInfo.cameraCount = cameras;
        app.m_HwInfo.camerasPerBoard = 4;
        app.m_HwInfo.sensorCount = 16;
        app.m_HwInfo.controlCount = 16;
        app.m_HwInfo.boardKind = 3;
        app.m_ConfigDB.OpenConfigDB(dir);
        app.m_ConfigDB.BeginTran();
    }
    ~Recorder()
    {
        GetConfigApp().m_ConfigDB.RollbackTran();
        GetConfigApp().m_ConfigDB.CloseConfigDB();
    }
};

void BM_PutFrame(benchmark::State& state)
{
    CChildCamDispDlg panel;
    const std::vector<uint8_t> frame = TestFrame(704, 576);
    for (auto _ : state)
        panel.PutFrame(frame.data(), 704, 576);
}
BENCHMARK(BM_PutFrame)->Unit(benchmark::kMicrosecond);

void BM_PaintFrameStretched(benchmark::State& state)
{
    GetConfigApp().m_HwInfo.boardKind = 3;  // a board whose picture the library paints
    CChildCamDispDlg panel;
    panel.resize(452, 364);
    const std::vector<uint8_t> frame = TestFrame(704, 576);
    panel.PutFrame(frame.data(), 704, 576);
    QPixmap target(panel.size());
    for (auto _ : state)
        panel.render(&target);
}
BENCHMARK(BM_PaintFrameStretched)->Unit(benchmark::kMicrosecond);

void BM_SwitchCamera(benchmark::State& state)
{
    Recorder recorder(16);
    CSetupCameraDlg page(nullptr);
    page.Create();
    int camera = 0;
    for (auto _ : state) {
        camera = (camera + 1) % 16;
        page.OnCameraSelected(camera);
    }
}
BENCHMARK(BM_SwitchCamera)->Unit(benchmark::kMicrosecond);

void BM_DefaultAllSixtyFourCameras(benchmark::State& state)
{
    Recorder recorder(64);
    CSetupCameraDlg page(nullptr);
    page.Create();
    auto* button = page.findChild<QPushButton*>(QStringLiteral("defaultAllButton"));
    for (auto _ : state)
        button->click();
}
BENCHMARK(BM_DefaultAllSixtyFourCameras)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
