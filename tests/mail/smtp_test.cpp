/*
 * Drives CSMTP against ScriptedSmtpServer through each stage of a session. It covers opening
 * (greeting, EHLO falling back to HELO, STARTTLS, AUTH LOGIN), closing with QUIT, and delivery
 * (MAIL, one RCPT per recipient, DATA, dot-stuffed data, RSET after a refusal). Each case scripts
 * the server's replies, opens a client through Client, and compares the error text, failed step
 * and server reply with the exact command lines the server recorded. Cases that expect silence use
 * kShortTimeout so they end quickly; the rest use a long time-out so a loaded machine does not
 * fail them.
 */
#include "mail/mimemessage.h"
#include "mail/smtp.h"
#include "scriptedsmtpserver.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace {

using Reply = ScriptedSmtpServer::Reply;
using namespace std::chrono_literals;

const Reply kGreeting{"220 scripted ESMTP\r\n"};
const Reply kOk{"250 OK\r\n"};
const Reply kBye{"221 bye\r\n"};
const Reply kGoAhead{"354 end with <CRLF>.<CRLF>\r\n"};
// An empty reply; the server closes the connection at that step.
const Reply kClose{};

// The hello line the client is expected to send: the verb, a blank, and at most the first 80 bytes
// of the local host name in UTF-8.
QByteArray Hello(const char* verb)
{
    return QByteArray(verb) + ' ' + QHostInfo::localHostName().toUtf8().left(80);
}

// For cases that wait out the time-out: short, yet long enough for a scripted
// reply on a loaded machine.
constexpr std::chrono::milliseconds kShortTimeout = 1s;

// Builds a client for the scripted server. The port argument 1 gives way to the port in the
// Address text, as ServerTextAndPort shows. With a user, SetAccount repeats the same server and
// sets a password holding a colon and a blank.
std::unique_ptr<CSMTP> Client(const ScriptedSmtpServer& server, const QString& user = QString(),
                              std::chrono::milliseconds timeout = 5s)
{
    auto client = std::make_unique<CSMTP>(server.Address(), 1);
    if (!user.isEmpty())
        client->SetAccount(server.Address(), 1, user, QStringLiteral("pa:ss word"));
    client->SetTimeout(timeout);
    return client;
}

CMailMessage PlainMail(const QString& body)
{
    CMailMessage mail;
    mail.m_sFrom = QStringLiteral("dvr@example.org");
    mail.m_sSubject = QStringLiteral("Test");
    mail.AppendRecipient(QStringLiteral("ann@example.org"));
    mail.m_sBody = body;
    return mail;
}

// Greeting, EHLO, MAIL, one RCPT, DATA, the data, QUIT.
QList<Reply> PlainSessionScript()
{
    // Seven replies for seven steps. There is one RCPT because PlainMail has one recipient, and
    // the data counts as a step of its own that gets '250 queued'.
    return {kGreeting, kOk, kOk, kOk, kGoAhead, {"250 queued\r\n"}, kBye};
}

