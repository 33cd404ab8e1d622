/*
 * Tests CRequestWaiter::Wait against requests that are answered from a separate thread. They check
 * the answered, cancelled and timed-out outcomes, when a progress window appears through the
 * fixture's scripted prompter, and how CRequestBatch gathers several waits under one window.
 * AnsweringThread completes requests after a delay, and Ticker measures the GUI thread's largest
 * gap between timer ticks. Each test makes requests, waits on them, then inspects
 * prompter->progresses.
 */
#include "basefixture.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "app/requestbatch.h"
#include "entry/requestwaiter.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <thread>

namespace {

using WaitResult = CExtClientMgr::WaitResult;
using PendingPtr = CClientLink::PendingPtr;

// Default wait limit of 10 s, long enough that an answer or a cancel always ends the wait before
// the timeout does.
constexpr int kLongTimeoutMs = 10000;

// The recorder's answers, completed on a thread of their own as the link's thread does.
class AnsweringThread
{
public:
    // The thread is started and the context moved onto it, so the timers that Request creates run
    // on that thread and not on the GUI thread.
    AnsweringThread()
    {
        m_Thread.start();
        m_Context.moveToThread(&m_Thread);
    }
    ~AnsweringThread()
    {
        // moveToThread must be called from the object's current thread, so the context is moved
        // back from inside the worker thread. The blocking connection makes the move finish before
        // the thread quits, and m_Context is then destroyed on the main thread.
        QMetaObject::invokeMethod(&m_Context, [this] { m_Context.moveToThread(QCoreApplication::instance()->thread()); },
                                  Qt::BlockingQueuedConnection);
        m_Thread.quit();
        m_Thread.wait();
    }

    // A request whose answer comes after ms; never, when ms is negative.
    PendingPtr Request(int ms)
    {
        auto pending = std::make_shared<CClientLink::Pending>();
        if (ms >= 0) {
            // Queued onto the context's thread so that singleShot's timer belongs to that thread.
            // For a negative ms nothing is scheduled, and the request stays unanswered unless the
            // test completes it itself.
            QMetaObject::invokeMethod(&m_Context, [this, pending, ms] {
                QTimer::singleShot(ms, &m_Context, [pending] { pending->Complete({true, CClientLink::NoFailure, {}, {}}); });
            });
        }
        return pending;
    }

private:
    QThread m_Thread;
    QObject m_Context;
};

// A timer of the GUI thread, as live video's: the longest time between two of its ticks.
class Ticker
{
public:
    Ticker()
    {
        // Ticks every 10 ms, so over a 300 ms wait about 30 ticks are expected if the event loop
        // keeps running.
        m_Timer.setInterval(10);
        m_Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            m_nLongestMs = std::max(m_nLongestMs, m_Since.restart());
            ++m_nTicks;
        });
        m_Since.start();
        m_Timer.start();
    }
    // Counts the time since the last tick as well, so a stall at the end still shows: a last tick
    // 50 ms ago gives at least 50.
    qint64 LongestGapMs() const { return std::max(m_nLongestMs, m_Since.elapsed()); }
    int Ticks() const { return m_nTicks; }

private:
    QTimer m_Timer;
    QElapsedTimer m_Since;
    qint64 m_nLongestMs = 0;
    int m_nTicks = 0;
};

class RequestWaiterTest : public BaseFixture
{
protected:
    WaitResult Wait(const PendingPtr& pending, const QString& what = QStringLiteral("LOG/20261213.log"),
                    int timeoutMs = kLongTimeoutMs)
    {
        return CRequestWaiter::Wait(*pending, timeoutMs, what);
    }

    AnsweringThread recorder;
};

TEST_F(RequestWaiterTest, AQuickAnswerShowsNothing)
{
    // -1 is completed before the wait starts; 0 and 30 ms answer before any window would appear.
    for (int ms : {-1, 0, 30}) {
        PendingPtr pending = recorder.Request(ms);
        if (ms < 0)
            pending->Complete({true, CClientLink::NoFailure, {}, {}});  // in before the wait
        EXPECT_EQ(Wait(pending), WaitResult::Answered) << ms;
    }
    EXPECT_TRUE(prompter->progresses.isEmpty());
}

