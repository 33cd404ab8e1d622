/*
 * Runs a CFleetRun on one worker thread and hands each recorder's result back as a queued signal
 * on the thread the task lives on. Start may be called only once. Because the finished relay is
 * queued after every result, Finished always comes after the last RecorderDone.
 */
#include "fleettask.h"

#include <QThread>

CFleetTask::CFleetTask(CFleetRun::Action action, std::vector<CFleetClient::Options> recorders,
                       CSettingsArchive::Contents copy, int jobs, QObject* parent)
    : QObject(parent), m_eAction(action), m_Recorders(std::move(recorders)), m_Copy(std::move(copy)), m_Run(jobs)
{
    // Called on the run's threads; the window hears of it on its own.
    m_Run.SetProgress([this](std::size_t index, const CFleetRun::Result& result) {
        // The result is captured by value, so the queued call has its own copy once the worker
        // moves on.
        QMetaObject::invokeMethod(
            this, [this, index, result] { emit RecorderDone(int(index), result); }, Qt::QueuedConnection);
    });
}

CFleetTask::~CFleetTask()
{
    if (!m_pThread)
        return;
    m_Run.Cancel();
    // The wait ensures that the run, which uses this object's members, has ended before they are
    // destroyed.
    m_pThread->wait();
    delete m_pThread;
}

void CFleetTask::Start()
{
    Q_ASSERT(!m_pThread);
    m_bRunning = true;
    m_pThread = QThread::create([this] { m_Run.Run(m_eAction, m_Recorders, m_Copy); });
    // Queued after every RecorderDone the run posted.
    connect(m_pThread, &QThread::finished, this, [this] {
        m_bRunning = false;
        emit Finished();
    }, Qt::QueuedConnection);
    m_pThread->start();
}
