// A day of 100,000 log lines: reading it for one type (the whole-day listing
// with its time choices) and for a time range, in the file core and through
// the log viewer page, whose window must stay responsive meanwhile. Counters:
// rows listed, the file's size, the bytes the core holds for it as a
// multiple of the file size ("memory_x"), the heap the page's listing takes
// as such a multiple ("heap_x", allocator statistics; meaningless under the
// sanitizers), and the longest the window's thread worked without returning
// to its event loop ("busy_ms", its own processor time, so that other
// programs on a busy machine do not count).
#include "support/benchapp.h"
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "pages/users/infologdlg.h"
#include "store/daylogfile.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>
#include <time.h>
#include <memory>

namespace {

constexpr int kLines = 100000;
const QDate kDay(2024, 2, 10);

struct LogFolder
{
    QTemporaryDir base;
    QString path;
    qint64 size = 0;

    LogFolder()
    {
        const QString dir = base.path() + u'/';
        QDir().mkpath(dir + "LOG");
        path = dir + "LOG/" + CDayLogFile::Stem(kDay) + ".log";
        static const char* const kDetails[] = {
            "Camera %1 motion detected in zone 3",
            "Remote login: administrator from 192.168.10.%1 (central)",
            "Sensor %1 opened (front door)",
            "Recording started on camera %1, schedule mode C",
            "Settings applied by administrator (groups 0x41)",
        };
        QByteArray text;
        for (int i = 0; i < kLines; ++i) {
            const int type = "2231"[i % 4] - '0';
            const QTime time = QTime(0, 0).addSecs(int(qint64(i) * 86399 / kLines));
            const QString detail = QString::fromLatin1(kDetails[i % 5]).arg(i % 64 + 1);
            text += CDayLogFile::Line(type, time, detail);
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        size = text.size();

        CConfigApp& app = UseBenchFolder(dir);
        app.m_nConfigType = 1;
    }
};

LogFolder* folder = nullptr;

void CoreWholeDay(benchmark::State& state)
{
    qsizetype rows = 0, memory = 0;
    for (auto _ : state) {
        CDayLogFile log;
        log.Read(folder->path, 2);
        benchmark::DoNotOptimize(log.TimeChoices());
        rows = log.Count();
        memory = log.MemoryUse();
    }
    state.counters["rows"] = double(rows);
    state.counters["file_bytes"] = double(folder->size);
    state.counters["memory_x"] = double(memory) / double(folder->size);
}

void CoreSearch(benchmark::State& state)
{
    qsizetype rows = 0;
    for (auto _ : state) {
        CDayLogFile log;
        log.Read(folder->path, 2, CDayLogFile::Range{80000, 180000});
        rows = log.Count();
    }
    state.counters["rows"] = double(rows);
}

void WaitUntilShown(const CInfoLogDlg& page)
{
    while (page.IsReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs step, then waits until the page shows its list again, noting the most
// processor time the window's thread spent between two ticks of a 1 ms timer.
double Timed(CInfoLogDlg& page, const std::function<void()>& step, double* busyMs)
{
    QElapsedTimer clock;
    double last = ThreadCpuMs();
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = ThreadCpuMs();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    clock.start();
    step();
    WaitUntilShown(page);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    longest = std::max(longest, ThreadCpuMs() - last);
    *busyMs = std::max(*busyMs, longest);
    return seconds;
}

void PageWholeDay(benchmark::State& state)
{
    CInfoLogDlg page(nullptr);
    page.Create();
    page.resize(1000, 700);
    page.show();
    auto* calendar = page.findChild<QCalendarWidget*>("calendar");
    double busy = 0;
    double heap = 0;
    for (auto _ : state) {
        calendar->setSelectedDate(kDay.addDays(1));  // no log: an empty list
        WaitUntilShown(page);
        const size_t before = HeapInUse();
        state.SetIterationTime(Timed(page, [&] { calendar->setSelectedDate(kDay); }, &busy));
        heap = double(HeapInUse() - before) / double(folder->size);
    }
    state.counters["rows"] = page.RowsListed();
    state.counters["busy_ms"] = busy;
    state.counters["heap_x"] = heap;
}

void PageSearch(benchmark::State& state)
{
    CInfoLogDlg page(nullptr);
    page.Create();
    page.resize(1000, 700);
    page.show();
    page.findChild<QCalendarWidget*>("calendar")->setSelectedDate(kDay);
    WaitUntilShown(page);
    auto* from = page.findChild<QComboBox*>("fromCombo");
    auto* to = page.findChild<QComboBox*>("toCombo");
    // About 08:00 to 18:00.
    from->setCurrentIndex(from->count() / 3);
    to->setCurrentIndex(from->count() * 3 / 4);
    auto* search = page.findChild<QPushButton*>("searchButton");
    double busy = 0;
    for (auto _ : state)
        state.SetIterationTime(Timed(page, [&] { search->click(); }, &busy));
    state.counters["rows"] = page.RowsListed();
    state.counters["busy_ms"] = busy;
}

BENCHMARK(CoreWholeDay)->Unit(benchmark::kMillisecond);
BENCHMARK(CoreSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(PageWholeDay)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(PageSearch)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<LogFolder> logs;
    return RunQtBenchmarks(argc, argv, [&logs] {
        logs = std::make_unique<LogFolder>();
        folder = logs.get();
    });
}
