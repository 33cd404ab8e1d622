#pragma once

#include "entry/hwinfo.h"
#include "testpattern.h"

#include <QMainWindow>
#include <QPointer>

class QPlainTextEdit;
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
    };

    explicit HostWindow(const Options& options);

    void OpenSetup();

protected:
    bool event(QEvent* event) override;

private:
    void Log(const QString& line);
    void HostCommand(uintptr_t command, intptr_t lParam);
    void SendFrame();
    // Reads what the recorder shows from its settings, as the recorder does after an apply.
    void LoadCameraSettings();
    void TakeScreenshot();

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
};
