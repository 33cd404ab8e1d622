/*
 * Tests the fleet client against a recorder server that the fixture runs on the local host. The
 * client previews, applies and exports a settings copy, reads status and checks the peer
 * certificate, and CFleetRun drives several recorders at once. SetUp gives the recorder settings,
 * a week schedule and one special day, rebuilds the special-day list, starts the server and pins
 * the test identity's digest. Every client built from Options() therefore reaches a pinned peer
 * with the right password. Results are judged by the recorder's files and the server's event log
 * (Events), not by the client alone. The last two tests check host parsing and the status reply
 * codec without a server.
 */
#include "recorderfixture.h"

#include "net/fleetclient.h"
#include "net/fleetrun.h"
#include "net/knownrecorders.h"
#include "net/remotefiletable.h"
#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/specialdaystore.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

using P = CRemoteProtocol;
using Failure = CFleetClient::Failure;

QString Setting(const QString& baseDir, const QString& code, int index)
{
    CConfigDatabase db;
    QString value;
    if (!db.OpenConfigDB(baseDir) || !db.GetModData(code, index, value))
        return "<none>";
    return value;
}

// A port nobody listens on just now.
quint16 ClosedPort()
{
    // Port 0 lets the system choose a free port, and the probe stops listening when it is
    // destroyed on return, so nothing answers at the returned port afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class FleetClientTest : public RecorderFixture
{
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        // What a recorder in service has: its settings, the week, the list of special days.
        ASSERT_TRUE(StoreSettings(RecorderBase(), {{"000004", 1, "Old"}, {"700001", 0, "North gate"}, {"700012", 0, "7123"}}));
        // The seeded week is all 'M' and the copy's week is all 'C', so reading the file later
        // shows whether the apply replaced it.
        WriteRecorderFile("config/Schedule.dat", QByteArray(CScheduleTable::kSize, 'M'));
        QDir().mkpath(RecorderBase() + "Specialday");
        WriteRecorderFile("Specialday/2024-12-25.ss", QByteArray(CSpecialDayStore::kPlanSize, 'N'));
        // The list is rebuilt from the folder just written, so it names 2024-12-25 before the
        // server starts.
        ASSERT_TRUE(CRemoteFileTable::RefreshList(RecorderBase(), CRemoteFileTable::SpecialDayList));
        StartServer();
        // Pinned after StartServer because the pin is keyed on Port(), the port the server has
        // just bound.
        Pin(Digest(TestIdentity()));
    }

    void Pin(const QByteArray& digest)
    {
        // The file is removed first because Remember will not replace an existing pin for the same
        // peer, as the known-recorders test shows. Re-pinning with another digest therefore needs
        // a fresh file.
        QFile::remove(KnownFile());
        ASSERT_TRUE(CKnownRecorders(KnownFile()).Remember(CKnownRecorders::PeerName("127.0.0.1", Port()), digest));
    }
    QString KnownFile() const { return ClientBase() + "fleet-known.lst"; }

    CFleetClient::Options Options(quint16 port = 0) const
    {
        CFleetClient::Options o;
        o.address = "127.0.0.1";
        // A port of 0 means the fixture's server; tests pass ClosedPort() to point a client at
        // nothing.
        o.port = port ? port : Port();
        o.password = "admin-pw";
        o.knownFile = KnownFile();
        o.timeoutMs = 5000;
        return o;
    }

    // A copy made on another recorder of 16 cameras: another title, its
    // own site name, a week of continuous recording and one special day.
    static CSettingsArchive::Contents Copy()
    {
        CSettingsArchive::Contents copy;
        copy.recorder = {16, 16, 16};
        copy.settings = {{"000004", 1, "New"}, {"700001", 0, "South gate"}};
        copy.schedule = QByteArray(CScheduleTable::kSize, 'C');
        copy.specialDays = {{"2025-01-01", QByteArray(CSpecialDayStore::kPlanSize, 'S')}};
        return copy;
    }

    // True when any pending change in the outcome carries the given setting code.
    static bool Lists(const CSettingsImport::Outcome& outcome, const QString& code)
    {
        return std::any_of(outcome.changes.begin(), outcome.changes.end(),
                           [&](const PendingChange& c) { return c.code == code; });
    }
};

