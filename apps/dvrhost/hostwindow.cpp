#include "hostwindow.h"

#include "entry/configthread.h"
#include "entry/hostmessage.h"

#include <QApplication>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

HostWindow::HostWindow(const Options& options) : m_Options(options)
{
    setWindowTitle(QStringLiteral("Recorder (reference host)"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_pSetup = new QPushButton(QStringLiteral("Setup"), central);
    m_pLog = new QPlainTextEdit(central);
    m_pLog->setReadOnly(true);
    layout->addWidget(m_pSetup, 0, Qt::AlignLeft);
    layout->addWidget(m_pLog);
    setCentralWidget(central);
    resize(640, 400);
    connect(m_pSetup, &QPushButton::clicked, this, &HostWindow::OpenSetup);
    Log(QStringLiteral("base folder %1, %2 cameras, board model 0x%3")
            .arg(options.baseDir)
            .arg(options.hw.cameraCount)
            .arg(options.hw.boardModel, 0, 16));
}

void HostWindow::Log(const QString& line)
{
    m_pLog->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz  ")) + line);
}

void HostWindow::OpenSetup()
{
    if (m_bSetupRunning)
        return;
    m_bSetupRunning = true;
    m_pSetup->setEnabled(false);

    CConfigThread* thread = CConfigThread::CreateObject();
    thread->pDvrWnd = this;
    _CONNECTINFO info;
    thread->SetConnectInfo(&info);
    thread->SetConfigType(1, m_Options.baseDir);
    thread->SetVersionInfo(QStringLiteral("Reference host 1.0"));
    thread->SetCaptureBDInfo(&m_Options.hw);
    connect(thread, &CConfigThread::finished, this, [this] {
        m_bSetupRunning = false;
        m_pSetup->setEnabled(true);
        Log(QStringLiteral("setup ended"));
        if (!m_Options.screenshot.isEmpty())
            QTimer::singleShot(0, qApp, &QApplication::quit);
    });
    thread->ResumeThread();
    Log(QStringLiteral("setup started"));
}

bool HostWindow::event(QEvent* event)
{
    if (event->type() != HostMessageEvent::EventType())
        return QMainWindow::event(event);
    const auto* m = static_cast<HostMessageEvent*>(event);
    Log(QStringLiteral("message 0x%1  wParam %2  lParam %3")
            .arg(m->Message(), 4, 16, QLatin1Char('0'))
            .arg(m->WParam())
            .arg(m->LParam()));
    if (m->Message() == WM_HOST_COMMAND && m->WParam() == 0) {
        m_pDialog = m->Sender();
        if (!m_Options.screenshot.isEmpty())
            QTimer::singleShot(800, this, &HostWindow::TakeScreenshot);
    }
    if (m->Message() == WM_HOST_COMMAND && m->WParam() == 5) {
        raise();
        activateWindow();
    }
    return true;
}

void HostWindow::TakeScreenshot()
{
    auto* dialog = qobject_cast<QWidget*>(m_pDialog.data());
    if (!dialog)
        return;
    dialog->grab().save(m_Options.screenshot);
    Log(QStringLiteral("saved %1").arg(m_Options.screenshot));
    dialog->close();
}