// Opening needs a 220 greeting, which may arrive whole, in pieces or over several lines. Anything
// else, including a close, reads as 'Server didn't respond.' before any command goes out. A
// refused EHLO falls back to HELO, and with a user but only HELO accepted the client does not try
// to log in. A refused HELO reports the server's code before the message.
TEST(SmtpOpenTest, GreetingAndHello)
{
    struct Case {
        const char* name;
        QList<Reply> script;
        QString user;
        bool ok;
        QString error;  // checked on failure only
        QList<QByteArray> commands;
    } cases[] = {
        {"greeting not 220", {{"554 no service here\r\n"}}, {}, false, "Server didn't respond.", {}},
        {"not an SMTP server", {{"HTTP/1.1 400 Bad Request\r\n"}}, {}, false, "Server didn't respond.", {}},
        {"closed before greeting", {kClose}, {}, false, "Server didn't respond.", {}},
        {"greeting in pieces", {{"22", "0 rea", "dy\r\n"}, kOk, kBye}, {}, true, {}, {Hello("EHLO")}},
        {"multi-line greeting", {{"220-first\r\n", "220 second\r\n"}, kOk, kBye}, {}, true, {}, {Hello("EHLO")}},
        {"EHLO refused, HELO accepted", {kGreeting, {"502 not here\r\n"}, kOk, kBye}, {}, true, {},
         {Hello("EHLO"), Hello("HELO")}},
        {"HELO refused", {kGreeting, {"500 what\r\n"}, {"501 who are you\r\n"}}, {}, false,
         "501:SMTP server error", {Hello("EHLO"), Hello("HELO")}},
        {"EHLO refused, HELO accepted: no login", {kGreeting, {"502 not here\r\n"}, kOk, kBye},
         "user@example.org", true, {}, {Hello("EHLO"), Hello("HELO")}},
        {"EHLO and HELO refused", {kGreeting, {"502 no\r\n"}, {"502 no\r\n"}}, "user@example.org", false,
         "502:SMTP server error", {Hello("EHLO"), Hello("HELO")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        auto client = Client(server, c.user);
        EXPECT_EQ(client->OpenConnection(), c.ok);
        EXPECT_EQ(client->IsConnected(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(client->LastErrorText(), c.error);
        }
        // An empty list means the client never got as far as EHLO.
        EXPECT_EQ(server.Received(), c.commands);
    }
}

// With AUTH LOGIN offered, the client sends AUTH LOGIN, then the user and the password as base64
// lines, one per 334 reply. The second EHLO piece ends partway through a line, so the client must
// join a reply across reads. A second OpenConnection on an open client succeeds without sending
// anything.
TEST(SmtpOpenTest, LogsInWithBase64UserAndPassword)
{
    // The EHLO reply comes in pieces, one of them splitting a line.
    ScriptedSmtpServer server({kGreeting,
                               {"250-scripted.exa", "mple\r\n250-AUTH LOGIN\r\n", "250 HELP\r\n"},
                               {"334 VXNlcm5hbWU6\r\n"},
                               {"334 UGFzc3dvcmQ6\r\n"},
                               {"235 2.7.0 Authentication successful\r\n"},
                               kBye});
    auto client = Client(server, QStringLiteral("user@example.org"));
    ASSERT_TRUE(client->OpenConnection()) << client->LastErrorText().toStdString();
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(server.Received(), (QList<QByteArray>{Hello("EHLO"), "AUTH LOGIN", "dXNlckBleGFtcGxlLm9yZw==",
                                                   "cGE6c3Mgd29yZA=="}));
    // Opening an open connection says nothing more.
    EXPECT_TRUE(client->OpenConnection());
    EXPECT_EQ(server.Received().size(), 4);
}

// A refusal at any login step fails opening with the server's code before 'failed to authenticate'
// and leaves the client disconnected. DeliverMessage then refuses before sending anything.
// commands counts EHLO plus each login line sent before the refusal.
TEST(SmtpOpenTest, FailedLoginDropsTheConnection)
{
    const Reply ehlo{"250-scripted\r\n250 AUTH LOGIN\r\n"};
    struct Case {
        const char* name;
        QList<Reply> script;
        QString error;
        int commands;
    } cases[] = {
        {"AUTH refused", {kGreeting, ehlo, {"504 unrecognised\r\n"}}, "504:failed to authenticate", 2},
        {"user refused", {kGreeting, ehlo, {"334 VXNlcm5hbWU6\r\n"}, {"535 no\r\n"}}, "535:failed to authenticate", 3},
        {"password refused",
         {kGreeting, ehlo, {"334 VXNlcm5hbWU6\r\n"}, {"334 UGFzc3dvcmQ6\r\n"}, {"535 5.7.8 invalid\r\n"}},
         "535:failed to authenticate", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        auto client = Client(server, QStringLiteral("user@example.org"));
        EXPECT_FALSE(client->OpenConnection());
        EXPECT_EQ(client->LastErrorText(), c.error);
        EXPECT_EQ(server.Received().size(), c.commands);
        // The socket is gone, so the client must not claim a connection.
        EXPECT_FALSE(client->IsConnected());
        CMailMessage mail = PlainMail(QStringLiteral("x"));
        EXPECT_FALSE(client->DeliverMessage(mail));
        EXPECT_EQ(client->LastErrorText(), QStringLiteral("Must be connected"));
    }
}

// FailedStep, TimedOut and FailedReply tell which stage failed and with what words. The reply is
// the server's line without CRLF, and it is empty when nothing came. An empty script sends no
// greeting, so the wait times out at Greeting. STARTTLS offered in EHLO is taken even without a
// user, so its refusal fails at Tls.
TEST(SmtpOpenTest, FailureNamesItsStepAndTheServersWords)
{
    using Step = CSMTP::Step;
    const Reply ehlo{"250-scripted\r\n250 AUTH LOGIN\r\n"};
    struct Case {
        const char* name;
        QList<Reply> script;
        QString user;
        Step step;
        bool timedOut;
        QString reply;
    } cases[] = {
        {"greeting refused", {{"554 5.7.1 go away\r\n"}}, {}, Step::Greeting, false, "554 5.7.1 go away"},
        {"greeting never comes", {}, {}, Step::Greeting, true, {}},
        {"hello refused", {kGreeting, {"500 no\r\n"}, {"501 who are you\r\n"}}, {}, Step::Hello, false,
         "501 who are you"},
        {"login refused",
         {kGreeting, ehlo, {"334 VXNlcm5hbWU6\r\n"}, {"334 UGFzc3dvcmQ6\r\n"}, {"535 5.7.8 bad credentials\r\n"}},
         "user@example.org", Step::Login, false, "535 5.7.8 bad credentials"},
        {"STARTTLS refused", {kGreeting, {"250-scripted\r\n250 STARTTLS\r\n"}, {"454 4.7.0 not now\r\n"}}, {},
         Step::Tls, false, "454 4.7.0 not now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        auto client = Client(server, c.user, kShortTimeout);
        EXPECT_FALSE(client->OpenConnection());
        EXPECT_EQ(client->FailedStep(), c.step);
        EXPECT_EQ(client->TimedOut(), c.timedOut);
        EXPECT_EQ(client->FailedReply(), c.reply);
    }

    // Port 0 is rejected as an invalid address, and that failure is recorded as the Connect step.
    CSMTP unreachable(QStringLiteral("mail.example.org:0"), 25);
    EXPECT_FALSE(unreachable.OpenConnection());
    EXPECT_EQ(unreachable.FailedStep(), Step::Connect);
}

// The peer answers STARTTLS with 220 but never speaks TLS, so the handshake fails. STARTTLS is
// still the second command, although no user is set.
TEST(SmtpOpenTest, OfferedTlsIsTakenAlsoWithoutLogin)
{
    ScriptedSmtpServer server({kGreeting, {"250-scripted\r\n250 STARTTLS\r\n"}, {"220 go ahead\r\n"}});
    auto client = Client(server, {}, kShortTimeout);
    EXPECT_FALSE(client->OpenConnection());
    EXPECT_TRUE(client->LastErrorText().startsWith("TLS with SMTP server failed: "))
        << client->LastErrorText().toStdString();
    EXPECT_EQ(server.Received().value(1), "STARTTLS");
}

// With SetRequireTls, a server that offers no STARTTLS, or one that only accepts HELO, makes
// opening fail at Tls right after the hello. No AUTH or MAIL is sent.
TEST(SmtpOpenTest, RequiredTlsThatIsNotOfferedSendsNoLoginAndNoMail)
{
    struct Case {
        const char* name;
        QList<Reply> script;
        QList<QByteArray> commands;
    } cases[] = {
        {"EHLO without STARTTLS", {kGreeting, {"250-scripted\r\n250 AUTH LOGIN\r\n"}, kBye}, {Hello("EHLO")}},
        {"only HELO", {kGreeting, {"502 no\r\n"}, kOk, kBye}, {Hello("EHLO"), Hello("HELO")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        auto client = Client(server, QStringLiteral("user@example.org"));
        client->SetRequireTls(true);
        EXPECT_FALSE(client->OpenConnection());
        EXPECT_EQ(client->LastErrorText(), QStringLiteral("The SMTP server offers no encrypted connection"));
        EXPECT_EQ(client->FailedStep(), CSMTP::Step::Tls);
        EXPECT_FALSE(client->IsConnected());
        EXPECT_EQ(server.Received(), c.commands);
    }
}

// The server greets and then stays silent, so OpenConnection waits on the EHLO reply with a
// 30-second time-out. Cancel from another thread after 300 ms must end that wait well inside 5 s,
// reported as 'Cancelled' and not as a time-out.
TEST(SmtpOpenTest, CancelFromAnotherThreadEndsAWaitAtOnce)
{
    ScriptedSmtpServer server({kGreeting});  // then silent
    auto client = Client(server, {}, 30s);
    std::thread canceller([&client] {
        std::this_thread::sleep_for(300ms);
        client->Cancel();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client->OpenConnection());
    canceller.join();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(client->LastErrorText(), QStringLiteral("Cancelled"));
    EXPECT_FALSE(client->TimedOut());
}

// If STARTTLS is offered and then refused, or its handshake fails, opening fails without falling
// back. Neither AUTH LOGIN nor the encoded user name ever reaches the server.
TEST(SmtpOpenTest, OfferedTlsThatFailsNeverFallsBackToPlainLogin)
{
    const Reply ehlo{"250-scripted\r\n", "250-STARTTLS\r\n", "250 AUTH LOGIN\r\n"};
    struct Case {
        const char* name;
        QList<Reply> script;
        QString errorStart;
    } cases[] = {
        {"STARTTLS refused", {kGreeting, ehlo, {"454 TLS not available now\r\n"}},
         "454:SMTP server refused to start TLS"},
        // The peer agrees but never speaks TLS.
        {"handshake fails", {kGreeting, ehlo, {"220 go ahead\r\n"}}, "TLS with SMTP server failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        auto client = Client(server, QStringLiteral("user@example.org"), kShortTimeout);
        EXPECT_FALSE(client->OpenConnection());
        EXPECT_TRUE(client->LastErrorText().startsWith(c.errorStart)) << client->LastErrorText().toStdString();
        EXPECT_FALSE(client->IsConnected());
        const QList<QByteArray> received = server.Received();
        ASSERT_GE(received.size(), 2);
        EXPECT_EQ(received[1], "STARTTLS");
        EXPECT_FALSE(received.contains("AUTH LOGIN"));
        EXPECT_FALSE(received.contains("dXNlckBleGFtcGxlLm9yZw=="));
    }
}

// Every way of naming the server must reach the scripted one. The forms are: host and port given
// apart; 'host:port', which overrides the port argument; a host name; blanks around the text; a
// server given through SetAccount, which replaces the constructor's; and SetAccount with an empty
// server, which keeps the constructor's. The EHLO reply offers no AUTH, so each session is just
// EHLO and QUIT.
TEST(SmtpOpenTest, ServerTextAndPort)
{
    using Make = std::function<std::unique_ptr<CSMTP>(quint16 port)>;
    const auto at = [](const char* text, quint16 port) { return QString::fromLatin1(text).arg(port); };
    struct Case {
        const char* name;
        Make make;
    } cases[] = {
        {"port from the caller", [](quint16 p) { return std::make_unique<CSMTP>(QStringLiteral("127.0.0.1"), p); }},
        {"port in the server text", [&](quint16 p) { return std::make_unique<CSMTP>(at("127.0.0.1:%1", p), 1); }},
        {"host name with port", [&](quint16 p) { return std::make_unique<CSMTP>(at("localhost:%1", p), 1); }},
        {"blanks around the text", [&](quint16 p) { return std::make_unique<CSMTP>(at(" 127.0.0.1:%1 ", p), 1); }},
        {"account with its own server",
         [&](quint16 p) {
             auto c = std::make_unique<CSMTP>(QStringLiteral("192.0.2.1"), 1);
             c->SetAccount(at("127.0.0.1:%1", p), 25, {}, {});
             return c;
         }},
        {"account without a server is ignored",
         [&](quint16 p) {
             auto c = std::make_unique<CSMTP>(at("127.0.0.1:%1", p), 1);
             c->SetAccount({}, 25, QStringLiteral("user@example.org"), QStringLiteral("secret"));
             return c;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server({kGreeting, kOk, kBye});
        // Built per case from the live port, then given a long time-out, as Client does.
        auto client = c.make(server.Port());
        client->SetTimeout(5s);
        EXPECT_TRUE(client->OpenConnection()) << client->LastErrorText().toStdString();
        EXPECT_TRUE(client->CloseConnection());
        EXPECT_EQ(server.Received(), (QList<QByteArray>{Hello("EHLO"), "QUIT"}));
    }
}

// A port whose listener has closed gives a refused connection. Every other text is rejected as
// invalid before connecting: an empty text, a port that is not numeric, too large or zero, a user
// part, a path, or a blank inside the name.
TEST(SmtpOpenTest, UnreachableOrInvalidServer)
{
    quint16 closedPort = 0;
    {
        // QTcpServer picks a free loopback port. Leaving the block closes it, so nothing listens
        // there afterwards.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Case {
        QString server;
        QString error;
    } cases[] = {
        {QStringLiteral("127.0.0.1:%1").arg(closedPort), "Unable to connect to SMTP server"},
        {"", "Invalid SMTP server address"},
        {"mail.example.org:smtp", "Invalid SMTP server address"},
        {"mail.example.org:70000", "Invalid SMTP server address"},
        {"mail.example.org:0", "Invalid SMTP server address"},
        {"user@mail.example.org", "Invalid SMTP server address"},
        {"mail.example.org/x", "Invalid SMTP server address"},
        {"mail example.org", "Invalid SMTP server address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        CSMTP client(c.server, 25);
        client.SetTimeout(5s);
        EXPECT_FALSE(client.OpenConnection());
        EXPECT_EQ(client.LastErrorText(), c.error);
        EXPECT_FALSE(client.IsConnected());
    }
}

// Each broken server must fail within 5 s under the 1-second time-out. No greeting gives the
// greeting error. No reply, or a multi-line reply that never finishes, times out. A close after
// EHLO is a socket error. 700 continuation lines of 106 bytes each, about 74,200 bytes with no
// final line, hit the client's limit on reply length.
TEST(SmtpOpenTest, SilentOrBrokenServerFailsInTime)
{
    struct Case {
        const char* name;
        QList<Reply> script;
        QString error;
    } cases[] = {
        {"no greeting", {}, "Server didn't respond."},
        {"no reply to EHLO", {kGreeting}, "SMTP server did not reply in time"},
        {"reply never finished", {kGreeting, {"250-still", " talking\r\n250-more\r\n"}},
         "SMTP server did not reply in time"},
        {"closed after EHLO", {kGreeting, kClose}, "Socket Error"},
        {"endless reply", {kGreeting, {QByteArray("250-").append(QByteArray(100, 'x')).append("\r\n").repeated(700)}},
         "SMTP server reply too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        auto client = Client(server, {}, kShortTimeout);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(client->OpenConnection());
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(client->LastErrorText(), c.error);
        EXPECT_FALSE(client->IsConnected());
    }
}

// The listener never accepts. The two non-blocking connects take up the queue that listen with
// backlog 0 allows, so the client's connect waits until its 300 ms time-out.
TEST(SmtpOpenTest, ConnectTimesOut)
{
    // A listener whose accept queue is full drops further connection requests
    // unanswered, like a server behind a silent firewall.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    int fillers[2];
    for (int& filler : fillers) {
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    CSMTP client(QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port)), 25);
    client.SetTimeout(300ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client.OpenConnection());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(client.LastErrorText(), QStringLiteral("Timed out connecting to SMTP server"));
    EXPECT_FALSE(client.IsConnected());

    // The fillers go first, then the listener.
    for (int filler : fillers)
        ::close(filler);
    ::close(listener);
}

// CloseConnection sends QUIT and expects 221; another code, or silence, fails. Whatever the
// outcome, the client ends up disconnected, and a second close succeeds without sending anything.
TEST(SmtpCloseTest, QuitReply)
{
    struct Case {
        const char* name;
        Reply quit;
        bool ok;
        QString error;
    } cases[] = {
        {"221", kBye, true, {}},
        {"other code", {"500 what\r\n"}, false, "500:SMTP server didn't terminate session"},
        {"silence", {}, false, "SMTP server did not reply in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Greeting and EHLO reply; the QUIT reply is added only when the case has one, so
        // 'silence' leaves QUIT unanswered.
        QList<Reply> script{kGreeting, kOk};
        if (!c.quit.isEmpty())
            script.append(c.quit);
        ScriptedSmtpServer server(script);
        auto client = Client(server, {}, kShortTimeout);
        ASSERT_TRUE(client->OpenConnection());
        EXPECT_EQ(client->CloseConnection(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(client->LastErrorText(), c.error);
        }
        EXPECT_FALSE(client->IsConnected());
        EXPECT_EQ(server.Received(), (QList<QByteArray>{Hello("EHLO"), "QUIT"}));
        // Closed is closed: nothing more goes out.
        EXPECT_TRUE(client->CloseConnection());
        EXPECT_EQ(server.Received().size(), 2);
    }
}

// Delivers a MIME mail with one recipient of each kind. Each recipient gets a RCPT, in To, Cc, Bcc
// order. The recorded data is the composed header and body with a final CRLF, and the Bcc address
// appears nowhere in it.
TEST(SmtpDeliverTest, SessionCommandsAndData)
{
    ScriptedSmtpServer server({kGreeting, kOk, kOk, kOk, kOk, kOk, kGoAhead, {"250 queued as 1\r\n"}, kBye});
    auto client = Client(server);
    ASSERT_TRUE(client->OpenConnection());

    CMIMEMessage mail;
    mail.m_sFrom = QStringLiteral("dvr@example.org");
    mail.m_sSubject = QStringLiteral("Sensor alarm");
    mail.m_sBody = QStringLiteral("Sensor 3 went off.");
    ASSERT_TRUE(mail.AppendRecipientList(QStringLiteral("Ann <ann@example.org>"), CMailMessage::TO));
    ASSERT_TRUE(mail.AppendRecipientList(QStringLiteral("cc@example.org"), CMailMessage::CC));
    ASSERT_TRUE(mail.AppendRecipientList(QStringLiteral("bcc@example.org"), CMailMessage::BCC));
    ASSERT_TRUE(client->DeliverMessage(mail)) << client->LastErrorText().toStdString();
    EXPECT_TRUE(client->CloseConnection());

    // The server records the data up to the CRLF before the closing dot, so the expected data is
    // the composed text plus that CRLF. No line of this body begins with a dot, so dot-stuffing
    // changes nothing here.
    const QByteArray data = (mail.m_sHeader + mail.m_sBody).toUtf8() + "\r\n";
    EXPECT_EQ(server.Received(),
              (QList<QByteArray>{Hello("EHLO"), "MAIL From: <dvr@example.org>", "RCPT TO: <ann@example.org>",
                                 "RCPT TO: <cc@example.org>", "RCPT TO: <bcc@example.org>", "DATA", data, "QUIT"}));
    EXPECT_FALSE(data.contains("bcc@example.org"));
}

// Each line that begins with '.' gets another '.' in front on the wire, bare CR and LF become
// CRLF, and a CRLF follows the last line. For example, 'A\r\n.\r\nB' crosses as
// 'A\r\n..\r\nB\r\n'.
TEST(SmtpDeliverTest, LinesBeginningWithADotArriveIntact)
{
    struct Case {
        const char* name;
        QString body;
        QByteArray wire;  // the body as it crosses the connection
    } cases[] = {
        {"line holding only a dot", "A\r\n.\r\nB", "A\r\n..\r\nB\r\n"},
        {"line beginning with a dot", "A\r\n.foo\r\nB", "A\r\n..foo\r\nB\r\n"},
        {"two dot lines in a row", ".\r\n.\r\nEnd", "..\r\n..\r\nEnd\r\n"},
        {"two dots", "..\r\n", "...\r\n"},
        {"bare line feeds", "A\n.\nB\rC", "A\r\n..\r\nB\r\nC\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(PlainSessionScript());
        auto client = Client(server);
        ASSERT_TRUE(client->OpenConnection());
        CMailMessage mail = PlainMail(c.body);
        EXPECT_TRUE(client->DeliverMessage(mail)) << client->LastErrorText().toStdString();
        EXPECT_TRUE(client->CloseConnection());
        // Anything the server took for the end of the data would show up as more commands.
        const QList<QByteArray> received = server.Received();
        // Six entries: EHLO, MAIL, RCPT, DATA, the data and QUIT.
        ASSERT_EQ(received.size(), 6);
        EXPECT_EQ(received[4], mail.m_sHeader.toUtf8() + c.wire + "\r\n");
        EXPECT_EQ(received[5], "QUIT");
    }
}

// A refused MAIL From stops delivery and sends RSET. A refused RCPT goes into RefusedRecipients as
// 'address: reply', with a multi-line reply joined by LF, and delivery goes on if DATA is
// accepted. A refused DATA or refused data fails at Data or Message and sends RSET. No reply after
// the data times out with nothing more sent.
TEST(SmtpDeliverTest, RefusalsAndMissingPreconditions)
{
    using Step = CSMTP::Step;
    struct Case {
        const char* name;
        QList<Reply> script;
        bool ok;
        QString error;
        Step step;                // checked on failure only
        QString reply;            // the server's words for the failed step
        QStringList refused;
        QByteArray lastCommand;
    } cases[] = {
        {"sender refused", {kGreeting, kOk, {"550 not you\r\n"}, kOk, kBye}, false, "550:SMTP server error",
         Step::Sender, "550 not you", {}, "RSET"},
        {"recipient refused, mail taken", {kGreeting, kOk, kOk, {"550 unknown\r\n"}, kGoAhead, kOk, kBye}, true,
         {}, Step::None, {}, {"ann@example.org: 550 unknown"}, "<data>"},
        {"recipient refused, data refused",
         {kGreeting, kOk, kOk, {"550-no such\r\n", "550 user\r\n"}, {"554 no recipients\r\n"}, kOk, kBye}, false,
         "554:SMTP server not ready for data", Step::Data, "554 no recipients",
         {"ann@example.org: 550-no such\n550 user"}, "RSET"},
        {"mail refused at the end", {kGreeting, kOk, kOk, kOk, kGoAhead, {"552 too big\r\n"}, kOk, kBye}, false,
         "552:SMTP server error", Step::Message, "552 too big", {}, "RSET"},
        {"no reply at the end", {kGreeting, kOk, kOk, kOk, kGoAhead}, false, "SMTP server did not reply in time",
         Step::Message, {}, {}, "<data>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        auto client = Client(server, {}, kShortTimeout);
        ASSERT_TRUE(client->OpenConnection());
        CMailMessage mail = PlainMail(QStringLiteral("body"));
        EXPECT_EQ(client->DeliverMessage(mail), c.ok);
        if (!c.ok) {
            EXPECT_EQ(client->LastErrorText(), c.error);
            EXPECT_EQ(client->FailedStep(), c.step);
            EXPECT_EQ(client->FailedReply(), c.reply);
        }
        EXPECT_EQ(client->RefusedRecipients(), c.refused);
        const QList<QByteArray> received = server.Received();
        ASSERT_FALSE(received.isEmpty());
        // '<data>' stands for the data block, whose recorded form ends in 'body' and two CRLFs.
        if (c.lastCommand == "<data>")
            EXPECT_TRUE(received.last().endsWith("body\r\n\r\n"));
        else
            EXPECT_EQ(received.last(), c.lastCommand);
    }
}

// After a refused MAIL From the client sends RSET and stays connected. The next delivery starts
// over with a new MAIL From.
TEST(SmtpDeliverTest, AMailAfterARefusedOneStartsClean)
{
    ScriptedSmtpServer server({kGreeting, kOk, {"550 not you\r\n"}, {"250 reset\r\n"}, kOk, kOk, kGoAhead,
                               {"250 queued\r\n"}, kBye});
    auto client = Client(server);
    ASSERT_TRUE(client->OpenConnection());
    CMailMessage first = PlainMail(QStringLiteral("one"));
    EXPECT_FALSE(client->DeliverMessage(first));
    EXPECT_TRUE(client->IsConnected());
    CMailMessage second = PlainMail(QStringLiteral("two"));
    EXPECT_TRUE(client->DeliverMessage(second)) << client->LastErrorText().toStdString();
    const QList<QByteArray> received = server.Received();
    ASSERT_GE(received.size(), 4);
    EXPECT_EQ(received.mid(1, 3), (QList<QByteArray>{"MAIL From: <dvr@example.org>", "RSET",
                                                     "MAIL From: <dvr@example.org>"}));
}

// DeliverMessage checks the message before sending anything. A mail with no recipients fails, and
// so does one with a CRLF, bare CR or bare LF in the sender, subject, any recipient's address or
// name, or the mailer name. In each case nothing is sent, no header is composed and the connection
// stays usable. A client that was never opened fails with 'Must be connected'.
TEST(SmtpDeliverTest, NothingIsSentForAnUnfitMessage)
{
    // Builds the QString for a field that holds a line break.
    const auto breakIn = [](const char* text) { return QString::fromLatin1(text); };
    struct Case {
        const char* name;
        std::function<void(CMailMessage&)> spoil;
        QString error;
    } cases[] = {
        {"no recipient", [](CMailMessage& m) { m = CMailMessage(); }, "No Recipients"},
        {"sender", [&](CMailMessage& m) { m.m_sFrom = breakIn("a@x.org>\r\nRCPT TO:<evil@x.org"); },
         "A mail address, name or subject contains a line break"},
        {"subject", [&](CMailMessage& m) { m.m_sSubject = breakIn("Hi\r\nBcc: evil@x.org"); },
         "A mail address, name or subject contains a line break"},
        {"subject with a bare line feed", [&](CMailMessage& m) { m.m_sSubject = breakIn("Hi\nX: y"); },
         "A mail address, name or subject contains a line break"},
        {"recipient address",
         [&](CMailMessage& m) { m.AppendRecipient(breakIn("b@x.org>\rDATA"), {}, CMailMessage::TO); },
         "A mail address, name or subject contains a line break"},
        {"recipient name",
         [&](CMailMessage& m) { m.AppendRecipient("c@x.org", breakIn("C\r\nX-Evil: 1\r\n"), CMailMessage::CC); },
         "A mail address, name or subject contains a line break"},
        {"blind copy address",
         [&](CMailMessage& m) { m.AppendRecipient(breakIn("d@x.org\nQUIT"), {}, CMailMessage::BCC); },
         "A mail address, name or subject contains a line break"},
        {"mailer name", [&](CMailMessage& m) { m.m_sMailerName = breakIn("M\r\nX: y"); },
         "A mail address, name or subject contains a line break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server({kGreeting, kOk, kBye});
        auto client = Client(server);
        ASSERT_TRUE(client->OpenConnection());
        CMailMessage mail = PlainMail(QStringLiteral("body"));
        c.spoil(mail);
        EXPECT_FALSE(client->DeliverMessage(mail));
        EXPECT_EQ(client->LastErrorText(), c.error);
        // An empty m_sHeader shows the check runs before ComposeText.
        EXPECT_TRUE(mail.m_sHeader.isEmpty());
        EXPECT_EQ(server.Received(), QList<QByteArray>{Hello("EHLO")});
        // The connection is still good for the next mail.
        EXPECT_TRUE(client->IsConnected());
    }

    // Never opened, so delivery fails before any connection is attempted.
    CSMTP notOpened(QStringLiteral("127.0.0.1"), 25);
    CMailMessage mail = PlainMail(QStringLiteral("body"));
    EXPECT_FALSE(notOpened.DeliverMessage(mail));
    EXPECT_EQ(notOpened.LastErrorText(), QStringLiteral("Must be connected"));
}

} // namespace
