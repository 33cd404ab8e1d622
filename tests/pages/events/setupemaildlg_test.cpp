/*
 * Tests the e-mail settings dialog in three areas. Its fields load from and store to the settings
 * exactly as typed. Test checks the fields, sends a test mail with them, and reports each kind of
 * failure step by step. A send in progress can be stopped or abandoned. FakeSmtpServer answers
 * from a script on loopback and records the commands it gets. RealSmtpServer runs a Python
 * aiosmtpd peer with a login, for an end-to-end run that is skipped when the peer cannot start.
 */
#include "scriptedprompter.h"
#include "settingsfixture.h"

#include "app/configapp.h"
#include "pages/events/setupemaildlg.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// An SMTP server on loopback that answers from a script: the greeting, then
// one reply per command line (the mail data after a 354 counts as one). A
// reply "<close>" closes the connection on the next bytes that come, line or
// not (a TLS handshake has no lines); past the script it stays silent.
// It runs on the test's thread, which the dialog leaves free while it sends.
class FakeSmtpServer : public QObject
{
public:
    // Listens on a free loopback port. Each new connection becomes the peer and gets the first
    // script entry at once as its greeting. Only the latest peer is kept, so one script serves one
    // connection.
    explicit FakeSmtpServer(QList<QByteArray> script) : m_Script(std::move(script))
    {
        m_Server.listen(QHostAddress::LocalHost);
        connect(&m_Server, &QTcpServer::newConnection, this, [this] {
            m_pPeer = m_Server.nextPendingConnection();
            connect(m_pPeer, &QTcpSocket::readyRead, this, [this] { OnData(); });
            ++connections;
            Next();
        });
    }

    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_Server.serverPort()); }

    QList<QByteArray> received;
    int connections = 0;

private:
    // Sends the next scripted reply; once the script is empty the server stays silent. A reply
    // starting with 354 switches reading to mail data, which ends at a line holding a single dot.
    void Next()
    {
        if (m_Script.isEmpty())
            return;
        const QByteArray reply = m_Script.takeFirst();
        // A <close> reached here disconnects at once; OnData handles a <close> that waits for the
        // client's next bytes.
        if (reply == "<close>") {
            m_pPeer->disconnectFromHost();
            return;
        }
        m_bData = reply.startsWith("354");
        m_pPeer->write(reply + "\r\n");
    }
    void OnData()
    {
        m_Buffer += m_pPeer->readAll();
        // When the next entry is <close>, any received bytes trigger it without waiting for a full
        // line, since a TLS handshake sends none.
        if (!m_Script.isEmpty() && m_Script.first() == "<close>") {
            Next();
            return;
        }
        // One read can hold several commands. Each complete unit is recorded without its
        // terminator and answered before the next is looked for, and a partial unit stays buffered
        // for the next read.
        for (;;) {
            const QByteArray end = m_bData ? "\r\n.\r\n" : "\r\n";
            const qsizetype at = m_Buffer.indexOf(end);
            if (at < 0)
                return;
            // Mail data is recorded without the closing dot line, so its entry is the whole
            // message text.
            received << m_Buffer.left(at);
            m_Buffer.remove(0, at + end.size());
            m_bData = false;
            Next();
        }
    }

    QTcpServer m_Server;
    QTcpSocket* m_pPeer = nullptr;
    QList<QByteArray> m_Script;
    QByteArray m_Buffer;
    bool m_bData = false;
};

// Builds the expected greeting command: the verb, a space, and at most the first 80 bytes of the
// UTF-8 local host name.
QByteArray Hello(const char* verb)
{
    return QByteArray(verb) + ' ' + QHostInfo::localHostName().toUtf8().left(80);
}

class EmailDlgTest : public SettingsFixture
{
protected:
    void TearDown() override
    {
        dlg.reset();
        SettingsFixture::TearDown();
    }

    void Open()
    {
        dlg = std::make_unique<CSetupEmailDlg>();
        dlg->show();
    }
    QLineEdit* Edit(const char* name) const { return dlg->findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) const { return dlg->findChild<QPushButton*>(name); }
    QCheckBox* RequireTls() const { return dlg->findChild<QCheckBox*>("requireTlsCheck"); }
    void Type(const char* name, const QString& text) const
    {
        Edit(name)->clear();
        QTest::keyClicks(Edit(name), text);
    }
    void Press(const char* name) const { QTest::mouseClick(Button(name), Qt::LeftButton); }

