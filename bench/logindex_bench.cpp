// A range delete in the remote log viewer when the recorder's index names
// one past day many times: the requests it sends ("requests") and its time.
// The recorder is a stand-in that counts requests and answers each at once.
#include "support/benchapp.h"
#include "support/qtbenchmain.h"
#include "app/configapp.h"
#include "app/recorderlink.h"
#include "pages/users/infologdlg.h"
#include "platform/gui/prompter.h"
#include "store/daylogfile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Answers Yes to every question.
class YesPrompter : public IPrompter
{
public:
    // A progress object that never reports cancellation, so any work that checks Cancelled runs to
    // its end.
    class NoProgress : public IProgress
    {
    public:
        void SetText(const QString&) override {}
        bool Cancelled() const override { return false; }
        void OnCancel(std::function<void()>) override {}
    };
    QMessageBox::StandardButton MessageBox(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                           QMessageBox::Icon) override
    {
        // Yes is returned whatever buttons are offered, so the range delete's confirmation goes
        // ahead at once instead of waiting for an operator.
        return QMessageBox::Yes;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QColor GetColor(QWidget*, const QColor&, const QString&) override { return {}; }
    int ExecDialog(QDialog*) override { return 0; }
    std::unique_ptr<IProgress> Progress(QWidget*, const QString&, const QString&) override
    {
        return std::make_unique<NoProgress>();
    }
};

// Keeps the recorder's files in its own folder; fetching copies one over.
class CountingLink : public IRecorderLink
{
public:
    // Both folders end in '/', because every path below is built by plain concatenation such as
    // local + folder + '/' + file.
    QString recorder;
    QString local;
    // Counts SendCommandDelFile calls; the benchmark resets it before the click so it holds that
    // click's requests only.
    int deletes = 0;

    int ReqConfigFile(const QString& folder, const QString& file) override
    {
        QDir().mkpath(local + folder);
        // QFile::copy does not overwrite an existing file, so any older local copy is removed
        // first; the result is 1 when the copy succeeded and 0 when the source is missing or
        // copying failed.
        QFile::remove(local + folder + u'/' + file);
        return QFile::copy(recorder + folder + u'/' + file, local + folder + u'/' + file) ? 1 : 0;
    }
    int SendCommandWithFile(const QString&, const QString&) override { return 1; }
    int SendCommandDelFile(const QString&, const QString&) override
    {
        // Each delete request is counted and answered as done immediately, so the measured time is
        // the page's own work with no network wait.
        ++deletes;
        return 1;
    }
    int SendConfigApply(uint32_t) override { return 1; }
    CExtClientMgr::ApplyResult SendApplySet(const std::vector<CExtClientMgr::ApplyFile>&, uint32_t) override { return {}; }
    QString LastRequestError() const override { return {}; }
    int SetCamMask(int) override { return 1; }
    int SetConfigDlg(CDlgConfigMain*) override { return 0; }
    QString LocalFolder() const override { return local; }
};

void BM_RangeDeleteOfARepeatedDay(benchmark::State& state)
{
    // How many times the day's name appears in the index: 1, 1000 or 10000 by the registration
    // below.
    const int repeats = int(state.range(0));
    QTemporaryDir recorder, local;
    CountingLink link;
    link.recorder = recorder.path() + u'/';
    link.local = local.path() + u'/';
    QDir().mkpath(link.recorder + "LOG");
    // Three days back is in the past and inside the delete range from 2000-01-01 up to this day.
    const QDate day = QDate::currentDate().addDays(-3);
    QFile index(link.recorder + "LOG/Log.lst");
    // The index is the day's stem written repeats times with nothing between, so one day is named
    // many times.
    if (!index.open(QIODevice::WriteOnly) || index.write(CDayLogFile::Stem(day).toLatin1().repeated(repeats)) < 0) {
        state.SkipWithError("cannot write the index");
        return;
    }
    index.close();

    CConfigApp& app = GetConfigApp();
    // The session must be set before the page is created, and Log.lst fetched into the local
    // folder, since the page reads its index through them.
    app.m_pSession = &link;
    link.ReqConfigFile("LOG", "Log.lst");
    {
        CInfoLogDlg page(nullptr);
        page.Create();
        page.show();
        // Waits until the page has finished reading, blocking at most 5 ms per pass so the loop
        // keeps checking.
        while (page.IsReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        page.findChild<QDateEdit*>("deleteFromDate")->setDate(QDate(2000, 1, 1));
        page.findChild<QDateEdit*>("deleteToDate")->setDate(day);
        QPushButton* button = page.findChild<QPushButton*>("deleteButton");
        // With Iterations(1) the loop clicks once.
        for (auto _ : state) {
            link.deletes = 0;
            button->click();
        }
        // Lets work started by the click finish before the page is destroyed.
        while (page.IsReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // The app outlives this function, so it must not keep a pointer to the local link.
    app.m_pSession = nullptr;
    state.counters["requests"] = link.deletes;
}
BENCHMARK(BM_RangeDeleteOfARepeatedDay)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Declared outside the lambda, which captures it by reference, so the folder lives until
    // RunQtBenchmarks returns.
    QTemporaryDir base;
    return RunQtBenchmarks(argc, argv, [&base] {
        const QString dir = base.path() + u'/';
        CConfigApp& app = UseBenchFolder(dir);
        app.m_nConfigType = 2;
        app.SetPrompter(std::make_unique<YesPrompter>());
    });
}
