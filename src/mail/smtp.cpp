#include "mail/smtp.h"

#include "mail/base64.h"
#include "mail/mailmessage.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace {

struct ReplyKind
{
    int expected;
    const char* text;
};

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
constexpr int kMaxHostNameBytes = 80;

const QString kNotConnected = QStringLiteral("Must be connected");
const QString kSocketError = QStringLiteral("Socket Error");

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// A reply line other than "ddd-..." ends the reply.
bool IsContinuation(const QByteArray& line)
{
    return line.size() >= 4 && line[3] == '-';
}

// Bare CR or LF become CRLF (SMTP allows no other line end), and every line
// that begins with "." gets one more, so no line of the mail can end the data.
QByteArray PrepareData(QByteArray data)
{
    data.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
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
    if (!Connect())
        return false;
    if (!ReadResponse(CONNECT_SUCCESS)) {
        m_sError = QStringLiteral("Server didn't respond.");
        Abort();
        return false;
    }

    const QByteArray hello = LocalHostName();
    bool greeted = false;
    m_bAuthenticate = false;
    if (!m_sUserName.isEmpty()) {
        m_bAuthenticate = true;
        greeted = Send("EHLO " + hello + "\r\n") && ReadResponse(GENERIC_SUCCESS);
        if (greeted && OffersStartTls(m_ReplyLines)) {
            // Credentials go only through the protected channel from here on.
            if (!StartTls())
                return false;
        } else if (!greeted) {
            // Only a refusal is worth a HELO; a lost or silent server is not asked again.
            if (m_LastFailure == ReplyFailure::Transport)
                return false;
            m_bAuthenticate = false;
        }
    }
    if (!greeted && !(Send("HELO " + hello + "\r\n") && ReadResponse(GENERIC_SUCCESS))) {
        Abort();
        return false;
    }
    m_bConnected = true;
    if (!m_bAuthenticate)
        return true;
    if (!Login()) {
        Abort();
        return false;
    }
    return true;
}

bool CSMTP::DeliverMessage(CMailMessage& message)
{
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
    const bool ok = Send("QUIT\r\n") && ReadResponse(QUIT_SUCCESS);
    Abort();
    return ok;
}

bool CSMTP::ComposeMessage(CMailMessage& message)
{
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
    if (!Send("MAIL From: <" + message.m_sFrom.toUtf8() + ">\r\n") || !ReadResponse(GENERIC_SUCCESS))
        return false;
    // A refused recipient is not an error of its own: the reply to DATA or to
    // the final dot decides.
    for (auto kind : {CMailMessage::TO, CMailMessage::CC, CMailMessage::BCC}) {
        QString address;
        QString name;
        for (int i = 0; message.RecipientAt(i, address, name, kind); ++i) {
            if (!Send("RCPT TO: <" + address.toUtf8() + ">\r\n"))
                return false;
            if (!ReadResponse(GENERIC_SUCCESS) && m_LastFailure == ReplyFailure::Transport)
                return false;
        }
    }
    if (!Send("DATA\r\n") || !ReadResponse(DATA_SUCCESS))
        return false;
    if (!Send(PrepareData(message.m_sHeader.toUtf8() + message.m_sBody.toUtf8()) + "\r\n.\r\n"))
        return false;
    return ReadResponse(GENERIC_SUCCESS);
}

bool CSMTP::Connect()
{
    // The server text is an authority: host, optionally ":port" ("[v6]:port" for IPv6).
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setAuthority(m_sServer.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        m_sError = QStringLiteral("Invalid SMTP server address");
        return false;
    }
    const int port = url.port(m_nPort);
    if (port <= 0) {
        m_sError = QStringLiteral("Invalid SMTP server address");
        return false;
    }

    m_ReplyBuffer.clear();
    m_ReplyLines.clear();
    m_pSocket = std::make_unique<QSslSocket>();
    if (!m_CaCertificates.isEmpty()) {
        QSslConfiguration config = m_pSocket->sslConfiguration();
        config.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_CaCertificates);
        m_pSocket->setSslConfiguration(config);
    }
    m_pSocket->connectToHost(url.host(), quint16(port));
    if (!m_pSocket->waitForConnected(int(m_Timeout.count()))) {
        switch (m_pSocket->error()) {
        case QAbstractSocket::SocketTimeoutError:
            m_sError = QStringLiteral("Timed out connecting to SMTP server");
            break;
        case QAbstractSocket::SocketResourceError:
            m_sError = QStringLiteral("Unable to create the socket.");
            break;
        default:
            m_sError = QStringLiteral("Unable to connect to SMTP server");
            break;
        }
        Abort();
        return false;
    }
    return true;
}

