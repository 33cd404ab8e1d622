/*
 * A main window that stands in for the recorder host. It starts the configuration library's setup
 * thread, either on local files with this PC's capture-board record or on a remote recorder after
 * a login, and it logs every host message it gets. Once the setup dialog introduces itself with
 * host command 0, a timer renders test-pattern frames for the chosen camera and sends them
 * synchronously to the dialog. It can also convert them to RGB for a frameless live window. The
 * other host commands pick the camera, place that window, or reload and adjust per-camera picture
 * values, and all of them are ignored in remote mode. When a screenshot path is set, the dialog is
 * grabbed and the application quits when setup ends or the login is cancelled.
 */
#include "hostwindow.h"

#include "entry/configthread.h"
#include "app/hostmessage.h"
#include "entry/remotesession.h"
#include "net/remoteconnectinfo.h"
#include "store/configdatabase.h"
#include "store/settingcatalogue.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QDateTime>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSysInfo>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

// The pattern is sized from the board's camera count, and every camera index used later is checked
// against CameraCount.
HostWindow::HostWindow(const Options& options) : m_Options(options), m_Pattern(static_cast<int>(options.hw.cameraCount))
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
    m_pFrameTimer = new QTimer(this);
    // Video standard 2 gets a 33 ms tick and, in SendFrame, 480 lines; any other value gets 40 ms
    // and 576 lines.
    m_pFrameTimer->setInterval(options.hw.videoStandard == 2 ? 33 : 40);
    connect(m_pFrameTimer, &QTimer::timeout, this, &HostWindow::SendFrame);
    // A remote session logs its target and returns before LoadCameraSettings, because in remote
    // mode the local test pattern is never sent.
    if (options.IsRemote()) {
        Log(QStringLiteral("base folder %1, remote recorder %2:%3, user %4")
                .arg(options.baseDir, options.remoteHost)
                .arg(options.remotePort)
                .arg(options.remoteUser));
        return;
    }
    LoadCameraSettings();
    Log(QStringLiteral("base folder %1, %2 cameras, board model 0x%3")
            .arg(options.baseDir)
            .arg(options.hw.cameraCount)
            .arg(options.hw.boardModel, 0, 16));
}

