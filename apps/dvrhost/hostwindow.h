#pragma once

#include "entry/hwinfo.h"

#include <QMainWindow>
#include <QPointer>

class QPlainTextEdit;
class QPushButton;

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
    void TakeScreenshot();

    Options m_Options;
    QPlainTextEdit* m_pLog;
    QPushButton* m_pSetup;
    QPointer<QObject> m_pDialog;
    bool m_bSetupRunning = false;
};