TEST_F(FleetClientTest, ACopyIsAppliedOnceAndTheSameCopyAgainChangesNothing)
{
    CFleetClient client(Options());
    CSettingsImport::Outcome preview;
    ASSERT_TRUE(client.Preview(Copy(), preview)) << client.LastError().toStdString();
    EXPECT_TRUE(Lists(preview, "000004"));
    EXPECT_FALSE(Lists(preview, "700001")) << "the site name is this recorder's own";
    EXPECT_FALSE(Lists(preview, "700012")) << "a port the copy lacks does not go back to its default";
    ASSERT_FALSE(preview.skipped.empty());
    // Options() leaves includeUnique off, so the last skipped entry reports that the unique codes
    // were held back.
    EXPECT_EQ(preview.skipped.back().what, CSettingsImport::Skipped::What::UniqueCodes);
    EXPECT_EQ(TitleIn(RecorderBase()), "Old") << "a preview changes nothing";

    CFleetClient::ApplyOutcome outcome;
    ASSERT_TRUE(client.Apply(Copy(), outcome)) << client.LastError().toStdString();
    EXPECT_TRUE(outcome.changed);
    // All four parts go in a single commit, so exactly one committed event appears, and its text
    // names the account and the count of 4.
    EXPECT_EQ(Events("committed"), QStringList{"committed administrator 4"})
        << "settings, week, the new day and the day the copy lacks, in one set";
    EXPECT_EQ(TitleIn(RecorderBase()), "New");
    EXPECT_EQ(Setting(RecorderBase(), "700001", 0), "North gate");
    EXPECT_EQ(Setting(RecorderBase(), "700012", 0), "7123");
    // Compares the first 16 × 24 = 384 schedule bytes, all of which must now be the copy's 'C'.
    EXPECT_EQ(ReadFile(RecorderBase() + "config/Schedule.dat").left(16 * 24), QByteArray(16 * 24, 'C'));
    EXPECT_TRUE(QFile::exists(RecorderBase() + "Specialday/2025-01-01.ss"));
    EXPECT_FALSE(QFile::exists(RecorderBase() + "Specialday/2024-12-25.ss"));

    // The same copy applied again finds nothing to change, so the client sends nothing and the
    // committed count stays at one.
    ASSERT_TRUE(client.Apply(Copy(), outcome)) << client.LastError().toStdString();
    EXPECT_FALSE(outcome.changed);
    EXPECT_TRUE(outcome.preview.changes.empty());
    EXPECT_EQ(Events("committed").size(), 1) << "nothing sent the second time";

    // Changed on the recorder since: the same client reads it afresh, not its own staged plan.
    WriteRecorderFile("Specialday/2025-01-01.ss", QByteArray(CSpecialDayStore::kPlanSize, 'N'));
    ASSERT_TRUE(client.Preview(Copy(), preview)) << client.LastError().toStdString();
    ASSERT_EQ(preview.changes.size(), 1u);
    // The preview compares against the recorder's current file, not against what this client
    // staged before. The one difference it finds is 2025-01-01, which must be staged back to the
    // copy's 'S' content.
    EXPECT_EQ(preview.changes[0].kind, PendingChange::Kind::SpecialDayStaged);

    // Told to, the copy's site name comes along.
    CFleetClient::Options all = Options();
    all.includeUnique = true;
    // A second client with includeUnique set carries 700001 across, so this apply changes
    // something even though the first client's apply already matched.
    CFleetClient everything(all);
    ASSERT_TRUE(everything.Apply(Copy(), outcome)) << everything.LastError().toStdString();
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(Setting(RecorderBase(), "700001", 0), "South gate");
}

