/*
 * Entry point of the recorder agent. It parses the command line, then either runs a one-shot task
 * and exits, or builds CRecorderAgent and runs the event loop until SIGTERM or SIGINT. The
 * one-shot tasks are help, version, printing the certificate fingerprint and setting a password.
 * Serves decides between the two by parsing the arguments before any application object exists,
 * since the kind of application depends on it. Signals reach the loop through a socket pair: the
 * handler writes one byte, and a QSocketNotifier on the other end quits the application.
 */
#include "recorderagent.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <QSocketNotifier>
#include <QTextStream>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Element 0 is watched by the notifier in main; element 1 is written by OnSignal.
int g_SignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    // A single write, which a signal handler may make; the quit itself happens in the event loop.
    [[maybe_unused]] const ssize_t n = ::write(g_SignalPipe[1], &byte, 1);
}

// One line from the terminal without echo, or from standard input when it is no terminal.
QString ReadSecret(const char* prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    // Echo is turned off only on a terminal, and the old settings are saved so they can be put
    // back after the line.
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // Reads up to a newline or the end of input; the newline is not kept.
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
        line += char(c);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the newline is written here.
        std::fputs("\n", stderr);
    }
    // Drops a trailing carriage return from input with CRLF line ends.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const QString secret = QString::fromStdString(line);
    // Overwrites the std::string's copy before it is freed.
    std::fill(line.begin(), line.end(), '\0');
    return secret;
}

// host, host:port, [v6-host] or [v6-host]:port; port 0 lets the system choose.
bool ParseListen(const QString& text, QHostAddress& address, std::optional<quint16>& port)
{
    QString host = text;
    QString portText;
    // "[::1]:7000" gives host "::1" and port 7000, "[::1]" gives no port, and "[::1]x" is refused.
    if (text.startsWith(u'[')) {
        const qsizetype end = text.indexOf(u']');
        if (end < 0)
            return false;
        host = text.mid(1, end - 1);
        if (text.size() > end + 1) {
            if (text[end + 1] != u':')
                return false;
            portText = text.mid(end + 2);
        }
    } else if (text.count(u':') == 1) {
        host = text.section(u':', 0, 0);
        portText = text.section(u':', 1);
    }
    bool ok = true;
    // Missing port text reads as 0 only to pass the checks; port then stays unset, unlike an
    // explicit ":0".
    const uint value = portText.isEmpty() ? 0 : portText.toUInt(&ok);
    if (!ok || value > 0xffff || !address.setAddress(host))
        return false;
    if (!portText.isEmpty())
        port = quint16(value);
    return true;
}

// Whether the command line asks to serve rather than to print or set something and exit.
bool Serves(QCommandLineParser& parser, int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A parse error counts as not serving; parser.process below then reports it.
    if (!parser.parse(arguments))
        return false;
    static const QStringList oneShot{"h", "?", "help", "help-all", "v", "version", "fingerprint", "set-password"};
    const QStringList given = parser.optionNames();
    return std::none_of(given.begin(), given.end(), [](const QString& name) { return oneShot.contains(name); });
}

} // namespace

int main(int argc, char** argv)
{
    // The encoder's statistics at each camera's end are not worth a service log.
    av_log_set_level(AV_LOG_WARNING);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Recorder agent: serves the recorder's settings and live video to remote setup."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Recorder base folder (default: the current folder)."), QStringLiteral("dir"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (default 127.0.0.1; 0.0.0.0 for every interface). Without a port, "
                                                   "the remote port of the settings is used, else 7000."),
                                    QStringLiteral("host[:port]"));
    const QCommandLineOption setPassword(QStringLiteral("set-password"),
                                         QStringLiteral("Set a user's password, read from the terminal (or standard input), then exit."),
                                         QStringLiteral("user"));
    const QCommandLineOption loginDelay(QStringLiteral("login-delay"),
                                        QStringLiteral("Wait after the first failed login, in ms; it doubles with each further failure (default 1000)."),
                                        QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption fingerprint(QStringLiteral("fingerprint"),
                                         QStringLiteral("Print the SHA-256 fingerprint of the agent's certificate, as the setup window shows it at a "
                                                        "first connection, then exit; the certificate is made first when there is none."));
    parser.addOptions({base, listen, setPassword, loginDelay, fingerprint});

    // Only the cameras' pictures need a GUI application, for the fonts of
    // their text; it is no display's, so a service draws them offscreen.
    // Everything else stays a console program, which wants no runtime folder.
    std::unique_ptr<QCoreApplication> application;
    if (Serves(parser, argc, argv)) {
        // A platform already set in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("dvr-recorderd"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DVR_VERSION));
    // Handles --help, --version and parse errors by printing and exiting.
    parser.process(app);

    CRecorderAgent::Options options;
    // Made absolute and ending in '/', as CApplyRecord and the paths built from it expect.
    options.baseDir = QDir(parser.isSet(base) ? parser.value(base) : QDir::currentPath()).absolutePath() + u'/';
    QTextStream err(stderr);

    if (parser.isSet(setPassword)) {
        const QString user = parser.value(setPassword);
        const QString password = ReadSecret("Password: ");
        // The second prompt appears only on a terminal; piped input gives the password once.
        if (::isatty(STDIN_FILENO) && ReadSecret("Again: ") != password) {
            err << "The passwords differ; nothing was changed.\n";
            return 1;
        }
        QString why;
        if (!CRecorderAgent::SetPassword(options.baseDir, user, password, &why)) {
            err << "Cannot set the password: " << why << '\n';
            return 1;
        }
        err << "The password of " << user << " was set.\n";
        return 0;
    }

    if (parser.isSet(fingerprint)) {
        QString text, why;
        if (!CRecorderAgent::Fingerprint(options.baseDir, text, &why)) {
            err << "Cannot read or make the certificate: " << why << '\n';
            return 1;
        }
        QTextStream(stdout) << text << Qt::endl;
        return 0;
    }

    std::optional<quint16> port;
    if (parser.isSet(listen) && !ParseListen(parser.value(listen), options.address, port)) {
        err << "Not an address and port: " << parser.value(listen) << '\n';
        return 2;
    }
    options.portFromSettings = !port;
    options.port = port.value_or(options.port);
    bool ok = false;
    options.throttle.firstDelayMs = parser.value(loginDelay).toInt(&ok);
    if (!ok || options.throttle.firstDelayMs < 0) {
        err << "Not a delay: " << parser.value(loginDelay) << '\n';
        return 2;
    }
    // The ceiling is raised so that it is never below the first delay.
    options.throttle.maxDelayMs = std::max(options.throttle.maxDelayMs, options.throttle.firstDelayMs);

    // Stopped by the service manager: end the event loop, so that cameras and clients close in order.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_SignalPipe) != 0)
        return 1;
    QSocketNotifier stop(g_SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    CRecorderAgent agent(options);
    QString why;
    if (!agent.Start(&why)) {
        err << "Cannot start: " << why << '\n';
        return 1;
    }
    // options here is the local copy, and Start may take the port from the settings, so the port
    // is asked of the agent.
    QTextStream(stdout) << "listening on " << options.address.toString() << ':' << agent.Port() << Qt::endl;
    // The agent is destroyed after the loop ends, closing cameras and clients.
    return app.exec();
}
