#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// An SMTP peer on loopback that follows a script, for driving the client
// through replies a real server rarely gives. It serves one connection on
// its own thread, because the client blocks the test's thread.
//
// The script is the greeting followed by one reply per command received; the
// mail data after a 354 reply to DATA counts as one command. Each reply is
// sent in its pieces with a short pause between them, so the client sees
// them arrive separately. An empty reply closes the connection; past the end
// of the script the server stays silent.
class ScriptedSmtpServer
{
public:
    using Reply = QList<QByteArray>;

    explicit ScriptedSmtpServer(QList<Reply> script);
    ~ScriptedSmtpServer();
    ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
    ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

    quint16 Port() const { return m_nPort; }
    // "127.0.0.1:<port>", the form the client takes as server text.
    QString Address() const;
    // Every command line received (without its line end); the mail data as it
    // came over the wire, up to but without the closing ".\r\n".
    QList<QByteArray> Received() const;

private:
    void Serve();
    bool SendReply(int fd, const Reply& reply);
    // Reads up to and including terminator; false when the peer is gone or the server stops.
    bool ReadUntil(int fd, QByteArray& buffer, const QByteArray& terminator, QByteArray& out);

    QList<Reply> m_Script;
    int m_nListenFd = -1;
    quint16 m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_Lock;
    QList<QByteArray> m_Received;
    std::thread m_Thread;
};
