/*
 * Exercises a recorder server, started by the fixture in each test, through its network protocol,
 * using either the full client manager or a raw frame client. The tests check who may log in, how
 * repeated wrong passwords are answered, how stored hashes are upgraded, and how files are
 * fetched, uploaded, deleted, validated and applied. They also cover names that try to leave the
 * folders, certificate pinning, frame delivery per wanted camera, and staged sets that take effect
 * only when committed. Each test writes its recorder files and tunes the server options before
 * starting the server, then reads results back from the recorder's folders and its logged events.
 */
#include "recorderfixture.h"

#include "net/extclientmgr.h"
#include "net/knownrecorders.h"
#include "net/remotefiletable.h"
#include "store/configdatabase.h"
#include "store/userdatabase.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

namespace {

using P = CRemoteProtocol;

// Adds helpers that write a known recorder state and read back what a test changed, so each test
// can compare before and after as one string or list.
class RecorderServerTest : public RecorderFixture
{
protected:
    // The recorder serves its set of files, and raw is logged in as its administrator.
    bool ServeSetTo(RawClient& raw)
    {
        // The files must exist before the server starts, so the writes come first, then the
        // server, then the connection and the login.
        WriteRecorderSet();
        StartServer(NoDelay());
        return raw.Connect(Port()) && raw.Login("administrator", "admin-pw");
    }