    // Fills the fields for server, presses Test and waits for the message.
    QString TestWith(const QString& server, const QString& user = {}, const QString& password = {})
    {
        Type("smtpEdit", server);
        Type("fromEdit", "dvr@example.org");
        Type("toEdit", "Ann <ann@example.org>");
        Type("ccEdit", "cc@example.org");
        Type("userEdit", user);
        Type("passwordEdit", password);
        // The spy is made before Test is pressed, so a finish signalled during the press is still
        // seen. The wait gives up after 20 s.
        QSignalSpy finished(dlg.get(), &CSetupEmailDlg::testFinished);
        Press("testButton");
        EXPECT_TRUE(finished.wait(20000));
        // Returns an empty string when no message box was shown.
        return prompter->boxes.isEmpty() ? QString() : prompter->boxes.last().text;
    }

    std::unique_ptr<CSetupEmailDlg> dlg;
};

// Values go to the store unchanged, spaces and separators included. For example, the server keeps
// its leading and trailing blanks. Unticking the preset-on Require TLS box stores 0 under 700037.
TEST_F(EmailDlgTest, FieldsLoadAndOkStoresThemAsTyped)
{
    Preset("700004", 0, "mail.example.org");
    Preset("700009", 0, "old secret");
    Open();
    EXPECT_EQ(dlg->windowTitle(), "E-Mail setup");
    EXPECT_EQ(Edit("smtpEdit")->text(), "mail.example.org");
    EXPECT_EQ(Edit("fromEdit")->text(), "");
    // The password is there, but never shown.
    EXPECT_EQ(Edit("passwordEdit")->text(), "old secret");
    EXPECT_EQ(Edit("passwordEdit")->echoMode(), QLineEdit::Password);
    // A configuration that never chose mails only over an encrypted connection.
    EXPECT_TRUE(RequireTls()->isChecked());

    Type("smtpEdit", " smtp.example.org:587 ");
    Type("fromEdit", "dvr@example.org");
    Type("toEdit", "a@example.org;B <b@example.org>;");
    Type("ccEdit", "");
    Type("userEdit", "dvr");
    Type("passwordEdit", "n3w; secret");
    QTest::mouseClick(RequireTls(), Qt::LeftButton);
    Press("okButton");
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Stored("700004"), " smtp.example.org:587 ");
    EXPECT_EQ(Stored("700005"), "dvr@example.org");
    EXPECT_EQ(Stored("700006"), "a@example.org;B <b@example.org>;");
    EXPECT_EQ(Value("700007"), "");
    EXPECT_EQ(Stored("700008"), "dvr");
    EXPECT_EQ(Stored("700009"), "n3w; secret");
    EXPECT_EQ(Stored("700037"), "0");
}

