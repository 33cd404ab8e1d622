#pragma once

#include "net/fleetrun.h"

#include <QObject>

#include <vector>

class QThread;

// Runs one action on many recorders off the window's thread; each
// recorder's result comes back on the window's thread as it ends, in
// whatever order the recorders end. Deleting the task cancels the
// recorders not yet started and waits for those under way.
class CFleetTask : public QObject
{
    Q_OBJECT
public:
    CFleetTask(CFleetRun::Action action, std::vector<CFleetClient::Options> recorders,
               CSettingsArchive::Contents copy, int jobs, QObject* parent = nullptr);
    ~CFleetTask() override;

    void Start();
    bool IsRunning() const { return m_bRunning; }
    int Count() const { return int(m_Recorders.size()); }

signals:
    // index: the recorder's place in the list the task was given.
    void RecorderDone(int index, const CFleetRun::Result& result);
    void Finished();

private:
    CFleetRun::Action m_eAction;
    std::vector<CFleetClient::Options> m_Recorders;
    CSettingsArchive::Contents m_Copy;
    CFleetRun m_Run;
    QThread* m_pThread = nullptr;
    bool m_bRunning = false;
};