    // The five files a setup run fetches, and a day of each kind.
    void WriteRecorderSet()
    {
        // Each file starts in a known state: the settings title is "Gate", the schedule is filled
        // with 'M', and there is one special day listed as 2024-12-25. InForce() reports these as
        // "Gate | M | 2024-12-25.ss | 2024-12-25".
        WriteRecorderFile("config/config.dat", TestSettingsFile("Gate"));
        WriteRecorderFile("config/Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'M'));
        WriteRecorderFile("Specialday/2024-12-25.ss", QByteArray(CRemoteFileTable::kSpecialDaySize, 'N'));
        WriteRecorderFile("Specialday/Special.lst", "2024-12-25");
        WriteRecorderFile("LOG/20240101.log", "2,10:00:00,started\n");
        WriteRecorderFile("LOG/Log.lst", "20240101");
    }

    // Both throttle delays are zero, so a wrong password in one step does not hold back or refuse
    // a later login in the same test.
    static CRecorderServer::Options NoDelay()
    {
        CRecorderServer::Options options = FastOptions();
        options.throttle.firstDelayMs = 0;
        options.throttle.maxDelayMs = 0;
        return options;
    }

    // Builds the payload for a file upload or stage: the folder, then the file name, then the
    // content, in that order.
    static QByteArray Put(const QString& folder, const QString& file, const QByteArray& data)
    {
        return P::Writer().Text(folder).Text(file).Bytes(data).Data();
    }
    // Builds the folder and file pair without content, as used for deletions and, in one refused
    // case, for a stage that is missing its content.
    static QByteArray Named(const QString& folder, const QString& file) { return P::Writer().Text(folder).Text(file).Data(); }
    static QByteArray Mask(uint32_t mask) { return P::Writer().U32(mask).Data(); }

    // What a staged set changes on the recorder.
    std::string InForce() const
    {
        // Joins four readings with " | ": the settings title, the first byte of the schedule, the
        // .ss file names in Specialday separated by spaces, and the text of Special.lst. An empty
        // folder or an empty list leaves that field blank, as in "Gate | M |  | ".
        return QStringList{TitleIn(RecorderBase()), QString::fromLatin1(ReadFile(RecorderBase() + "config/Schedule.dat").left(1)),
                           QDir(RecorderBase() + "Specialday").entryList({"*.ss"}, QDir::Files).join(' '),
                           QString::fromLatin1(ReadFile(RecorderBase() + "Specialday/Special.lst"))}
            .join(" | ")
            .toStdString();
    }
    // Staging folders and a manifest of staged sets.
    QStringList Staged() const
    {
        // The filter includes hidden and system entries because the staging entries start with a
        // dot. An empty list means that no staged set is left behind.
        return QDir(RecorderBase()).entryList({".apply*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    std::string Leftovers() const { return Staged().join(' ').toStdString(); }
    // The events of changes, not of logins.
    QStringList Changes() const
    {
        // The staging tests compare the exact order of events, so login events are dropped here to
        // keep those strings the same however many logins a test makes.
        QStringList changes = Events();
        changes.removeIf([](const QString& e) { return e.startsWith("login "); });
        return changes;
    }

    // Every file outside the recorder's base folder, with a digest of its content.
    QMap<QString, QByteArray> Outside() const
    {
        QMap<QString, QByteArray> files;
        // Walks the whole parent folder, including hidden files. Any path that starts with the
        // recorder's base is skipped, so the map holds only the bait and anything written beside
        // it.
        QDirIterator it(Parent(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(RecorderBase()))
                continue;
            // A SHA-256 digest of each file's content goes into the map, so comparing two maps
            // catches files that were added, removed or changed.
            files.insert(path, QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256));
        }
        return files;
    }
};

TEST_F(RecorderServerTest, AnAdministratorFetchesUploadsDeletesAndApplies)
{
    // Runs a full setup session with the client manager: fetch, upload, apply, special-day and log
    // maintenance, then confirms that every call fails once the client has disconnected.
    WriteRecorderSet();
    // These board values are what the recorder reports, and ReqCaptureBdInfo must return them
    // unchanged.
    m_Board.cameraCount = 8;
    m_Board.frameBudget = 55;
    StartServer(NoDelay());

    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    ASSERT_EQ(client.Connect(Record("administrator", "admin-pw")), 1) << client.LastError().toStdString();
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(Events("login"), QStringList{"login administrator 127.0.0.1 test client"});

    tagHwInfo board;
    ASSERT_EQ(client.ReqCaptureBdInfo(&board), 1);
    EXPECT_EQ(board.cameraCount, 8u);
    EXPECT_EQ(board.frameBudget, 55u);

    // The requested spelling differs from the files on disk ("Log"/"log.lst" against
    // "LOG/Log.lst"). The checks below expect the fetched copy to land under the recorder's own
    // spelling, so names are matched without regard to case.
    const char* const five[][2] = {{"config", "config.dat"}, {"config", "User.dat"}, {"config", "Schedule.dat"},
                                   {"Specialday", "Special.lst"}, {"Log", "log.lst"}};
    for (const auto& f : five)
        EXPECT_EQ(client.ReqConfigFile(f[0], f[1]), 1) << f[1];
    EXPECT_EQ(TitleIn(ClientBase()), "Gate");
    EXPECT_EQ(ReadFile(ClientBase() + "config/Schedule.dat"), QByteArray(CRemoteFileTable::kScheduleSize, 'M'));
    EXPECT_EQ(ReadFile(ClientBase() + "LOG/Log.lst"), "20240101");
    EXPECT_EQ(ReadFile(ClientBase() + "Specialday/Special.lst"), "2024-12-25");
    EXPECT_EQ(client.ReqConfigFile("LOG", "20240101.log"), 1);
    // A file that is missing on the recorder makes the fetch return 0 instead of creating an empty
    // file.
    EXPECT_EQ(client.ReqConfigFile("LOG", "20240102.log"), 0);  // not on the recorder

    // Apply: the changed files go up, then the mask.
    QFile schedule(ClientBase() + "config/Schedule.dat");
    ASSERT_TRUE(schedule.open(QIODevice::WriteOnly));
    schedule.write(QByteArray(CRemoteFileTable::kScheduleSize, 'C'));
    schedule.close();
    {
        // The client's copy of the settings database is edited through the database class, so the
        // uploaded Config.dat carries a new title for "000004".
        CConfigDatabase db;
        ASSERT_TRUE(db.OpenConfigDB(ClientBase()));
        db.BeginTran();
        db.SaveModData("000004", 1, "Back door", "");
        db.AppayAll();
        db.CommitTran();
        // A transaction is left open during the upload, yet the recorder must still end up with
        // the committed title "Back door".
        db.BeginTran();  // as the dialog leaves it: the committed title only in the log
        EXPECT_EQ(client.SendCommandWithFile("config", "Schedule.dat"), 1);
        // "Config.dat" is uploaded under this spelling but is logged as "stored
        // config/config.dat", which is the recorder's own spelling.
        EXPECT_EQ(client.SendCommandWithFile("config", "Config.dat"), 1);
    }
    // The mask shows up in the event in hex without the prefix: 0x45 is logged as "applied
    // administrator 45".
    EXPECT_EQ(client.SendConfigApply(0x45), 1);
    EXPECT_EQ(ReadFile(RecorderBase() + "config/Schedule.dat"), QByteArray(CRemoteFileTable::kScheduleSize, 'C'));
    EXPECT_EQ(TitleIn(RecorderBase()), "Back door");
    EXPECT_EQ(Events("applied"), QStringList{"applied administrator 45"});
    EXPECT_EQ(Events("stored"), (QStringList{"stored config/Schedule.dat", "stored config/config.dat"}));

    // Special days: an upload and a deletion keep the recorder's list current.
    QDir().mkpath(ClientBase() + "Specialday");
    QFile day(ClientBase() + "Specialday/2025-01-01.ss");
    ASSERT_TRUE(day.open(QIODevice::WriteOnly));
    day.write(QByteArray(CRemoteFileTable::kSpecialDaySize, 'S'));
    day.close();
    // Uploading one special day and deleting the old one leaves Special.lst holding only
    // "2025-01-01". The recorder keeps the list in step with the folder.
    EXPECT_EQ(client.SendCommandWithFile("Specialday", "2025-01-01.ss"), 1);
    EXPECT_EQ(client.SendCommandDelFile("Specialday", "2024-12-25.ss"), 1);
    // Deleting a file that is already gone returns 0, not 1.
    EXPECT_EQ(client.SendCommandDelFile("Specialday", "2024-12-25.ss"), 0);  // gone already
    EXPECT_EQ(ReadFile(RecorderBase() + "Specialday/Special.lst"), "2025-01-01");
    // Deleting the only log file leaves Log.lst empty.
    EXPECT_EQ(client.SendCommandDelFile("LOG", "20240101.log"), 1);
    EXPECT_EQ(ReadFile(RecorderBase() + "LOG/Log.lst"), "");

    // Once the client has disconnected, each request returns 0 without reaching the recorder, and
    // the count of applied events stays at one.
    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.ReqCaptureBdInfo(&board), 0);
    EXPECT_EQ(client.ReqConfigFile("config", "config.dat"), 0);
    EXPECT_EQ(client.SendConfigApply(1), 0);
    EXPECT_EQ(client.SendCamMask(1, 0, 0, 0, 0), 0);
    EXPECT_EQ(Events("applied").size(), 1);
}

// Each case uses a fresh client against one server. The expected results follow the rights noted
// in the cases: administrator and operator get in, while the viewer is refused because it lacks
// the Setup right.
TEST_F(RecorderServerTest, AdministratorsAndUsersWithTheSetupRightAreAdmitted)
{
    StartServer(NoDelay());
    struct Case {
        const char* user;
        const char* password;
        int result;
    } cases[] = {
        {"administrator", "admin-pw", 1},
        {"operator", "op-pw", 1},           // rights 0004
        {"viewer", "view-pw", 0},           // rights 0041: no Setup
        {"administrator", "op-pw", 0},
        {"Administrator", "admin-pw", 0},   // user ids are exact
        {"nobody", "admin-pw", 0},
        {"administrator", "", 0},
    };
    for (const Case& c : cases) {
        CExtClientMgr client;
        client.SetBaseDir(ClientBase());
        EXPECT_EQ(client.Connect(Record(c.user, c.password)), c.result) << c.user << " " << c.password;
        EXPECT_EQ(client.IsConnected(), c.result == 1) << c.user;
        // A refused login must report LoginRefused, and its message must name the user that was
        // tried.
        if (!c.result) {
            EXPECT_EQ(client.LastFailure(), CClientLink::LoginRefused) << c.user;
            EXPECT_TRUE(client.LastError().contains(c.user)) << client.LastError().toStdString();
        }
    }
}

TEST_F(RecorderServerTest, AfterWrongPasswordsALoginIsToldAtOnceWhenToComeBackAndTheRightOneGetsInThen)
{
    // The first wrong password sets a one-second wait, capped at four seconds. A login inside that
    // window is answered at once with the time that is left.
    CRecorderServer::Options options = FastOptions();
    options.throttle.firstDelayMs = 1000;
    options.throttle.maxDelayMs = 4000;
    StartServer(options);
    auto connect = [&](CExtClientMgr& client, const char* password, qint64* took = nullptr) {
        client.SetBaseDir(ClientBase());
        QElapsedTimer timer;
        timer.start();
        const int result = client.Connect(Record("administrator", password));
        if (took)
            *took = timer.elapsed();
        return result;
    };
    {
        CExtClientMgr client;
        EXPECT_EQ(connect(client, "guess-1"), 0);
        EXPECT_EQ(client.LastFailure(), CClientLink::LoginRefused);
    }
    // The next attempt, right or wrong, is not held for the wait but told about it.
    int announced = 0;
    // Both the wrong and the right password are refused as Throttled during the wait. The
    // announced time is over 500 ms and at most 1000 ms, and the answer arrives sooner than that
    // time.
    for (const char* password : {"guess-2", "admin-pw"}) {
        CExtClientMgr client;
        qint64 took = 0;
        EXPECT_EQ(connect(client, password, &took), 0) << password;
        ASSERT_EQ(client.LastFailure(), CClientLink::Throttled) << client.LastError().toStdString();
        announced = client.RetryAfterMs();
        EXPECT_GT(announced, 500) << password;
        EXPECT_LE(announced, 1000) << password;
        EXPECT_LT(took, announced) << password << ": answered at once";
        EXPECT_TRUE(client.LastError().contains("Try again in 1 s.")) << client.LastError().toStdString();
    }
    // Only the first guess was actually checked, so only one refused event is logged. The
    // throttled attempts are turned away before their passwords are looked at.
    EXPECT_EQ(Events("refused").size(), 1) << "attempts not checked are not counted";

    // Waiting out the announced time, the right password gets in.
    QTest::qWait(announced);
    CExtClientMgr client;
    ASSERT_EQ(connect(client, "admin-pw"), 1) << client.LastError().toStdString();
    EXPECT_EQ(Events("login").size(), 1);
}

TEST_F(RecorderServerTest, AStoredHashOfAnOlderKindIsReplacedAtTheNextLogin)
{
    StartServer(NoDelay());
    // Reads the stored hash for "operator" straight from the recorder's user database, or an empty
    // string if the database does not open.
    auto stored = [&] {
        CUserDatabase users;
        return users.OpenUserDB(RecorderBase()) ? users.GetModData("900002", "operator") : QString();
    };
    const QString before = stored();
    ASSERT_TRUE(before.startsWith("$scrypt$")) << before.toStdString();
    RawClient wrong;
    ASSERT_TRUE(wrong.Connect(Port()));
    // A wrong password leaves the old scrypt hash untouched, so only a verified password causes
    // the hash to be rewritten.
    EXPECT_FALSE(wrong.Login("operator", "not-op-pw"));
    EXPECT_EQ(stored(), before);
    RawClient right;
    ASSERT_TRUE(right.Connect(Port()));
    ASSERT_TRUE(right.Login("operator", "op-pw"));
    const QString after = stored();
    // After the correct login, the stored value is in argon2id form with these parameters. A
    // further login keeps it the same, so the hash is rewritten only once.
    EXPECT_TRUE(after.startsWith("$argon2id$v=19$m=19456,t=2,p=1$")) << after.toStdString();
    RawClient again;
    ASSERT_TRUE(again.Connect(Port()));
    EXPECT_TRUE(again.Login("operator", "op-pw"));
    EXPECT_EQ(stored(), after);
}

// Logins for made-up users from ever-new addresses, each as costly to check
// as a real one, arrive faster than they can be checked.
TEST_F(RecorderServerTest, AFloodOfLoginsFromNewAddressesDoesNotKeepOutAnAddressThatLoggedInBefore)
{
    CRecorderServer::Options options = NoDelay();
    // At most twelve connections are allowed, and at most eight of them may be waiting for a
    // login. That gives room for four logged-in sessions plus eight strangers.
    options.maxConnections = 12;
    options.maxUnauthenticated = 8;
    StartServer(options);
    {
        CExtClientMgr first;
        first.SetBaseDir(ClientBase());
        ASSERT_EQ(first.Connect(Record("administrator", "admin-pw")), 1);
        // Two sessions stay logged in.
        CExtClientMgr second;
        second.SetBaseDir(ClientBase());
        ASSERT_EQ(second.Connect(Record("operator", "op-pw")), 1);
        first.Disconnect();
        second.Disconnect();
    }
    std::vector<std::unique_ptr<RawClient>> logged;
    // Four logged-in raw sessions hold four of the twelve places.
    for (int i = 0; i < 4; ++i) {
        logged.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(logged.back()->Connect(Port()));
        ASSERT_TRUE(logged.back()->Login("operator", "op-pw"));
    }
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 12; ++i) {
        auto raw = std::make_unique<RawClient>();
        if (raw->Connect(Port(), QStringLiteral("127.0.0.%1").arg(10 + i)))
            flood.push_back(std::move(raw));
    }
    ASSERT_EQ(flood.size(), 8u) << "strangers beyond their share are turned away at the door";
    // Every place is taken (four logged in, eight strangers) and the strangers' checks are queued.
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < flood.size(); ++i) {
        // Each login names a user that does not exist. The whole batch is flushed before any reply
        // is read, so the checks pile up on the server.
        ids.push_back(flood[i]->Send(P::Login, P::Writer().Text(QStringLiteral("nobody-%1").arg(i)).Text("x").Text("flood").Data()));
        flood[i]->Socket().flush();
    }
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    // The known address must still log in while every place is taken and the strangers' checks are
    // still waiting.
    ASSERT_EQ(client.Connect(Record("administrator", "admin-pw")), 1) << client.LastError().toStdString();
    // The strangers are answered, not left hanging.
    int answered = 0;
    for (size_t i = 0; i < flood.size(); ++i) {
        const P::Message reply = flood[i]->Wait(ids[i], 10000);
        // A stranger counts as answered if it either got a LoginReply or had its connection
        // closed. Either way it was not left hanging.
        answered += reply.type == P::LoginReply || flood[i]->Socket().state() == QAbstractSocket::UnconnectedState;
    }
    EXPECT_EQ(answered, int(flood.size()));
}

TEST_F(RecorderServerTest, AClientThatDoesNotReadItsRepliesGetsNoFurtherRequestsHandled)
{
    // A log of 4 << 20 bytes (4 MiB) makes each reply large. Twelve unread replies add up to 48
    // MiB in flight.
    WriteRecorderFile("LOG/20240101.log", QByteArray(4 << 20, 'L'));
    StartServer(NoDelay());
    RawClient raw;
    ASSERT_TRUE(raw.Connect(Port()));
    ASSERT_TRUE(raw.Login("administrator", "admin-pw"));
    std::vector<uint32_t> gets;
    for (int i = 0; i < 12; ++i)
        gets.push_back(raw.Send(P::GetFile, P::Writer().Text("LOG").Text("20240101.log").Data()));
    // The apply is sent after the twelve fetches. It is handled only once the earlier replies have
    // been read.
    const uint32_t apply = raw.Send(P::Apply, P::Writer().U32(1).Data());
    raw.Socket().flush();
    // Nothing is read on this side meanwhile: no events run here.
    QThread::msleep(1500);
    EXPECT_TRUE(Events("applied").isEmpty()) << "the recorder went on answering a client that reads nothing";
    for (uint32_t id : gets) {
        const P::Message reply = raw.Wait(id, 30000);
        ASSERT_EQ(reply.type, P::GetFileReply);
        // Each reply holds two 4-byte fields ahead of the 4 MiB of file content.
        EXPECT_EQ(reply.payload.size(), 4 + 4 + (4 << 20));
    }
    // After the client has drained every reply, the queued apply is handled and logged exactly
    // once.
    EXPECT_EQ(RawClient::Status(raw.Wait(apply)), uint32_t(P::Ok));
    EXPECT_EQ(Events("applied").size(), 1);
}

TEST_F(RecorderServerTest, EveryRequestBeforeALoginIsRefused)
{
    WriteRecorderSet();
    StartServer(NoDelay());
    // The schedule is saved first so the test can show that neither the small upload nor the large
    // one changed it.
    const QByteArray scheduleBefore = ReadFile(RecorderBase() + "config/Schedule.dat");

    RawClient raw;
    ASSERT_TRUE(raw.Connect(Port()));
    struct Case {
        uint16_t type;
        QByteArray payload;
    } cases[] = {
        {P::BoardInfo, {}},
        {P::GetFile, P::Writer().Text("config").Text("User.dat").Data()},
        {P::PutFile, P::Writer().Text("config").Text("Schedule.dat").Bytes(QByteArray(64, 'C')).Data()},
        {P::DeleteFile, P::Writer().Text("Specialday").Text("2024-12-25.ss").Data()},
        {P::Apply, P::Writer().U32(1).Data()},
        {P::CamMask, P::Writer().U32(1).U32(0).U32(0).U32(0).U32(0).Data()},
    };
    for (const Case& c : cases) {
        // Every request type sent before a login gets a Status reply of NotLoggedIn, and has no
        // effect on files or events.
        const P::Message reply = raw.Call(c.type, c.payload);
        EXPECT_EQ(reply.type, P::Status) << c.type;
        EXPECT_EQ(RawClient::Status(reply), uint32_t(P::NotLoggedIn)) << c.type;
    }
    EXPECT_TRUE(Events("applied").isEmpty());
    EXPECT_TRUE(Events("wanted").isEmpty());
    EXPECT_EQ(ReadFile(RecorderBase() + "config/Schedule.dat"), scheduleBefore);
    EXPECT_TRUE(QFile::exists(RecorderBase() + "Specialday/2024-12-25.ss"));

    // Nothing large is taken from a stranger: a whole schedule before a login ends the connection.
    raw.Socket().write(P::Encode(P::PutFile, 99,
                                 P::Writer().Text("config").Text("Schedule.dat").Bytes(QByteArray(CRemoteFileTable::kScheduleSize, 'C')).Data()));
    EXPECT_TRUE(raw.WaitClosed());
    EXPECT_EQ(ReadFile(RecorderBase() + "config/Schedule.dat"), scheduleBefore);
}

TEST_F(RecorderServerTest, ConnectionsThatNeverLogInOrSpeakAnotherVersionAreEnded)
{
    CRecorderServer::Options options = NoDelay();
    // A 300 ms login timeout means an idle connection is closed well within the 3000 ms wait.
    options.loginTimeoutMs = 300;
    StartServer(options);
    RawClient idle;
    ASSERT_TRUE(idle.Connect(Port()));
    EXPECT_TRUE(idle.WaitClosed(3000));

    RawClient newer;
    ASSERT_TRUE(newer.Connect(Port()));
    QByteArray frame = P::Encode(P::Login, 1, P::Writer().Text("administrator").Text("admin-pw").Text("x").Data());
    // This test treats byte 5 of an encoded frame as its version field. A login frame with that
    // byte changed is closed instead of answered.
    frame[5] = 2;  // version 2
    newer.Socket().write(frame);
    EXPECT_TRUE(newer.WaitClosed(3000));
}

TEST_F(RecorderServerTest, TraversalNamesTouchNothingOutsideTheFolders)
{
    WriteRecorderSet();
    // Bait beside and above the base folder.
    QFile bait(Parent() + "/config.dat");
    ASSERT_TRUE(bait.open(QIODevice::WriteOnly));
    bait.write(TestSettingsFile("bait"));
    bait.close();
    QDir().mkpath(Parent() + "/LOG");
    QFile baitLog(Parent() + "/LOG/20240101.log");
    ASSERT_TRUE(baitLog.open(QIODevice::WriteOnly));
    baitLog.write("bait\n");
    baitLog.close();
    const QMap<QString, QByteArray> before = Outside();

    StartServer(NoDelay());
    RawClient raw;
    ASSERT_TRUE(raw.Connect(Port()));
    ASSERT_TRUE(raw.Login("administrator", "admin-pw"));
    const QByteArray evil = TestSettingsFile("evil");
    // Every traversal name from the fixture is tried with a fetch, an upload and a delete. Each
    // must be answered with BadName and must leave every file outside the base folder unchanged.
    for (const auto& [folder, file] : TraversalNames()) {
        const std::string name = folder.toStdString() + " | " + file.toStdString();
        const P::Message get = raw.Call(P::GetFile, P::Writer().Text(folder).Text(file).Data());
        EXPECT_EQ(get.type, P::GetFileReply) << name;
        EXPECT_EQ(RawClient::Status(get), uint32_t(P::BadName)) << name;
        // A refused fetch carries only the 4-byte status and no file content.
        EXPECT_EQ(get.payload.size(), 4) << name;  // nothing but the status
        const P::Message put = raw.Call(P::PutFile, P::Writer().Text(folder).Text(file).Bytes(evil).Data());
        EXPECT_EQ(RawClient::Status(put), uint32_t(P::BadName)) << name;
        const P::Message del = raw.Call(P::DeleteFile, P::Writer().Text(folder).Text(file).Data());
        EXPECT_EQ(RawClient::Status(del), uint32_t(P::BadName)) << name;
    }
    EXPECT_EQ(Outside(), before);
    // The recorder's own settings and log must also survive, so the bad names did not fall back to
    // the files inside the base folder.
    EXPECT_EQ(TitleIn(RecorderBase()), "Gate");
    EXPECT_TRUE(QFile::exists(RecorderBase() + "LOG/20240101.log"));
}

TEST_F(RecorderServerTest, ATruncatedOrCorruptDatabaseIsRejectedAndTheOldOneKept)
{
    RawClient raw;
    ASSERT_TRUE(ServeSetTo(raw));
    const QByteArray good = TestSettingsFile("Lobby");
    QByteArray corrupt = good;
    // Overwrites the bytes from offset 4104 up to 4395 with 0x5A. The length is kept, so only the
    // content check can catch the damage.
    for (qsizetype i = 4096 + 8; i < 4096 + 300 && i < corrupt.size(); ++i)
        corrupt[i] = char(0x5A);
    const QByteArray users = TestUserFile();
    // The four uploads are: one cut short by 100 bytes, one cut to its first 1024 bytes, the
    // damaged copy, and a user database. Each must be refused as BadContent while "Gate" stays in
    // force.
    for (const QByteArray& data : {good.left(good.size() - 100), good.left(1024), corrupt, users}) {
        const P::Message reply = raw.Call(P::PutFile, P::Writer().Text("config").Text("config.dat").Bytes(data).Data());
        EXPECT_EQ(RawClient::Status(reply), uint32_t(P::BadContent));
        EXPECT_EQ(TitleIn(RecorderBase()), "Gate");
    }
    // A settings file is no user file either: logins still work afterwards.
    const P::Message reply = raw.Call(P::PutFile, P::Writer().Text("config").Text("User.dat").Bytes(good).Data());
    EXPECT_EQ(RawClient::Status(reply), uint32_t(P::BadContent));
    EXPECT_TRUE(Events("stored").isEmpty());
    RawClient again;
    ASSERT_TRUE(again.Connect(Port()));
    EXPECT_TRUE(again.Login("operator", "op-pw"));
}

TEST_F(RecorderServerTest, TheFirstCertificateIsPinnedAndAChangedOneRefusedBeforeTheLogin)
{
    // The server starts without a pinned certificate on the client side. The decider accepts the
    // first certificate, which is then recorded in the known-recorders file.
    StartServer(NoDelay(), Pin::Unpinned);
    const QString pins = ClientBase() + CKnownRecorders::kFileName;
    const QString peer = CKnownRecorders::PeerName("127.0.0.1", Port());
    const QByteArray digest = TestIdentity().Certificate().digest(QCryptographicHash::Sha256);
    {
        CExtClientMgr client;
        client.SetBaseDir(ClientBase());
        client.SetTrustDecider(TrustEveryRecorder);
        ASSERT_EQ(client.Connect(Record("administrator", "admin-pw")), 1);
    }
    EXPECT_EQ(CKnownRecorders(pins).Check(peer, digest), CKnownRecorders::Matches);

    // The recorder now shows another certificate than the pinned one.
    QFile file(pins);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is rewritten so the pin for this peer is 32 bytes of 0x42 in hex. That no longer
    // matches the certificate the recorder presents.
    file.write(peer.toUtf8() + ' ' + QByteArray(32, '\x42').toHex() + '\n');
    file.close();
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    EXPECT_EQ(client.Connect(Record("administrator", "admin-pw")), 0);
    EXPECT_EQ(client.LastFailure(), CClientLink::CertificateChanged);
    const QString message = client.LastError();
    // The refusal message must show both fingerprints, the one presented and the one pinned, and
    // the path of the pin file, so the user can compare them.
    EXPECT_TRUE(message.contains(CKnownRecorders::Fingerprint(digest))) << message.toStdString();
    EXPECT_TRUE(message.contains(CKnownRecorders::Fingerprint(QByteArray(32, '\x42'))));
    EXPECT_TRUE(message.contains(pins));
    QTest::qWait(100);
    // The second connection stopped before its login was sent, so only one login event exists and
    // there is no refused event. The pin file keeps the old entry.
    EXPECT_EQ(Events("login").size(), 1);  // the first connection only: no password went to the impostor
    EXPECT_TRUE(Events("refused").isEmpty());
    EXPECT_EQ(CKnownRecorders(pins).Check(peer, digest), CKnownRecorders::Changed);  // the pin stays
}

// Frames as the client's receiving thread hands them over.
struct Received
{
    // Guards both lists, because Collect adds to them from the client's receiving thread while the
    // test reads Count() on its own thread.
    QMutex lock;
    QList<tagStreamFrame> frames;
    QList<QByteArray> data;

