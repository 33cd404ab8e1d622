/*
 * Runs the agent program as a child process and learns its port from the first line it prints that
 * matches the listening pattern. Stop judges the run by whether the process ended with a normal
 * exit and code 0, signalling it first only if it still runs.
 */
#include "agentprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

QString AgentProcess::Program()
{
    return QCoreApplication::applicationDirPath() + "/../apps/dvr-recorderd/dvr-recorderd";
}

bool AgentProcess::Start(const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_Process.setProgram(Program());
    m_Process.setProcessEnvironment(environment);
    m_Process.setArguments(arguments);
    m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_Process.start();
    if (!m_Process.waitForStarted(5000))
        return false;
    // Standard output is gathered across reads and matched as a whole, so a listening line split
    // over two reads still matches. The loop also ends early once the process is no longer
    // running.
    static const QRegularExpression line("listening on 127\\.0\\.0\\.1:(\\d+)");
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000 && m_Process.state() == QProcess::Running) {
        m_Process.waitForReadyRead(200);
        out += m_Process.readAllStandardOutput();
        if (const auto m = line.match(QString::fromUtf8(out)); m.hasMatch()) {
            m_nPort = quint16(m.captured(1).toUInt());
            return true;
        }
    }
    return false;
}

bool AgentProcess::Stop()
{
    // A process that already ended is judged by the exit it made, with no signal sent.
    if (m_Process.state() == QProcess::NotRunning)
        return m_Process.exitStatus() == QProcess::NormalExit && m_Process.exitCode() == 0;
    m_Process.terminate();
    if (!m_Process.waitForFinished(10000)) {
        m_Process.kill();
        m_Process.waitForFinished();
        return false;
    }
    return m_Process.exitStatus() == QProcess::NormalExit && m_Process.exitCode() == 0;
}
