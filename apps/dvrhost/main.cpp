/*
 * Starts the reference host: it parses the command line, then either opens the recorder book
 * window (--recorders) or opens a HostWindow. For a HostWindow it fills HostWindow::Options with
 * the simulated hardware and, optionally, a remote recorder. The HostWindow opens the setup window
 * once the event loop runs. A request for help or the version is served by a console application
 * object, and QCommandLineParser::process prints the text and exits before any window is built.
 */
#include "hostwindow.h"
#include "recorderbookwnd.h"

#include "platform/gui/prompter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>
#include <QSettings>
#include <QTimer>

#include <memory>
#include <string_view>

namespace {

// True as soon as any argument after the program name asks only for help or the version. The
// parser still handles the flag later; this only picks the application class.
bool OnlyPrints(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Printing the help or the version is a console program's work: no
    // display, no runtime folder.
    const std::unique_ptr<QCoreApplication> application =
        OnlyPrints(argc, argv) ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("dvrhost"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DVR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reference host: opens the recorder's setup window."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Recorder base folder."), QStringLiteral("dir"));
    const QCommandLineOption registry(QStringLiteral("registry"),
                                      QStringLiteral("Folder of the shared settings store (default: the system's)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption cameras(QStringLiteral("cameras"), QStringLiteral("Camera count (16)."), QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption sensors(QStringLiteral("sensors"), QStringLiteral("Sensor count (16)."), QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption controls(QStringLiteral("controls"), QStringLiteral("Control output count (16)."), QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption boards(QStringLiteral("boards"), QStringLiteral("Capture board count (1)."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("Board model code in hex (11216)."), QStringLiteral("hex"), QStringLiteral("11216"));
    const QCommandLineOption kind(QStringLiteral("board-kind"),
                                  QStringLiteral("Capture board kind (3). With kinds other than 3 and 5 the host draws the live picture itself."),
                                  QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption pal(QStringLiteral("pal"), QStringLiteral("25-frame video standard instead of 30."));
    const QCommandLineOption shot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the setup window to this file, then quit."),
                                  QStringLiteral("png"));
    const QCommandLineOption remote(QStringLiteral("remote"),
                                    QStringLiteral("Set up the recorder at this address instead of a local one (port 7000 unless given)."),
                                    QStringLiteral("host[:port]"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User id to log in to the remote recorder as."),
                                  QStringLiteral("id"));
    const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"),
                                           QStringLiteral("Read the remote password from standard input instead of asking."));
    const QCommandLineOption recorders(QStringLiteral("recorders"),
                                       QStringLiteral("Open the book of the recorders this PC sets up: their state, their "
                                                      "setup, and one configuration applied to several."));
    parser.addOptions({base, registry, cameras, sensors, controls, boards, model, kind, pal, shot, remote, user, passwordStdin,
                       recorders});
    // process() prints help, the version or an unknown-option error and exits, so nothing below
    // runs in those cases.
    parser.process(app);

    HostWindow::Options options;
    // The base folder always ends in '/', because the book window appends its file names to it
    // directly. Without --base the current folder is used.
    options.baseDir = QDir(parser.isSet(base) ? parser.value(base) : QDir::currentPath()).absolutePath() + u'/';
    // This redirects system-scope native settings to the given folder. It runs before either
    // window is built, because it only affects QSettings objects created afterwards.
    if (parser.isSet(registry))
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, parser.value(registry));
    // The book window takes only the base folder; the hardware options below are not read in this
    // mode.
    if (parser.isSet(recorders)) {
        CQtPrompter prompter;
        CRecorderBookWnd book(options.baseDir, prompter);
        book.show();
        return app.exec();
    }
    tagHwInfo& hw = options.hw;
    hw.boardKind = parser.value(kind).toUInt();
    hw.boardCount = parser.value(boards).toUInt();
    hw.cameraCount = parser.value(cameras).toUInt();
    // Cameras per board round up: 16 cameras on 3 boards give (16 + 2) / 3 = 6. With zero boards,
    // all cameras count as one board's.
    hw.camerasPerBoard = hw.boardCount ? (hw.cameraCount + hw.boardCount - 1) / hw.boardCount : hw.cameraCount;
    hw.audioCount = 4;
    hw.sensorCount = parser.value(sensors).toUInt();
    hw.controlCount = parser.value(controls).toUInt();
    // --pal switches the standard, the default rate and the per-board frame budget together. The
    // total rate is the budget times the boards, 120 × 1 = 120 by default.
    hw.videoStandard = parser.isSet(pal) ? 1 : 2;
    hw.defaultFrameRate = parser.isSet(pal) ? 6 : 7;
    hw.frameBudget = parser.isSet(pal) ? 100 : 120;
    hw.maxFrameRate = hw.frameBudget * hw.boardCount;
    // Read as hex, so the default "11216" is 0x11216, not decimal 11216.
    hw.boardModel = parser.value(model).toUInt(nullptr, 16);
    options.screenshot = parser.value(shot);

    if (parser.isSet(remote)) {
        // host, host:port, [v6 address] or [v6 address]:port
        static const QRegularExpression form(QStringLiteral("\\A(?:\\[([^\\]]+)\\]|([^:\\[\\]]+))(?::(\\d{1,5}))?\\z"));
        const QRegularExpressionMatch m = form.match(parser.value(remote));
        // No port part means 7000. "[::1]:7001" gives host ::1 and port 7001, and "gate" gives
        // port 7000. "gate:0" and "gate:99999" are refused, since five digits can exceed 65535.
        const uint port = m.captured(3).isEmpty() ? 7000 : m.captured(3).toUInt();
        // A remote run also needs --user. Any failure here prints the usage line and ends with
        // exit code 2.
        if (!m.hasMatch() || port == 0 || port > 0xffff || !parser.isSet(user)) {
            QTextStream(stderr) << "Usage: dvrhost --remote HOST[:PORT] --user ID [--base DIR]\n";
            return 2;
        }
        // Group 1 holds a bracketed IPv6 address without its brackets, and group 2 holds a plain
        // host; only one of them matched.
        options.remoteHost = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        options.remotePort = quint16(port);
        options.remoteUser = parser.value(user);
        options.passwordFromStdin = parser.isSet(passwordStdin);
    }

    HostWindow window(options);
    window.show();
    // Queued with zero delay, so the setup window opens from inside the event loop, after the host
    // window is shown.
    QTimer::singleShot(0, &window, &HostWindow::OpenSetup);
    return app.exec();
}