    qsizetype Count()
    {
        QMutexLocker l(&lock);
        return frames.size();
    }
};

// Appends the frame header and a copy of its data bytes under the lock, so the lists hold their
// own copies. The context must point to a Received.
void Collect(const tagStreamFrame* frame, void* context)
{
    auto* r = static_cast<Received*>(context);
    QMutexLocker l(&r->lock);
    r->frames << *frame;
    r->data << QByteArray(reinterpret_cast<const char*>(frame->data), frame->dataSize);
}

TEST_F(RecorderServerTest, FramesGoOnlyToClientsThatAskedForTheirCamera)
{
    StartServer(NoDelay());
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    Received received;
    client.SetOveralyCallback(&Collect, &received);
    ASSERT_EQ(client.Connect(Record("operator", "op-pw")), 1);
    EXPECT_FALSE(IsCameraWanted(33));

    // CamMask is carried as five 32-bit words. Read as 32 bits per word, bit 1 of the second word
    // is 32 + 1 = 33. The call returns before the recorder has acted, so the test polls until the
    // camera is wanted.
    ASSERT_EQ(client.SendCamMask(0, 2, 0, 0, 0), 1);  // camera 33; not waited for
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsCameraWanted(33); }, 3000));
    EXPECT_EQ(Events("wanted"), QStringList{"wanted 33"});
    EXPECT_FALSE(IsCameraWanted(1));

    // Of these four frames, only the last two may arrive. The P frame before any key frame is held
    // back, and camera 1 was never asked for.
    PushFrame(33, 704, 480, 1, false, "p-before-key");  // waits for a key frame
    PushFrame(1, 704, 480, 1, true, "other camera");
    PushFrame(33, 704, 480, 1, true, "key");
    PushFrame(33, 704, 480, 1, false, "p");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.Count() >= 2; }, 3000));
    // The short extra wait makes sure no third frame arrives late before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(received.Count(), 2);
    EXPECT_EQ(received.data, (QList<QByteArray>{"key", "p"}));
    const tagStreamFrame& f = received.frames[0];
    EXPECT_EQ(f.camera, 33u);
    EXPECT_EQ(f.width, 704u);
    EXPECT_EQ(f.height, 480u);
    EXPECT_EQ(f.codec, 1u);
    // The key frame comes through with frameType 1 and the P frame with frameType 0. The timestamp
    // must be within five seconds of the current time in milliseconds since the epoch.
    EXPECT_EQ(f.frameType, 1u);
    EXPECT_EQ(received.frames[1].frameType, 0u);
    EXPECT_NEAR(double(f.timestamp), double(QDateTime::currentMSecsSinceEpoch()), 5000.0);

    // After the mask moves away, no more frames of camera 33.
    ASSERT_EQ(client.SendCamMask(1, 0, 0, 0, 0), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !IsCameraWanted(33); }, 3000));
    PushFrame(33, 704, 480, 1, true, "late");
    QTest::qWait(100);
    EXPECT_EQ(received.Count(), 2);
    // The callback is removed before the Received object goes out of scope, so the receiving
    // thread no longer holds a pointer to it.
    client.SetOveralyCallback(nullptr, nullptr);
}


