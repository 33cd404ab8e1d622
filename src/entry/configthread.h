#pragma once

#include "dvrexport.h"
#include "store/hwinfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class CDlgConfigMain;
class CRemoteSession;
class QWidget;

// The host's one entry point. The host creates it (suspended), sets the host
// window, connection record, mode, version text and capture-board record, then
// resumes it. The run shows the modal setup dialog and ends by itself; the
// object then deletes itself.
//
// Widgets may live on the GUI thread only, so the run is queued on the host's
// event loop rather than on a thread of its own; the host keeps painting while
// the dialog's modal loop runs.
class DVRCONFIG_EXPORT CConfigThread : public QObject
{
    Q_OBJECT
public:
    using SessionFactory = std::function<std::unique_ptr<CRemoteSession>()>;

    CConfigThread();
    ~CConfigThread() override;

    static CConfigThread* CreateObject();

    void SetConnectInfo(const _CONNECTINFO* info);
    int SetConfigType(int type, const QString& text);
    void SetVersionInfo(const QString& version);
    void SetCaptureBDInfo(const tagHwInfo* info);
    void ShowConfigDlg();

    // Starts the run: queued on the event loop of the thread that owns this object.
    void ResumeThread();

    // Replaces how remote sessions are made (tests use a fake); by default the
    // real network session.
    static void SetSessionFactory(SessionFactory factory);

    bool InitInstance();
    int ExitInstance();

    QWidget* pDvrWnd = nullptr;

signals:
    // The run has ended; the object is deleted right after.
    void finished();

private:
    void Run();
    void RunDialog(QWidget* parent);
    bool OpenDatabases();
    void CloseDatabases();

    QPointer<CDlgConfigMain> m_pMainDlg;
    _CONNECTINFO m_ConnectInfo;
};
