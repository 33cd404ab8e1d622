/*
 * Runs external programs through QProcess in three ways: Run blocks until the program ends, Start
 * drives a heap-allocated QProcess through its signals with a single-shot timer as the time limit,
 * and StartOnce starts a detached process only when IsRunning finds none already running. Every
 * start goes through Prepare, so the child's standard input is the null device. Finished runs
 * become a ProcessResult through Ended, and failed starts through NotStarted. IsRunning scans
 * /proc and compares each process's exe link and command line with the program's canonical path,
 * and for scripts with the interpreter named on the script's first line.
 */
#include "platform/processrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

QString ProgramName(const QString& program)
{
    return QFileInfo(program).fileName();
}

ProcessResult NotStarted(const QString& program, const QString& why)
{
    // An empty program gets a fixed text and ignores why; otherwise the text names the file
    // without its folder and gives the reason.
    ProcessResult result;
    result.errorText = program.isEmpty() ? QStringLiteral("No program was given.")
                                         : QStringLiteral("%1 could not be started: %2").arg(ProgramName(program), why);
    return result;
}

// The outcome of a process that has ended (or was killed).
ProcessResult Ended(QProcess& process, bool timedOut, int timeoutMs)
{
    ProcessResult result;
    // Output and standard error are read first; a time-out then replaces the error text, a crash
    // keeps it when there is any, and only a normal exit sets exitCode.
    result.output = process.readAllStandardOutput();
    result.errorText = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (timedOut) {
        result.outcome = ProcessResult::TimedOut;
        // The division truncates, so 2500 ms reads as "2 seconds" and any limit under a second
        // reads as 0.
        result.errorText = QStringLiteral("%1 did not finish within %2 seconds.").arg(ProgramName(process.program()), QString::number(timeoutMs / 1000));
    } else if (process.exitStatus() == QProcess::CrashExit) {
        result.outcome = ProcessResult::Crashed;
        if (result.errorText.isEmpty())
            result.errorText = QStringLiteral("%1 ended abnormally.").arg(ProgramName(process.program()));
    } else {
        result.outcome = ProcessResult::Exited;
        result.exitCode = process.exitCode();
    }
    return result;
}

void Prepare(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setProgram(program);
    process.setArguments(arguments);
    // Nothing we run may wait for an answer from a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
}

// The arguments of a process as it was started; empty when it is gone or is a zombie.
QStringList CommandLine(const QString& pidDir)
{
    QFile file(pidDir + QStringLiteral("/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    // cmdline ends every argument with a NUL byte, so "a\0b\0" splits into "a", "b" and a trailing
    // empty part, which is dropped below.
    for (const QByteArray& part : file.readAll().split('\0'))
        arguments << QFile::decodeName(part);
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments;
}

// The interpreter file a script names on its first line ("#!/bin/sh",
// "#!/usr/bin/env python3"); empty for other programs.
QString Interpreter(const QString& program)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readLine(512).trimmed();
    if (!line.startsWith("#!"))
        return {};
    const QStringList words = QFile::decodeName(line.mid(2)).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    // For "#!/usr/bin/env python3" the words are "/usr/bin/env" and "python3", so python3 is
    // looked up along PATH. The canonical path resolves links so the result can be compared with
    // /proc exe targets.
    if (QFileInfo(words.at(0)).fileName() == QLatin1String("env") && words.size() > 1)
        return QFileInfo(QStandardPaths::findExecutable(words.at(1))).canonicalFilePath();
    return QFileInfo(words.at(0)).canonicalFilePath();
}

} // namespace

QString ProcessResult::Message() const
{
    // The operator's text is chosen in order: standard error, then trimmed standard output, then
    // how the program ended.
    if (!errorText.isEmpty())
        return errorText;
    const QString out = QString::fromLocal8Bit(output).trimmed();
    if (!out.isEmpty())
        return out;
    return outcome == Exited ? QStringLiteral("The program ended with exit code %1.").arg(exitCode)
                             : QStringLiteral("The program did not run to its end.");
}

QString CProcessRunner::FindProgram(const QString& name, const QStringList& folders)
{
    if (name.isEmpty())
        return {};
    // A name containing a slash is not searched for; a relative one is made absolute against the
    // current directory.
    if (name.contains(u'/')) {
        const QFileInfo file(name);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    if (!folders.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(name, folders);
        if (!found.isEmpty())
            return found;
    }
    return QStandardPaths::findExecutable(name);
}

ProcessResult CProcessRunner::Run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // An empty program is reported as not started without trying to start it.
    if (program.isEmpty())
        return NotStarted(program, {});
    QProcess process;
    Prepare(process, program, arguments);
    process.start();
    if (!process.waitForStarted(timeoutMs))
        return NotStarted(program, process.errorString());
    bool timedOut = false;
    if (!process.waitForFinished(timeoutMs)) {
        // waitForFinished also returns false when the process has already ended, so a time-out is
        // counted only while the process still runs. After the kill, the second wait has no
        // explicit limit so the output can still be read.
        timedOut = process.state() != QProcess::NotRunning;
        process.kill();
        process.waitForFinished();
    }
    return Ended(process, timedOut, timeoutMs);
}