TEST_F(RecorderServerTest, AStagedSetTakesEffectWholeWithItsCommitAndNotBefore)
{
    RawClient raw;
    ASSERT_TRUE(ServeSetTo(raw));
    const std::string before = InForce();
    // Confirms the starting state from WriteRecorderSet before any stage is sent.
    ASSERT_EQ(before, "Gate | M | 2024-12-25.ss | 2024-12-25");

    // Eight stages: a schedule staged twice, "Config.DAT" in a different case, a special day that
    // is replaced and then deleted, a user file, a new special day, and a deletion of a file that
    // does not exist. Each is answered Ok.
    const struct
    {
        uint16_t type;
        QByteArray payload;
    } stages[] = {
        {P::StageFile, Put("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'X'))},
        {P::StageFile, Put("config", "Config.DAT", TestSettingsFile("Lobby"))},
        {P::StageFile, Put("Specialday", "2024-12-25.ss", QByteArray(CRemoteFileTable::kSpecialDaySize, 'Z'))},
        {P::StageFile, Put("config", "User.dat", TestUserFile())},
        {P::StageFile, Put("Specialday", "2025-01-01.ss", QByteArray(CRemoteFileTable::kSpecialDaySize, 'S'))},
        // Later stages of a file replace the earlier ones.
        {P::StageFile, Put("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'C'))},
        {P::StageDelete, Named("Specialday", "2024-12-25.ss")},
        // A file that is not there is no error.
        {P::StageDelete, Named("Specialday", "2019-01-01.ss")},
    };
    for (const auto& stage : stages) {
        const P::Message reply = raw.Call(stage.type, stage.payload);
        EXPECT_EQ(reply.type, P::Status);
        EXPECT_EQ(RawClient::Status(reply), uint32_t(P::Ok));
    }
    // Until the commit, nothing changes on the recorder and no event is logged. The whole set sits
    // in one staging folder.
    EXPECT_EQ(InForce(), before);
    EXPECT_EQ(Changes().join(", ").toStdString(), "");
    EXPECT_EQ(Staged().size(), 1) << "one staging folder";

    const P::Message commit = raw.Call(P::Commit, Mask(0x41));
    EXPECT_EQ(commit.type, P::Status);
    EXPECT_EQ(RawClient::Status(commit), uint32_t(P::Ok));
    EXPECT_EQ(InForce(), "Lobby | C | 2025-01-01.ss | 2025-01-01");
    // The event order follows the set's final contents. Schedule.dat was staged again last, so it
    // moves to the end. 2024-12-25.ss is only removed. That makes six changes, logged as
    // "committed administrator 6", followed by the apply with mask 0x41.
    EXPECT_EQ(Changes().join(", ").toStdString(),
              "stored config/config.dat, stored config/User.dat, stored Specialday/2025-01-01.ss, stored config/Schedule.dat, "
              "removed Specialday/2024-12-25.ss, removed Specialday/2019-01-01.ss, committed administrator 6, applied administrator 41");
    EXPECT_EQ(Leftovers(), "");
    // One answer each: the next one is the board's.
    const uint32_t board = raw.Send(P::BoardInfo, {});
    // The commit produced exactly one reply, so the next message to arrive is the board reply.
    EXPECT_EQ(raw.Next().id, board);

    // A commit of nothing is an apply, or nothing at all.
    EXPECT_EQ(RawClient::Status(raw.Call(P::Commit, Mask(0))), uint32_t(P::Ok));
    EXPECT_EQ(RawClient::Status(raw.Call(P::Commit, Mask(0x2))), uint32_t(P::Ok));
    EXPECT_EQ(Changes().mid(8).join(", ").toStdString(), "applied administrator 2");
    RawClient again;
    ASSERT_TRUE(again.Connect(Port()));
    // The committed user file must accept the operator's login, so User.dat was replaced with a
    // working database.
    EXPECT_TRUE(again.Login("operator", "op-pw"));
}

TEST_F(RecorderServerTest, AStageRefusedLeavesNothingOfItsSetInForce)
{
    RawClient raw;
    ASSERT_TRUE(ServeSetTo(raw));
    const std::string before = InForce();
    const struct
    {
        const char* name;
        uint16_t type;
        QByteArray payload;
        P::StatusCode status;
    } refused[] = {
        {"schedule of the wrong size", P::StageFile, Put("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize - 1, 'C')), P::BadContent},
        {"special day of the wrong size", P::StageFile, Put("Specialday", "2025-02-01.ss", "SS"), P::BadContent},
        {"name not in the table", P::StageFile, Put("config", "Other.dat", "x"), P::BadName},
        {"list that is only fetched", P::StageFile, Put("Specialday", "Special.lst", "2025-01-01"), P::BadName},
        {"settings that are a user file", P::StageFile, Put("config", "config.dat", TestUserFile()), P::BadContent},
        {"cut-off database", P::StageFile, Put("config", "User.dat", TestUserFile().left(1024)), P::BadContent},
        {"deletion of a file only put", P::StageDelete, Named("config", "User.dat"), P::BadName},
        {"name leaving the folder", P::StageDelete, Named("Specialday", "../2024-12-25.ss"), P::BadName},
        {"stage without content", P::StageFile, Named("config", "Schedule.dat"), P::BadRequest},
    };
    // Each round stages two valid changes and then the refused one. Everything staged after that
    // returns Failed, and the commit returns Incomplete, leaving no change in force and no staging
    // entry behind.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RawClient::Status(raw.Call(P::StageFile, Put("config", "config.dat", TestSettingsFile("Lobby")))), uint32_t(P::Ok));
        EXPECT_EQ(RawClient::Status(raw.Call(P::StageDelete, Named("Specialday", "2024-12-25.ss"))), uint32_t(P::Ok));
        EXPECT_EQ(RawClient::Status(raw.Call(c.type, c.payload)), uint32_t(c.status));
        // Nothing after a refusal is kept.
        EXPECT_EQ(RawClient::Status(raw.Call(P::StageFile, Put("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'C')))),
                  uint32_t(P::Failed));
        EXPECT_EQ(RawClient::Status(raw.Call(P::Commit, Mask(0x41))), uint32_t(P::Incomplete));
        EXPECT_EQ(InForce(), before);
        EXPECT_EQ(Leftovers(), "");
    }
    // The only change event each round is "commit failed", so the count of events equals the
    // number of cases.
    EXPECT_EQ(Changes().size(), qsizetype(std::size(refused))) << Changes().join('\n').toStdString();
    EXPECT_EQ(Events("commit failed").size(), qsizetype(std::size(refused)));

    // The refused set is gone with its commit: the next one starts afresh.
    EXPECT_EQ(RawClient::Status(raw.Call(P::StageDelete, Named("Specialday", "2024-12-25.ss"))), uint32_t(P::Ok));
    EXPECT_EQ(RawClient::Status(raw.Call(P::Commit, Mask(0))), uint32_t(P::Ok));
    EXPECT_EQ(InForce(), "Gate | M |  | ");
}

TEST_F(RecorderServerTest, EachConnectionStagesASetOfItsOwnThatEndsWithIt)
{
    WriteRecorderSet();
    StartServer(NoDelay());
    const std::string before = InForce();
    RawClient first, second;
    for (RawClient* raw : {&first, &second}) {
        ASSERT_TRUE(raw->Connect(Port()));
        ASSERT_TRUE(raw->Login("administrator", "admin-pw"));
    }
    // The two connections stage different changes at the same time, each into its own staging
    // folder, so two folders exist.
    EXPECT_EQ(RawClient::Status(first.Call(P::StageFile, Put("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'A')))),
              uint32_t(P::Ok));
    EXPECT_EQ(RawClient::Status(second.Call(P::StageFile, Put("config", "config.dat", TestSettingsFile("Lobby")))), uint32_t(P::Ok));
    EXPECT_EQ(RawClient::Status(second.Call(P::StageDelete, Named("Specialday", "2024-12-25.ss"))), uint32_t(P::Ok));
    EXPECT_EQ(Staged().size(), 2);

    // Committing the first set applies only the schedule of 'A's. The second connection's settings
    // and deletion stay staged and not in force.
    EXPECT_EQ(RawClient::Status(first.Call(P::Commit, Mask(0))), uint32_t(P::Ok));
    EXPECT_EQ(InForce(), "Gate | A | 2024-12-25.ss | 2024-12-25") << "only the committing connection's set";
    EXPECT_EQ(Staged().size(), 1);

    // Aborting the second connection must remove its staging folder without applying anything, so
    // only one committed event is ever logged.
    second.Socket().abort();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Staged().isEmpty(); }, 5000)) << Staged().join(' ').toStdString();
    EXPECT_EQ(InForce(), "Gate | A | 2024-12-25.ss | 2024-12-25");
    EXPECT_EQ(Events("committed"), QStringList{"committed administrator 1"});
}

TEST_F(RecorderServerTest, StagesAndTheirCommitSentAtOnceAreAnsweredInOrder)
{
    RawClient raw;
    ASSERT_TRUE(ServeSetTo(raw));
    QList<uint32_t> ids;
    // All five requests are written before any reply is read. Each reply must come back in the
    // order sent, and each must carry Ok.
    ids << raw.Send(P::StageFile, Put("config", "config.dat", TestSettingsFile("Lobby")));
    ids << raw.Send(P::StageFile, Put("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'C')));
    ids << raw.Send(P::StageDelete, Named("Specialday", "2024-12-25.ss"));
    ids << raw.Send(P::Commit, Mask(0x1));
    ids << raw.Send(P::BoardInfo, {});
    raw.Socket().flush();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const P::Message reply = raw.Next();
        EXPECT_EQ(reply.id, ids[i]);
        EXPECT_EQ(reply.type, i + 1 < ids.size() ? P::Status : P::BoardInfoReply);
        EXPECT_EQ(RawClient::Status(reply), uint32_t(P::Ok));
    }
    // The commit with mask 0x1 puts the Lobby settings and the 'C' schedule in force, deletes the
    // only special day, and logs one apply with mask "1".
    EXPECT_EQ(InForce(), "Lobby | C |  | ");
    EXPECT_EQ(Events("applied"), QStringList{"applied administrator 1"});
}

TEST_F(RecorderServerTest, ASetBeyondItsLimitsIsRefused)
{
    WriteRecorderSet();
    CRecorderServer::Options options = NoDelay();
    // The byte limit fits one schedule plus two special days, so a third distinct day goes over
    // it.
    options.maxStagedBytes = CRemoteFileTable::kScheduleSize + 2 * CRemoteFileTable::kSpecialDaySize;
    StartServer(options);
    RawClient raw;
    ASSERT_TRUE(raw.Connect(Port()));
    ASSERT_TRUE(raw.Login("administrator", "admin-pw"));
    const std::string before = InForce();
    const QByteArray day(CRemoteFileTable::kSpecialDaySize, 'S');

    // As many files as a set may hold, sent at once; one more is too many.
    QList<uint32_t> ids;
    // kMaxStagedFiles distinct deletions fill the set, and repeating the first of them adds no new
    // entry. The next distinct name is refused as Failed, which also makes the commit Incomplete.
    for (int i = 0; i < P::kMaxStagedFiles; ++i)
        ids << raw.Send(P::StageDelete, Named("Specialday", QDate(2024, 1, 1).addDays(i).toString("yyyy-MM-dd") + ".ss"));
    ids << raw.Send(P::StageDelete, Named("Specialday", "2024-01-01.ss"));  // already in the set
    const uint32_t tooMany = raw.Send(P::StageDelete, Named("Specialday", "2024-12-25.ss"));
    for (uint32_t id : std::as_const(ids))
        ASSERT_EQ(RawClient::Status(raw.Wait(id)), uint32_t(P::Ok)) << id;
    EXPECT_EQ(RawClient::Status(raw.Wait(tooMany)), uint32_t(P::Failed));
    EXPECT_EQ(RawClient::Status(raw.Call(P::Commit, Mask(0))), uint32_t(P::Incomplete));
    EXPECT_EQ(InForce(), before);

    // Content up to the limit; a file staged again counts once.
    EXPECT_EQ(RawClient::Status(raw.Call(P::StageFile, Put("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'C')))),
              uint32_t(P::Ok));
    EXPECT_EQ(RawClient::Status(raw.Call(P::StageFile, Put("Specialday", "2025-01-01.ss", day))), uint32_t(P::Ok));
    EXPECT_EQ(RawClient::Status(raw.Call(P::StageFile, Put("Specialday", "2025-01-02.ss", day))), uint32_t(P::Ok));
    EXPECT_EQ(RawClient::Status(raw.Call(P::StageFile, Put("Specialday", "2025-01-02.ss", day))), uint32_t(P::Ok));
    EXPECT_EQ(RawClient::Status(raw.Call(P::StageFile, Put("Specialday", "2025-01-03.ss", day))), uint32_t(P::Failed));
    EXPECT_EQ(RawClient::Status(raw.Call(P::Commit, Mask(0))), uint32_t(P::Incomplete));
    EXPECT_EQ(InForce(), before);
    EXPECT_EQ(Leftovers(), "");
    EXPECT_TRUE(Events("stored").isEmpty());
}

// Connections that never log in hold every place for strangers; a new PC
// still gets in, at the cost of the stranger that waited longest.
TEST_F(RecorderServerTest, IdleStrangersMakeRoomForANewAddressThatLogsIn)
{
    // Each case sets how many addresses open how many idle connections, and how many of those are
    // expected to be accepted. Four connections from each of four addresses yield eight, because
    // one address holds at most two places.
    struct Case {
        const char* name;
        int addresses;
        int eachOpens;
        int taken;  // of the stranger's places
    } cases[] = {
        {"16 addresses", 16, 1, 16},
        {"8 addresses, two each", 8, 2, 16},
        {"4 addresses, four each", 4, 4, 8},  // two places for one address
    };
    // Each case gets its own address block, 127.0.10+serial.x, so no case reuses the addresses of
    // the one before.
    int serial = 0;
    for (const Case& c : cases) {
        CRecorderServer::Options options = FastOptions();
        // Strangers have 300 ms to log in. The 400 ms wait below lets that time run out before the
        // new PC connects.
        options.strangerGraceMs = 300;
        StartServer(options);
        std::vector<std::unique_ptr<RawClient>> idle;
        for (int a = 0; a < c.addresses; ++a) {
            for (int i = 0; i < c.eachOpens; ++i) {
                auto raw = std::make_unique<RawClient>();
                if (raw->Connect(Port(), QStringLiteral("127.0.%1.%2").arg(10 + serial).arg(1 + a)))
                    idle.push_back(std::move(raw));
            }
        }
        EXPECT_EQ(int(idle.size()), c.taken) << c.name;
        QTest::qWait(400);  // their time to log in is up

        QElapsedTimer timer;
        timer.start();
        RawClient newPc;
        EXPECT_TRUE(newPc.Connect(Port(), QStringLiteral("127.0.%1.200").arg(10 + serial))) << c.name;
        EXPECT_TRUE(newPc.Login("administrator", "admin-pw")) << c.name;
        EXPECT_LT(timer.elapsed(), 2000) << c.name;
        // Only when the strangers filled every place must the oldest one be closed to make room.
        // With eight taken, there was already a free place.
        if (c.taken == options.maxUnauthenticated) {
            EXPECT_TRUE(idle.front()->WaitClosed()) << c.name << ": the stranger that waited longest makes room";
        }
        // The idle clients are dropped and the server is stopped before the next case starts its
        // own server.
        idle.clear();
        StopServer();
        ++serial;
    }
}

} // namespace
