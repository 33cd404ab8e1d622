// What guessing at a recorder's administrator password gets an attacker, and
// what it costs the administrator, against a real recorder server over
// loopback with its default login throttle and a real password hash, all in
// real time:
//  - BM_GuessingForAMinute: 16 guessers, each from an address of its own,
//    each trying one wrong password after another for 60 s and coming back
//    as soon as it is told: password checks made in that minute (checks/min),
//    attempts answered "try again" instead, and how long such an answer took.
//  - BM_RightPasswordAfterABurst: 16 guessers for 10 s, then the
//    administrator, waiting out every announced delay: time from the end of
//    the burst until the login is admitted, from an address that logged in
//    before the burst (counter "known address ms") and from a new one (the
//    time reported).
//  - BM_NewAddressAfterOneShotGuesses: 64 addresses each have one wrong
//    password answered (checked or told to try again), then the right one
//    comes from a new address: seconds until it is admitted ("admitted s",
//    or "given up" after 120 s with the longest wait it was told).
//  - BM_NewAddressDuringAndAfterGuessing: 16 guessers for 60 s; a new
//    address with the right password starts 20 s in ("during s", counted
//    from its start) and another one when the guessing stopped ("after s").
//  - BM_ThirtyTwoNewAddressesAtOnce: 32 new addresses with the right password
//    at the same moment, each waiting out what it is told: how many are
//    admitted within 10 s, and the slowest (given up after 60 s).
//  - BM_NewAddressDuringIdleFlood: 16 addresses each hold a connection that
//    never logs in, opening a new one whenever the recorder ends it; 3 s in,
//    a new address logs in with the right password five times, a second
//    apart: how many of those were admitted, and the slowest.
#include "support/qtbenchmain.h"
#include "support/recorderonthread.h"
#include "net/framereader.h"
#include "net/recorderserver.h"
#include "net/remoteprotocol.h"

#include <QMutex>
#include <QSslConfiguration>
#include <QSslSocket>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using P = CRemoteProtocol;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "right-password";

// A recorder with one administrator, counting the wrong passwords it checks.
class Recorder
{
public:
    Recorder()
        : m_Server(QString::fromLatin1(kPassword), [this](CRecorderServer& server) {
              QObject::connect(&server, &CRecorderServer::LoginRefused, [this] { ++m_nRefused; });
          })
    {
    }
    quint16 Port() const { return m_Server.Port(); }
    // Wrong passwords checked so far.
    int Refused() const { return m_nRefused; }

private:
    std::atomic<int> m_nRefused{0};
    RecorderOnThread m_Server;
};

struct Answer
{
    bool answered = false;
    uint32_t status = P::Failed;
    uint32_t waitMs = 0;
    double seconds = 0;  // from sending the login to its answer
};

// One login of the administrator from address `from`, with the blocking socket calls.
Answer Login(quint16 port, const QString& from, const char* password)
{
    QSslSocket socket;
    QSslConfiguration config = socket.sslConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.setSslConfiguration(config);
    socket.bind(QHostAddress(from), 0);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    Answer answer;
    if (!socket.waitForEncrypted(10000))
        return answer;
    const auto sent = Clock::now();
    socket.write(P::Encode(P::Login, 1, P::Writer().Text(QStringLiteral("administrator")).Text(QString::fromLatin1(password)).Text(QStringLiteral("bench")).Data()));
    socket.flush();
    CFrameReader reader;
    while (socket.waitForReadyRead(15000)) {
        const CFrameReader::Result r = reader.Read(socket);
        if (r == CFrameReader::Invalid)
            break;
        if (r != CFrameReader::Ready)
            continue;
        const P::Message reply = reader.Take();
        P::Reader fields(reply.payload);
        answer.answered = fields.U32(answer.status) && (answer.status != P::TryLater || fields.U32(answer.waitMs));
        answer.seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        break;
    }
    return answer;
}

// 16 guessers from 127.0.0.2 to 127.0.0.17, each coming back as soon as it is told, until `until`.
struct Guessers
{
    std::atomic<int> throttled{0};
    std::atomic<int> unanswered{0};
    QMutex lock;
    double throttledSeconds = 0;
    std::vector<std::thread> threads;