// Cancel rejects the dialog and leaves the change count at 0, even though fields were edited.
TEST_F(EmailDlgTest, CancelStoresNothing)
{
    Open();
    Type("smtpEdit", "mail.example.org");
    Type("passwordEdit", "secret");
    Press("cancelButton");
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

// Every unfit case must be refused with its own message before any connection is made. The fake
// server counts connections, and the end of the test expects none.
TEST_F(EmailDlgTest, UnfitFieldsAreToldAtTestWithoutAConnection)
{
    FakeSmtpServer server({"220 ready"});
    struct Case {
        const char* name;
        QString server;
        QString to;
        QString from;
        QString message;
    } cases[] = {
        {"no receiver", server.Address(), "", "dvr@example.org", "Please enter at least one receiver (TO)."},
        {"no server", "", "ann@example.org", "dvr@example.org", "Please enter the SMTP server."},
        {"blank server", "   ", "ann@example.org", "dvr@example.org", "Please enter the SMTP server."},
        {"sender with a line break", server.Address(), "ann@example.org", "dvr@example.org\r\nRCPT TO:<x@y>",
         "An address, the user or the SMTP server contains a line break."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter->boxes.clear();
        Open();
        // setText is used rather than typing, so the fields can hold texts typing would not
        // produce.
        Edit("smtpEdit")->setText(c.server);
        Edit("toEdit")->setText(c.to);
        // A stored text can hold what typing cannot.
        Edit("fromEdit")->setText(c.from);
        // Test must report at once, without starting a send.
        Press("testButton");
        EXPECT_FALSE(dlg->IsSending());
        ASSERT_EQ(prompter->boxes.size(), 1);
        EXPECT_EQ(prompter->boxes[0].text, c.message);
    }
    // A short wait lets any connection that was started anyway reach the server before the count
    // is read.
    QTest::qWait(50);
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

// The stored server is a different name, so the mail reaches the fake server only if Test uses
// what the field holds.
TEST_F(EmailDlgTest, TestMailIsSentWithTheFieldsNotTheStore)
{
    Preset("700004", 0, "stored.example.org");
    // Eight replies: the greeting, then one each for EHLO, MAIL, the two RCPT commands, DATA, the
    // mail text and QUIT. That gives seven received entries.
    FakeSmtpServer server({"220 ready", "250 hello", "250 sender ok", "250 ann ok", "250 cc ok",
                           "354 go ahead", "250 queued", "221 bye"});
    Open();
    QTest::mouseClick(RequireTls(), Qt::LeftButton);  // the fake server offers no TLS
    const QString message = TestWith(server.Address());
    EXPECT_EQ(message, "The test mail has been sent.");
    ASSERT_EQ(server.received.size(), 7);
    // Commands come in order: EHLO, the sender, each TO receiver before each CC receiver, then
    // DATA. A display name in TO is left out of its RCPT command.
    EXPECT_EQ(server.received.mid(0, 5), (QList<QByteArray>{Hello("EHLO"), "MAIL From: <dvr@example.org>",
                                                            "RCPT TO: <ann@example.org>", "RCPT TO: <cc@example.org>",
                                                            "DATA"}));
    EXPECT_TRUE(server.received[5].contains("Subject: DVR test mail\r\n"));
    EXPECT_TRUE(server.received[5].contains("\r\nMessage-ID: <"));
    EXPECT_TRUE(server.received[5].contains("\r\nCc: <cc@example.org>\r\n"));
    EXPECT_TRUE(server.received[5].contains("This is a test mail from the DVR."));
    EXPECT_EQ(server.received[6], "QUIT");
    // The test stores nothing.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

// Without a CC the exchange has one command fewer, so the mail text is received[4]. The site name
// stored under 700001 appears in brackets before the subject.
TEST_F(EmailDlgTest, ServerBoxShowsItsFormAndTheMailNamesTheSite)
{
    Preset("700001", 0, "Gate 3");
    FakeSmtpServer server({"220 ready", "250 hello", "250 sender ok", "250 ann ok", "354 go ahead", "250 queued",
                           "221 bye"});
    Open();
    EXPECT_EQ(Edit("smtpEdit")->placeholderText(), "mail.example.com:587");
    EXPECT_TRUE(Edit("smtpEdit")->toolTip().contains("mail.example.com:587"));
    EXPECT_TRUE(Edit("smtpEdit")->toolTip().contains("465"));

    RequireTls()->setChecked(false);
    Type("smtpEdit", server.Address());
    Type("fromEdit", "dvr@example.org");
    Type("toEdit", "ann@example.org");
    QSignalSpy finished(dlg.get(), &CSetupEmailDlg::testFinished);
    Press("testButton");
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(server.received.size(), 6);
    const QByteArray& mail = server.received[4];
    EXPECT_TRUE(mail.contains("\r\nSubject: [Gate 3] DVR test mail\r\n")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("\r\nMessage-ID: <")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("@example.org>\r\n")) << mail.toStdString();
    // No copy receivers, no empty "Cc:" line.
    EXPECT_FALSE(mail.contains("\r\nCc:")) << mail.toStdString();
}

TEST_F(EmailDlgTest, FailedTestSaysWhichStepFailedAndWhatTheServerSaid)
{
    // A listener opened and closed inside this block leaves a loopback port that nobody listens
    // on, used for the unreachable case.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // An EHLO reply that offers LOGIN authentication but no STARTTLS.
    const QByteArray plainEhlo = "250-fake\r\n250 AUTH LOGIN";
    // What the operator is told to check next, last of every failure.
    const QString checkAddress = "Check the server name and the port after \":\" (587, 465, or 25 when none is given).";
    const QString checkPort = "Check the port: the server may expect 587, or 465 for an encrypted connection.";
    const QString checkTls =
        "Check the port; turn off \"Require an encrypted connection\" only for a server on the same network.";
    const QString checkLogin = "Check the user and password, and that the account allows logins from mail programs.";
    const QString checkReceivers = "Check the receivers' addresses (TO and CC).";
    const QString checkSender = "Check the sender address (FROM): servers often accept only their own addresses.";
    // Each case gives the script, the TLS tick, the login fields, and the message split at its
    // line breaks. When it is not empty, it also gives the exact commands the server received.
    struct Case {
        const char* name;
        QList<QByteArray> script;  // empty: nobody listens
        bool requireTls;
        QString user;
        QString password;
        QStringList lines;       // the message, line by line
        QList<QByteArray> sent;  // commands the server got, when checked
    } cases[] = {
        {"server unreachable", {}, false, {}, {},
         {"The test mail could not be sent.", "The SMTP server could not be reached.",
          "Unable to connect to SMTP server", checkAddress},
         {}},
        {"greeting refused", {"554 5.3.2 no service"}, false, {}, {},
         {"The test mail could not be sent.", "The SMTP server refused the greeting.", "Server didn't respond.",
          "Server reply: 554 5.3.2 no service", checkPort},
         {}},
        {"TLS handshake fails", {"220 ready", "250-fake\r\n250 STARTTLS", "220 go ahead", "<close>"}, true, {}, {},
         {"The test mail could not be sent.", "The encrypted connection (TLS) to the SMTP server failed.", checkTls},
         {Hello("EHLO"), "STARTTLS"}},
        {"TLS demanded, not offered", {"220 ready", plainEhlo, "221 bye"}, true, "dvr", "secret",
         {"The test mail could not be sent.", "The encrypted connection (TLS) to the SMTP server failed.",
          "The SMTP server offers no encrypted connection", checkTls},
         {Hello("EHLO")}},
        {"login refused", {"220 ready", plainEhlo, "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "535 5.7.8 bad credentials"},
         false, "dvr", "secret",
         {"The test mail could not be sent.", "The SMTP server refused the login (user or password).",
          "535:failed to authenticate", "Server reply: 535 5.7.8 bad credentials", checkLogin},
         {Hello("EHLO"), "AUTH LOGIN", "ZHZy", "c2VjcmV0"}},
        {"every receiver refused",
         {"220 ready", "250 hello", "250 ok", "550 5.1.1 no such user", "550 5.1.1 no such user",
          "554 5.5.1 no valid recipients", "250 reset", "221 bye"},
         false, {}, {},
         {"The test mail could not be sent.", "The SMTP server refused a receiver.",
          "554:SMTP server not ready for data", "Server reply: 554 5.5.1 no valid recipients",
          "ann@example.org: 550 5.1.1 no such user", "cc@example.org: 550 5.1.1 no such user", checkReceivers},
         {}},
        {"one receiver refused, mail sent",
         {"220 ready", "250 hello", "250 ok", "250 ok", "550 5.1.1 no such user", "354 go", "250 queued", "221 bye"},
         false, {}, {},
         {"The test mail has been sent.", "The SMTP server refused a receiver.",
          "cc@example.org: 550 5.1.1 no such user", checkReceivers},
         {}},
        {"mail refused", {"220 ready", "250 hello", "250 ok", "250 ok", "250 ok", "354 go", "552 5.3.4 too big",
          "250 reset", "221 bye"},
         false, {}, {},
         {"The test mail could not be sent.", "The SMTP server refused the mail.", "552:SMTP server error",
          "Server reply: 552 5.3.4 too big", checkSender},
         {}},
        {"user without password: no login", {"220 ready", plainEhlo, "250 ok", "250 ok", "250 ok", "354 go",
                                              "250 queued", "221 bye"},
         false, "dvr", {}, {"The test mail has been sent."}, {}},
    };
    // Each case gets its own server and a fresh dialog. The prompter's boxes are cleared so
    // TestWith returns this case's message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter->boxes.clear();
        FakeSmtpServer server(c.script);
        Open();
        RequireTls()->setChecked(c.requireTls);
        // An empty script means nobody should answer, so the address uses the closed port instead
        // of the server's.
        const QString address = c.script.isEmpty() ? QStringLiteral("127.0.0.1:%1").arg(closedPort) : server.Address();
        const QString message = TestWith(address, c.user, c.password);
        const QStringList lines = message.split(u'\n');
        // The TLS library's own reason follows; only its start is fixed.
        if (QLatin1String(c.name) == QLatin1String("TLS handshake fails")) {
            ASSERT_EQ(lines.size(), 4) << message.toStdString();
            EXPECT_TRUE(lines[2].startsWith("TLS with SMTP server failed: ")) << message.toStdString();
            EXPECT_EQ(lines.mid(0, 2), c.lines.mid(0, 2));
            EXPECT_EQ(lines[3], c.lines[2]);
        } else {
            EXPECT_EQ(lines, c.lines) << message.toStdString();
        }
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(server.received, c.sent);
        }
        // No case with an empty password may send AUTH. The user-only case shows that a user alone
        // does not start a login.
        for (const QByteArray& command : std::as_const(server.received))
            EXPECT_FALSE(command.startsWith("AUTH") && c.password.isEmpty()) << command.toStdString();
        // Whatever the outcome, the dialog leaves sending mode and OK is enabled again.
        EXPECT_FALSE(dlg->IsSending());
        EXPECT_TRUE(Button("okButton")->isEnabled());
    }
}

// The server greets and then never answers the EHLO, so the send hangs until stopped. While it
// runs, the Test button reads Stop, OK and the fields are disabled, and Cancel stays usable.
TEST_F(EmailDlgTest, SendingCanBeStoppedAndKeepsTheDialogUsable)
{
    FakeSmtpServer server({"220 ready"});  // then silent for good
    Open();
    Type("smtpEdit", server.Address());
    Type("toEdit", "ann@example.org");
    QSignalSpy finished(dlg.get(), &CSetupEmailDlg::testFinished);
    Press("testButton");

    ASSERT_TRUE(dlg->IsSending());
    QTRY_COMPARE(server.received.size(), 1);  // the EHLO, which is never answered
    EXPECT_EQ(Button("testButton")->text(), "Stop");
    EXPECT_FALSE(Button("okButton")->isEnabled());
    EXPECT_FALSE(Edit("smtpEdit")->isEnabled());
    EXPECT_TRUE(Button("cancelButton")->isEnabled());
    EXPECT_EQ(dlg->findChild<QLabel*>("statusLabel")->text(), "Sending the test mail...");

    // Stop must end the send in under 3 s, well inside the spy's 5 s. It must show one box saying
    // the mail was stopped and restore the dialog.
    QElapsedTimer clock;
    clock.start();
    Press("testButton");
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(prompter->boxes.size(), 1);
    EXPECT_EQ(prompter->boxes[0].text, "The test mail was stopped.");
    EXPECT_EQ(Button("testButton")->text(), "Test");
    EXPECT_TRUE(Button("okButton")->isEnabled());
    EXPECT_TRUE(Edit("smtpEdit")->isEnabled());
}

// The server accepts but never greets. Cancel must reject at once and leave no send running, and
// destroying the dialog must not wait for the server either.
TEST_F(EmailDlgTest, ClosingWhileSendingDoesNotWaitForTheServer)
{
    FakeSmtpServer server({});  // accepts, never greets
    Open();
    Type("smtpEdit", server.Address());
    Type("toEdit", "ann@example.org");
    Press("testButton");
    QTRY_COMPARE(server.connections, 1);

    QElapsedTimer clock;
    clock.start();
    Press("cancelButton");
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->IsSending());
    dlg.reset();
    EXPECT_LT(clock.elapsed(), 3000);
    // A short wait gives any late result the chance to raise a box, which must not happen.
    QTest::qWait(100);
    // No late message after the dialog has gone.
    EXPECT_TRUE(prompter->boxes.isEmpty());
}

// ResultText is checked on results built directly, without a server. A time-out gives the same
// hint at the greeting and after the data, while a stop gives a single line.
TEST_F(EmailDlgTest, ResultTextOfTimeOutAndStop)
{
    using R = CSetupEmailDlg::TestResult;
    struct Case {
        const char* name;
        R result;
        QString text;
    } cases[] = {
        {"time-out at the greeting", R{false, false, "Server didn't respond.", CSMTP::Step::Greeting, true, {}, {}},
         "The test mail could not be sent.\nThe SMTP server did not answer in time.\nServer didn't respond.\n"
         "Check the server name and port, and that no firewall holds back the connection."},
        {"time-out after the data",
         R{false, false, "SMTP server did not reply in time", CSMTP::Step::Message, true, {}, {}},
         "The test mail could not be sent.\nThe SMTP server did not answer in time.\n"
         "SMTP server did not reply in time\n"
         "Check the server name and port, and that no firewall holds back the connection."},
        {"stopped", R{false, true, "Cancelled", CSMTP::Step::Connect, false, {}, {}}, "The test mail was stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSetupEmailDlg::ResultText(c.result), c.text);
    }
}

// The real SMTP server the mail client's tests use (aiosmtpd), with a login.
class RealSmtpServer
{
public:
    // The login the Python peer accepts. The password reaches the peer through the
    // SMTPPEER_PASSWORD environment variable rather than through its arguments.
    static constexpr char kUser[] = "dvr";
    static constexpr char kPassword[] = "s3cret pass";

    ~RealSmtpServer()
    {
        // A peer that is still running is killed, with at most 5 s of waiting for it to end.
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            m_Process.waitForFinished(5000);
        }
    }

    // Empty when it listens, else why not.
    QString Start()
    {
        // The script runs with /usr/bin/python3 when that is executable, else with python3 found
        // on the path.
        const QString python = QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SMTPPEER_PASSWORD"), QLatin1String(kPassword));
        m_Process.setProcessEnvironment(environment);
        m_Process.start(python, {QStringLiteral(DVR_SOURCE_DIR "/tests/mail/smtppeer.py"), QStringLiteral("--outdir"),
                                 m_Dir.path(), QStringLiteral("--user"), QLatin1String(kUser)});
        // Waits up to 30 s per read for a first full line. If output stops before one comes, the
        // peer's standard error is returned as the reason.
        while (!m_Process.canReadLine()) {
            if (!m_Process.waitForReadyRead(30000))
                return QString::fromUtf8(m_Process.readAllStandardError());
        }
        const QByteArray line = m_Process.readLine().trimmed();
        // The first line must be PORT followed by the number. Any other line is returned as the
        // reason, and the port stays 0.
        if (!line.startsWith("PORT "))
            return QString::fromUtf8(line);
        m_nPort = line.mid(5).toUShort();
        return {};
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_nPort); }
    QJsonObject Message(int n) const
    {
        // The peer writes each mail it accepts as messageN.json in the temporary directory. A
        // missing or unreadable file gives an empty object.
        QFile file(QDir(m_Dir.path()).filePath(QStringLiteral("message%1.json").arg(n)));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

private:
    QTemporaryDir m_Dir;
    QProcess m_Process;
    quint16 m_nPort = 0;
};

// Skipped unless the Python peer starts. The right password delivers message 1; the wrong one is
// refused at login, so no message 2 is written.
TEST_F(EmailDlgTest, TestMailThroughARealServer)
{
    RealSmtpServer server;
    const QString why = server.Start();
    if (!why.isEmpty())
        GTEST_SKIP() << "python3 with aiosmtpd (Debian package python3-aiosmtpd) is needed: " << why.toStdString();

    struct Case {
        const char* name;
        QString password;
        QStringList lines;
    } cases[] = {
        {"right password", RealSmtpServer::kPassword, {"The test mail has been sent."}},
        {"wrong password", "guess",
         {"The test mail could not be sent.", "The SMTP server refused the login (user or password).",
          "535:failed to authenticate", "Server reply: 535 5.7.8 Authentication credentials invalid",
          "Check the user and password, and that the account allows logins from mail programs."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter->boxes.clear();
        Open();
        // This server offers no TLS; the login goes in the clear on loopback.
        RequireTls()->setChecked(false);
        EXPECT_EQ(TestWith(server.Address(), RealSmtpServer::kUser, c.password).split(u'\n'), c.lines);
    }
    // Message 1 records the envelope and headers as sent. The To header keeps its display name,
    // the login user is recorded, and Message-ID ends with @example.org.
    const QJsonObject mail = server.Message(1);
    EXPECT_EQ(mail[u"mail_from"].toString(), "dvr@example.org");
    EXPECT_EQ(mail[u"rcpt_tos"].toArray(), (QJsonArray{"ann@example.org", "cc@example.org"}));
    EXPECT_EQ(mail[u"login"].toString(), RealSmtpServer::kUser);
    const QJsonObject headers = mail[u"headers"].toObject();
    EXPECT_EQ(headers[u"Subject"].toString(), "DVR test mail");
    EXPECT_EQ(headers[u"To"].toString(), "Ann <ann@example.org>");
    EXPECT_EQ(headers[u"Cc"].toString(), "cc@example.org");
    EXPECT_TRUE(headers[u"Message-ID"].toString().endsWith("@example.org>"));
    EXPECT_TRUE(server.Message(2).isEmpty());
}

} // namespace
