/*
 * Exercises the client manager against a recorder that the fixture starts: what happens while a
 * recorder's certificate is not yet pinned, how a trust question is asked and answered, how a
 * dropped link is reported and how a later login is checked. Each test starts the server with
 * throttle delays of zero and gives each client the fixture's client folder, where the pin file of
 * known recorders lives. The recorder's "login" and "refused" events show whether a password ever
 * reached it.
 */
#include "recorderfixture.h"

#include "net/extclientmgr.h"
#include "net/knownrecorders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>

namespace {

using Question = CExtClientMgr::TrustQuestion;

// The client's side of a recorder's certificate and of a link that goes away.
class ClientTrustTest : public RecorderFixture
{
protected:
    static CRecorderServer::Options NoDelay()
    {
        CRecorderServer::Options options = FastOptions();
        // Both delays are zero, so the repeated connects within one test meet no wait from the
        // throttle.
        options.throttle.firstDelayMs = 0;
        options.throttle.maxDelayMs = 0;
        return options;
    }
    // The pin file in the client folder, the same file that each CExtClientMgr uses after
    // SetBaseDir.
    QString Pins() const { return ClientBase() + CKnownRecorders::kFileName; }
    QString Peer() const { return CKnownRecorders::PeerName("127.0.0.1", Port()); }
    CKnownRecorders::Result Pinned(const CRecorderCertificate& identity) const
    {
        // A new CKnownRecorders reads the file afresh on every call, so the result reflects what
        // the client wrote to disk.
        return CKnownRecorders(Pins()).Check(Peer(), Digest(identity));
    }
    // What the recorder saw of logins: "login ..." and "refused ..." lines.
    QStringList Logins() const { return Events("login") + Events("refused"); }

    // A decider that records each question and answers it at once.
    CExtClientMgr::TrustDecider Answering(bool trust)
    {
        // Captures this, so every question lands in the test's questions list; the answer is
        // completed before the decider returns, and a no carries NotTrusted as its failure.
        return [this, trust](const Question& q, const CClientLink::PendingPtr& answer) {
            questions << q;
            answer->Complete({trust, trust ? CClientLink::NoFailure : CClientLink::NotTrusted, {}, {}});
        };
    }

    // Cleared for each case in the first test; its size counts how often a client asked.
    QList<Question> questions;
};

TEST_F(ClientTrustTest, AnUnpinnedRecorderGetsNoPasswordUntilItsFingerprintIsConfirmed)
{
    StartServer(NoDelay(), Pin::Unpinned);
    const QString fingerprint = CKnownRecorders::Fingerprint(Digest(TestIdentity()));
    struct Case { const char* name; std::optional<bool> answer; int result; CClientLink::Failure failure; const char* says; };
    // In this order: only the last one pins the recorder.
    const Case cases[] = {
        {"no one to ask", std::nullopt, 0, CClientLink::Unpinned, "no one was there to confirm"},
        {"the operator says no", false, 0, CClientLink::NotTrusted, "was not trusted"},
        {"the operator says yes", true, 1, CClientLink::NoFailure, ""},
    };
    // Each case gets a fresh client that shares the base folder, so a pin written in one case is
    // seen by the next; that is why the yes comes last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        CExtClientMgr client;
        client.SetBaseDir(ClientBase());
        if (c.answer)
            client.SetTrustDecider(Answering(*c.answer));
        EXPECT_EQ(client.Connect(Record("administrator", "admin-pw")), c.result);
        EXPECT_EQ(client.LastFailure(), c.failure);
        if (c.result == 0) {
            EXPECT_TRUE(client.LastError().contains(c.says)) << client.LastError().toStdString();
            EXPECT_TRUE(client.LastError().contains(fingerprint));
            EXPECT_TRUE(client.LastError().contains("Nothing was sent"));
            // Gives the recorder time to log anything that may have arrived, before checking that
            // it saw nothing.
            QTest::qWait(50);
            EXPECT_EQ(Logins(), QStringList()) << "the recorder saw no login";
            EXPECT_EQ(Pinned(TestIdentity()), CKnownRecorders::Unknown);
        }
        ASSERT_EQ(questions.size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(questions[0].recorder, "127.0.0.1");
            EXPECT_EQ(questions[0].peer, Peer());
            EXPECT_EQ(questions[0].fingerprint, fingerprint);
        }
    }
    // Only the yes case logged in, so there is exactly one login line.
    EXPECT_EQ(Logins(), QStringList{"login administrator 127.0.0.1 test client"});
    EXPECT_EQ(Pinned(TestIdentity()), CKnownRecorders::Matches) << "pinned by the login after the yes";

    // Pinned now: the next client asks nothing, not even with no one to ask.
    CExtClientMgr again;
    again.SetBaseDir(ClientBase());
    // No decider is set here, so success shows that the pin alone let the client in.
    EXPECT_EQ(again.Connect(Record("administrator", "admin-pw")), 1) << again.LastError().toStdString();
}

