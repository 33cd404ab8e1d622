#pragma once

#include "store/hwinfo.h"
#include "testpattern.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QTimer;

// Stands for the recorder application: opens the setup window the way the
// recorder does and shows every message the setup window sends it.
class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    struct Options
    {
        QString baseDir;
        tagHwInfo hw;
        QString screenshot;  // grab the setup window into this file, then close it
        // Remote mode: the recorder to set up and the user to log in as. The
        // password is asked for each time the setup window opens, never kept.
        QString remoteHost;
        quint16 remotePort = 7000;
        QString remoteUser;
        bool passwordFromStdin = false;  // unattended runs: the first password comes from standard input
        // Where the password comes from instead of a question of this window; none when the operator cancels.
        std::function<std::optional<QString>()> password;
        bool IsRemote() const { return !remoteHost.isEmpty(); }
    };

    explicit HostWindow(const Options& options);

    void OpenSetup();
    bool IsSetupRunning() const { return m_bSetupRunning; }

protected:
    bool event(QEvent* event) override;

private:
    void Log(const QString& line);
    void HostCommand(uintptr_t command, intptr_t lParam);
    void SendFrame();
    // Reads what the recorder shows from its settings, as the recorder does after an apply.
    void LoadCameraSettings();
    void TakeScreenshot();
    // Remote mode: the connection record, after asking for the password; false when the operator cancels.
    bool RemoteRecord(_CONNECTINFO& record);
    void ShowProgress();
    void EndProgress();

    Options m_Options;
    QPlainTextEdit* m_pLog;
    QPushButton* m_pSetup;
    QPointer<QObject> m_pDialog;
    bool m_bSetupRunning = false;
    TestPattern m_Pattern;
    QTimer* m_pFrameTimer;
    int m_nShownCamera = 0;
    int m_nFrame = 0;
    QWidget* m_pLiveWindow = nullptr;  // where the host draws when the library does not
    QProgressDialog* m_pProgress = nullptr;  // while a remote setup connects and loads
};
