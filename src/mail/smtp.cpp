/*
 * Sends mail over SMTP through a QSslSocket, one blocking step at a time. Each step writes a
 * command and then waits in a local event loop (Await) for data, a timeout or a cancellation.
 * OpenConnection connects (with implicit TLS when the server text names port 465), reads the
 * greeting, sends EHLO, upgrades with STARTTLS when offered and logs in when a user name is set.
 * DeliverMessage checks and composes a CMailMessage, then sends MAIL, RCPT and DATA. Failures go
 * through Fail, which records the text, the current m_Step and whether the step timed out;
 * transport failures also call Abort.
 */
#include "mail/smtp.h"

#include "mail/base64.h"
#include "mail/mailmessage.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace {

struct ReplyKind
{
    int expected;
    const char* text;
};

// Indexed by eResponse value. An entry's code is the only reply ReadResponse accepts for that
// kind, and its text becomes part of the error "code:text".
constexpr ReplyKind kReplyKinds[CSMTP::LAST_RESPONSE] = {
    {250, "SMTP server error"},
    {220, "SMTP server not available"},
    {354, "SMTP server not ready for data"},
    {221, "SMTP server didn't terminate session"},
    {235, "failed to authenticate"},
    {334, "failed to authenticate"},
    {220, "SMTP server refused to start TLS"},
};

// RFC 5321 limits a reply line to 512 bytes; a long EHLO list stays far below this.
constexpr qsizetype kMaxReplyBytes = 64 * 1024;
// The host name sent with EHLO is cut to 80 bytes of UTF-8.
constexpr int kMaxHostNameBytes = 80;
// How often a wait looks whether it was cancelled.
constexpr std::chrono::milliseconds kCancelPoll{50};
constexpr quint16 kImplicitTlsPort = 465;

const QString kNotConnected = QStringLiteral("Must be connected");
const QString kSocketError = QStringLiteral("Socket Error");
const QString kCancelled = QStringLiteral("Cancelled");

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// A reply line other than "ddd-..." ends the reply.
bool IsContinuation(const QByteArray& line)
{
    // "250-..." continues the reply. "250 OK", or a line shorter than four characters, ends it.
    return line.size() >= 4 && line[3] == '-';
}

// Bare CR or LF become CRLF (SMTP allows no other line end), and every line
// that begins with "." gets one more, so no line of the mail can end the data.
QByteArray PrepareData(QByteArray data)
{
    // The order matters. CRLF is folded to LF first so it is not doubled, then lone CR become LF,
    // then every LF becomes CRLF: "a\rb\n" becomes "a\r\nb\r\n".
    data.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    // The first line has no CRLF before it, so its dot is doubled here; the replace below handles
    // every other line.
    if (data.startsWith('.'))
        data.prepend('.');
    return data.replace("\r\n.", "\r\n..");
}

QByteArray LocalHostName()
{
    return QHostInfo::localHostName().toUtf8().left(kMaxHostNameBytes);
}

} // namespace

CSMTP::CSMTP(const QString& server, quint16 port)
    : m_nPort(port)
    , m_sServer(server)
{
}

CSMTP::~CSMTP()
{
    CloseConnection();
}

void CSMTP::SetAccount(const QString& server, quint16 port, const QString& user, const QString& password)
{
    // An empty server leaves the whole account as it was, user and password included.
    if (server.isEmpty())
        return;
    m_sServer = server;
    m_nPort = port;
    m_sUserName = user;
    m_sPassword = password;
}

void CSMTP::SetTimeout(std::chrono::milliseconds timeout)
{
    m_Timeout = timeout;
}

void CSMTP::SetCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_CaCertificates = certificates;
}

bool CSMTP::OpenConnection()
{
    if (m_bConnected)
        return true;
    m_Step = Step::Connect;
    if (!Connect())
        return false;
    m_Step = Step::Greeting;
    if (!ReadResponse(CONNECT_SUCCESS)) {
        // A cancelled wait keeps its "Cancelled" text, so the caller can tell it apart from a
        // silent server.
        if (m_sError != kCancelled)
            m_sError = QStringLiteral("Server didn't respond.");
        Abort();
        return false;
    }
    if (!Hello()) {
        Abort();
        return false;
    }
    m_bConnected = true;
    // Hello sets m_bAuthenticate: it is true only when EHLO was accepted and a user name is set.
    if (!m_bAuthenticate)
        return true;
    m_Step = Step::Login;
    if (!Login()) {
        Abort();
        return false;
    }
    return true;
}