bool CSMTP::StartTls()
{
    if (!QSslSocket::supportsSsl()) {
        m_sError = QStringLiteral("The SMTP server offers TLS, but TLS is not available here");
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
    if (!m_pSocket->waitForEncrypted(int(m_Timeout.count()))) {
        QStringList reasons;
        for (const QSslError& error : m_pSocket->sslHandshakeErrors())
            reasons.append(error.errorString());
        if (reasons.isEmpty())
            reasons.append(m_pSocket->errorString());
        m_sError = QStringLiteral("TLS with SMTP server failed: ") + reasons.join(QStringLiteral("; "));
        Abort();
        return false;
    }
    if (!Send("EHLO " + LocalHostName() + "\r\n") || !ReadResponse(GENERIC_SUCCESS)) {
        Abort();
        return false;
    }
    return true;
}

bool CSMTP::Login()
{
    const CBase64 base64;
    return Send("AUTH LOGIN\r\n") && ReadResponse(AUTH_CHALLENGE)
        && Send(base64.EncodeBytes(m_sUserName.toUtf8()).toLatin1() + "\r\n")
        && ReadResponse(AUTH_CHALLENGE)
        && Send(base64.EncodeBytes(m_sPassword.toUtf8()).toLatin1() + "\r\n")
        && ReadResponse(AUTH_SUCCESS);
}

bool CSMTP::Send(const QByteArray& data)
{
    if (!m_pSocket || m_pSocket->write(data) != data.size()) {
        m_sError = kSocketError;
        m_LastFailure = ReplyFailure::Transport;
        Abort();
        return false;
    }
    // Each wait only needs some progress, so a large mail on a slow line is not cut off.
    while (m_pSocket->bytesToWrite() > 0 || m_pSocket->encryptedBytesToWrite() > 0) {
        if (!m_pSocket->waitForBytesWritten(int(m_Timeout.count()))) {
            m_sError = m_pSocket->error() == QAbstractSocket::SocketTimeoutError
                ? QStringLiteral("Timed out sending to SMTP server")
                : kSocketError;
            m_LastFailure = ReplyFailure::Transport;
            Abort();
            return false;
        }
    }
    return true;
}

bool CSMTP::TakeReply(QByteArray& received, QList<QByteArray>& lines, int& code)
{
    qsizetype end;
    while ((end = received.indexOf('\n')) >= 0) {
        QByteArray line = received.left(end);
        received.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        if (!IsContinuation(line)) {
            bool isNumber = false;
            code = line.left(3).toInt(&isNumber);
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
        if (line.mid(4).trimmed().compare("STARTTLS", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool CSMTP::ReadResponse(eResponse kind)
{
    m_ReplyLines.clear();
    m_LastFailure = ReplyFailure::Transport;
    if (!m_pSocket) {
        m_sError = kSocketError;
        return false;
    }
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
            m_sError = QStringLiteral("%1:%2").arg(code).arg(QLatin1StringView(expected.text));
            return false;
        }
        if (received > kMaxReplyBytes) {
            m_sError = QStringLiteral("SMTP server reply too long");
            Abort();
            return false;
        }
        if (m_pSocket->bytesAvailable() == 0 && !m_pSocket->waitForReadyRead(int(deadline.remainingTime()))) {
            m_sError = deadline.hasExpired() ? QStringLiteral("SMTP server did not reply in time") : kSocketError;
            Abort();
            return false;
        }
        const QByteArray chunk = m_pSocket->readAll();
        received += chunk.size();
        m_ReplyBuffer += chunk;
    }
}

void CSMTP::Abort()
{
    if (m_pSocket) {
        m_pSocket->abort();
        m_pSocket.reset();
    }
    m_ReplyBuffer.clear();
    m_bConnected = false;
}