TEST_F(RequestWaiterTest, ASlowAnswerShowsWhatItWaitsForAndKeepsTheEventLoopRunning)
{
    // An active window lets the test check that it becomes the progress window's parent.
    QPushButton window(QStringLiteral("setup"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    PendingPtr pending = recorder.Request(300);
    const Ticker ticker;
    EXPECT_EQ(Wait(pending), WaitResult::Answered);
    // A gap under 80 ms and more than 10 ticks show that events were processed throughout the 300
    // ms wait.
    EXPECT_LT(ticker.LongestGapMs(), 80);
    EXPECT_GT(ticker.Ticks(), 10);

    ASSERT_EQ(prompter->progresses.size(), 1);
    const ScriptedPrompter::ProgressShown& shown = prompter->progresses[0];
    EXPECT_EQ(shown.parent, &window);
    EXPECT_EQ(shown.caption, GetLangText("A010019"));
    EXPECT_EQ(shown.cancelText, GetLangText("A010027"));
    EXPECT_EQ(shown.texts, QStringList{QStringLiteral("Waiting for the recorder: LOG/20261213.log\u2026")});
    EXPECT_FALSE(shown.cancelled);
    EXPECT_FALSE(shown.open);
}

TEST_F(RequestWaiterTest, CancelEndsTheWaitAndALateAnswerFindsNoOne)
{
    prompter->cancelProgressAfter = {0};
    PendingPtr pending = recorder.Request(-1);
    EXPECT_EQ(Wait(pending), WaitResult::Cancelled);
    // Cancelling only ends the wait; the request itself stays unanswered.
    EXPECT_FALSE(pending->IsDone());
    ASSERT_EQ(prompter->progresses.size(), 1);
    EXPECT_TRUE(prompter->progresses[0].cancelled);
    EXPECT_FALSE(prompter->progresses[0].open);

    // The answer comes after all; nothing waits for it any more.
    pending->Complete({true, CClientLink::NoFailure, {}, {}});
    // Lets any queued work from the late answer run before checking that a new wait still
    // succeeds.
    QTest::qWait(20);
    EXPECT_EQ(Wait(recorder.Request(0)), WaitResult::Answered);
}

TEST_F(RequestWaiterTest, NoAnswerInTimeIsATimeOut)
{
    // Before the window would show, and after it did.
    EXPECT_EQ(Wait(recorder.Request(-1), QStringLiteral("apply"), 40), WaitResult::TimedOut);
    // 40 ms ends the wait before the window is shown.
    EXPECT_TRUE(prompter->progresses.isEmpty());
    EXPECT_EQ(Wait(recorder.Request(-1), QStringLiteral("apply"), 200), WaitResult::TimedOut);
    ASSERT_EQ(prompter->progresses.size(), 1);
    EXPECT_FALSE(prompter->progresses[0].open);
}

TEST_F(RequestWaiterTest, ABatchShowsOneWindowCountingItsSteps)
{
    {
        // Three requests of 60 ms each, about 180 ms in all, with Step advancing the count shown
        // in the text.
        CRequestBatch batch(QStringLiteral("Deleting log days"), 3);
        for (int i = 0; i < 3; ++i) {
            batch.Step();
            // Each answer alone would be quick; together they take longer than the quiet time.
            EXPECT_EQ(Wait(recorder.Request(60)), WaitResult::Answered);
        }
        ASSERT_EQ(prompter->progresses.size(), 1);
        EXPECT_TRUE(prompter->progresses[0].open);
        EXPECT_FALSE(batch.Cancelled());
    }
    ASSERT_EQ(prompter->progresses.size(), 1);
    // The window closes only when the batch goes out of scope.
    EXPECT_FALSE(prompter->progresses[0].open);
    // It shows from the second or third request on, whichever runs when the quiet time is over.
    const QStringList texts = prompter->progresses[0].texts;
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QStringLiteral("Deleting log days: 3 of 3\u2026"));
    for (const QString& text : texts)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Deleting log days: ")) && text.endsWith(QStringLiteral(" of 3\u2026"))) << text.toStdString();
}

TEST_F(RequestWaiterTest, ACancelEndsEveryLaterRequestOfTheBatch)
{
    prompter->cancelProgressAfter = {0};
    // Without a count, the text joins the batch label with the waited item.
    CRequestBatch batch(QStringLiteral("Reading special days"));
    EXPECT_EQ(Wait(recorder.Request(0)), WaitResult::Answered);
    EXPECT_EQ(Wait(recorder.Request(-1), QStringLiteral("Specialday/2026-01-01.ss")), WaitResult::Cancelled);
    EXPECT_TRUE(batch.Cancelled());
    {
        // A batch opened inside it is part of the same action.
        CRequestBatch inner(QStringLiteral("Sending special days"));
        EXPECT_TRUE(inner.Cancelled());
        EXPECT_EQ(Wait(recorder.Request(-1)), WaitResult::Cancelled);
    }
    PendingPtr answered = recorder.Request(-1);
    answered->Complete({true, CClientLink::NoFailure, {}, {}});
    EXPECT_EQ(Wait(answered), WaitResult::Answered);  // what is in already is taken
    // One window only: the inner batch opens none of its own, and the text names the outer batch
    // and the item being waited for.
    ASSERT_EQ(prompter->progresses.size(), 1);
    EXPECT_EQ(prompter->progresses[0].texts,
              QStringList{QStringLiteral("Reading special days: Specialday/2026-01-01.ss\u2026")});
}

TEST_F(RequestWaiterTest, BatchesFollowEachOtherWithAWindowEach)
{
    // The first window is cancelled and the second is not, as the results below show.
    prompter->cancelProgressAfter = {0, -1};
    {
        CRequestBatch first(QStringLiteral("Deleting log days"));
        EXPECT_EQ(Wait(recorder.Request(-1)), WaitResult::Cancelled);
    }
    CRequestBatch second(QStringLiteral("Reading the log"));
    EXPECT_FALSE(second.Cancelled());
    EXPECT_EQ(Wait(recorder.Request(200)), WaitResult::Answered);
    // A batch started after a cancelled one has ended is not cancelled and gets its own window.
    EXPECT_EQ(prompter->progresses.size(), 2);
}

TEST_F(RequestWaiterTest, OffTheGuiThreadTheWaitBlocksAndShowsNothing)
{
    // Both start as Cancelled so that a wait which never sets them fails the checks.
    WaitResult answered = WaitResult::Cancelled, timedOut = WaitResult::Cancelled;
    PendingPtr slow = recorder.Request(150);
    PendingPtr never = recorder.Request(-1);
    // A std::thread is not the GUI thread: both waits block there, one answered at 150 ms and one
    // timing out at 150 ms, with no window shown.
    std::thread worker([&] {
        answered = Wait(slow);
        timedOut = Wait(never, QStringLiteral("apply"), 150);
    });
    worker.join();
    EXPECT_EQ(answered, WaitResult::Answered);
    EXPECT_EQ(timedOut, WaitResult::TimedOut);
    EXPECT_TRUE(prompter->progresses.isEmpty());
}

} // namespace