bool CSMTP::Hello()
{
    m_Step = Step::Hello;
    const QByteArray hello = LocalHostName();
    // EHLO first, so that an offer of STARTTLS is seen also when no login follows.
    if (Send("EHLO " + hello + "\r\n") && ReadResponse(GENERIC_SUCCESS)) {
        m_bAuthenticate = !m_sUserName.isEmpty();
        if (m_bImplicitTls)
            return true;
        // After a successful STARTTLS the function returns here, so the m_bRequireTls check below
        // is not reached.
        if (OffersStartTls(m_ReplyLines))
            return StartTls();
    } else {
        // Only a refusal is worth a HELO; a lost or silent server is not asked again.
        if (m_LastFailure == ReplyFailure::Transport)
            return false;
        m_Step = Step::Hello;
        if (!(Send("HELO " + hello + "\r\n") && ReadResponse(GENERIC_SUCCESS)))
            return false;
        m_bAuthenticate = false;
    }
    if (m_bRequireTls && !m_bImplicitTls) {
        m_Step = Step::Tls;
        // Reached only on a plain connection, either because no STARTTLS was offered or because
        // HELO was used.
        return Fail(QStringLiteral("The SMTP server offers no encrypted connection"));
    }
    return true;
}

bool CSMTP::DeliverMessage(CMailMessage& message)
{
    // Cleared first, so the list always belongs to the latest delivery attempt.
    m_RefusedRecipients.clear();
    if (!m_bConnected) {
        m_sError = kNotConnected;
        return false;
    }
    return ComposeMessage(message) && SendPrepared(message);
}

bool CSMTP::CloseConnection()
{
    if (!m_bConnected)
        return true;
    m_Step = Step::Quit;
    const bool ok = Send("QUIT\r\n") && ReadResponse(QUIT_SUCCESS);
    Abort();
    return ok;
}

bool CSMTP::ComposeMessage(CMailMessage& message)
{
    // Only To recipients count here, so a mail with only Cc or Bcc recipients is refused.
    if (message.RecipientCount(CMailMessage::TO) == 0) {
        m_sError = QStringLiteral("No Recipients");
        return false;
    }
    // A line break here would let the text add header lines or SMTP commands.
    bool unsafe = HasLineBreak(message.m_sFrom) || HasLineBreak(message.m_sSubject)
        || HasLineBreak(message.m_sMailerName);
    for (auto kind : {CMailMessage::TO, CMailMessage::CC, CMailMessage::BCC}) {
        QString address;
        QString name;
        for (int i = 0; message.RecipientAt(i, address, name, kind); ++i)
            unsafe = unsafe || HasLineBreak(address) || HasLineBreak(name);
    }
    if (unsafe) {
        m_sError = QStringLiteral("A mail address, name or subject contains a line break");
        return false;
    }
    message.ComposeText();
    return true;
}

bool CSMTP::SendPrepared(CMailMessage& message)
{
    if (!m_bConnected) {
        m_sError = kNotConnected;
        return false;
    }
    // A refusal ends the transaction; the reset keeps the connection good for another mail.
    const auto refused = [this] {
        // Only a reply with the wrong code leaves a working connection to reset; after a transport
        // failure the socket is already gone.
        if (m_LastFailure == ReplyFailure::Code)
            Reset();
        return false;
    };
    m_Step = Step::Sender;
    if (!Send("MAIL From: <" + message.m_sFrom.toUtf8() + ">\r\n") || !ReadResponse(GENERIC_SUCCESS))
        return refused();
    // A refused recipient is not an error of its own: the reply to DATA or to
    // the final dot decides. It is noted for whoever wants to say which.
    m_Step = Step::Recipient;
    for (auto kind : {CMailMessage::TO, CMailMessage::CC, CMailMessage::BCC}) {
        QString address;
        QString name;
        for (int i = 0; message.RecipientAt(i, address, name, kind); ++i) {
            // A failed send has already aborted the connection, so there is nothing to reset.
            if (!Send("RCPT TO: <" + address.toUtf8() + ">\r\n"))
                return false;
            if (ReadResponse(GENERIC_SUCCESS))
                continue;
            if (m_LastFailure == ReplyFailure::Transport)
                return false;
            m_RefusedRecipients.append(address + QStringLiteral(": ") + m_sFailedReply);
        }
    }
    m_Step = Step::Data;
    if (!Send("DATA\r\n") || !ReadResponse(DATA_SUCCESS))
        return refused();
    m_Step = Step::Message;
    // The header ends with its empty line, so header and body joined make the whole text. The
    // final "\r\n.\r\n" is added after PrepareData, so its dot is not doubled.
    if (!Send(PrepareData(message.m_sHeader.toUtf8() + message.m_sBody.toUtf8()) + "\r\n.\r\n"))
        return false;
    return ReadResponse(GENERIC_SUCCESS) || refused();
}

