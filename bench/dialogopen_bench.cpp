// Time from resuming the configuration thread to the setup dialog's first paint.
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "entry/configthread.h"
#include "setupwnd/dlgconfigmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Catches the dialog's first paint, then closes it.
class FirstPaint : public QObject
{
public:
    // Nanoseconds from clock start to the first paint; -1 until a paint is seen.
    qint64 paintedAt = -1;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first paint of a CDlgConfigMain in each iteration counts, because paintedAt is
        // reset before each run.
        if (event->type() == QEvent::Paint && paintedAt < 0 && watched->inherits("CDlgConfigMain")) {
            paintedAt = clock.nsecsElapsed();
            auto* dialog = static_cast<CDlgConfigMain*>(watched);
            // The close is deferred to a zero-time timer so it does not run inside the paint event
            // being delivered.
            QTimer::singleShot(0, dialog, [dialog] { dialog->OnClose(); });
        }
        // Returns false so the paint still reaches the dialog.
        return false;
    }
};

void BM_OpenSetupDialog(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString base = dir.path() + u'/';
    QFile::copy(QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng"), base + "language.eng");
    // Puts system-scope native settings under the temporary folder for this run.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, base + "registry");
    CConfigApp& app = GetConfigApp();
    app.InitInstance();
    QWidget host;
    tagHwInfo hw;
    hw.boardKind = 3;
    hw.boardCount = 1;
    hw.cameraCount = hw.camerasPerBoard = hw.sensorCount = hw.controlCount = 16;
    hw.boardModel = 0x11216;
    hw.videoStandard = 2;

    FirstPaint watcher;
    qApp->installEventFilter(&watcher);
    for (auto _ : state) {
        auto* thread = CConfigThread::CreateObject();
        thread->pDvrWnd = &host;
        thread->SetConfigType(1, base);
        thread->SetCaptureBDInfo(&hw);
        bool done = false;
        QObject::connect(thread, &CConfigThread::finished, [&done] { done = true; });
        watcher.paintedAt = -1;
        // The clock starts just before the thread resumes, so the figure covers the time from
        // resuming to the first paint.
        watcher.clock.start();
        thread->ResumeThread();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Deletes objects queued with deleteLater during the run before the next iteration starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Reports only the time to the first paint, not the time until the thread finishes.
        state.SetIterationTime(watcher.paintedAt / 1e9);
    }
    // Removes the filter before the watcher goes out of scope.
    qApp->removeEventFilter(&watcher);
}
BENCHMARK(BM_OpenSetupDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
