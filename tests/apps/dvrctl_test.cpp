#include "agentprocess.h"
#include "recorderfixture.h"

#include "net/knownrecorders.h"
#include "store/configdatabase.h"
#include "store/settingsarchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Paths are taken relative to the test program's folder, so Program("dvrctl/dvrctl") names <test
// folder>/../apps/dvrctl/dvrctl.
QString Program(const char* path)
{
    return QCoreApplication::applicationDirPath() + "/../apps/" + path;
}

// The programs run with the sanitizers of the test build; OpenSSL's
// per-thread state they may still hold at exit is not ours to report.
// Nothing they do reaches the user's own cache or configuration.
QProcessEnvironment Environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LSAN_OPTIONS", "suppressions=" DVR_SOURCE_DIR "/tests/support/lsan-openssl.supp");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    // Removed so that a password set in the shell running the tests cannot reach cases that expect
    // none; Ctl puts it back when a case gives one.
    env.remove("DVRCTL_PASSWORD");
    return env;
}

// A real recorder agent on 127.0.0.1, with the test users and a site of its own.
class Agent
{
public:
    // base must end with '/', because paths are joined by plain concatenation, as in
    // "<base>config/User.dat". The user file and the site name, stored under code 700001 at index
    // 0, are written before any Start.
    Agent(const QString& base, const QString& home, const QString& site) : m_strBase(base), m_strHome(home)
    {
        QDir().mkpath(base + "config");
        QFile users(base + "config/User.dat");
        EXPECT_TRUE(users.open(QIODevice::WriteOnly) && users.write(TestUserFile()) > 0);
        users.close();
        EXPECT_TRUE(StoreSettings(base, {{"700001", 0, site}}));
    }

    // port 0: the system's choice.
    bool Start(quint16 port = 0)
    {
        // A restart can pass the port of the earlier run, so Host stays the same and the pin held
        // for it in the known file still applies.
        return m_Process.Start({"--base", m_strBase, "--listen", QString("127.0.0.1:%1").arg(port)}, Environment(m_strHome));
    }
    void Stop() { m_Process.Stop(); }

    // The "address:port" form is used both as dvrctl's argument and as the "host" key that
    // Outcome::Recorder looks for.
    QString Host() const { return QString("127.0.0.1:%1").arg(Port()); }
    quint16 Port() const { return m_Process.Port(); }
    QByteArray Digest() const
    {
        // The agent keeps its certificate as PEM under certs/ in its base. Its SHA-256 digest is
        // what pins are made from and what the "sha256" field is compared with.
        QFile file(m_strBase + "certs/recorder.crt");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QSslCertificate(&file, QSsl::Pem).digest(QCryptographicHash::Sha256);
    }
    QString Setting(const char* code, int index) const
    {
        CConfigDatabase db;
        QString value;
        return db.OpenConfigDB(m_strBase) && db.GetModData(code, index, value) ? value : "<none>";
    }

private:
    QString m_strBase;
    QString m_strHome;
    AgentProcess m_Process;
};

struct Outcome
{
    // Stays -1 when the run did not finish within 60 s or did not end with a normal exit, so it
    // never equals an expected code.
    int exit = -1;
    QByteArray out;
    QByteArray err;
    // --json: the recorders' objects by host.
    QJsonObject Recorder(const QString& host) const
    {
        // A host missing from the "recorders" array gives an empty object. Its fields then read as
        // false or empty, so expectations on it fail without crashing.
        for (const QJsonValue& r : QJsonDocument::fromJson(out).object()["recorders"].toArray()) {
            if (r["host"].toString() == host)
                return r.toObject();
        }
        return {};
    }
};

class DvrctlTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Dir.isValid()); }

    QString Path(const QString& name) const { return m_Dir.path() + '/' + name; }
    std::unique_ptr<Agent> StartAgent(const QString& name, const QString& site)
    {
        // Each agent gets a subfolder of the test folder as its base, while agents and dvrctl all
        // share the test folder itself as home for cache and configuration.
        auto agent = std::make_unique<Agent>(Path(name) + '/', m_Dir.path(), site);
        EXPECT_TRUE(agent->Start());
        return agent;
    }
    void Pin(const QString& known, const QString& host, const QByteArray& digest)
    {
        // Writes the same known file that Ctl passes to dvrctl with --known.
        ASSERT_TRUE(CKnownRecorders(known).Remember(host, digest));
    }

    // dvrctl with the known file of the test and the password in DVRCTL_PASSWORD unless told otherwise.
    Outcome Ctl(const QStringList& args, const QString& password = "admin-pw", const QByteArray& input = {})
    {
        QProcess p;
        QProcessEnvironment env = Environment(m_Dir.path());
        // An empty password leaves the variable unset, which is what the trust runs and the cases
        // without an environment password need.
        if (!password.isEmpty())
            env.insert("DVRCTL_PASSWORD", password);
        p.setProcessEnvironment(env);
        p.start(Program("dvrctl/dvrctl"), QStringList{"--known", Path("known.lst"), "--timeout", "5"} + args);
        // Closing the write channel gives end of input, so a program reading standard input for a
        // password does not wait for more.
        p.write(input);
        p.closeWriteChannel();
        Outcome o;
        // A hung run is killed and returned with exit -1 and no output.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return o;
        }
        o.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = p.readAllStandardOutput();
        o.err = p.readAllStandardError();
        return o;
    }

    QTemporaryDir m_Dir;
};

// A port nobody listens on just now.
QString ClosedHost()
{
    // The probe stops listening when it is destroyed on return, so the port it was given is free
    // afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QString("127.0.0.1:%1").arg(probe.serverPort());
}

TEST_F(DvrctlTest, ACopyIsExportedComparedAppliedOnceAndReportedInTheStatus)
{
    auto first = StartAgent("first", "North gate");
    auto second = StartAgent("second", "South gate");
    for (Agent* agent : {first.get(), second.get()}) {
        // Trust runs with no password at all. --yes takes the place of the question, and the JSON
        // reports the pin together with the SHA-256 that must equal the agent's own digest.
        const Outcome trusted = Ctl({"trust", agent->Host(), "--yes", "--json"}, {});
        ASSERT_EQ(trusted.exit, 0) << trusted.err.toStdString();
        const QJsonObject said = QJsonDocument::fromJson(trusted.out).object();
        EXPECT_TRUE(said["pinned"].toBool());
        EXPECT_EQ(said["sha256"].toString(), QString::fromLatin1(agent->Digest().toHex()));
    }
    // The first recorder gets a title the second lacks.
    {
        CConfigDatabase db;
        ASSERT_TRUE(db.OpenConfigDB(Path("first") + '/'));
        // Setting 000004 at index 0 is written straight into the first agent's configuration
        // database and committed, without going through dvrctl.
        db.BeginTran();
        db.SaveModData("000004", 0, "Loading bay", "");
        db.AppayAll();
        db.CommitTran();
    }

    const QString copy = Path("copy.dvrsettings");
    const Outcome exported = Ctl({"export", first->Host(), "-o", copy});
    ASSERT_EQ(exported.exit, 0) << exported.err.toStdString();
    CSettingsArchive::Contents contents;
    ASSERT_TRUE(CSettingsArchive::Read(copy, contents));
    // The export leaves unique settings out, which is why the first recorder's site name must not
    // appear in the copy.
    EXPECT_TRUE(contents.uniqueLeftOut);
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Loading bay"));
    EXPECT_FALSE(text.contains("North gate")) << "the site name is the first recorder's own";

    // Each step runs on both recorders. The first recorder is the source of the copy, so it is
    // never changed and always ok. On the second, diff and --check report changes with exit 1 and
    // change nothing, so the following diff still finds them. Apply with two jobs changes it and
    // exits 0, a second apply finds nothing to do, and the last diff exits 0.
    const QStringList both = {first->Host(), second->Host()};
    const struct {
        const char* name;
        QStringList args;
        int exit;
        bool secondChanged;
    } steps[] = {
        {"diff", QStringList{"diff", copy} + both, 1, true},
        {"check", QStringList{"apply", copy} + both + QStringList{"--check"}, 1, true},
        {"diff after the check", QStringList{"diff", copy} + both, 1, true},
        {"apply", QStringList{"apply", copy} + both + QStringList{"--jobs", "2"}, 0, true},
        {"apply again", QStringList{"apply", copy} + both, 0, false},
        {"diff after the apply", QStringList{"diff", copy} + both, 0, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const Outcome o = Ctl(s.args + QStringList{"--json"});
        EXPECT_EQ(o.exit, s.exit) << o.err.toStdString();
        EXPECT_FALSE(o.Recorder(first->Host())["changed"].toBool());
        EXPECT_TRUE(o.Recorder(first->Host())["ok"].toBool());
        const QJsonObject other = o.Recorder(second->Host());
        EXPECT_EQ(other["changed"].toBool(), s.secondChanged) << o.out.toStdString();
        EXPECT_EQ(other["changes"].toArray().isEmpty(), !s.secondChanged);
    }
    // The copied title arrives, while the second recorder keeps its own site name because unique
    // settings were left out.
    EXPECT_EQ(second->Setting("000004", 0), "Loading bay");
    EXPECT_EQ(second->Setting("700001", 0), "South gate");

    // The last apply is told, also after the recorder restarted.
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "restarted" : "running");
        if (restarted) {
            // Restarted on the same port, so its host and the pin made for it stay valid. The last
            // apply, with result "applied" and a UTC time ending in 'Z', must still be reported;
            // the first recorder, never applied to, reports "none".
            const quint16 port = second->Port();
            second->Stop();
            ASSERT_TRUE(second->Start(port));
        }
        const Outcome status = Ctl(QStringList{"status", "--json"} + both);
        EXPECT_EQ(status.exit, 0) << status.err.toStdString();
        const QJsonObject applied = status.Recorder(second->Host());
        EXPECT_TRUE(applied["reachable"].toBool());
        EXPECT_EQ(applied["cameras"].toInt(), 16);
        EXPECT_FALSE(applied["version"].toString().isEmpty());
        EXPECT_EQ(applied["lastApply"].toObject()["result"].toString(), "applied");
        EXPECT_TRUE(applied["lastApply"].toObject()["time"].toString().endsWith('Z'));
        EXPECT_EQ(status.Recorder(first->Host())["lastApply"].toObject()["result"].toString(), "none");
    }
}

