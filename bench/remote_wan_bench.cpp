// What remote mode costs the operator over a slow link: the real client, as
// the setup window opens it (remote session, connection thread, the
// window's way of waiting), against the real recorder server holding
// settings for 64 cameras, its users, a week schedule and a log day of about
// 1 MB, through a relay that holds every chunk for half the round trip
// (argument: the round trip in ms).
//
// Time: opening a remote setup (connect, TLS, login, the capture-board
// record and the start-up files). Counters:
//  - round trips: what the open costs beyond the same open without delay,
//    in round trips (goal: few, whatever the number of files);
//  - the longest time the GUI thread's event loop did not run (a 1 ms timer
//    on it) while opening, fetching the log day and applying settings, users
//    and schedule together (goal: well under 100 ms at any delay).
#include "support/benchrecorder.h"
#include "support/delayproxy.h"
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "entry/remotesession.h"
#include "net/remoteconnectinfo.h"
#include "store/settinggroups.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// The longest gap between two ticks of a 1 ms timer of the GUI thread since
// the last Restart, the time since the last tick included.
class StallMeter
{
public:
    StallMeter()
    {
        m_Timer.setInterval(1);
        m_Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { m_nLongestNs = std::max(m_nLongestNs, m_Since.nsecsElapsed()); m_Since.restart(); });
        m_Since.start();
        m_Timer.start();
    }
    void Restart()
    {
        m_Since.restart();
        m_nLongestNs = 0;
    }
    double LongestMs() const { return double(std::max(m_nLongestNs, m_Since.nsecsElapsed())) / 1e6; }

private:
    QTimer m_Timer;
    QElapsedTimer m_Since;
    qint64 m_nLongestNs = 0;
};

// The milliseconds f takes.
double Timed(const std::function<bool()>& f, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = f() && ok;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

class Client
{
public:
    Client(BenchRecorder& recorder, quint16 port) : m_Recorder(recorder)
    {
        GetConfigApp().m_strBaseDir = m_Dir.path() + '/';
        recorder.PinFor(GetConfigApp().m_strBaseDir, port);
        CRemoteConnectInfo info;
        info.address = "127.0.0.1";
        info.port = port;
        info.user = "administrator";
        info.password = BenchRecorder::kPassword;
        info.ToRecord(m_Record);
    }

    // A login replaces the cheap hash: stored again before each open.
    void Prepare() { m_Recorder.StoreCheapHash(); }
    // Opens a setup run as the window does.
    bool Open(CRemoteSession& session)
    {
        tagHwInfo board;
        return session.Connect(m_Record) && session.ReqStartup(&board) == CRemoteSession::Startup::Ok;
    }

private:
    BenchRecorder& m_Recorder;
    QTemporaryDir m_Dir;
    _CONNECTINFO m_Record;
};

// What the window's apply sends after a change of camera settings, users and schedule.
std::vector<CExtClientMgr::ApplyFile> ApplySet(const QString& folder)
{
    std::vector<CExtClientMgr::ApplyFile> files;
    for (const char* name : {"config.dat", "User.dat", "Schedule.dat"}) {
        QFile file(folder + "config/" + name);
        file.open(QIODevice::ReadOnly);
        files.push_back({QStringLiteral("config"), QString::fromLatin1(name), false, file.readAll()});
    }
    return files;
}

// The same open through the relay without delay, for the round trips' base
// line: what is left is the delay. Negative when an open failed.
double UndelayedOpenMs(BenchRecorder& recorder)
{
    const DelayProxy link(recorder.Port(), 0);
    Client client(recorder, link.Port());
    double total = 0;
    bool ok = true;
    constexpr int kRuns = 3;
    for (int run = 0; run < kRuns; ++run) {
        CRemoteSession session;
        client.Prepare();
        total += Timed([&] { return client.Open(session); }, ok);
        session.Disconnect();
    }
    return ok ? total / kRuns : -1;
}

void BM_RemoteOverSlowLink(benchmark::State& state)
{
    const int roundTripMs = int(state.range(0));
    BenchRecorder recorder(false, 64, 1 << 20);
    const double baseMs = UndelayedOpenMs(recorder);
    if (baseMs < 0) {
        state.SkipWithError("the remote setup did not open without delay");
        return;
    }
    DelayProxy link(recorder.Port(), roundTripMs);
    Client client(recorder, link.Port());
    StallMeter stall;
    const uint32_t mask = SettingGroup::kCamera | SettingGroup::kUsers | SettingGroup::kSchedule;
    double openMs = 0, stallOpen = 0, stallLog = 0, stallApply = 0, logMs = 0, applyMs = 0;
    for (auto _ : state) {
        CRemoteSession session;
        client.Prepare();
        bool ok = true;
        stall.Restart();
        const double open = Timed([&] { return client.Open(session); }, ok);
        stallOpen = std::max(stallOpen, stall.LongestMs());
        stall.Restart();
        logMs += Timed([&] { return session.ReqConfigFile(QStringLiteral("LOG"), BenchRecorder::LogDayFile()) != 0; }, ok);
        stallLog = std::max(stallLog, stall.LongestMs());
        const std::vector<CExtClientMgr::ApplyFile> files = ApplySet(session.LocalFolder());
        stall.Restart();
        applyMs += Timed([&] { return session.SendApplySet(files, mask).applied; }, ok);
        stallApply = std::max(stallApply, stall.LongestMs());
        session.Disconnect();
        if (!ok) {
            state.SkipWithError("the remote setup did not open, fetch or apply");
            break;
        }
        state.SetIterationTime(open / 1000);
        openMs += open;
    }
    const double runs = double(state.iterations());
    state.counters["open ms"] = openMs / runs;
    state.counters["round trips"] = roundTripMs > 0 ? (openMs / runs - baseMs) / roundTripMs : 0;
    state.counters["log day ms"] = logMs / runs;
    state.counters["apply ms"] = applyMs / runs;
    state.counters["longest stall open ms"] = stallOpen;
    state.counters["longest stall log ms"] = stallLog;
    state.counters["longest stall apply ms"] = stallApply;
}
BENCHMARK(BM_RemoteOverSlowLink)->Arg(0)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The progress window's caption and button come from the language file.
    return RunQtBenchmarks(argc, argv, [] { GetConfigApp().m_strLangFile = QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng"); });
}
