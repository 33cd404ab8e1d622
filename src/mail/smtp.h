#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <chrono>
#include <memory>

class CMailMessage;
class QSslSocket;

// Delivers mails to one SMTP server over a blocking connection, logging in
// with AUTH LOGIN when an account is set. Every call blocks the calling
// thread for at most the time-out per step; every failure leaves a short
// English text in LastErrorText().
class CSMTP
{
public:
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

    bool OpenConnection();
    bool DeliverMessage(CMailMessage& message);
    bool CloseConnection();
    QString LastErrorText() const { return m_sError; }
    bool IsConnected() const { return m_bConnected; }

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

    bool Connect();
    bool StartTls();
    bool Login();
    bool Send(const QByteArray& data);
    bool ReadResponse(eResponse kind);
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
};