TEST_F(DvrctlTest, ARecorderRefusedOrUnreachableFailsAloneAndTheOthersAreDone)
{
    auto trusted = StartAgent("trusted", "One");
    auto changed = StartAgent("changed", "Two");
    Pin(Path("known.lst"), trusted->Host(), trusted->Digest());
    // Pins 32 bytes that are not the agent's digest, so this recorder is reported with a changed
    // identity.
    Pin(Path("known.lst"), changed->Host(), QByteArray(32, '\x11'));
    const QString unreachable = ClosedHost();

    const Outcome status = Ctl({"status", trusted->Host(), changed->Host(), unreachable, "--json"});
    // Exit 2 when any recorder fails, while the trusted one is still reported ok and the closed
    // port as unreachable.
    EXPECT_EQ(status.exit, 2);
    EXPECT_TRUE(status.Recorder(trusted->Host())["ok"].toBool());
    EXPECT_TRUE(status.Recorder(changed->Host())["error"].toString().contains("identity changed"));
    EXPECT_FALSE(status.Recorder(unreachable)["reachable"].toBool());
    EXPECT_TRUE(status.Recorder(unreachable)["error"].toString().contains("unreachable"));

    const QString copy = Path("copy.dvrsettings");
    ASSERT_EQ(Ctl({"export", trusted->Host(), "-o", copy}).exit, 0);
    // The changed recorder fails, while the trusted one is still done; its copy came from itself,
    // so it reports "unchanged".
    const Outcome applied = Ctl({"apply", copy, changed->Host(), trusted->Host()});
    EXPECT_EQ(applied.exit, 2);
    EXPECT_TRUE(applied.out.contains(trusted->Host().toUtf8() + ": unchanged")) << applied.out.toStdString();

    // Not pinned at all: nothing is sent, and the way to pin it is named.
    QFile::remove(Path("known.lst"));
    // With the known file removed, nothing is pinned; the output names the refusal and the trust
    // command for that host.
    const Outcome unknown = Ctl({"diff", copy, trusted->Host()});
    EXPECT_EQ(unknown.exit, 2);
    EXPECT_TRUE(unknown.out.contains("not trusted")) << unknown.out.toStdString();
    EXPECT_TRUE(unknown.out.contains("dvrctl trust " + trusted->Host().toUtf8()));

    // One recorder twice would be two runs on it at once.
    EXPECT_EQ(Ctl({"status", trusted->Host(), trusted->Host()}).exit, 3);

    // A certificate pinned wrongly is not replaced by trust.
    Pin(Path("known.lst"), changed->Host(), QByteArray(32, '\x11'));
    // A trust run for a host that holds a different pin exits 2, and the known file still reports
    // that pin as Changed.
    EXPECT_EQ(Ctl({"trust", changed->Host(), "--yes"}, {}).exit, 2);
    EXPECT_EQ(CKnownRecorders(Path("known.lst")).Check(changed->Host(), changed->Digest()), CKnownRecorders::Changed);
}