    void Start(quint16 port, Clock::time_point until)
    {
        for (int g = 0; g < 16; ++g) {
            threads.emplace_back([this, port, until, g] {
                const QString from = QStringLiteral("127.0.0.%1").arg(2 + g);
                while (Clock::now() < until) {
                    const Answer a = Login(port, from, "wrong-password");
                    if (!a.answered) {
                        ++unanswered;
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    } else if (a.status == P::TryLater) {
                        ++throttled;
                        {
                            QMutexLocker l(&lock);
                            throttledSeconds += a.seconds;
                        }
                        std::this_thread::sleep_until(std::min(until, Clock::now() + std::chrono::milliseconds(a.waitMs)));
                    }
                }
            });
        }
    }
    void Join()
    {
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    }
};

// The right password from `from`, waiting out every announced wait, until
// admitted or until a wait would end after giveUp.
struct Admission
{
    bool admitted = false;
    double seconds = 0;
    double longestWaitS = 0;
};
Admission LoginWaiting(quint16 port, const QString& from, Clock::time_point giveUp)
{
    const auto start = Clock::now();
    Admission result;
    while (Clock::now() < giveUp) {
        const Answer a = Login(port, from, kPassword);
        if (!a.answered) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (a.status == P::Ok) {
            result.admitted = true;
            break;
        }
        if (a.status != P::TryLater)
            break;
        result.longestWaitS = std::max(result.longestWaitS, a.waitMs / 1000.0);
        const auto back = Clock::now() + std::chrono::milliseconds(a.waitMs);
        if (back > giveUp)
            break;
        std::this_thread::sleep_until(back);
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

void Report(benchmark::State& state, const char* name, const Admission& a)
{
    state.counters[std::string(name) + " s"] = a.admitted ? a.seconds : -1;
    state.counters[std::string(name) + " longest wait s"] = a.longestWaitS;
}

void BM_GuessingForAMinute(benchmark::State& state)
{
    for (auto _ : state) {
        Recorder recorder;
        Guessers guessers;
        const auto start = Clock::now();
        guessers.Start(recorder.Port(), start + std::chrono::seconds(60));
        guessers.Join();
        const double minutes = std::chrono::duration<double>(Clock::now() - start).count() / 60;
        state.SetIterationTime(minutes * 60);
        state.counters["checks/min"] = recorder.Refused() / minutes;
        state.counters["try-again answers"] = guessers.throttled.load();
        state.counters["try-again answer ms"] = guessers.throttled ? 1000 * guessers.throttledSeconds / guessers.throttled.load() : 0;
        state.counters["unanswered"] = guessers.unanswered.load();
    }
}
BENCHMARK(BM_GuessingForAMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_RightPasswordAfterABurst(benchmark::State& state)
{
    for (auto _ : state) {
        Recorder recorder;
        if (Login(recorder.Port(), QStringLiteral("127.0.0.1"), kPassword).status != P::Ok) {
            state.SkipWithError("the first login failed");
            break;
        }
        Guessers guessers;
        guessers.Start(recorder.Port(), Clock::now() + std::chrono::seconds(10));
        guessers.Join();
        const int burst = recorder.Refused();
        auto end = Clock::now();
        const Answer known = Login(recorder.Port(), QStringLiteral("127.0.0.1"), kPassword);
        if (!known.answered || known.status != P::Ok)
            state.SkipWithError("the address that logged in before was not admitted at once");
        state.counters["known address ms"] = std::chrono::duration<double, std::milli>(Clock::now() - end).count();
        end = Clock::now();
        int tries = 0;
        uint32_t longestWait = 0;
        for (;;) {
            ++tries;
            const Answer a = Login(recorder.Port(), QStringLiteral("127.0.0.100"), kPassword);
            if (a.answered && a.status == P::TryLater) {
                longestWait = std::max(longestWait, a.waitMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(a.waitMs));
                continue;
            }
            if (!a.answered || a.status != P::Ok)
                state.SkipWithError("the right password was not admitted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - end).count());
        state.counters["wrong checked in burst"] = burst;
        state.counters["tries"] = tries;
        state.counters["longest announced wait ms"] = longestWait;
    }
}
BENCHMARK(BM_RightPasswordAfterABurst)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_NewAddressAfterOneShotGuesses(benchmark::State& state)
{
    for (auto _ : state) {
        Recorder recorder;
        const quint16 port = recorder.Port();
        std::vector<std::thread> threads;
        std::atomic<int> answered{0};
        for (int g = 0; g < 64; ++g) {
            threads.emplace_back([port, g, &answered] {
                // Turned away at the door while the places are taken: once more, a little later.
                for (int i = 0; i < 50; ++i) {
                    if (Login(port, QStringLiteral("127.0.1.%1").arg(1 + g), "wrong-password").answered) {
                        ++answered;
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        const Admission a = LoginWaiting(port, QStringLiteral("127.0.0.200"), Clock::now() + std::chrono::seconds(120));
        state.SetIterationTime(a.seconds);
        state.counters["guesses answered"] = answered.load();
        state.counters["wrong checked"] = recorder.Refused();
        Report(state, "admitted", a);
    }
}
BENCHMARK(BM_NewAddressAfterOneShotGuesses)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_NewAddressDuringAndAfterGuessing(benchmark::State& state)
{
    for (auto _ : state) {
        Recorder recorder;
        Guessers guessers;
        const auto start = Clock::now();
        guessers.Start(recorder.Port(), start + std::chrono::seconds(60));
        std::this_thread::sleep_until(start + std::chrono::seconds(20));
        const Admission during = LoginWaiting(recorder.Port(), QStringLiteral("127.0.0.201"), Clock::now() + std::chrono::seconds(120));
        guessers.Join();
        const int wrong = recorder.Refused();
        const Admission after = LoginWaiting(recorder.Port(), QStringLiteral("127.0.0.202"), Clock::now() + std::chrono::seconds(120));
        state.SetIterationTime(std::max(during.seconds, after.seconds));
        state.counters["wrong checked in 60 s"] = wrong;
        Report(state, "during", during);
        Report(state, "after", after);
    }
}
BENCHMARK(BM_NewAddressDuringAndAfterGuessing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ThirtyTwoNewAddressesAtOnce(benchmark::State& state)
{
    for (auto _ : state) {
        Recorder recorder;
        const quint16 port = recorder.Port();
        const auto start = Clock::now();
        std::vector<Admission> results(32);
        std::vector<std::thread> threads;
        for (int c = 0; c < 32; ++c) {
            threads.emplace_back([port, c, start, &results] {
                results[c] = LoginWaiting(port, QStringLiteral("127.0.2.%1").arg(1 + c), start + std::chrono::seconds(60));
            });
        }
        for (std::thread& t : threads)
            t.join();
        int admitted = 0, within10 = 0;
        double slowest = 0, longestWait = 0;
        for (const Admission& a : results) {
            admitted += a.admitted;
            within10 += a.admitted && a.seconds <= 10;
            slowest = std::max(slowest, a.seconds);
            longestWait = std::max(longestWait, a.longestWaitS);
        }
        state.SetIterationTime(slowest);
        state.counters["admitted"] = admitted;
        state.counters["admitted within 10 s"] = within10;
        state.counters["slowest s"] = slowest;
        state.counters["longest wait s"] = longestWait;
    }
}
BENCHMARK(BM_ThirtyTwoNewAddressesAtOnce)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_NewAddressDuringIdleFlood(benchmark::State& state)
{
    for (auto _ : state) {
        Recorder recorder;
        const quint16 port = recorder.Port();
        std::atomic<bool> stop{false};
        std::atomic<int> opened{0};
        std::vector<std::thread> flood;
        for (int a = 0; a < 16; ++a) {
            flood.emplace_back([port, a, &stop, &opened] {
                while (!stop) {
                    QSslSocket socket;
                    QSslConfiguration config = socket.sslConfiguration();
                    config.setPeerVerifyMode(QSslSocket::VerifyNone);
                    socket.setSslConfiguration(config);
                    socket.bind(QHostAddress(QStringLiteral("127.0.3.%1").arg(1 + a)), 0);
                    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
                    if (!socket.waitForEncrypted(2000)) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        continue;
                    }
                    ++opened;
                    while (!stop && socket.state() == QAbstractSocket::ConnectedState)
                        socket.waitForReadyRead(100);
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        int admitted = 0;
        double slowest = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            const Answer a = Login(port, QStringLiteral("127.0.0.210"), kPassword);
            if (a.answered && a.status == P::Ok) {
                ++admitted;
                slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - start).count());
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        stop = true;
        for (std::thread& t : flood)
            t.join();
        state.SetIterationTime(slowest);
        state.counters["admitted of 5"] = admitted;
        state.counters["slowest admitted s"] = slowest;
        state.counters["idle connections opened"] = opened.load();
    }
}
BENCHMARK(BM_NewAddressDuringIdleFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