// The record is filled only on success; it returns false when the operator cancels. The password
// is taken first from the options' callback, then from one line of standard input, then from a
// masked dialog.
bool HostWindow::RemoteRecord(_CONNECTINFO& record)
{
    CRemoteConnectInfo info;
    info.address = m_Options.remoteHost;
    info.port = m_Options.remotePort;
    info.user = m_Options.remoteUser;
    info.recorderName = m_Options.remoteHost;
    info.clientName = QSysInfo::machineHostName();
    if (m_Options.password) {
        const std::optional<QString> password = m_Options.password();
        if (!password)
            return false;
        info.password = *password;
    } else if (m_Options.passwordFromStdin) {
        // Unattended runs: one line, read once.
        QTextStream in(stdin);
        info.password = in.readLine();
        // This is cleared so that a later OpenSetup asks through the dialog instead of reading
        // standard input again.
        m_Options.passwordFromStdin = false;
    } else {
        bool ok = false;
        info.password = QInputDialog::getText(this, QStringLiteral("Recorder login"),
                                              QStringLiteral("Password of %1 on %2:").arg(m_Options.remoteUser, m_Options.remoteHost),
                                              QLineEdit::Password, QString(), &ok, Qt::WindowFlags(),
                                              Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
        if (!ok)
            return false;
    }
    info.ToRecord(record);
    return true;
}

void HostWindow::ShowProgress()
{
    // The range 0 to 7 matches the steps the observer counts. With no cancel button, auto close
    // and reset off, and no delay, the dialog shows at once and stays until EndProgress.
    m_pProgress = new QProgressDialog(QStringLiteral("Connecting to %1 ...").arg(m_Options.remoteHost), QString(), 0, 7, this);
    m_pProgress->setWindowTitle(QStringLiteral("Remote setup"));
    m_pProgress->setWindowModality(Qt::WindowModal);
    m_pProgress->setCancelButton(nullptr);
    m_pProgress->setAutoClose(false);
    m_pProgress->setAutoReset(false);
    m_pProgress->setMinimumDuration(0);
    m_pProgress->setValue(0);
    // Connect, log in, the capture-board record, then the five files.
    CRemoteSession::SetProgressObserver([this](CRemoteSession::Progress step, const QString& detail) {
        if (!m_pProgress)
            return;
        switch (step) {
        case CRemoteSession::Progress::Connecting:
            m_pProgress->setLabelText(QStringLiteral("Connecting to %1 ...").arg(detail));
            break;
        case CRemoteSession::Progress::Connected:
            m_pProgress->setLabelText(QStringLiteral("Logged in; loading the capture-board record ..."));
            m_pProgress->setValue(1);
            break;
        case CRemoteSession::Progress::BoardInfo:
            m_pProgress->setLabelText(QStringLiteral("Loading the recorder's settings ..."));
            m_pProgress->setValue(2);
            break;
        case CRemoteSession::Progress::File:
            m_pProgress->setLabelText(QStringLiteral("Loaded %1").arg(detail));
            // Each file adds one but never goes past the maximum. For example, after BoardInfo at
            // 2, the fifth file reaches 7, and any further file leaves the bar full.
            m_pProgress->setValue(std::min(m_pProgress->value() + 1, m_pProgress->maximum()));
            Log(QStringLiteral("loaded %1").arg(detail));
            break;
        }
    });
}

void HostWindow::EndProgress()
{
    // This runs both on the dialog's command 0 and when the setup thread finishes. Clearing the
    // observer and nulling the pointer makes the second call do nothing, and deleteLater leaves
    // the deletion to the event loop.
    CRemoteSession::SetProgressObserver(nullptr);
    if (m_pProgress) {
        m_pProgress->deleteLater();
        m_pProgress = nullptr;
    }
}

void HostWindow::Log(const QString& line)
{
    m_pLog->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz  ")) + line);
}

void HostWindow::OpenSetup()
{
    // Only one setup runs at a time; the button also stays disabled until the thread's finished
    // handler.
    if (m_bSetupRunning)
        return;
    _CONNECTINFO info;
    if (m_Options.IsRemote() && !RemoteRecord(info)) {
        Log(QStringLiteral("login cancelled"));
        // In screenshot runs nothing else would follow, so the application quits once control
        // returns to the event loop.
        if (!m_Options.screenshot.isEmpty())
            QTimer::singleShot(0, qApp, &QApplication::quit);
        return;
    }
    m_bSetupRunning = true;
    m_pSetup->setEnabled(false);

    // Everything the thread uses, including the finished handler, is set up before ResumeThread at
    // the end.
    CConfigThread* thread = CConfigThread::CreateObject();
    thread->pDvrWnd = this;
    thread->SetConnectInfo(&info);
    std::memset(info.bytes, 0, sizeof info.bytes);  // the password stays in the library's copy only
    thread->SetVersionInfo(QStringLiteral("Reference host 1.0"));
    if (m_Options.IsRemote()) {
        // The capture-board record comes from the recorder.
        thread->SetConfigType(0, m_Options.baseDir);
        ShowProgress();
    } else {
        // Local setups hand over this PC's board record from the options instead.
        thread->SetConfigType(1, m_Options.baseDir);
        thread->SetCaptureBDInfo(&m_Options.hw);
    }
    connect(thread, &CConfigThread::finished, this, [this] {
        EndProgress();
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
    // Only host message events are handled here; every other event goes to QMainWindow.
    if (event->type() != HostMessageEvent::EventType())
        return QMainWindow::event(event);
    const auto* m = static_cast<HostMessageEvent*>(event);
    Log(QStringLiteral("message 0x%1  wParam %2  lParam %3")
            .arg(m->Message(), 4, 16, QLatin1Char('0'))
            .arg(m->WParam())
            .arg(m->LParam()));
    if (m->Message() == WM_HOST_COMMAND)
        HostCommand(m->WParam(), m->LParam());
    // Command 0 is the dialog introducing itself. Its sender becomes the receiver of SendFrame's
    // frames, the remote progress dialog closes, and in screenshot runs the grab follows 1.5 s
    // later.
    if (m->Message() == WM_HOST_COMMAND && m->WParam() == 0) {
        m_pDialog = m->Sender();
        EndProgress();
        // Remote mode: live video comes from the recorder, not from us.
        if (!m_Options.IsRemote())
            m_pFrameTimer->start();
        if (!m_Options.screenshot.isEmpty())
            QTimer::singleShot(1500, this, &HostWindow::TakeScreenshot);
    }
    // This returns true for every host message, whatever its number, so none of them reaches the
    // base class.
    return true;
}

void HostWindow::TakeScreenshot()
{
    // When there is no dialog widget to grab, nothing is saved or closed.
    auto* dialog = qobject_cast<QWidget*>(m_pDialog.data());
    if (!dialog)
        return;
    dialog->grab().save(m_Options.screenshot);
    Log(QStringLiteral("saved %1").arg(m_Options.screenshot));
    dialog->close();
}

void HostWindow::LoadCameraSettings()
{
    CConfigDatabase settings;
    // A database that cannot be opened logs its error and leaves titles and adjustments as they
    // were.
    if (!settings.OpenConfigDB(m_Options.baseDir)) {
        Log(settings.LastError());
        return;
    }
    for (int cam = 0; cam < m_Pattern.CameraCount(); ++cam) {
        QString title;
        settings.GetModData(QLatin1String(Setting::CameraPosition.code), cam, title);
        m_Pattern.SetTitle(cam, title);
        TestPattern::Adjust& a = m_Pattern.Adjustment(cam);
        // The fields and rows pair by position. A setting that is missing or not a whole number
        // gives 50; for example, the text "abc" leaves ok false.
        int* fields[] = {&a.brightness, &a.hue, &a.contrast, &a.saturation};
        const SettingRow* rows[] = {&Setting::Brightness, &Setting::Hue, &Setting::Contrast, &Setting::Saturation};
        for (int i = 0; i < 4; ++i) {
            QString text;
            bool ok = false;
            const int v = settings.GetModData(QLatin1String(rows[i]->code), cam, text) ? text.toInt(&ok) : 0;
            *fields[i] = ok ? v : 50;
        }
    }
}

void HostWindow::HostCommand(uintptr_t command, intptr_t lParam)
{
    // The commands concern this PC's capture board, which a remote setup does not touch.
    if (m_Options.IsRemote())
        return;
    switch (command) {
    case 1:
        // Command 1 picks the camera SendFrame renders; an out-of-range index keeps the current
        // one.
        if (lParam >= 0 && lParam < m_Pattern.CameraCount())
            m_nShownCamera = static_cast<int>(lParam);
        break;
    case 2: {
        // Board kinds 3 and 5 let the library paint; others are drawn by us.
        const auto* r = reinterpret_cast<const tagHostRect*>(lParam);
        if (!r || m_Options.hw.boardKind == 3 || m_Options.hw.boardKind == 5)
            break;
        // The live window is created once, on the first rectangle, as a parentless frameless
        // on-top tool label, and is only moved after that.
        if (!m_pLiveWindow) {
            m_pLiveWindow = new QLabel;
            m_pLiveWindow->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            static_cast<QLabel*>(m_pLiveWindow)->setScaledContents(true);
        }
        // The rectangle's right and bottom are exclusive while QRect's corners are inclusive,
        // hence the minus one; left 0 and right 704 give a width of 704.
        m_pLiveWindow->setGeometry(QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)));
        m_pLiveWindow->show();
        break;
    }
    case 3:
        // Command 3 rereads the database, which replaces any values set by commands 6 to 9.
        LoadCameraSettings();
        break;
    case 5:
        // Command 5 stops the frames and hides the live window; only another command 0 restarts
        // the timer.
        m_pFrameTimer->stop();
        if (m_pLiveWindow)
            m_pLiveWindow->hide();
        break;
    case 6:
    case 7:
    case 8:
    case 9: {
        // Commands 6 to 9 set brightness, contrast, hue or saturation for one camera; a null
        // pointer or zero cameras per board is ignored.
        const auto* a = reinterpret_cast<const tagAdjustInfo*>(lParam);
        const int perBoard = static_cast<int>(m_Options.hw.camerasPerBoard);
        if (!a || perBoard == 0)
            break;
        // Board and channel both count from 1. With 4 cameras per board, board 2 channel 3 is
        // camera 6, and indexes outside the pattern's cameras are dropped.
        const int cam = (a->board - 1) * perBoard + (a->channel - 1);
        if (cam < 0 || cam >= m_Pattern.CameraCount())
            break;
        TestPattern::Adjust& adj = m_Pattern.Adjustment(cam);
        int* field = command == 6 ? &adj.brightness : command == 7 ? &adj.contrast : command == 8 ? &adj.hue : &adj.saturation;
        *field = std::clamp(a->value, 0, 100);
        break;
    }
    default:
        break;
    }
}

void HostWindow::SendFrame()
{
    // Without a dialog or any camera, the timer stops itself instead of ticking for nothing.
    if (!m_pDialog || m_Pattern.CameraCount() == 0) {
        m_pFrameTimer->stop();
        return;
    }
    const int width = 704;
    const int height = m_Options.hw.videoStandard == 2 ? 480 : 576;
    const QByteArray pixels = m_Pattern.Render(m_nShownCamera, m_nFrame++, width, height);
    tagFrameInfo frame;
    frame.camera = static_cast<uint32_t>(m_nShownCamera);
    frame.width = width;
    frame.height = height;
    frame.pixels = reinterpret_cast<const uint8_t*>(pixels.constData());
    // sendEvent delivers synchronously, so the local frame and the pixels it points into stay
    // valid while the dialog handles it.
    HostMessageEvent event(WM_FRAME_TO_CONFIG, 1, reinterpret_cast<intptr_t>(&frame), this);
    QCoreApplication::sendEvent(m_pDialog, &event);

    if (m_pLiveWindow && m_pLiveWindow->isVisible()) {
        // Our own drawing for board kinds the library does not paint for.
        QImage image(width, height, QImage::Format_RGB888);
        // Each row is width times 2 bytes (1408 for 704). A pixel's luma is at byte 2x, and U and
        // V are shared by the pair starting at the even x; for example, x=3 reads luma at 6, U at
        // 5 and V at 7. The result uses fixed-point coefficients scaled by 256, adds 128 for
        // rounding, and is clamped to 0 to 255.
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = frame.pixels + y * width * 2;
            uint8_t* d = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const int c = 298 * (s[x * 2] - 16);
                const int u = s[(x & ~1) * 2 + 1] - 128, v = s[(x & ~1) * 2 + 3] - 128;
                d[x * 3] = static_cast<uint8_t>(std::clamp((c + 409 * v + 128) >> 8, 0, 255));
                d[x * 3 + 1] = static_cast<uint8_t>(std::clamp((c - 100 * u - 208 * v + 128) >> 8, 0, 255));
                d[x * 3 + 2] = static_cast<uint8_t>(std::clamp((c + 516 * u + 128) >> 8, 0, 255));
            }
        }
        static_cast<QLabel*>(m_pLiveWindow)->setPixmap(QPixmap::fromImage(image));
    }
}