TEST_F(FleetClientTest, AnApplyTheRecorderRefusesLeavesItAsItWasAndSaysWhy)
{
    // A recorder that takes at most two files in one set refuses this copy's four.
    StopServer();
    // The server is restarted with maxStagedFiles of 2. Pin runs again after the restart because
    // it keys on Port().
    CRecorderServer::Options options = FastOptions();
    options.maxStagedFiles = 2;
    StartServer(options);
    Pin(Digest(TestIdentity()));
    CFleetClient client(Options());
    CFleetClient::ApplyOutcome outcome;
    EXPECT_FALSE(client.Apply(Copy(), outcome));
    // Refused means the recorder answered and rejected the set. The outcome is therefore known
    // (outcomeUnknown is false), and none of the copy's four files reached the recorder.
    EXPECT_EQ(client.LastFailure(), Failure::Refused);
    EXPECT_FALSE(outcome.changed);
    EXPECT_FALSE(outcome.outcomeUnknown);
    EXPECT_FALSE(outcome.failures.isEmpty());
    EXPECT_TRUE(client.LastError().contains("not applied")) << client.LastError().toStdString();
    EXPECT_EQ(TitleIn(RecorderBase()), "Old");
    EXPECT_TRUE(QFile::exists(RecorderBase() + "Specialday/2024-12-25.ss"));
    EXPECT_TRUE(Events("committed").isEmpty());
}

TEST_F(FleetClientTest, AnExportLeavesOutWhatIsUniqueToTheRecorderUnlessTold)
{
    // Runs once without and once with includeUnique; SCOPED_TRACE labels any failure with the pass
    // it came from.
    for (const bool include : {false, true}) {
        SCOPED_TRACE(include ? "included" : "left out");
        CFleetClient::Options o = Options();
        o.includeUnique = include;
        CFleetClient client(o);
        CSettingsArchive::Contents copy;
        ASSERT_TRUE(client.Export(copy)) << client.LastError().toStdString();
        EXPECT_EQ(copy.uniqueLeftOut, !include);
        const auto has = [&](const char* code) {
            return std::any_of(copy.settings.begin(), copy.settings.end(), [&](const auto& s) { return s.code == code; });
        };
        EXPECT_TRUE(has("000004"));
        EXPECT_EQ(has("700001"), include);
        EXPECT_EQ(has("700012"), include);
        ASSERT_EQ(copy.specialDays.size(), 1u);
        // The export carries the one special day seeded in SetUp.
        EXPECT_EQ(copy.specialDays[0].date, "2024-12-25");
        // Read back as another copy would read the file.
        CSettingsArchive::Contents read;
        // Encode followed by Decode must keep uniqueLeftOut, so whoever reads the file can tell
        // that the copy lacks the unique codes.
        ASSERT_TRUE(CSettingsArchive::Decode(CSettingsArchive::Encode(copy), read));
        EXPECT_EQ(read.uniqueLeftOut, !include);
    }
}

TEST_F(FleetClientTest, ARecorderNotPinnedOrWithAnotherCertificateGetsNothing)
{
    const struct {
        const char* name;
        QByteArray pinned;  // empty: no pin
        const char* password;
        Failure failure;
        const char* says;
    } cases[] = {
        {"not pinned", {}, "admin-pw", Failure::NotTrusted, "not trusted"},
        {"another certificate", Digest(OtherIdentity()), "admin-pw", Failure::IdentityChanged, "identity changed"},
        {"wrong password", Digest(TestIdentity()), "wrong", Failure::LoginRefused, "login refused"},
    };
    // Each case prepares the known file and then reads status. Both the failure kind and the
    // message text must match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty digest means no pin: the known file is deleted instead of being written with an
        // empty entry.
        if (c.pinned.isEmpty())
            QFile::remove(KnownFile());
        else
            Pin(c.pinned);
        // Logins are counted relative to the moment before this case, because the server's event
        // log keeps the entries of earlier cases.
        const int loginsBefore = int(Events("login").size() + Events("refused").size());
        CFleetClient::Options o = Options();
        o.password = c.password;
        CFleetClient client(o);
        CFleetClient::Status status;
        EXPECT_FALSE(client.ReadStatus(status));
        EXPECT_EQ(client.LastFailure(), c.failure);
        EXPECT_TRUE(client.LastError().contains(c.says)) << client.LastError().toStdString();
        const int logins = int(Events("login").size() + Events("refused").size()) - loginsBefore;
        // Only the wrong-password case reaches a login. The other two stop at the certificate
        // check, so the password is never sent to an unpinned peer or one whose certificate has
        // changed.
        EXPECT_EQ(logins, c.failure == Failure::LoginRefused ? 1 : 0) << "no password before the certificate is the pinned one";
    }
    // The known file is only read.
    EXPECT_EQ(CKnownRecorders(KnownFile()).Check(CKnownRecorders::PeerName("127.0.0.1", Port()), Digest(TestIdentity())),
              CKnownRecorders::Matches);
}

