// The longest stall of the window's thread while the TCP/IP dialog waits for
// a NetworkManager (python-dbusmock's, on a bus of its own) that answers the
// device list only after 15 s, and while it applies a change NetworkManager
// takes 15 s to accept. DVR_NM_DELAY_MS sets another delay.
#include "support/qtbenchmain.h"

#include "mocknetworkmanager.h"

#include "app/configapp.h"
#include "pages/system/setuptcpipdlg.h"
#include "platform/networkmanager.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The longest time between two turns of the event loop, from a timer that
// asks for one every millisecond.
class StallMeter
{
public:
    // The timer asks for a timeout every millisecond, but Qt delivers it only when this thread's
    // event loop turns, so the gap between two timeouts is how long the loop was held.
    StallMeter()
    {
        m_Timer.setTimerType(Qt::PreciseTimer);
        m_Timer.setInterval(1);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            // If a blocking call holds the thread for 40 ms, this gap is about 40,000,000 ns and
            // becomes the longest; a free loop gives about 1,000,000.
            m_Longest = std::max(m_Longest, m_Clock.nsecsElapsed());
            m_Clock.restart();
        });
    }
    void Start()
    {
        // Restarting the clock here makes the first gap count from Start, not from construction.
        m_Longest = 0;
        m_Clock.start();
        m_Timer.start();
    }
    double LongestMs()
    {
        m_Timer.stop();
        // Nanoseconds to milliseconds: 2,500,000 gives 2.5.
        return m_Longest / 1e6;
    }

private:
    QTimer m_Timer;
    QElapsedTimer m_Clock;
    qint64 m_Longest = 0;
};

int DelayMs()
{
    bool ok = false;
    const int delay = qEnvironmentVariableIntValue("DVR_NM_DELAY_MS", &ok);
    // Unset, non-numeric, zero or negative values all fall back to 15000 ms.
    return ok && delay > 0 ? delay : 15000;
}

void BM_TcpipDialogWithASlowNetworkManager(benchmark::State& state)
{
    MockNetworkManager mock;
    if (const QString why = mock.Start(); !why.isEmpty()) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    const int delayMs = DelayMs();
    for (auto _ : state) {
        mock.Reset();
        const QString device = mock.AddDevice("dev0", "nmt0", MockNetworkManager::Ip4{{{"192.168.1.20", 24}}, "192.168.1.1", {"192.168.1.53"}});
        const QString connection = mock.AddConnection(
            device, MockNetworkManager::WiredSettings("Office", "manual", {{"192.168.1.20", 24}}, "192.168.1.1", {0xC0A80135}, true), true);
        // Only the device-list answer is delayed here; the slow Update is added later, so listing
        // and applying are measured apart.
        mock.DelayGetDevices(delayMs);

        CLinuxNetworkAdapters adapters(CLinuxNetworkAdapters::Files(), mock.Bus(), CNetworkManager::kTimeoutMs);
        StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        CSetupTcpipDlg dialog(nullptr, adapters);
        dialog.show();
        // Covers construction and show; a dialog that waited there for the device list would show
        // about the whole delay here.
        const double openMs = clock.nsecsElapsed() / 1e6;

        meter.Start();
        // Pumping events until the dialog stops waiting also runs the meter's timer, so any stall
        // inside the dialog's handling is caught.
        while (dialog.IsWaiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double readingStall = meter.LongestMs();
        const double readingSeconds = clock.elapsed() / 1000.0;

        // The connection's Update now sleeps delayMs / 1000 seconds: 15000 ms gives
        // time.sleep(15).
        mock.AddMethod(connection, MockNetworkManager::kConnection,
                       {QStringLiteral("Update"), QStringLiteral("a{sa{sv}}"), QString(),
                        QStringLiteral("time.sleep(%1)").arg(delayMs / 1000.0)});
        // Relies on the dialog's children having these object names; findChild returns null
        // otherwise.
        dialog.findChild<QLineEdit*>(QStringLiteral("addressEdit"))->setText(QStringLiteral("192.168.1.30"));
        clock.restart();
        meter.Start();
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        while (dialog.IsApplying())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double applyingStall = meter.LongestMs();
        const double applyingSeconds = clock.elapsed() / 1000.0;

        std::printf("NetworkManager answering after %.1f s: dialog shown in %.1f ms; listing waited %.1f s, longest stall %.2f ms; "
                    "applying waited %.1f s, longest stall %.2f ms; %s\n",
                    delayMs / 1000.0, openMs, readingSeconds, readingStall, applyingSeconds, applyingStall,
                    dialog.result() == QDialog::Accepted ? "the change was applied" : "the change was NOT applied");
        state.counters["open_ms"] = openMs;
        state.counters["stall_listing_ms"] = readingStall;
        state.counters["stall_applying_ms"] = applyingStall;
        // Manual time is the two waits only, not the time to open the dialog.
        state.SetIterationTime(readingSeconds + applyingSeconds);
    }
}
// One iteration, as each one lasts about twice the delay.
BENCHMARK(BM_TcpipDialogWithASlowNetworkManager)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Points the application at the shipped language file before the dialog is built.
    return RunQtBenchmarks(argc, argv, [] { GetConfigApp().m_strLangFile = QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng"); });
}