void CSMTP::Reset()
{
    // RSET's own reply would overwrite the failure state through Fail. Saving and restoring it
    // keeps the error of the refused command for the caller.
    const QString error = m_sError;
    const Step step = m_FailedStep;
    const QString reply = m_sFailedReply;
    const bool timedOut = m_bTimedOut;
    const Step current = m_Step;
    if (Send("RSET\r\n"))
        ReadResponse(GENERIC_SUCCESS);
    m_sError = error;
    m_FailedStep = step;
    m_sFailedReply = reply;
    m_bTimedOut = timedOut;
    m_Step = current;
}

bool CSMTP::Connect()
{
    // The server text is an authority: host, optionally ":port" ("[v6]:port" for IPv6).
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setAuthority(m_sServer.trimmed(), QUrl::StrictMode);
    // A user part such as "user@host" is refused; credentials come only from SetAccount.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return Fail(QStringLiteral("Invalid SMTP server address"));
    // A port in the server text wins over m_nPort, so "host:587" uses 587.
    const int port = url.port(m_nPort);
    if (port <= 0)
        return Fail(QStringLiteral("Invalid SMTP server address"));

    m_ReplyBuffer.clear();
    m_ReplyLines.clear();
    m_pSocket = std::make_unique<QSslSocket>();
    if (!m_CaCertificates.isEmpty()) {
        QSslConfiguration config = m_pSocket->sslConfiguration();
        // Extra certificates are added to the system ones rather than replacing them.
        config.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_CaCertificates);
        m_pSocket->setSslConfiguration(config);
    }
    // url.port() without a default is -1 when the text names no port. Implicit TLS is therefore
    // chosen only when 465 is written in the server text, not when m_nPort alone is 465.
    m_bImplicitTls = url.port() == kImplicitTlsPort;
    if (m_bImplicitTls && !QSslSocket::supportsSsl()) {
        m_Step = Step::Tls;
        return Fail(QStringLiteral("The SMTP server wants TLS, but TLS is not available here"));
    }
    if (m_bImplicitTls)
        m_pSocket->connectToHostEncrypted(url.host(), quint16(port));
    else
        m_pSocket->connectToHost(url.host(), quint16(port));
    QSslSocket* socket = m_pSocket.get();
    const WaitEnd end = Await([socket] { return socket->state() == QAbstractSocket::ConnectedState; },
                              QDeadlineTimer(m_Timeout));
    if (end != WaitEnd::Done) {
        switch (end) {
        case WaitEnd::TimedOut:
            Fail(QStringLiteral("Timed out connecting to SMTP server"), true);
            break;
        case WaitEnd::Cancelled:
            Fail(kCancelled);
            break;
        default:
            // Any other failure, such as a refused connection or an unknown host, gets the generic
            // text.
            Fail(socket->error() == QAbstractSocket::SocketResourceError
                     ? QStringLiteral("Unable to create the socket.")
                     : QStringLiteral("Unable to connect to SMTP server"));
            break;
        }
        Abort();
        return false;
    }
    if (m_bImplicitTls) {
        m_Step = Step::Tls;
        // With implicit TLS the handshake must finish before the greeting can be read.
        return WaitEncrypted();
    }
    return true;
}

bool CSMTP::StartTls()
{
    m_Step = Step::Tls;
    if (!QSslSocket::supportsSsl()) {
        Fail(QStringLiteral("The SMTP server offers TLS, but TLS is not available here"));
        Abort();
        return false;
    }
    if (!Send("STARTTLS\r\n"))
        return false;
    if (!ReadResponse(TLS_READY)) {
        Abort();
        return false;
    }
    // Anything the server sent before the handshake could be taken for a
    // protected reply later; it is thrown away.
    m_ReplyBuffer.clear();
    m_pSocket->readAll();

    m_pSocket->startClientEncryption();
    if (!WaitEncrypted())
        return false;
    m_Step = Step::Hello;
    // A fresh EHLO is needed after the handshake, because the server forgets the session state it
    // had before TLS; its reply lines replace the first ones in m_ReplyLines.
    if (!Send("EHLO " + LocalHostName() + "\r\n") || !ReadResponse(GENERIC_SUCCESS)) {
        Abort();
        return false;
    }
    return true;
}

