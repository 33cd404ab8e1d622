#include "entry/requestwaiter.h"

#include "app/configapp.h"
#include "app/requestbatch.h"
#include "platform/gui/prompter.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Why the local event loop ended. 0 is left out: that is the code of an
// application quitting every loop.
enum Ended { Answered = 1, TimedOut, Cancelled, QuietOver };

// The waits of this thread now showing a progress window; a wait may run
// inside another one's event loop.
struct Waiting
{
    QEventLoop* loop;
    IPrompter::IProgress* progress;
};
thread_local std::vector<Waiting> t_Waiting;

// Every wait on the window ends: the inner one now, the outer ones as soon as they run again.
void EndWaitsOn(IPrompter::IProgress* progress)
{
    for (const Waiting& w : t_Waiting)
        if (w.progress == progress)
            w.loop->exit(Cancelled);
}

} // namespace

CRequestWaiter::WaitResult CRequestWaiter::Wait(CClientLink::Pending& pending, int timeoutMs, const QString& what)
{
    if (pending.IsDone())
        return WaitResult::Answered;
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread())
        return pending.Wait(timeoutMs) ? WaitResult::Answered : WaitResult::TimedOut;
    CRequestBatch* batch = CRequestBatch::Current();
    if (batch && batch->Cancelled())
        return WaitResult::Cancelled;

    QEventLoop loop;
    // The answer comes on the link's thread and may come after this wait is
    // over (cancelled, timed out): the loop is reached on this thread, and
    // only while the token lives.
    auto token = std::make_shared<int>(0);
    pending.OnDone([weak = std::weak_ptr<int>(token), loop = &loop] {
        if (QCoreApplication* instance = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(instance, [weak, loop] {
                if (weak.lock())
                    loop->exit(Answered);
            }, Qt::QueuedConnection);
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(TimedOut); });
    deadline.start(timeoutMs);

    const auto result = [&pending](int ended) {
        if (ended == Answered || pending.IsDone())
            return WaitResult::Answered;
        return ended == TimedOut ? WaitResult::TimedOut : WaitResult::Cancelled;
    };

    // A batch's time counts from the start of the action, and once its window shows it stays.
    const int quiet = batch ? (batch->Progress() ? 0 : int(std::max<qint64>(0, kQuietMs - batch->ElapsedMs()))) : kQuietMs;
    if (quiet > 0) {
        QTimer quietOver;
        quietOver.setSingleShot(true);
        QObject::connect(&quietOver, &QTimer::timeout, &loop, [&loop] { loop.exit(QuietOver); });
        quietOver.start(quiet);
        const int ended = loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (ended != QuietOver || pending.IsDone())
            return result(ended);
    }

    std::unique_ptr<IPrompter::IProgress> own;
    IPrompter::IProgress* progress = batch ? batch->Progress() : nullptr;
    if (!progress) {
        own = GetConfigApp().Prompter().Progress(QApplication::activeWindow(), GetLangText("A010019"), GetLangText("A010027"));
        progress = own.get();
        progress->OnCancel([progress] { EndWaitsOn(progress); });
        if (batch)
            batch->SetProgress(std::move(own));
    }
    progress->SetText(batch ? batch->Text(what) : QStringLiteral("Waiting for the recorder: %1\u2026").arg(what));
    WaitResult waited = WaitResult::Cancelled;
    if (!progress->Cancelled()) {
        t_Waiting.push_back({&loop, progress});
        waited = result(loop.exec(QEventLoop::AllEvents));
        t_Waiting.pop_back();
    }
    if (waited == WaitResult::Cancelled && batch)
        batch->Cancel();
    return waited;
}