TEST_F(DvrctlTest, APasswordComesFromTheEnvironmentAPrivateFileOrStandardInputOnly)
{
    auto agent = StartAgent("recorder", "One");
    Pin(Path("known.lst"), agent->Host(), agent->Digest());
    const QString secret = Path("password");
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds a second line after the password, and the private-file case still expects a
    // successful login.
    file.write("admin-pw\nsecond line\n");
    file.close();

    const struct {
        const char* name;
        QFile::Permissions permissions;
        QStringList args;
        QString environment;
        QByteArray input;
        int exit;
        const char* says;
    } cases[] = {
        {"environment", QFile::ReadOwner, {}, "admin-pw", {}, 0, ""},
        {"private file", QFile::ReadOwner | QFile::WriteOwner, {"--password-file", secret}, {}, {}, 0, ""},
        {"file the group may read", QFile::ReadOwner | QFile::ReadGroup, {"--password-file", secret}, {}, {}, 3, "refused"},
        {"file anyone may read", QFile::ReadOwner | QFile::ReadOther, {"--password-file", secret}, {}, {}, 3, "refused"},
        {"standard input", QFile::ReadOwner, {"--password-stdin"}, {}, "admin-pw\n", 0, ""},
        {"named variable unset", QFile::ReadOwner, {"--password-env", "NO_SUCH_VARIABLE"}, {}, {}, 3, "not set"},
        {"none", QFile::ReadOwner, {}, {}, {}, 3, "no password"},
        {"on the command line", QFile::ReadOwner, {"--password", "admin-pw"}, {}, {}, 3, "no password on the command line"},
        {"wrong", QFile::ReadOwner, {}, "wrong-pw", {}, 2, "login refused"},
    };
    // Permissions are set before every case, though only the --password-file cases read the file.
    // Group or other read access gives exit 3, as do a password on the command line, an unset
    // variable and no password at all. A wrong password reaches the recorder and gives exit 2. No
    // output may ever contain the password.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::setPermissions(secret, c.permissions));
        const Outcome o = Ctl(QStringList{"status", agent->Host()} + c.args, c.environment, c.input);
        EXPECT_EQ(o.exit, c.exit) << o.err.toStdString() << o.out.toStdString();
        EXPECT_TRUE((o.err + o.out).contains(c.says)) << o.err.toStdString();
        EXPECT_FALSE((o.err + o.out).contains("admin-pw")) << "a password is never shown";
    }

    // A settings file that cannot be used stops before any recorder.
    const Outcome unreadable = Ctl({"diff", Path("missing.dvrsettings"), agent->Host()});
    // A missing settings file stops the run with exit 2 and a message on standard error.
    EXPECT_EQ(unreadable.exit, 2);
    EXPECT_TRUE(unreadable.err.contains("cannot be read")) << unreadable.err.toStdString();
}

} // namespace