TEST_F(ClientTrustTest, TheQuestionRunsNoTimeOutAndDisconnectAbandonsIt)
{
    StartServer(NoDelay(), Pin::Unpinned);
    _CONNECTINFO record = Record("administrator", "admin-pw");
    CRemoteConnectInfo info = CRemoteConnectInfo::FromRecord(record);
    // A 300 ms time to connect, written back into the record that Connect reads.
    info.connectTimeoutMs = 300;
    info.ToRecord(record);

    // Answered long after the link's own time to connect and log in.
    {
        CExtClientMgr client;
        client.SetBaseDir(ClientBase());
        CClientLink::PendingPtr asked;
        QThread* operatorThread = QThread::create([&asked] {
            // Sleeps 1200 ms, four times the link's own time, before answering yes.
            QThread::msleep(1200);
            asked->Complete({true, CClientLink::NoFailure, {}, {}});
        });
        client.SetTrustDecider([&asked, operatorThread](const Question&, const CClientLink::PendingPtr& answer) {
            // asked is set before the thread starts, so the thread finds the pending answer when
            // it wakes.
            asked = answer;
            operatorThread->start();
        });
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(client.Connect(record), 1) << client.LastError().toStdString();
        // Connect returned only after the answer came, and it still succeeded.
        EXPECT_GE(timer.elapsed(), 1200);
        operatorThread->wait();
        delete operatorThread;
    }
    EXPECT_EQ(Events("login").size(), 1);

    // Left unanswered: a Disconnect from elsewhere ends the Connect, and nothing was sent.
    ASSERT_TRUE(QFile::remove(Pins()));
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    CClientLink::PendingPtr asked;
    // This decider keeps the answer and never completes it.
    client.SetTrustDecider([&asked](const Question&, const CClientLink::PendingPtr& answer) { asked = answer; });
    QThread* other = QThread::create([&client] {
        QThread::msleep(300);
        client.Disconnect();
    });
    other->start();
    QElapsedTimer timer;
    timer.start();
    // The Disconnect from the other thread after 300 ms ends the waiting Connect with Closed, well
    // inside 2000 ms.
    EXPECT_EQ(client.Connect(record), 0);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(client.LastFailure(), CClientLink::Closed);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->Wait(0)) << "the decider can see that no one waits for its answer";
    other->wait();
    delete other;
    QTest::qWait(50);
    // Still only the one login from the first part, and no pin for the abandoned attempt.
    EXPECT_EQ(Events("login").size(), 1);
    EXPECT_EQ(Pinned(TestIdentity()), CKnownRecorders::Unknown);
}

TEST_F(ClientTrustTest, ADroppedLinkIsReportedOnceAndTheClientLogsInAgain)
{
    StartServer(NoDelay());
    // Atomics, because the qWaitFor loop below reads what the handler writes.
    std::atomic<int> drops{0};
    std::atomic<int> failure{CClientLink::NoFailure};
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    client.SetDropHandler([&](CClientLink::Failure why, const QString&) {
        failure = why;
        ++drops;
    });
    ASSERT_EQ(client.Connect(Record("administrator", "admin-pw")), 1);

    StopServer();
    // Stopping the server must report the drop once, within 3 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drops == 1; }, 3000));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_NE(failure, CClientLink::NoFailure);
    tagHwInfo board;
    QElapsedTimer timer;
    timer.start();
    // With the link down, the request returns 0.
    EXPECT_EQ(client.ReqCaptureBdInfo(&board), 0);
    EXPECT_LT(timer.elapsed(), 500) << "a dropped link fails requests at once";

    StartServer(NoDelay());
    // The same client object connects again after the drop and logs in a second time.
    ASSERT_EQ(client.Connect(Record("administrator", "admin-pw")), 1) << client.LastError().toStdString();
    EXPECT_EQ(client.ReqCaptureBdInfo(&board), 1);
    EXPECT_EQ(Events("login").size(), 2);

    // Ended on purpose, it is no drop.
    client.Disconnect();
    QTest::qWait(100);
    // A requested Disconnect leaves the drop count at 1.
    EXPECT_EQ(drops, 1);
}

TEST_F(ClientTrustTest, LoggingInAgainExpectsTheCertificateOfTheLastLoginPinnedOrNot)
{
    StartServer(NoDelay(), Pin::Unpinned);
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    client.SetTrustDecider(Answering(true));
    ASSERT_EQ(client.Connect(Record("administrator", "admin-pw")), 1);
    ASSERT_EQ(questions.size(), 1);
    client.Disconnect();

    // The pin is gone (say the file could not be kept) and another certificate is presented.
    ASSERT_TRUE(QFile::remove(Pins()));
    StopServer();
    // The server now presents OtherIdentity, still unpinned.
    UseIdentity(OtherIdentity());
    StartServer(NoDelay(), Pin::Unpinned);
    // The client expects the certificate of its last login even without a pin file; a different
    // one fails with CertificateChanged before any question or login.
    EXPECT_EQ(client.Connect(Record("administrator", "admin-pw")), 0);
    EXPECT_EQ(client.LastFailure(), CClientLink::CertificateChanged);
    EXPECT_TRUE(client.LastError().contains(CKnownRecorders::Fingerprint(Digest(OtherIdentity()))));
    EXPECT_EQ(questions.size(), 1) << "no one is asked to trust a stand-in";
    QTest::qWait(50);
    EXPECT_EQ(Events("login").size(), 1);

    // The recorder of the last login again: in without a question.
    StopServer();
    UseIdentity(TestIdentity());
    StartServer(NoDelay(), Pin::Unpinned);
    // TestIdentity matches the last login, so the connect succeeds without asking, and questions
    // stays at 1.
    EXPECT_EQ(client.Connect(Record("administrator", "admin-pw")), 1) << client.LastError().toStdString();
    EXPECT_EQ(questions.size(), 1);
}

} // namespace
