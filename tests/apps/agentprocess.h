#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The recorder agent as a process of its own on 127.0.0.1, as the service
// manager runs it: started with the arguments given, known by the port it
// says it listens on, stopped with SIGTERM.
class AgentProcess
{
public:
    ~AgentProcess() { Stop(); }

    // The agent built beside the test program.
    static QString Program();

    // False when it did not start or told no port within 15 s.
    bool Start(const QStringList& arguments, const QProcessEnvironment& environment);
    // True when it ended cleanly; a kill after 10 s without an end is not clean.
    bool Stop();

    quint16 Port() const { return m_nPort; }
    QProcess& Process() { return m_Process; }

private:
    QProcess m_Process;
    quint16 m_nPort = 0;
};
