#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class CMailMessage;
class QDeadlineTimer;
class QSslSocket;

// Delivers mails to one SMTP server over a blocking connection, logging in
// with AUTH LOGIN when an account is set. The connection is encrypted
// whenever the server offers STARTTLS, and from the start when the server
// text names port 465. Every call blocks the calling thread for at most the
// time-out per step; every failure leaves a short English text in
// LastErrorText(), the step it happened in and the server's own reply.
class CSMTP
{
public:
    // The steps of the dialogue, in their order.
    enum class Step { None, Connect, Greeting, Hello, Tls, Login, Sender, Recipient, Data, Message, Quit };

    enum eResponse {
        GENERIC_SUCCESS = 0,
        CONNECT_SUCCESS,
        DATA_SUCCESS,
        QUIT_SUCCESS,
        AUTH_SUCCESS,
        AUTH_CHALLENGE,
        TLS_READY,
        LAST_RESPONSE
    };

    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    // server may carry a port ("mail.example.org:587"); port is used otherwise.
    explicit CSMTP(const QString& server, quint16 port = 25);
    virtual ~CSMTP();
    CSMTP(const CSMTP&) = delete;
    CSMTP& operator=(const CSMTP&) = delete;

    // Ignored when server is empty. A user name makes the connection log in.
    void SetAccount(const QString& server, quint16 port, const QString& user, const QString& password);
    // Time allowed for connecting and for each reply or send.
    void SetTimeout(std::chrono::milliseconds timeout);
    // Certificates trusted besides the system's roots when the server offers TLS.
    void SetCaCertificates(const QList<QSslCertificate>& certificates);
    // With this set, a server that offers no TLS gets neither the login nor a mail.
    void SetRequireTls(bool require) { m_bRequireTls = require; }
    // Safe from any thread: the call under way fails with "Cancelled" within
    // a tenth of a second, and so does every later one.
    void Cancel() { m_bCancelled = true; }

    bool OpenConnection();
    bool DeliverMessage(CMailMessage& message);
    bool CloseConnection();
    QString LastErrorText() const { return m_sError; }
    bool IsConnected() const { return m_bConnected; }
    // Where the last failure happened, whether it was the time-out, and the
    // server's reply to that step (lines joined by "\n"; empty when the
    // server sent none).
    Step FailedStep() const { return m_FailedStep; }
    bool TimedOut() const { return m_bTimedOut; }
    QString FailedReply() const { return m_sFailedReply; }
    // The recipients the server refused in the last delivery, each
    // "address: reply".
    QStringList RefusedRecipients() const { return m_RefusedRecipients; }

    // Takes the lines of one reply ("ddd-text" lines, then "ddd text") from
    // the front of the bytes received so far and appends them, without their
    // line ends, to lines. True when the reply is complete: code is then the
    // number of its last line, 0 when it has none. False when more bytes are
    // needed; the lines taken so far stay taken.
    static bool TakeReply(QByteArray& received, QList<QByteArray>& lines, int& code);
    // Whether a reply to EHLO offers STARTTLS.
    static bool OffersStartTls(const QList<QByteArray>& ehloReply);

protected:
    virtual bool ComposeMessage(CMailMessage& message);
    virtual bool SendPrepared(CMailMessage& message);

private:
    enum class ReplyFailure { None, Code, Transport };
    enum class WaitEnd { Done, TimedOut, Cancelled, Failed };

    bool Connect();
    bool Hello();
    bool StartTls();
    bool WaitEncrypted();
    bool Login();
    bool Send(const QByteArray& data);
    bool ReadResponse(eResponse kind);
    // After a refused transaction step: a clean start for the next mail. The
    // failure it follows keeps its texts.
    void Reset();
    // Runs this thread's events until done() holds, the deadline passes, the
    // socket fails or Cancel() is called.
    WaitEnd Await(const std::function<bool()>& done, const QDeadlineTimer& deadline);
    // Records a failure of the current step; false.
    bool Fail(const QString& text, bool timedOut = false);
    // Drops the connection after a failure; the error text stays.
    void Abort();

    QString m_sError = QStringLiteral("OK");
    bool m_bConnected = false;
    quint16 m_nPort;
    QString m_sUserName;
    QString m_sPassword;
    QString m_sServer;
    std::unique_ptr<QSslSocket> m_pSocket;
    bool m_bAuthenticate = false;
    QByteArray m_ReplyBuffer;        // received bytes not yet taken as reply lines
    QList<QByteArray> m_ReplyLines;  // the last complete reply
    ReplyFailure m_LastFailure = ReplyFailure::None;
    std::chrono::milliseconds m_Timeout = kDefaultTimeout;
    QList<QSslCertificate> m_CaCertificates;
    bool m_bRequireTls = false;
    bool m_bImplicitTls = false;
    std::atomic<bool> m_bCancelled{false};
    Step m_Step = Step::None;
    Step m_FailedStep = Step::None;
    bool m_bTimedOut = false;
    QString m_sFailedReply;
    QStringList m_RefusedRecipients;
};