void CProcessRunner::Start(const QString& program, const QStringList& arguments, QObject* context,
                           std::function<void(const ProcessResult&)> done, int timeoutMs)
{
    if (program.isEmpty()) {
        // Even an empty program reports through the event loop, so done comes after Start returns.
        // Bound to context, it is dropped when context is destroyed first.
        QTimer::singleShot(0, context, [done = std::move(done)] { done(NotStarted({}, {})); });
        return;
    }
    // The process is owned by context, so it dies with context; the limit timer is owned by the
    // process and goes with it.
    auto* process = new QProcess(context);
    Prepare(*process, program, arguments);
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    struct State
    {
        // The handlers share this state. reported makes done run at most once, and timedOut tells
        // Ended that the kill came from the limit.
        bool timedOut = false;
        bool reported = false;
        std::function<void(const ProcessResult&)> done;
    };
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    auto report = [process, state](const ProcessResult& result) {
        if (state->reported)
            return;
        state->reported = true;
        // deleteLater, because report runs inside the process's own signals.
        process->deleteLater();
        state->done(result);
    };
    // The context goes first, taking the process with it: end it quietly.
    QObject::connect(context, &QObject::destroyed, process, [process, state] {
        // reported is set before the kill, so a finished signal raised during the wait cannot call
        // done.
        state->reported = true;
        process->kill();
        process->waitForFinished();
    });
    QObject::connect(limit, &QTimer::timeout, process, [process, state] {
        // Set before the kill, so the finished handler reports TimedOut rather than Crashed.
        state->timedOut = true;
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, process, [process, state, report, timeoutMs] {
        report(Ended(*process, state->timedOut, timeoutMs));
    });
    // Queued: a start that fails at once must not report before Start returns.
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, report, program](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                report(NotStarted(program, process->errorString()));
        },
        Qt::QueuedConnection);
    process->start();
    // The limit starts whatever the start did; after a failed start, the deferred delete of the
    // process also takes the timer.
    limit->start(timeoutMs);
}

CProcessRunner::Launch CProcessRunner::StartOnce(const QString& program, const QStringList& arguments, QString* why, qint64* pid)
{
    // The file is checked before IsRunning, which treats a missing file as not running. The child
    // is started by absolute path, and startDetached fills pid when one is given.
    const QFileInfo file(program);
    if (!file.isFile() || !file.isExecutable()) {
        if (why)
            *why = QStringLiteral("%1 is not an executable file.").arg(program);
        return Launch::Failed;
    }
    if (IsRunning(program))
        return Launch::AlreadyRunning;
    QProcess process;
    Prepare(process, file.absoluteFilePath(), arguments);
    if (!process.startDetached(pid)) {
        if (why)
            *why = QStringLiteral("%1 could not be started: %2").arg(ProgramName(program), process.errorString());
        return Launch::Failed;
    }
    return Launch::Started;
}

bool CProcessRunner::IsRunning(const QString& program)
{
    // Empty when the file does not exist, so nothing can match.
    const QString target = QFileInfo(program).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QString interpreter = Interpreter(target);
    const QString name = QFileInfo(target).fileName();
    auto names = [&](const QString& argument) {
        // Only an absolute path says which file it is; resolving links costs a
        // file system call, so first the cheap test of the file name.
        return argument.startsWith(u'/') && QFileInfo(argument).fileName() == name
               && QFileInfo(argument).canonicalFilePath() == target;
    };
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only numeric entries are processes.
        if (!entry.front().isDigit())
            continue;
        const QString dir = proc.filePath(entry);
        // When the exe link cannot be read, the target is empty and the command line is checked
        // next.
        const QString executable = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
        if (executable == target)
            return true;
        const QStringList arguments = CommandLine(dir);
        // For "/bin/sh -e /opt/run.sh" the script's path is argument 2, after the interpreter and
        // one option.
        if (!arguments.isEmpty() && names(arguments.at(0)))
            return true;
        // The script comes after the interpreter and at most one option of its first line.
        if (!interpreter.isEmpty() && executable == interpreter
            && ((arguments.size() > 1 && names(arguments.at(1))) || (arguments.size() > 2 && names(arguments.at(2)))))
            return true;
    }
    return false;
}