bool CSMTP::WaitEncrypted()
{
    QSslSocket* socket = m_pSocket.get();
    const WaitEnd end = Await([socket] { return socket->isEncrypted(); }, QDeadlineTimer(m_Timeout));
    if (end == WaitEnd::Done)
        return true;
    if (end == WaitEnd::Cancelled) {
        Fail(kCancelled);
    } else {
        QStringList reasons;
        // Handshake errors such as certificate problems give the clearest reason. The timeout text
        // or the socket's error text is used only when there are none.
        for (const QSslError& error : socket->sslHandshakeErrors())
            reasons.append(error.errorString());
        if (reasons.isEmpty())
            reasons.append(end == WaitEnd::TimedOut ? QStringLiteral("no answer in time") : socket->errorString());
        Fail(QStringLiteral("TLS with SMTP server failed: ") + reasons.join(QStringLiteral("; ")),
             end == WaitEnd::TimedOut);
    }
    Abort();
    return false;
}

bool CSMTP::Login()
{
    const CBase64 base64;
    // The user name and the password are each sent as one base64 line, each after a challenge
    // reply. The chain stops at the first failed step.
    return Send("AUTH LOGIN\r\n") && ReadResponse(AUTH_CHALLENGE)
        && Send(base64.EncodeBytes(m_sUserName.toUtf8()).toLatin1() + "\r\n")
        && ReadResponse(AUTH_CHALLENGE)
        && Send(base64.EncodeBytes(m_sPassword.toUtf8()).toLatin1() + "\r\n")
        && ReadResponse(AUTH_SUCCESS);
}

bool CSMTP::Send(const QByteArray& data)
{
    // Marked as a transport failure until the write is confirmed, so every early return reads as
    // Transport.
    m_LastFailure = ReplyFailure::Transport;
    // write returns the number of bytes it buffered; anything less than the full size counts as a
    // socket error.
    if (!m_pSocket || m_pSocket->write(data) != data.size()) {
        Fail(m_bCancelled ? kCancelled : kSocketError);
        Abort();
        return false;
    }
    // Each wait only needs some progress, so a large mail on a slow line is not cut off.
    QSslSocket* socket = m_pSocket.get();
    // Bytes still queued in the plain buffer and, under TLS, in the encrypted buffer both count as
    // pending.
    const auto pending = [socket] { return socket->bytesToWrite() + socket->encryptedBytesToWrite(); };
    while (pending() > 0) {
        const qint64 before = pending();
        // The deadline restarts with each step of progress. A large mail on a slow line goes
        // through as long as some bytes leave within each m_Timeout.
        const WaitEnd end = Await([&] { return pending() < before; }, QDeadlineTimer(m_Timeout));
        if (end == WaitEnd::Done)
            continue;
        if (end == WaitEnd::TimedOut)
            Fail(QStringLiteral("Timed out sending to SMTP server"), true);
        else
            Fail(end == WaitEnd::Cancelled ? kCancelled : kSocketError);
        Abort();
        return false;
    }
    m_LastFailure = ReplyFailure::None;
    return true;
}

bool CSMTP::TakeReply(QByteArray& received, QList<QByteArray>& lines, int& code)
{
    qsizetype end;
    // Lines end at LF and a trailing CR is dropped. A partial line stays in received for the next
    // call.
    while ((end = received.indexOf('\n')) >= 0) {
        QByteArray line = received.left(end);
        received.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        // The lines of a multiline reply collect in lines; the code is read from the final line
        // only.
        if (!IsContinuation(line)) {
            bool isNumber = false;
            code = line.left(3).toInt(&isNumber);
            // A final line whose first three characters are not a number gives code 0, which
            // matches no expected code.
            if (!isNumber)
                code = 0;
            return true;
        }
    }
    return false;
}

