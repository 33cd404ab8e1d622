/*
 * Tests CProcessRunner by running small /bin/sh commands and scripts written into a per-test
 * temporary folder. It covers the blocking Run, the event-loop Start, program lookup through
 * FindProgram, and the detached StartOnce with IsRunning. ProcessRunnerTest supplies Script, which
 * writes an executable script, and Read, which returns a file such a script wrote. A child can
 * therefore report its pid or its arguments back through the folder. Detached programs are stopped
 * by killing their whole process group with StopGroupOf, held in scope guards so a failed
 * assertion still stops them.
 */
#include "platform/processrunner.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

const QString kShell = QStringLiteral("/bin/sh");

// A detached program runs in a session of its own: its group holds it and
// whatever it started, and nothing else.
void StopGroupOf(qint64 pid)
{
    // getpgid gives -1 on failure.
    const pid_t group = ::getpgid(pid_t(pid));
    // Only a group above 1 is signalled: kill(-group) with group -1 would reach pid 1, with 0 the
    // test's own group, and with 1 every process the test may signal.
    if (group > 1)
        ::kill(-group, SIGKILL);
}

class ProcessRunnerTest : public ::testing::Test
{
protected:
    // An executable shell script named name in the test's folder.
    QString Script(const QString& name, const QByteArray& body)
    {
        const QString path = m_Dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The shebang lets the script run when started by its own path, not only through kShell.
        f.write("#!/bin/sh\n" + body);
        f.close();
        // Newly written files lack the execute bit, and FindProgram, Start and StartOnce all need
        // it to treat the file as a program.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    QString Read(const QString& name) const
    {
        QFile f(m_Dir.filePath(name));
        // A file not yet written reads as an empty string, so the qWaitFor loops below simply poll
        // until the child has written it.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // QTemporaryDir removes itself with the fixture, so every test starts with an empty folder.
    QTemporaryDir m_Dir;
};

TEST_F(ProcessRunnerTest, ARunGivesItsExitCodeOutputAndErrorText)
{
    // The error text is written with surrounding spaces and a newline; the expectations require
    // errorText to be trimmed, while output keeps its newline.
    const ProcessResult failed = CProcessRunner::Run(kShell, {"-c", "echo out; echo ' it went wrong ' >&2; exit 3"});
    EXPECT_EQ(failed.outcome, ProcessResult::Exited);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.Succeeded());
    EXPECT_EQ(failed.output, "out\n");
    EXPECT_EQ(failed.errorText, "it went wrong");
    EXPECT_EQ(failed.Message(), "it went wrong");

    const ProcessResult quiet = CProcessRunner::Run(kShell, {"-c", "echo only this; exit 1"});
    // With no error text, Message falls back to the output, trimmed to "only this".
    EXPECT_EQ(quiet.Message(), "only this") << "without an error text the output speaks";
    // With neither text, Message is a fixed sentence naming the exit code.
    EXPECT_EQ(CProcessRunner::Run(kShell, {"-c", "exit 4"}).Message(), "The program ended with exit code 4.");

    EXPECT_TRUE(CProcessRunner::Run(kShell, {"-c", "exit 0"}).Succeeded());
}

TEST_F(ProcessRunnerTest, ProgramsThatCannotRunOrDoNotEndAreReported)
{
    // The expected error text starts with the file name "missing", not the full path.
    const ProcessResult missing = CProcessRunner::Run(m_Dir.filePath("missing"), {});
    EXPECT_EQ(missing.outcome, ProcessResult::NotStarted);
    EXPECT_TRUE(missing.errorText.startsWith("missing could not be started")) << missing.errorText.toStdString();

    // The third argument, 200, is far below the 20 s sleep, so the run must end as TimedOut.
    const ProcessResult slow = CProcessRunner::Run(kShell, {"-c", "sleep 20"}, 200);
    EXPECT_EQ(slow.outcome, ProcessResult::TimedOut);
    EXPECT_FALSE(slow.Succeeded());

    // The shell sends SIGSEGV to itself through $$, so it ends by a signal and not by exit.
    const ProcessResult crashed = CProcessRunner::Run(kShell, {"-c", "kill -SEGV $$"});
    EXPECT_EQ(crashed.outcome, ProcessResult::Crashed);
    EXPECT_FALSE(crashed.Message().isEmpty());
}

TEST_F(ProcessRunnerTest, ProgramsAreFoundInTheGivenFoldersBeforePath)
{
    // A script named "sh" shadows /bin/sh: given folders are searched before PATH, and without
    // them the PATH copy wins.
    const QString own = Script("sh", "exit 0\n");
    EXPECT_EQ(CProcessRunner::FindProgram("sh", {m_Dir.path()}), own);
    EXPECT_NE(CProcessRunner::FindProgram("sh"), own);
    EXPECT_FALSE(CProcessRunner::FindProgram("sh").isEmpty());
    // A path that already names an executable file comes back unchanged.
    EXPECT_EQ(CProcessRunner::FindProgram(own), own);

    QFile plain(m_Dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A plain file with no execute bit is not a program, whether found by folder or given by path.
    EXPECT_TRUE(CProcessRunner::FindProgram("plain", {m_Dir.path()}).isEmpty()) << "not executable";
    EXPECT_TRUE(CProcessRunner::FindProgram(m_Dir.filePath("plain")).isEmpty());
    EXPECT_TRUE(CProcessRunner::FindProgram("no-such-program-anywhere").isEmpty());
}

TEST_F(ProcessRunnerTest, AStartedProgramReportsFromTheEventLoop)
{
    QObject context;
    std::optional<ProcessResult> result;
    // The callback fills result; context is the QObject the run is tied to.
    CProcessRunner::Start(kShell, {"-c", "echo done >&2; exit 2"}, &context, [&](const ProcessResult& r) { result = r; });
    EXPECT_FALSE(result) << "reported before Start returned";
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(result->outcome, ProcessResult::Exited);
    EXPECT_EQ(result->exitCode, 2);
    EXPECT_EQ(result->errorText, "done");

    result.reset();
    // A program that cannot start is also reported later through the event loop, not inside Start.
    CProcessRunner::Start(m_Dir.filePath("missing"), {}, &context, [&](const ProcessResult& r) { result = r; });
    EXPECT_FALSE(result) << "a failed start reported before Start returned";
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(result->outcome, ProcessResult::NotStarted);

    result.reset();
    // Here the timeout follows the callback.
    CProcessRunner::Start(kShell, {"-c", "sleep 20"}, &context, [&](const ProcessResult& r) { result = r; }, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(result->outcome, ProcessResult::TimedOut);
}

TEST_F(ProcessRunnerTest, AProgramWhoseContextGoesIsKilledAndNotReported)
{
    // The script writes its pid next to itself, then execs sleep, so the recorded pid is the
    // sleeping process itself.
    const QString script = Script("waits", "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 30\n");
    auto context = std::make_unique<QObject>();
    bool reported = false;
    CProcessRunner::Start(script, {}, context.get(), [&](const ProcessResult&) { reported = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Read("pid").trimmed().isEmpty(); }, 10000));
    const pid_t pid = Read("pid").trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Destroying the context is expected to kill the child at once.
    context.reset();
    EXPECT_NE(::kill(pid, 0), 0) << "still running";
    // The wait gives any queued report a chance to arrive before checking that none came.
    QTest::qWait(50);
    EXPECT_FALSE(reported);
}

TEST_F(ProcessRunnerTest, ADetachedProgramIsNotStartedTwice)
{
    // The tool appends its first argument to "starts" on each start, so the file counts real
    // starts.
    const QString tool = Script("dvr-tool", "echo \"$1\" >> \"$(dirname \"$0\")/starts\"\nsleep 30\n");
    EXPECT_FALSE(CProcessRunner::IsRunning(tool));

    qint64 pid = 0;
    QString why;
    ASSERT_EQ(CProcessRunner::StartOnce(tool, {"eng,"}, &why, &pid), CProcessRunner::Launch::Started) << why.toStdString();
    ASSERT_GT(pid, 0);
    auto stop = qScopeGuard([pid] { StopGroupOf(pid); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Read("starts").isEmpty(); }, 10000));
    EXPECT_EQ(Read("starts"), "eng,\n");
    EXPECT_TRUE(CProcessRunner::IsRunning(tool));
    // "/./" names the same file by another path, so IsRunning must compare files rather than path
    // strings.
    EXPECT_TRUE(CProcessRunner::IsRunning(m_Dir.path() + "/./dvr-tool")) << "the same file by another path";
    EXPECT_FALSE(CProcessRunner::IsRunning(Script("other-tool", "exit 0\n")));
    // A program that merely has a script open does not run it.
    const QString idle = Script("idle-tool", "exit 0\n");
    // tail holds the script open without executing it.
    QProcess reader;
    reader.start("tail", {"-f", idle});
    ASSERT_TRUE(reader.waitForStarted());
    EXPECT_FALSE(CProcessRunner::IsRunning(idle));
    reader.kill();
    reader.waitForFinished();

    EXPECT_EQ(CProcessRunner::StartOnce(tool, {"eng,"}), CProcessRunner::Launch::AlreadyRunning);
    // Gives a wrongly started second copy time to append to "starts".
    QTest::qWait(300);
    EXPECT_EQ(Read("starts"), "eng,\n");

    StopGroupOf(pid);
    // The guard is dismissed so the group is not signalled again after it is gone.
    stop.dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CProcessRunner::IsRunning(tool); }, 10000));
    qint64 second = 0;
    // Once the first copy has ended, StartOnce starts again; why may be null.
    ASSERT_EQ(CProcessRunner::StartOnce(tool, {"deu,"}, nullptr, &second), CProcessRunner::Launch::Started);
    auto stopSecond = qScopeGuard([second] { StopGroupOf(second); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Read("starts").count('\n') == 2; }, 10000));
    EXPECT_EQ(Read("starts"), "eng,\ndeu,\n");

    QFile plain(m_Dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // An existing file without the execute bit gives Failed, with the reason in why.
    EXPECT_EQ(CProcessRunner::StartOnce(plain.fileName(), {}, &why), CProcessRunner::Launch::Failed);
    EXPECT_TRUE(why.contains("not an executable file")) << why.toStdString();
}

} // namespace
