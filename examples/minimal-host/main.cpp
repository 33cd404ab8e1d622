// The smallest recorder application: a window that opens the setup window on
// a recorder folder and lists the messages the setup sends it.

#include <app/hostmessage.h>
#include <entry/configthread.h>
#include <store/hwinfo.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTimer>

class HostWindow : public QPlainTextEdit
{
public:
    int closeAfterMs = -1;  // close the setup this long after it opens; -1: the user does
    bool setupOpened = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != HostMessageEvent::EventType())
            return QPlainTextEdit::event(event);
        const auto* message = static_cast<HostMessageEvent*>(event);
        appendPlainText(QStringLiteral("message 0x%1  wParam %2  lParam %3")
                            .arg(message->Message(), 0, 16).arg(message->WParam()).arg(message->LParam()));
        // Command 0 comes from the setup window once it is up.
        if (message->Message() == WM_HOST_COMMAND && message->WParam() == 0) {
            setupOpened = true;
            if (auto* setup = qobject_cast<QWidget*>(message->Sender()); setup && closeAfterMs >= 0)
                QTimer::singleShot(closeAfterMs, setup, &QWidget::close);
        }
        return true;
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the setup window of a recorder folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Recorder folder (default: the current one)."));
    const QCommandLineOption registry(QStringLiteral("registry"),
                                      QStringLiteral("Folder of the shared settings store (default: the system's)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption closeAfter(QStringLiteral("close-after"),
                                        QStringLiteral("Close the setup window this many ms after it opens."),
                                        QStringLiteral("ms"), QStringLiteral("-1"));
    parser.addOptions({registry, closeAfter});
    parser.process(app);
    if (parser.isSet(registry))
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, parser.value(registry));
    const QString folder = parser.positionalArguments().value(0, QDir::currentPath());

    HostWindow window;
    window.setReadOnly(true);
    window.setAccessibleName(QStringLiteral("Messages from the setup"));
    window.closeAfterMs = parser.value(closeAfter).toInt();
    window.show();

    // One capture board with four cameras; kind 3: the library draws live video itself.
    tagHwInfo board;
    board.boardKind = 3;
    board.boardCount = 1;
    board.camerasPerBoard = board.cameraCount = 4;
    board.sensorCount = board.controlCount = 4;
    board.videoStandard = 2;
    board.defaultFrameRate = 7;
    board.frameBudget = board.maxFrameRate = 120;
    board.boardModel = 0x11216;
    _CONNECTINFO connection;  // all zero: the recorder is this PC

    CConfigThread* setup = CConfigThread::CreateObject();  // suspended
    setup->pDvrWnd = &window;
    setup->SetConnectInfo(&connection);
    setup->SetVersionInfo(QStringLiteral("Minimal host 1.0"));
    setup->SetConfigType(1, QDir(folder).absolutePath() + u'/');  // 1: a local recorder in this folder
    setup->SetCaptureBDInfo(&board);
    // The run ends by itself and the object deletes itself.
    QObject::connect(setup, &CConfigThread::finished, &app, &QApplication::quit);
    setup->ResumeThread();

    const int code = app.exec();
    return code == 0 && window.setupOpened ? 0 : 1;
}