TEST_F(FleetClientTest, PeerCertificateTellsTheFingerprintWithoutLoggingIn)
{
    QByteArray digest;
    QString why;
    // PeerCertificate is static and needs neither a pin nor a password; it returns the server's
    // certificate digest, and the event log shows no login.
    ASSERT_TRUE(CFleetClient::PeerCertificate("127.0.0.1", Port(), 5000, digest, &why)) << why.toStdString();
    EXPECT_EQ(digest, Digest(TestIdentity()));
    EXPECT_TRUE(Events("login").isEmpty());
    EXPECT_FALSE(CFleetClient::PeerCertificate("127.0.0.1", ClosedPort(), 2000, digest, &why));
}

TEST_F(FleetClientTest, ARunGoesOnPastAnUnreachableRecorderAndKeepsTheOrder)
{
    // The second of the four recorders points at a closed port; the other three reach the same
    // server.
    const std::vector<CFleetClient::Options> recorders = {Options(), Options(ClosedPort()), Options(), Options()};
    CFleetRun run(2);
    std::mutex lock;
    std::vector<size_t> reported;
    // The callback guards reported with a mutex because it may be called concurrently.
    run.SetProgress([&](size_t index, const CFleetRun::Result&) {
        std::lock_guard guard(lock);
        reported.push_back(index);
    });
    // Results are indexed like recorders, whatever order the recorders finished in. The progress
    // indexes are sorted before the comparison because the order in which they are reported is not
    // fixed.
    const std::vector<CFleetRun::Result> results = run.Run(CFleetRun::Action::Preview, recorders, Copy());
    ASSERT_EQ(results.size(), 4u);
    for (size_t i : {0u, 2u, 3u}) {
        EXPECT_TRUE(results[i].ok) << results[i].error.toStdString();
        // changed is true because the copy differs from the seeded recorder, and a preview only
        // reports that difference.
        EXPECT_TRUE(results[i].changed);
        EXPECT_EQ(results[i].peer, CKnownRecorders::PeerName("127.0.0.1", Port()));
    }
    EXPECT_FALSE(results[1].ok);
    EXPECT_FALSE(results[1].reachable);
    EXPECT_EQ(results[1].failure, Failure::Unreachable);
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<size_t>{0, 1, 2, 3}));

    CFleetRun cancelled(1);
    cancelled.Cancel();
    const auto none = cancelled.Run(CFleetRun::Action::Status, recorders);
    EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](const auto& r) { return r.ok; }));
    // Three logins come from the reachable recorders of the preview run above. The cancelled run
    // adds none.
    EXPECT_EQ(Events("login").size(), 3) << "a cancelled run connects nowhere";
}