bool CSMTP::OffersStartTls(const QList<QByteArray>& ehloReply)
{
    for (const QByteArray& line : ehloReply) {
        // mid(4) drops the "250-" or "250 " prefix, so the line "250-STARTTLS" matches.
        if (line.mid(4).trimmed().compare("STARTTLS", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool CSMTP::ReadResponse(eResponse kind)
{
    m_ReplyLines.clear();
    m_LastFailure = ReplyFailure::Transport;
    if (!m_pSocket)
        return Fail(m_bCancelled ? kCancelled : kSocketError);
    // One deadline covers the whole reply, however many chunks it arrives in.
    const QDeadlineTimer deadline(m_Timeout);
    qsizetype received = 0;
    for (;;) {
        int code = 0;
        if (TakeReply(m_ReplyBuffer, m_ReplyLines, code)) {
            const ReplyKind& expected = kReplyKinds[kind];
            if (code == expected.expected) {
                m_LastFailure = ReplyFailure::None;
                return true;
            }
            m_LastFailure = ReplyFailure::Code;
            // A 550 reply where the entry expects 250 gives "550:SMTP server error".
            Fail(QStringLiteral("%1:%2").arg(code).arg(QLatin1StringView(expected.text)));
            QStringList lines;
            for (const QByteArray& replyLine : std::as_const(m_ReplyLines))
                lines.append(QString::fromUtf8(replyLine));
            m_sFailedReply = lines.join(u'\n');
            return false;
        }
        // received counts only the bytes read in this call. A server that keeps sending lines
        // without a final one is cut off after 64 KiB.
        if (received > kMaxReplyBytes) {
            Fail(QStringLiteral("SMTP server reply too long"));
            Abort();
            return false;
        }
        if (m_pSocket->bytesAvailable() == 0) {
            QSslSocket* socket = m_pSocket.get();
            const WaitEnd waited = Await([socket] { return socket->bytesAvailable() > 0; }, deadline);
            if (waited != WaitEnd::Done) {
                if (waited == WaitEnd::TimedOut)
                    Fail(QStringLiteral("SMTP server did not reply in time"), true);
                else
                    Fail(waited == WaitEnd::Cancelled ? kCancelled : kSocketError);
                Abort();
                return false;
            }
        }
        const QByteArray chunk = m_pSocket->readAll();
        received += chunk.size();
        m_ReplyBuffer += chunk;
    }
}

CSMTP::WaitEnd CSMTP::Await(const std::function<bool()>& done, const QDeadlineTimer& deadline)
{
    QSslSocket* socket = m_pSocket.get();
    // The local event loop lets the socket's signals run on this thread. Any of them wakes the
    // loop so that done is checked again.
    QEventLoop loop;
    bool failed = false;
    const auto wake = [&loop] { loop.quit(); };
    QObject::connect(socket, &QIODevice::readyRead, &loop, wake);
    QObject::connect(socket, &QIODevice::bytesWritten, &loop, wake);
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, &loop, wake);
    QObject::connect(socket, &QAbstractSocket::connected, &loop, wake);
    QObject::connect(socket, &QSslSocket::encrypted, &loop, wake);
    QObject::connect(socket, &QAbstractSocket::disconnected, &loop, wake);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, [&] {
        failed = true;
        loop.quit();
    });
    // The tick wakes the loop every 50 ms, so a cancellation is noticed even when the socket stays
    // silent.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, wake);
    for (;;) {
        // done is checked first, so a condition that already holds returns Done without running
        // the loop, even on a closed socket.
        if (done())
            return WaitEnd::Done;
        if (m_bCancelled)
            return WaitEnd::Cancelled;
        if (failed || socket->state() == QAbstractSocket::UnconnectedState)
            return WaitEnd::Failed;
        if (deadline.hasExpired())
            return WaitEnd::TimedOut;
        tick.start(kCancelPoll);
        // User input is held back while waiting, so the operator cannot start another action in
        // the middle of a command.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

bool CSMTP::Fail(const QString& text, bool timedOut)
{
    m_sError = text;
    // The step in progress at the time of failure is kept, so callers can say where the exchange
    // went wrong.
    m_FailedStep = m_Step;
    m_bTimedOut = timedOut;
    // ReadResponse fills m_sFailedReply after it calls Fail, so clearing it here does not lose a
    // server's reply.
    m_sFailedReply.clear();
    return false;
}

void CSMTP::Abort()
{
    if (m_pSocket) {
        // abort drops any unsent data and closes the socket at once; no QUIT is sent.
        m_pSocket->abort();
        m_pSocket.reset();
    }
    m_ReplyBuffer.clear();
    // Clearing the buffer keeps leftover bytes of a dead connection from being read as a reply on
    // the next one.
    m_bConnected = false;
}
