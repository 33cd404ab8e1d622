#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// How a program run ended.
struct ProcessResult
{
    enum Outcome {
        NotStarted,  // missing, not executable, or the start failed
        TimedOut,    // killed after the time allowed
        Crashed,     // ended by a signal
        Exited,      // ended by itself; exitCode is valid
    };

    Outcome outcome = NotStarted;
    int exitCode = -1;
    QByteArray output;  // standard output
    QString errorText;  // standard error, trimmed; for the other outcomes why it did not run or end

    bool Succeeded() const { return outcome == Exited && exitCode == 0; }
    // What to tell the operator of a failure: the program's own error text,
    // else its output, else how it ended.
    QString Message() const;
};

// Runs other programs with argument lists; no shell ever sees an argument, so
// names and addresses from anywhere are passed as they stand.
class CProcessRunner
{
public:
    static constexpr int kQueryTimeoutMs = 10000;
    static constexpr int kChangeTimeoutMs = 120000;

    // The program for name: a path is taken as it stands, a bare name is looked
    // up in folders, then along PATH. Empty when there is no executable file.
    static QString FindProgram(const QString& name, const QStringList& folders = {});

    // Runs program and waits for it. For short queries only: the caller's
    // thread stops meanwhile and handles no events.
    static ProcessResult Run(const QString& program, const QStringList& arguments, int timeoutMs = kQueryTimeoutMs);

    // Starts program and returns at once; done is called from the event loop
    // when it has ended (never before Start returns). When context is
    // destroyed first, the program is killed and done is not called.
    static void Start(const QString& program, const QStringList& arguments, QObject* context,
                      std::function<void(const ProcessResult&)> done, int timeoutMs = kChangeTimeoutMs);

    enum class Launch { Started, AlreadyRunning, Failed };

    // Starts program detached (it outlives this process) unless it runs
    // already. "Already running" is judged from the process list (see
    // IsRunning), so an instance started by hand or by another program counts
    // too and no lock file can go stale. Bringing the running instance to the
    // front is left out: Wayland lets no program raise another's window, and
    // under X11 it would need the window manager's help for a window we do
    // not know.
    static Launch StartOnce(const QString& program, const QStringList& arguments, QString* why = nullptr,
                            qint64* pid = nullptr);

    // True when a process of the system runs program: its executable is that
    // file or its first argument names the file by an absolute path; for a
    // script, the interpreter of its first line runs with the script's
    // absolute path among its first arguments (so an editor open on the
    // script does not count).
    static bool IsRunning(const QString& program);
};