TEST_F(FleetClientTest, StatusTellsWhatTheRecorderAnswers)
{
    CFleetClient client(Options());
    CFleetClient::Status status;
    // The fixture's server has no status source yet, so it answers the status request with a
    // refusal.
    EXPECT_FALSE(client.ReadStatus(status)) << "a recorder without a status source refuses";
    EXPECT_EQ(client.LastFailure(), Failure::Refused);

    P::RecorderStatus told;
    told.model = "board kind 3, model 11216";
    told.cameras = 16;
    told.version = "1.0";
    told.lastApplyMs = 1765650000000;
    told.lastResult = P::RecorderStatus::Applied;
    told.lastText = "4 files from administrator";
    // OnServer runs the lambda against the server and installs a source that returns the same
    // captured struct on every call.
    OnServer([told](CRecorderServer& server) { server.SetStatusSource([told] { return told; }); });
    ASSERT_TRUE(client.ReadStatus(status)) << client.LastError().toStdString();
    // The status must arrive field for field, and the peer name must be normalised the same way as
    // the pin's.
    EXPECT_EQ(status.recorder, told);
    EXPECT_EQ(status.peer, CKnownRecorders::PeerName("127.0.0.1", Port()));
}

TEST(FleetHost, IsHostAndPortWithIpv6InBrackets)
{
    const struct {
        const char* text;
        bool ok;
        const char* address;
        quint16 port;
    } cases[] = {
        {"recorder-7", true, "recorder-7", 7000},
        {"10.0.0.7:7001", true, "10.0.0.7", 7001},
        {"[fe80::1]:7002", true, "fe80::1", 7002},
        {"[::1]", true, "::1", 7000},
        {"::1", true, "::1", 7000},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:", false, "", 0},
        {"", false, "", 0},
        {"two words", false, "", 0},
        {"a/b:7000", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString address;
        quint16 port = 0;
        EXPECT_EQ(CFleetClient::ParseHost(c.text, address, port), c.ok);
        // Address and port are checked only on success; what a failed parse leaves in them is not
        // tested.
        if (c.ok) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(StatusInfoReply, IsReadOnlyWhenEveryFieldFits)
{
    P::RecorderStatus good;
    good.model = "m";
    good.cameras = 64;
    good.lastApplyMs = 5;
    good.lastResult = P::RecorderStatus::ApplyFailed;
    good.lastText = QString(300, u'é');  // cut at a character, within the field
    uint32_t status = 0;
    P::RecorderStatus read;
    ASSERT_TRUE(P::ReadStatusInfoReply(P::WriteStatusInfoReply(good), status, read));
    EXPECT_EQ(status, uint32_t(P::Ok));
    // Each 'é' is two UTF-8 bytes, 600 in all. The text read back must fit kMaxTextField and be a
    // prefix of the original, so any cut falls between whole characters.
    EXPECT_LE(read.lastText.toUtf8().size(), P::kMaxTextField);
    EXPECT_TRUE(good.lastText.startsWith(read.lastText));

    const struct {
        const char* name;
        std::function<void(P::RecorderStatus&)> spoil;
    } cases[] = {
        {"65 cameras", [](P::RecorderStatus& s) { s.cameras = 65; }},
        {"an unknown result", [](P::RecorderStatus& s) { s.lastResult = 3; }},
        {"a result without a time", [](P::RecorderStatus& s) { s.lastApplyMs = 0; }},
        {"a time without a result", [](P::RecorderStatus& s) { s.lastResult = P::RecorderStatus::NoApply; }},
    };
    // Each case spoils one field of the good status. The writer still encodes it, and the reader
    // must reject it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P::RecorderStatus bad = good;
        c.spoil(bad);
        EXPECT_FALSE(P::ReadStatusInfoReply(P::WriteStatusInfoReply(bad), status, read));
    }
    QByteArray extra = P::WriteStatusInfoReply(good);
    extra.append('x');
    EXPECT_FALSE(P::ReadStatusInfoReply(extra, status, read)) << "bytes left over";
    // A non-Ok status with no fields after it is a complete reply, and status reports Failed.
    EXPECT_TRUE(P::ReadStatusInfoReply(P::Writer().U32(P::Failed).Data(), status, read));
    EXPECT_EQ(status, uint32_t(P::Failed));
}

} // namespace
