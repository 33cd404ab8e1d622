#include "scriptedsmtpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// Poll period; it bounds how long the serving thread takes to notice m_bStop.
constexpr int kPollMs = 20;
constexpr auto kPieceGap = std::chrono::milliseconds(30);
// A client that never connects must not keep a test waiting for long.
constexpr int kAcceptLimitMs = 10000;

} // namespace

ScriptedSmtpServer::ScriptedSmtpServer(QList<Reply> script)
    : m_Script(std::move(script))
{
    // The zeroed address leaves port 0, so the system picks a free port, which getsockname then
    // reports. A backlog of 1 is enough for the single client.
    m_nListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_nListenFd < 0 || ::bind(m_nListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_nListenFd, 1) != 0
        || ::getsockname(m_nListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    m_nPort = ntohs(address.sin_port);
    // Started last, so the listener and m_nPort are set before Serve runs.
    m_Thread = std::thread(&ScriptedSmtpServer::Serve, this);
}

ScriptedSmtpServer::~ScriptedSmtpServer()
{
    m_bStop = true;
    m_Thread.join();
    ::close(m_nListenFd);
}

QString ScriptedSmtpServer::Address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_nPort);
}

QList<QByteArray> ScriptedSmtpServer::Received() const
{
    std::lock_guard lock(m_Lock);
    return m_Received;
}

void ScriptedSmtpServer::Serve()
{
    // Waits for a connection in kPollMs slices, and gives up when stopped or after kAcceptLimitMs.
    pollfd listening{m_nListenFd, POLLIN, 0};
    int waited = 0;
    while (::poll(&listening, 1, kPollMs) == 0) {
        waited += kPollMs;
        if (m_bStop || waited > kAcceptLimitMs)
            return;
    }
    const int fd = ::accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // TCP_NODELAY keeps the pieces of a reply from being merged before they are sent.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    QByteArray buffer;
    QByteArray previous;
    Reply lastReply;
    bool talking = true;
    // An empty script sends no greeting, yet the loop still reads and records what the client
    // sends.
    if (!m_Script.isEmpty()) {
        lastReply = m_Script.first();
        talking = SendReply(fd, lastReply);
    }
    // Past the end of the script the server stays silent but keeps recording.
    for (int step = 1; talking; ++step) {
        // After a 354 reply to DATA the mail data follows, up to a lone dot.
        const bool data = previous.compare("DATA", Qt::CaseInsensitive) == 0 && lastReply.value(0).startsWith("354");
        QByteArray received;
        if (!ReadUntil(fd, buffer, data ? QByteArray("\r\n.\r\n") : QByteArray("\r\n"), received))
            break;
        // chop(3) removes '.\r\n' from the terminator, so the recorded data keeps the CRLF before
        // the dot.
        received.chop(data ? 3 : 2);
        {
            std::lock_guard lock(m_Lock);
            m_Received.append(received);
        }
        previous = received;
        // Past the script, lastReply becomes a placeholder, so a DATA answered by silence does not
        // switch to data mode.
        lastReply = step < m_Script.size() ? m_Script[step] : Reply{"(silence)"};
        if (step < m_Script.size())
            talking = SendReply(fd, lastReply);
    }
    ::close(fd);
}

bool ScriptedSmtpServer::SendReply(int fd, const Reply& reply)
{
    // An empty reply ends the session; Serve leaves its loop and closes the client.
    if (reply.isEmpty())
        return false;
    for (qsizetype i = 0; i < reply.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(kPieceGap);
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A short send
        // also counts as failure.
        if (::send(fd, reply[i].constData(), size_t(reply[i].size()), MSG_NOSIGNAL) != reply[i].size())
            return false;
    }
    return true;
}

bool ScriptedSmtpServer::ReadUntil(int fd, QByteArray& buffer, const QByteArray& terminator, QByteArray& out)
{
    for (;;) {
        // Bytes already buffered past the terminator stay for the next call, so lines that arrive
        // together are not lost.
        const qsizetype end = buffer.indexOf(terminator);
        if (end >= 0) {
            out = buffer.left(end + terminator.size());
            buffer.remove(0, out.size());
            return true;
        }
        pollfd client{fd, POLLIN, 0};
        const int ready = ::poll(&client, 1, kPollMs);
        // Checked after every poll, ready or not, so a stop ends a wait within kPollMs.
        if (m_bStop)
            return false;
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero means the peer closed and a negative value means an error; either one ends the
        // session.
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
    }
}
