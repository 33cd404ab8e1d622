// The client against a real SMTP server (aiosmtpd from Debian's
// python3-aiosmtpd) on loopback; the server parses what it receives with
// Python's own MIME parser and reports it as JSON.
#include "mail/mimemessage.h"
#include "mail/smtp.h"
#include "mail/textplain.h"
#include "testcertificates.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

// The password contains a space, and the server receives it through the environment rather than
// the command line. A successful login therefore shows that the whole string, space included,
// reached the server unchanged.
const QString kUser = QStringLiteral("user@example.org");
const QString kPassword = QStringLiteral("s3cret pass");

// Debian's interpreter, which is where python3-aiosmtpd installs.
QString Python()
{
    // The fixed Debian path is preferred. The fallback searches PATH and returns an empty string
    // when no python3 is found, and PeerAvailable treats that as unavailable.
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable() ? system : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

bool PeerAvailable()
{
    // The static lambda runs once per process, so the 30 second import probe is paid at most once
    // however many tests call this. A timeout, a crash or a non-zero exit from the import all
    // count as unavailable.
    static const bool available = [] {
        if (Python().isEmpty())
            return false;
        QProcess probe;
        probe.start(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd.smtp")});
        return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }();
    return available;
}

// Runs the Python SMTP server script as a child process writing into its own temporary directory.
// The test reads the results back from the JSON files it leaves there. Members are destroyed in
// reverse order, so m_dir is removed only after m_process is gone.
class SmtpPeer
{
public:
    // A server that is still running is killed rather than asked to stop, and the wait is capped
    // at 5 seconds so a stuck child cannot hang the test.
    ~SmtpPeer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Empty on success, else why the server did not come up.
    QString Start(const QStringList& options)
    {
        // The server gets the expected password through SMTPPEER_PASSWORD. The account name, when
        // needed, comes through the options as --user.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SMTPPEER_PASSWORD"), kPassword);
        m_process.setProcessEnvironment(environment);
        // DVR_SOURCE_DIR is a compile-time string pasted into the script path. The caller's
        // options follow --outdir, so a test only adds server switches.
        m_process.start(Python(), QStringList{QStringLiteral(DVR_SOURCE_DIR "/tests/mail/smtppeer.py"),
                                              QStringLiteral("--outdir"), m_dir.path()}
                                      + options);
        // The loop stops only once a whole line is buffered, and each wait can last up to 30
        // seconds. If nothing arrives in that time, the error text carries whatever the script
        // wrote to stderr.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QStringLiteral("SMTP peer did not start: ") + QString::fromUtf8(m_process.readAllStandardError());
        }
        const QByteArray line = m_process.readLine().trimmed();
        // The first line must look like "PORT 2525": mid(5) skips "PORT " and leaves "2525". Text
        // that is not a number gives port 0.
        if (!line.startsWith("PORT "))
            return QStringLiteral("unexpected output: ") + QString::fromUtf8(line);
        m_nPort = line.mid(5).toUShort();
        return {};
    }

    // The default is numeric loopback. The TLS tests pass "localhost" instead, because that is the
    // only name the test certificate carries.
    QString Address(const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return host + u':' + QString::number(m_nPort);
    }

    // What the server made of the n-th message it accepted (from 1).
    std::optional<QJsonObject> Message(int n) const
    {
        QFile file(m_dir.filePath(QStringLiteral("message%1.json").arg(n)));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // auth.jsonl holds one JSON object per line, one for each login attempt, in the order they
    // happened. A missing file gives an empty list, which the failed-TLS cases rely on to show no
    // login was tried.
    QList<QJsonObject> LoginAttempts() const
    {
        QList<QJsonObject> attempts;
        QFile file(m_dir.filePath(QStringLiteral("auth.jsonl")));
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd())
                attempts.append(QJsonDocument::fromJson(file.readLine()).object());
        }
        return attempts;
    }

    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_nPort = 0;
};

class SmtpInteropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PeerAvailable())
            GTEST_SKIP() << "python3 with aiosmtpd (Debian package python3-aiosmtpd) is not installed";
    }

    // Every test passes the port inside the "host:port" server string, so the 25 here is not the
    // peer's port. The 10 second timeout keeps a stalled exchange from blocking the suite.
    static std::unique_ptr<CSMTP> Client(const QString& server)
    {
        auto client = std::make_unique<CSMTP>(server, 25);
        client->SetTimeout(10s);
        return client;
    }

    // CRLF is folded to LF on both sides of a comparison, so body checks ignore how line endings
    // come back from Python's parser.
    static QByteArray Lf(QByteArray text) { return text.replace("\r\n", "\n"); }
};

TEST_F(SmtpInteropTest, PlainSessionWithAttachment)
{
    SmtpPeer peer;
    const QString error = peer.Start({});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QTemporaryDir files;
    // The fixed seed 42 makes the 1000 arbitrary bytes the same on every run. Any mismatch after
    // base64 decoding is therefore reproducible.
    QByteArray attachment(1000, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (char& b : attachment)
        b = char(random.bounded(256));
    const QString attachmentPath = files.filePath(QStringLiteral("clip.bin"));
    {
        QFile file(attachmentPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(attachment);
    }

    // The lines ".", ".foo" and ".." exercise SMTP dot-stuffing. The repeated phrase is 12 × 12 =
    // 144 characters on one line, longer than the 76-column wrap.
    const QString text = QStringLiteral("Sensor 3 went off.\r\n.\r\n.foo\r\n..\r\n")
        + QStringLiteral("a long line ").repeated(12) + QStringLiteral("\r\nEnd.");
    CMIMEMessage mail;
    mail.m_sFrom = QStringLiteral("dvr@example.org");
    mail.m_sSubject = QStringLiteral("Interop test");
    mail.m_sBody = text;
    // Recipients in one list are separated by ';', and a display name such as "Ann" is kept for
    // the header.
    mail.AppendRecipientList(QStringLiteral("Ann <ann@example.org>;bob@example.org"), CMailMessage::TO);
    mail.AppendRecipientList(QStringLiteral("cc@example.org"), CMailMessage::CC);
    // The BCC address must appear in the envelope (rcpt_tos) but in no header, as the checks below
    // verify.
    mail.AppendRecipientList(QStringLiteral("hidden@example.org"), CMailMessage::BCC);
    mail.AppendMimePart(attachmentPath, CMIMEMessage::APPLICATION_OCTETSTREAM, QString(), CMIMEMessage::BASE64, true);

    auto client = Client(peer.Address());
    ASSERT_TRUE(client->OpenConnection()) << client->LastErrorText().toStdString();
    ASSERT_TRUE(client->DeliverMessage(mail)) << client->LastErrorText().toStdString();
    EXPECT_TRUE(client->CloseConnection()) << client->LastErrorText().toStdString();

    const std::optional<QJsonObject> got = peer.Message(1);
    ASSERT_TRUE(got.has_value());
    const QJsonObject& m = *got;
    EXPECT_EQ(m[u"mail_from"].toString(), QStringLiteral("dvr@example.org"));
    // The envelope lists the To recipients, then Cc, then Bcc.
    EXPECT_EQ(m[u"rcpt_tos"].toArray(), (QJsonArray{"ann@example.org", "bob@example.org", "cc@example.org",
                                                    "hidden@example.org"}));
    // No account was set, so the server saw no login and reports null.
    EXPECT_TRUE(m[u"login"].isNull());
    EXPECT_FALSE(m[u"tls"].toBool());
    EXPECT_EQ(m[u"multipart"].toString(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(m[u"defects"].toArray(), QJsonArray());

    const QJsonObject headers = m[u"headers"].toObject();
    EXPECT_EQ(headers[u"Subject"].toString(), QStringLiteral("Interop test"));
    EXPECT_EQ(headers[u"From"].toString(), QStringLiteral("dvr@example.org"));
    EXPECT_EQ(headers[u"To"].toString(), QStringLiteral("Ann <ann@example.org>, bob@example.org"));
    EXPECT_EQ(headers[u"Cc"].toString(), QStringLiteral("cc@example.org"));
    EXPECT_FALSE(headers.contains(u"Bcc"));
    for (const QString& name : headers.keys())
        EXPECT_FALSE(headers[name].toString().contains(QStringLiteral("hidden"))) << name.toStdString();
    // Only the year of the client's own timestamp is checked, so the Date format itself is left to
    // the defects list.
    EXPECT_TRUE(headers[u"Date"].toString().contains(QString::number(mail.m_tDateTime.date().year())));

    const QJsonArray parts = m[u"parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    const QJsonObject textPart = parts[0].toObject();
    EXPECT_EQ(textPart[u"content_type"].toString(), QStringLiteral("text/plain"));
    const QByteArray receivedText = QByteArray::fromBase64(textPart[u"data"].toString().toLatin1());
    // The expected body is produced by the same wrapping call at width 76. This checks transport
    // and decoding, not the wrapping rules.
    EXPECT_EQ(Lf(receivedText), Lf(CTextPlain(0, 76).WrapText(text).toUtf8()));
    // The dot-only and dot-leading lines come back unchanged, so any stuffing added on the wire
    // was removed by the server.
    EXPECT_TRUE(Lf(receivedText).contains("\n.\n.foo\n..\n"));
    EXPECT_EQ(textPart[u"defects"].toArray(), QJsonArray());

    const QJsonObject filePart = parts[1].toObject();
    EXPECT_EQ(filePart[u"content_type"].toString(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(filePart[u"filename"].toString(), QStringLiteral("clip.bin"));
    EXPECT_EQ(QByteArray::fromBase64(filePart[u"data"].toString().toLatin1()), attachment);
    EXPECT_EQ(filePart[u"defects"].toArray(), QJsonArray());
}

TEST_F(SmtpInteropTest, AuthLogin)
{
    SmtpPeer peer;
    // --user makes the server require a login for this account.
    const QString error = peer.Start({QStringLiteral("--user"), kUser});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    struct Case {
        const char* name;
        QString password;
        bool ok;
    } cases[] = {{"right password", kPassword, true}, {"wrong password", QStringLiteral("guess"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor gets an address where no peer is listening. The connection can only
        // succeed if the server given to SetAccount is the one used.
        auto client = Client(QStringLiteral("192.0.2.1"));
        client->SetAccount(peer.Address(), 25, kUser, c.password);
        EXPECT_EQ(client->OpenConnection(), c.ok) << client->LastErrorText().toStdString();
        if (!c.ok) {
            // The error text is the server's reply code and message joined by ':'.
            EXPECT_EQ(client->LastErrorText(), QStringLiteral("535:failed to authenticate"));
            continue;
        }
        CMIMEMessage mail;
        mail.m_sFrom = kUser;
        mail.m_sSubject = QStringLiteral("Login test");
        mail.m_sBody = QStringLiteral("Hello");
        mail.AppendRecipient(QStringLiteral("ann@example.org"));
        ASSERT_TRUE(client->DeliverMessage(mail)) << client->LastErrorText().toStdString();
        EXPECT_TRUE(client->CloseConnection());
        // Only the right-password case gets here, so the first stored message is the one from this
        // session.
        const std::optional<QJsonObject> got = peer.Message(1);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ((*got)[u"login"].toString(), kUser);
        EXPECT_FALSE((*got)[u"tls"].toBool());
    }
    const QList<QJsonObject> attempts = peer.LoginAttempts();
    // There is one attempt per case, in case order: the good login first, then the rejected one.
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(attempts[0][u"mechanism"].toString(), QStringLiteral("LOGIN"));
    EXPECT_EQ(attempts[0][u"login"].toString(), kUser);
    EXPECT_TRUE(attempts[0][u"ok"].toBool());
    EXPECT_FALSE(attempts[1][u"ok"].toBool());
}

TEST_F(SmtpInteropTest, StartTlsBeforeLogin)
{
    QTemporaryDir pki;
    TestCertificates certificates;
    // The server certificate is issued for "localhost" only, which the name-mismatch case depends
    // on.
    const QString pkiError = MakeTestCertificates(pki.path(), {QStringLiteral("localhost")}, certificates);
    ASSERT_TRUE(pkiError.isEmpty()) << pkiError.toStdString();

    struct Case {
        const char* name;
        QString host;
        bool trustAuthority;
        bool ok;
    } cases[] = {
        {"trusted certificate", QStringLiteral("localhost"), true, true},
        {"unknown authority", QStringLiteral("localhost"), false, false},
        {"name not in the certificate", QStringLiteral("127.0.0.1"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpPeer peer;
        const QString error = peer.Start({QStringLiteral("--user"), kUser, QStringLiteral("--cert"),
                                          certificates.serverChainPath, QStringLiteral("--key"),
                                          certificates.serverKeyPath});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

        auto client = Client(peer.Address(c.host));
        // Constructor and account get the same host, so the name checked against the certificate
        // is always c.host.
        client->SetAccount(peer.Address(c.host), 25, kUser, kPassword);
        if (c.trustAuthority)
            client->SetCaCertificates({certificates.authority});
        const bool opened = client->OpenConnection();
        EXPECT_EQ(opened, c.ok) << client->LastErrorText().toStdString();
        if (!c.ok) {
            EXPECT_TRUE(client->LastErrorText().startsWith(QStringLiteral("TLS with SMTP server failed: ")))
                << client->LastErrorText().toStdString();
            // A failed handshake must not echo the credentials into the error text.
            EXPECT_FALSE(client->LastErrorText().contains(kPassword));
            // The credentials never left the client.
            EXPECT_TRUE(peer.LoginAttempts().isEmpty());
            continue;
        }
        CMIMEMessage mail;
        mail.m_sFrom = kUser;
        mail.m_sSubject = QStringLiteral("TLS test");
        mail.m_sBody = QStringLiteral("Over TLS");
        mail.AppendRecipient(QStringLiteral("ann@example.org"));
        ASSERT_TRUE(client->DeliverMessage(mail)) << client->LastErrorText().toStdString();
        EXPECT_TRUE(client->CloseConnection());
        const std::optional<QJsonObject> got = peer.Message(1);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE((*got)[u"tls"].toBool());
        EXPECT_EQ((*got)[u"login"].toString(), kUser);
        // Exactly one login was recorded, and the server marks it as made over TLS. This shows
        // that STARTTLS came before AUTH.
        const QList<QJsonObject> attempts = peer.LoginAttempts();
        ASSERT_EQ(attempts.size(), 1);
        EXPECT_TRUE(attempts[0][u"tls"].toBool());
        EXPECT_TRUE(attempts[0][u"ok"].toBool());
    }
}

TEST_F(SmtpInteropTest, TextOutsideAsciiArrivesIntact)
{
    SmtpPeer peer;
    const QString error = peer.Start({});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QTemporaryDir files;
    // The file name mixes non-ASCII characters with a space, and the check at the end expects it
    // back exactly.
    const QString attachmentPath = files.filePath(QStringLiteral("録画 1.bin"));
    {
        QFile file(attachmentPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("clip");
    }
    const QString subject = QStringLiteral("DVR 테스트 메일 — 録画機のテストメールです。センサー警報、映像消失");
    // The 2000 'x' characters contain no break point, so wrapping has to deal with a single word
    // far wider than 76 columns.
    const QString body = QStringLiteral("센서 경보\r\n") + QString(2000, u'x') + QStringLiteral("\r\nEnd.");
    CMIMEMessage mail;
    mail.m_sFrom = QStringLiteral("dvr@example.org");
    mail.m_sSubject = subject;
    mail.m_sBody = body;
    // No space precedes '<' here, yet the parsed header shows one, so the comparison below expects
    // the normalized form.
    mail.AppendRecipientList(QStringLiteral("山田 太郎<yamada@example.jp>"), CMailMessage::TO);
    mail.AppendMimePart(attachmentPath, CMIMEMessage::APPLICATION_OCTETSTREAM, QString(), CMIMEMessage::BASE64, true);

    auto client = Client(peer.Address());
    ASSERT_TRUE(client->OpenConnection()) << client->LastErrorText().toStdString();
    ASSERT_TRUE(client->DeliverMessage(mail)) << client->LastErrorText().toStdString();
    EXPECT_TRUE(client->CloseConnection());

    const std::optional<QJsonObject> got = peer.Message(1);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ((*got)[u"defects"].toArray(), QJsonArray());
    const QJsonObject headers = (*got)[u"headers"].toObject();
    EXPECT_EQ(headers[u"Subject"].toString(), subject);
    EXPECT_EQ(headers[u"To"].toString(), QStringLiteral("山田 太郎 <yamada@example.jp>"));
    const QJsonArray parts = (*got)[u"parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    const QByteArray text = QByteArray::fromBase64(parts[0].toObject()[u"data"].toString().toLatin1());
    // As in the first test, the expected body comes from the client's own wrapping, with line
    // endings folded to LF on both sides.
    EXPECT_EQ(Lf(text), Lf(CTextPlain(0, 76).WrapText(body).toUtf8()));
    EXPECT_EQ(parts[0].toObject()[u"defects"].toArray(), QJsonArray());
    EXPECT_EQ(parts[1].toObject()[u"filename"].toString(), QStringLiteral("録画 1.bin"));
}

TEST_F(SmtpInteropTest, StartTlsWithoutLoginAndRequiredTls)
{
    QTemporaryDir pki;
    TestCertificates certificates;
    const QString pkiError = MakeTestCertificates(pki.path(), {QStringLiteral("localhost")}, certificates);
    ASSERT_TRUE(pkiError.isEmpty()) << pkiError.toStdString();

    struct Case {
        const char* name;
        bool serverTls;
        bool requireTls;
        bool ok;
    } cases[] = {
        {"offered, taken without a login", true, false, true},
        {"offered and required", true, true, true},
        {"required, not offered", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpPeer peer;
        QStringList options;
        // Without --cert and --key the server offers no STARTTLS, which is the "required, not
        // offered" case.
        if (c.serverTls)
            options << QStringLiteral("--cert") << certificates.serverChainPath << QStringLiteral("--key")
                    << certificates.serverKeyPath;
        const QString error = peer.Start(options);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

        // No SetAccount is called in this test, so any TLS here is taken without a login following
        // it.
        auto client = Client(peer.Address(QStringLiteral("localhost")));
        client->SetCaCertificates({certificates.authority});
        client->SetRequireTls(c.requireTls);
        const bool opened = client->OpenConnection();
        EXPECT_EQ(opened, c.ok) << client->LastErrorText().toStdString();
        // Branching on the actual result keeps an unexpected failure in a passing case from going
        // on to DeliverMessage. The mismatch is already reported above.
        if (!opened) {
            EXPECT_EQ(client->LastErrorText(), QStringLiteral("The SMTP server offers no encrypted connection"));
            continue;
        }
        CMIMEMessage mail;
        mail.m_sFrom = QStringLiteral("dvr@example.org");
        mail.m_sSubject = QStringLiteral("TLS test");
        mail.m_sBody = QStringLiteral("Over TLS");
        mail.AppendRecipient(QStringLiteral("ann@example.org"));
        ASSERT_TRUE(client->DeliverMessage(mail)) << client->LastErrorText().toStdString();
        EXPECT_TRUE(client->CloseConnection());
        const std::optional<QJsonObject> got = peer.Message(1);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE((*got)[u"tls"].toBool());
        // A message that arrives over TLS with a null login shows the client upgraded the
        // connection even with no credentials to protect.
        EXPECT_TRUE((*got)[u"login"].isNull());
    }
}

} // namespace
