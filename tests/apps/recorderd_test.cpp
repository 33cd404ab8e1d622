/*
 * Exercises the recorder agent as a separate program: each case starts the real agent on a
 * temporary base folder, reaches it over TCP through the client classes or a raw protocol client,
 * and then checks the files, log lines and live picture the agent leaves behind. Agent wraps the
 * process lifecycle (start, clean stop, kill, freeze) and pins the agent's certificate for the
 * client side. Viewer decodes streamed frames into a packed 4:2:2 picture and averages its
 * channels over regions, and Watcher pairs a client with a Viewer as a second screen.
 * RecorderAgentTest supplies the recorder folder, connection records and file helpers, and
 * StagedApplyTest adds two distinguishable sets of files to show that a staged apply lands whole
 * or not at all. Several cases drive the configuration dialog through a FakeHost and the scripted
 * prompter, then read the recorder's own files.
 */
#include "agentprocess.h"
#include "basefixture.h"
#include "fakehost.h"
#include "hostiledatabases.h"
#include "recorderfixture.h"
#include "scriptedprompter.h"

#include "codec/multicodec.h"
#include "app/configapp.h"
#include "entry/configthread.h"
#include "entry/pagetable.h"
#include "entry/remotesession.h"
#include "app/hostmessage.h"
#include "net/applystaging.h"
#include "net/extclientmgr.h"
#include "net/knownrecorders.h"
#include "net/liveencoder.h"
#include "net/remoteconnectinfo.h"
#include "net/remotefiletable.h"
#include "pages/camera/gridschedulesetup.h"
#include "pages/camera/setupscheduledlg.h"
#include "pages/camera/setupspecialdaydlg.h"
#include "pages/users/infologdlg.h"
#include "pages/users/setupuserdlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/livepreview.h"
#include "setupwnd/setuppage.h"
#include "store/configdatabase.h"
#include "store/daylogfile.h"
#include "store/settinggroups.h"
#include "store/scheduletable.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QAbstractButton>
#include <QCheckBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <functional>

namespace {

// The agent runs with the sanitizers of the test build; OpenSSL's per-thread
// state it may still hold at exit is not ours to report.
QProcessEnvironment AgentEnvironment()
{
    // Starts from the full system environment so the agent keeps PATH and the rest; insert
    // replaces any LSAN_OPTIONS already set for the test run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The suppression path is joined at compile time by string literal concatenation with
    // DVR_SOURCE_DIR, so it always points into the source tree.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=" DVR_SOURCE_DIR "/tests/support/lsan-openssl.supp"));
    return env;
}

// The real recorder agent, on 127.0.0.1 and a port of the system's choosing.
class Agent
{
public:
    // The base is used as a prefix with no separator added, so callers pass it with a trailing
    // slash (recorder, or ".../second/").
    explicit Agent(QString base) : m_strBase(std::move(base)) {}

    // listen: the --listen option and its value, or nothing for the agent's own choice.
    bool Start(const QStringList& listen = {"--listen", "127.0.0.1:0"})
    {
        // Every agent gets the same base and login-delay options ahead of the listen arguments; an
        // empty listen list, as in Start({}), leaves the port to the agent's stored remote port
        // setting. When the process does not come up, nothing is pinned and false is returned.
        if (!m_Process.Start(QStringList{"--base", m_strBase, "--login-delay", "100"} + listen, AgentEnvironment()))
            return false;
        // Pinning has to wait for the start: the certificate file is read from the agent's certs
        // folder and the pin is keyed by the port the agent actually listens on.
        PinForClient();
        return true;
    }

    // Stops it as the service manager does; true when it ended cleanly.
    bool Stop() { return m_Process.Stop(); }

    // Ends it at once, as a crash or a power cut would.
    void Kill()
    {
        // QProcess::kill sends SIGKILL on Unix, so no cleanup of the agent runs; its temporary and
        // staging files stay exactly as they were, which the restart cases depend on.
        m_Process.Process().kill();
        // Waits up to 10 s for the killed process to be collected before a caller starts another
        // one on the same folder or port.
        m_Process.Process().waitForFinished(10000);
    }

    // Freezes it: connections stay open and nothing is answered, as with a
    // recorder that hangs or a link that stops carrying anything.
    void Freeze() { ::kill(pid_t(m_Process.Process().processId()), SIGSTOP); }

    // Runs the agent once in its password-setting mode and feeds input on stdin, newline included;
    // returns the program's exit code, or -1 when it did not finish within 30 s. The cases show
    // that an unknown user or an empty line gives a non-zero code.
    static int SetPassword(const QString& base, const QString& user, const QByteArray& input)
    {
        QProcess p;
        p.setProcessEnvironment(AgentEnvironment());
        // Error output goes straight to the test's stderr so a refusal explains itself; standard
        // output stays captured and is never read.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(AgentProcess::Program(), {"--base", base, "--set-password", user});
        p.write(input);
        // Closing stdin gives the program end-of-file after the single password line, so it cannot
        // wait for more input.
        p.closeWriteChannel();
        if (!p.waitForFinished(30000))
            return -1;
        return p.exitCode();
    }

    quint16 Port() const { return m_Process.Port(); }

    // The test's central PC knows the agent, as after a first login whose
    // fingerprint the operator confirmed.
    void PinForClient() const
    {
        // If the agent has not written its certificate, nothing is remembered and later logins
        // depend on the client's own trust decision.
        QFile file(m_strBase + "certs/recorder.crt");
        if (!file.open(QIODevice::ReadOnly))
            return;
        // Reads one PEM certificate from the file and stores its SHA-256 digest under the peer
        // name built from address and port; because the port is part of the key, an agent
        // restarted on another port is not covered by this pin.
        const QSslCertificate certificate(&file, QSsl::Pem);
        CKnownRecorders(GetConfigApp().m_strBaseDir + CKnownRecorders::kFileName)
            .Remember(CKnownRecorders::PeerName("127.0.0.1", Port()), certificate.digest(QCryptographicHash::Sha256));
    }

    // After a start that failed: the agent ended by itself with an error,
    // not by a signal.
    bool EndedWithAnError()
    {
        // Waits up to 10 s for the process to end on its own.
        QProcess& process = m_Process.Process();
        process.waitForFinished(10000);
        // True only for an agent that has ended, exited normally rather than by a signal, and
        // returned a non-zero code; an agent still running after the wait gives false.
        return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() != 0;
    }

private:
    QString m_strBase;
    AgentProcess m_Process;
};

// Decodes the frames of one camera as they arrive and keeps the newest picture.
class Viewer
{
public:
    // Called through the client's overlay callback with this Viewer as context; every change is
    // made under m_Lock because Decoded, FirstWasKey and Mean read the same state under that lock.
    static void OnFrame(const tagStreamFrame* frame, void* context)
    {
        auto* v = static_cast<Viewer*>(context);
        QMutexLocker lock(&v->m_Lock);
        ++v->m_nFrames;
        // Only the first frame decides what FirstWasKey reports: whether its frameType was 1.
        if (v->m_nFrames == 1)
            v->m_bFirstWasKey = frame->frameType == 1;
        // The decoder is set up again whenever the frame's size differs from the decoder's, and
        // the picture buffer is sized at two bytes per pixel for packed 4:2:2; a 352 by 240 frame
        // gives 168,960 bytes.
        if (int(frame->width) != v->m_Decoder.Width() || int(frame->height) != v->m_Decoder.Height()) {
            v->m_Decoder.InitDecoder(int(frame->width), int(frame->height), int(frame->codec));
            v->m_Picture.resize(qsizetype(frame->width) * frame->height * 2);
        }
        // Decodes into the picture with the decoder's width as the row length; only frames for
        // which Decode returns 0 are counted, so Decoded can lag behind the number of frames
        // received.
        if (v->m_Decoder.Decode(frame->data, reinterpret_cast<uint8_t*>(v->m_Picture.data()), int(frame->dataSize),
                                v->m_Decoder.Width(), CMultiCodec::Yuv422Packed) == 0)
            ++v->m_nDecoded;
    }

    int Decoded()
    {
        QMutexLocker lock(&m_Lock);
        return m_nDecoded;
    }
    bool FirstWasKey()
    {
        QMutexLocker lock(&m_Lock);
        return m_bFirstWasKey;
    }
    // Mean of luma (channel 0) or V (channel 3) over a rectangle given in fractions of the picture.
    double Mean(int channel, double left = 0, double top = 0, double right = 1, double bottom = 1)
    {
        QMutexLocker lock(&m_Lock);
        // Mean reads the picture as Y0 U Y1 V groups of four bytes, one group per two pixels;
        // channel 0 averages the two lumas, and any other channel reads that byte of the group
        // directly, so 3 gives V.
        const int w = m_Decoder.Width(), h = m_Decoder.Height();
        double sum = 0;
        int n = 0;
        // Fractions become pixel rows and columns by truncation, and the start column is rounded
        // down to even so each step lands on a group boundary; for width 352, left 0.1 gives
        // column 34 and right 0.45 stops before 158.
        for (int y = int(top * h); y < int(bottom * h); ++y) {
            for (int x = int(left * w) & ~1; x < int(right * w); x += 2) {
                const uint8_t* pair = reinterpret_cast<const uint8_t*>(m_Picture.constData()) + (y * w + x) * 2;
                sum += channel == 0 ? (pair[0] + pair[2]) / 2.0 : pair[channel];
                ++n;
            }
        }
        // With no picture yet (width and height 0) or an empty rectangle no group is read and 0 is
        // returned rather than dividing by zero.
        return n ? sum / n : 0;
    }

private:
    QMutex m_Lock;
    CMultiCodec m_Decoder;
    QByteArray m_Picture;
    int m_nFrames = 0;
    int m_nDecoded = 0;
    bool m_bFirstWasKey = false;
};

// A second screen on a recorder, decoding the live picture of one camera.
class Watcher
{
public:
    // A base folder of its own keeps this client's fetched files apart from ClientBase, and
    // trusting every recorder means no pin is needed for it.
    explicit Watcher(const QString& base)
    {
        m_Client.SetBaseDir(base);
        m_Client.SetTrustDecider(TrustEveryRecorder);
        m_Client.SetOveralyCallback(&Viewer::OnFrame, &viewer);
    }
    ~Watcher() { Disconnect(); }

    // Logs in and waits for the first pictures of the cameras in mask.
    bool Watch(const _CONNECTINFO& record, int mask)
    {
        // Connect and SendCamMask report success as 1; the mask selects cameras by bit, bit 0
        // being camera 1. Waiting for two decoded frames gives Mean a real picture before callers
        // take a reference reading.
        return m_Client.Connect(record) == 1 && m_Client.SendCamMask(mask, 0, 0, 0, 0) == 1
            && QTest::qWaitFor([&] { return viewer.Decoded() >= 2; }, 10000);
    }
    void Disconnect()
    {
        // The frame callback is cleared before disconnecting so no frame reaches the viewer while
        // the link is torn down; the destructor runs this again after any explicit call.
        m_Client.SetOveralyCallback(nullptr, nullptr);
        m_Client.Disconnect();
    }
    // The title's band is as bright as the bars above it until a title darkens it.
    double TitleShade() { return viewer.Mean(0, 0.1, 0.27, 0.45, 0.5) - viewer.Mean(0, 0.1, 0.55, 0.45, 0.63); }

    // Public so cases can read luma and V means beside TitleShade.
    Viewer viewer;

private:
    CExtClientMgr m_Client;
};

// Gives each case an empty recorder base folder in a temporary directory, removed with the
// fixture, on top of BaseFixture's client-side base and prompter.
class RecorderAgentTest : public BaseFixture
{
protected:
    // The base fixture's setup runs first; a missing agent binary stops the case at once with a
    // hint on which target to build.
    void SetUp() override
    {
        BaseFixture::SetUp();
        ASSERT_TRUE(QFile::exists(AgentProcess::Program())) << "build the dvr-recorderd target first: " << AgentProcess::Program().toStdString();
        // Trailing slash because Agent and the file paths below append names directly.
        recorder = m_Recorder.path() + '/';
    }

    // Fills the client's connection description and converts it to the record type the clients
    // take; the client name "central" is what appears in the agent's login log line as
    // "(central)".
    _CONNECTINFO Record(quint16 port, const QString& user, const QString& password) const
    {
        CRemoteConnectInfo info;
        info.address = "127.0.0.1";
        info.port = port;
        info.user = user;
        info.password = password;
        info.clientName = "central";
        _CONNECTINFO record;
        info.ToRecord(record);
        return record;
    }

    // Today's log is named by date as yyyyMMdd under LOG; an unreadable or missing file reads as
    // empty, so a search in it simply fails.
    QByteArray TodaysLog() const
    {
        QFile f(recorder + "LOG/" + QDate::currentDate().toString("yyyyMMdd") + ".log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Stages camera settings at the client and sends them as the main dialog's apply does.
    void Apply(CExtClientMgr& client, const std::map<const char*, QString>& values, quint32 mask = SettingGroup::kCamera)
    {
        // Writes the values for index 0 (camera 1) into the client's own settings database,
        // applies and commits them, then uploads the file and asks for an apply of the given
        // groups. A failed ASSERT here returns from this helper only, and the calling case goes
        // on.
        CConfigDatabase db;
        ASSERT_TRUE(db.OpenConfigDB(ClientBase()));
        db.BeginTran();
        for (const auto& [code, value] : values)
            db.SaveModData(code, 0, value, "");
        db.AppayAll();
        db.CommitTran();
        db.BeginTran();
        ASSERT_EQ(client.SendCommandWithFile("config", "Config.dat"), 1);
        // The group mask decides which settings the agent re-reads; the remote port case sends the
        // port with kSystem and then with kCamera to show only the former moves the listener.
        ASSERT_EQ(client.SendConfigApply(mask), 1);
    }
    // The client-side base folder comes from BaseFixture; uploads, fetches and the known-recorders
    // file live there.
    QString ClientBase() const { return BaseDir(); }

    // Stores the remote port setting in the recorder's own settings.
    void StoreRemotePort(const QString& text) { ASSERT_TRUE(StoreSettings(recorder, {{"700012", 0, text}})); }
    // A missing or unreadable file reads as "<missing>" so it never compares equal to real content
    // or to an empty file.
    static QByteArray Contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Writes bytes at a path, creating its folders and truncating any old file; companion files
    // with the -wal, -shm and -journal suffixes are removed first so nothing from an earlier
    // database on that path is read alongside the planted bytes.
    static void Plant(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(path + suffix);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    // Removed with the fixture, taking the recorder's files, logs and certificate with it.
    QTemporaryDir m_Recorder;
    QString recorder;
};

// Until an administrator password is set no login succeeds, not even with an empty or common
// password; afterwards the right one does and is logged.
TEST_F(RecorderAgentTest, AFreshAgentAdmitsNoOneUntilAnAdministratorPasswordIsSet)
{
    {
        // The agent lives only inside this block so it is stopped before today's log is read.
        Agent agent(recorder);
        ASSERT_TRUE(agent.Start());
        // The files a setup run fetches are there from the start.
        EXPECT_EQ(QFileInfo(recorder + "config/Schedule.dat").size(), CRemoteFileTable::kScheduleSize);
        for (const char* file : {"config/config.dat", "config/User.dat", "Specialday/Special.lst", "LOG/Log.lst", "Recorder.ini"})
            EXPECT_TRUE(QFile::exists(recorder + file)) << file;
        // Masking with 0x0077 keeps only the group and other bits of QFile::Permissions; the
        // private key must have none of them.
        EXPECT_EQ(QFile::permissions(recorder + "certs/recorder.key") & 0x0077, 0) << "the key is for its owner only";

        for (const char* password : {"", "administrator", "admin", "1234"}) {
            CExtClientMgr client;
            client.SetBaseDir(ClientBase());
            // After each failure the agent checks the next login only after a wait it announces.
            int connected = client.Connect(Record(agent.Port(), "administrator", password));
            // Retries up to five times while the agent answers with a throttle, waiting the
            // announced time each round, so the final answer is the login verdict itself and not
            // the wait.
            for (int attempt = 0; !connected && client.LastFailure() == CClientLink::Throttled && attempt < 5; ++attempt) {
                QTest::qWait(client.RetryAfterMs());
                connected = client.Connect(Record(agent.Port(), "administrator", password));
            }
            EXPECT_EQ(connected, 0) << password;
            EXPECT_EQ(client.LastFailure(), CClientLink::LoginRefused) << password;
        }
        EXPECT_TRUE(agent.Stop());
    }
    EXPECT_TRUE(TodaysLog().contains(",Remote login refused: administrator from 127.0.0.1\n"));

    // The password tool refuses a user that does not exist and a password that is only a newline.
    EXPECT_NE(Agent::SetPassword(recorder, "operator", "whatever\n"), 0);  // no such user
    EXPECT_NE(Agent::SetPassword(recorder, "administrator", "\n"), 0);     // empty
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);

    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    // On failure the client's last error text is printed beside the assertion.
    ASSERT_EQ(client.Connect(Record(agent.Port(), "administrator", "s3cret-Pw")), 1) << client.LastError().toStdString();
    tagHwInfo board;
    ASSERT_EQ(client.ReqCaptureBdInfo(&board), 1);
    // No Recorder.ini board settings were written, so the camera count is the agent's default; the
    // video file case sets 4 instead.
    EXPECT_EQ(board.cameraCount, 16u);  // the agent's own settings
    EXPECT_EQ(board.boardModel, 0x11216u);
    // The last non-empty log line must be the login, matched in full by the anchored pattern: a
    // first field of 2, a time of day, the user, address and client name.
    const QString line = QString::fromUtf8(TodaysLog()).split('\n', Qt::SkipEmptyParts).last();
    EXPECT_TRUE(QRegularExpression("\\A2,\\d\\d:\\d\\d:\\d\\d,Remote login: administrator from 127\\.0\\.0\\.1 \\(central\\)\\z").match(line).hasMatch())
        << line.toStdString();
    QFile list(recorder + "LOG/Log.lst");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Log.lst lists the days that have logs; with only today's log it holds just today's stem.
    EXPECT_EQ(list.readAll(), QDate::currentDate().toString("yyyyMMdd").toLatin1());
}

// The log page, working through a remote session, shows the agent's login entry, marks days with
// logs in its calendar and deletes a past day's log on the recorder.
TEST_F(RecorderAgentTest, ARemoteLoginShowsInTheRemoteLogViewerAndPastLogsAreDeletedThroughTheAgent)
{
    const QDate today = QDate::currentDate();
    const QDate past = today.addDays(-3);
    // A log three days back exists before the agent starts, so the list of days covers it.
    Plant(recorder + "LOG/" + CDayLogFile::Stem(past) + ".log", "3,07:00:00,Camera 1 motion\n");
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());

    CRemoteSession session;
    ASSERT_EQ(session.Connect(Record(agent.Port(), "administrator", "s3cret-Pw")), 1) << session.LastError().toStdString();
    ASSERT_EQ(session.ReqConfigFile("LOG", "Log.lst"), 1);  // as the setup run's start does
    CConfigApp& app = GetConfigApp();
    // The global configuration app is pointed at this session so the log page reads through it;
    // config type 2 is set for the page as it finds it.
    app.m_nConfigType = 2;
    app.m_pSession = &session;
    // The guard's destructor clears the global session pointer even when an ASSERT leaves the case
    // early, so no later case sees a dangling session.
    struct Reset
    {
        ~Reset() { GetConfigApp().m_pSession = nullptr; }
    } reset;

    auto page = std::make_unique<CInfoLogDlg>(nullptr);
    page->Create();
    page->show();
    // Reading is asynchronous; every step waits until the page says it has stopped reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsReading(); }, 10000));
    // Dates are computed once; after midnight the expected files and marks no longer match, so the
    // case is skipped.
    if (QDate::currentDate() != today)
        GTEST_SKIP() << "the day changed during the test";
    auto* calendar = page->findChild<QCalendarWidget*>("calendar");
    const QAbstractItemModel* list = page->findChild<QTableView*>("logList")->model();
    // A day with a log is shown in bold in the calendar.
    const auto marked = [calendar](QDate day) { return calendar->dateTextFormat(day).fontWeight() == QFont::Bold; };
    EXPECT_TRUE(marked(today));
    // Only checked in the same month, since the calendar's marks are compared for the month on
    // show.
    if (past.month() == today.month()) {
        EXPECT_TRUE(marked(past));
    }
    QStringList details;
    for (int r = 0; r < list->rowCount(); ++r)
        details << list->index(r, 1).data().toString();
    EXPECT_TRUE(details.contains("Remote login: administrator from 127.0.0.1 (central)")) << details.join('\n').toStdString();

    // Choosing the past day and the second log type leaves exactly one row, the planted motion
    // line.
    calendar->setSelectedDate(past);
    page->findChild<QComboBox*>("typeCombo")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsReading(); }, 10000));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->index(0, 1).data().toString(), "Camera 1 motion");

    // The scripted prompter answers Yes to the delete confirmation, the only prompt expected.
    prompter->answers.push_back(QMessageBox::Yes);
    // The range starts the day before the past log and ends yesterday, so it covers the planted
    // day and leaves today's log alone.
    page->findChild<QDateEdit*>("deleteFromDate")->setDate(past.addDays(-1));
    page->findChild<QDateEdit*>("deleteToDate")->setDate(today.addDays(-1));
    QTest::mouseClick(page->findChild<QPushButton*>("deleteButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsReading(); }, 10000));
    ASSERT_EQ(prompter->Texts().size(), 1);
    EXPECT_TRUE(prompter->Texts()[0].startsWith("Delete the logs of the days from ")) << prompter->Texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(recorder + "LOG/" + CDayLogFile::Stem(past) + ".log"));
    EXPECT_TRUE(QFile::exists(recorder + "LOG/" + CDayLogFile::Stem(today) + ".log"));
    EXPECT_FALSE(marked(past));
    EXPECT_TRUE(marked(today));
    // The page goes first, then the session and the agent; the deletion's log line is read only
    // after the agent has stopped.
    page.reset();
    session.Disconnect();
    EXPECT_TRUE(agent.Stop());
    EXPECT_TRUE(TodaysLog().contains(",Deleted LOG/" + CDayLogFile::Stem(past).toLatin1() + ".log by administrator\n"));
}

TEST_F(RecorderAgentTest, ChecksOfReceivedFilesCutShortByACrashAreClearedAtStart)
{
    // Six half-received upload folders, as an interrupted transfer leaves them, each holding 4096
    // bytes.
    for (int i = 0; i < 6; ++i)
        Plant(recorder + QStringLiteral("config/.incoming-%1/config.dat").arg(i), QByteArray(4096, 'x'));
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    // The folders start with a dot, so the listing has to include hidden entries to find any that
    // remain.
    EXPECT_TRUE(QDir(recorder + "config").entryList({".incoming-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(agent.Stop());
}

TEST_F(RecorderAgentTest, TemporaryFilesOfReplacementsCutShortAreRemovedAtStartAndNothingElse)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral(".config.dat.k3x9"));
    Plant(target, "outside");
    // The cases split like this: a single leading dot, a file name the agent manages, a dot and a
    // suffix of 1 to 13 lowercase letters or digits goes; an uppercase, empty, 14-character or
    // hyphenated suffix, a double dot, an unrelated name, or a name without the leading dot stays.
    const QStringList leftovers = {"config/.config.dat.1a2b3c4d5e6f7", "config/.Schedule.dat.z", "Specialday/.2026-01-05.ss.0",
                                   "Specialday/.Special.lst.abc", "LOG/.20260105.log.q1"};
    const QStringList kept = {"config/.config.dat.ABC", "config/.config.dat.", "config/..config.dat.abc", "config/.notes",
                              "Specialday/.2026-01-05.ss.abc-1", "LOG/.20260105.log.1234567890abcd", "LOG/20260105.log.abc"};
    for (const QString& name : leftovers + kept)
        Plant(recorder + name, "x");
    // A link of the temporary form is no leftover of ours: neither it nor what it leads to goes.
    ASSERT_TRUE(QFile::link(target, recorder + "config/.User.dat.k3x9"));

    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(recorder + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(recorder + name)) << name.toStdString();
    // The link itself remains, as a link, and the file it points to outside the base folder is
    // untouched.
    EXPECT_TRUE(QFileInfo(recorder + "config/.User.dat.k3x9").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(agent.Stop());
}

// Settings files that carry this program's id but not exactly its schema
// reach the agent at its start and by an upload, and a client by a fetch from
// a rogue recorder. Each is refused before anything in it runs, and the
// program refusing it carries on.
TEST_F(RecorderAgentTest, AnAgentStartingOnASettingsFileNotExactlyOursEndsWithAnError)
{
    // For every hostile settings file the agent must refuse to start, end by itself with a
    // non-zero code, and leave the file byte for byte as planted.
    for (const HostileDatabase& hostile : HostileSettingsFiles()) {
        SCOPED_TRACE(hostile.name);
        Plant(recorder + "config/config.dat", hostile.data);
        Agent agent(recorder);
        EXPECT_FALSE(agent.Start());
        EXPECT_TRUE(agent.EndedWithAnError());
        EXPECT_EQ(Contents(recorder + "config/config.dat"), hostile.data);
    }
}

// An upload of a hostile settings file is answered with 0, the recorder's own file is unchanged,
// and the agent still answers board requests afterwards.
TEST_F(RecorderAgentTest, AnUploadedSettingsFileNotExactlyOursIsRefusedAndTheAgentCarriesOn)
{
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    const QByteArray before = Contents(recorder + "config/config.dat");
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    ASSERT_EQ(client.Connect(Record(agent.Port(), "administrator", "s3cret-Pw")), 1);
    for (const HostileDatabase& hostile : HostileSettingsFiles()) {
        SCOPED_TRACE(hostile.name);
        Plant(ClientBase() + "config/config.dat", hostile.data);
        EXPECT_EQ(client.SendCommandWithFile("config", "config.dat"), 0);
        EXPECT_EQ(Contents(recorder + "config/config.dat"), before);
        tagHwInfo board;
        ASSERT_EQ(client.ReqCaptureBdInfo(&board), 1) << "the agent answers as before";
    }
    // None of the refused uploads may be logged as received.
    EXPECT_FALSE(TodaysLog().contains("Received config/config.dat"));
    client.Disconnect();
    EXPECT_TRUE(agent.Stop());
}

// The client's first, genuine fetch sets the copy that every later refused fetch must leave in
// place.
TEST_F(RecorderAgentTest, AClientRefusesASettingsFileNotExactlyOursFromARogueRecorder)
{
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    ASSERT_EQ(client.Connect(Record(agent.Port(), "administrator", "s3cret-Pw")), 1);
    ASSERT_EQ(client.ReqConfigFile("config", "config.dat"), 1);
    const QByteArray fetched = Contents(ClientBase() + "config/config.dat");
    for (const HostileDatabase& hostile : HostileSettingsFiles()) {
        SCOPED_TRACE(hostile.name);
        // The recorder serves whatever lies in its base folder.
        Plant(recorder + "config/config.dat", hostile.data);
        // ReqConfigFile returns 0 for the refused file and the client keeps the copy it had.
        EXPECT_EQ(client.ReqConfigFile("config", "config.dat"), 0);
        EXPECT_EQ(Contents(ClientBase() + "config/config.dat"), fetched);
    }
    client.Disconnect();
    EXPECT_TRUE(agent.Stop());
}

// A settings apply of a camera title and of brightness shows in the decoded live picture in under
// a second, measured from the start of each upload.
TEST_F(RecorderAgentTest, AnAppliedTitleAndBrightnessShowInTheLivePictureWithinASecond)
{
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    Viewer viewer;
    client.SetOveralyCallback(&Viewer::OnFrame, &viewer);
    ASSERT_EQ(client.Connect(Record(agent.Port(), "administrator", "s3cret-Pw")), 1);
    // Fetches the same files a setup run fetches at its start before anything is applied.
    for (const auto& [folder, file] : {std::pair{"config", "config.dat"}, {"config", "User.dat"}, {"config", "Schedule.dat"},
                                       {"Specialday", "Special.lst"}, {"Log", "log.lst"}})
        ASSERT_EQ(client.ReqConfigFile(folder, file), 1) << file;

    ASSERT_EQ(client.SendCamMask(1, 0, 0, 0, 0), 1);  // camera 1 (index 0)
    // Three decoded frames give a stable picture for the reference readings below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.Decoded() >= 3; }, 10000));
    EXPECT_TRUE(viewer.FirstWasKey());
    // The title band lies over the colour bars, left of the middle.
    auto titleBand = [&] { return viewer.Mean(0, 0.1, 0.55, 0.45, 0.63); };
    // The title band is measured before any title is set; a title darkens it.
    const double bandBefore = titleBand();
    const double lumaBefore = viewer.Mean(0);

    QElapsedTimer timer;
    timer.start();
    // Code 000004 for camera 1 is the title the band should then show.
    Apply(client, {{"000004", "Back door"}});
    // The band's mean luma must drop by more than 25 within 3 s; the elapsed time then has to be
    // under a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return titleBand() < bandBefore - 25; }, 3000)) << bandBefore << " " << titleBand();
    EXPECT_LT(timer.elapsed(), 1000);

    timer.restart();
    Apply(client, {{"800000", "90"}});  // brightness
    // Brightness 90 must raise the whole picture's mean luma by more than 40.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.Mean(0) > lumaBefore + 40; }, 3000)) << lumaBefore << " " << viewer.Mean(0);
    EXPECT_LT(timer.elapsed(), 1000);

    const QByteArray log = TodaysLog();
    EXPECT_TRUE(log.contains(",Received config/config.dat from administrator\n"));
    // Each Apply used the default camera group, and each is logged once with the same group mask,
    // so two lines.
    EXPECT_EQ(log.count("Settings applied by administrator (groups 0x1)\n"), 2);
    client.SetOveralyCallback(nullptr, nullptr);
    client.Disconnect();
    EXPECT_TRUE(agent.Stop());
}

// A user id containing %2%1 is written into the log exactly as it is; a formatter that substituted
// placeholders would alter it.
TEST_F(RecorderAgentTest, AUserIdThatLooksLikeAPlaceholderIsLoggedAsItIs)
{
    const QString user = "ops%2%1";
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    {
        CUserDatabase users;
        ASSERT_TRUE(users.OpenUserDB(recorder));
        users.BeginTran();
        // Adds the user with id and name equal, then grants the right whose code and value are
        // marked as "Setup" beside it.
        users.SaveModData("900001", user, user);
        users.SaveModData("900004", user, "4");  // the "Setup" right
        users.AppayAll();
        users.CommitTran();
    }
    // The password can only be set once the user exists in User.dat.
    ASSERT_EQ(Agent::SetPassword(recorder, user, "ops-Pw1\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    client.SetTrustDecider(TrustEveryRecorder);
    ASSERT_EQ(client.Connect(Record(agent.Port(), user, "ops-Pw1")), 1) << client.LastError().toStdString();
    ASSERT_EQ(client.ReqConfigFile("config", "config.dat"), 1);
    Apply(client, {{"000004", "Back door"}});
    // Waits for any apply line before checking the exact text, so a slow apply does not fail on a
    // partial log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TodaysLog().contains("Settings applied by"); }, 5000));
    EXPECT_TRUE(TodaysLog().contains(",Settings applied by ops%2%1 (groups 0x1)\n")) << TodaysLog().toStdString();
    client.Disconnect();
    EXPECT_TRUE(agent.Stop());
}

TEST_F(RecorderAgentTest, ACameraWithAVideoFileShowsThatFile)
{
    // A short clip, all red, as the camera's source.
    const QString clip = m_Recorder.path() + "/red.h264";
    {
        CLiveEncoder encoder;
        // An encoder for 320 by 240 pictures, smaller than the recorder's video size set below.
        ASSERT_TRUE(encoder.Open(320, 240, 10, "libx264"));
        QByteArray red(320 * 240 * 2, Qt::Uninitialized);
        // The buffer is packed 4:2:2, two bytes per pixel; each step of four bytes fills one Y U Y
        // V group covering two pixels.
        for (qsizetype i = 0; i < red.size(); i += 4) {
            red[i] = red[i + 2] = char(81);  // BT.601 red: Y 81, U 90, V 240
            red[i + 1] = char(90);
            red[i + 3] = char(240);
        }
        std::vector<CLiveEncoder::Packet> packets;
        // Twenty identical pictures, then Flush collects what the encoder still holds; the packets
        // are written back to back as a raw H.264 stream.
        for (int i = 0; i < 20; ++i)
            encoder.EncodeYuv422(reinterpret_cast<const uint8_t*>(red.constData()), packets);
        encoder.Flush(packets);
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const auto& p : packets)
            f.write(p.data);
    }
    {
        // The block ends the QSettings object, which writes the file before the agent reads it at
        // start: four cameras, a 352 by 240 video size, and the clip as camera 2's source.
        QSettings ini(recorder + "Recorder.ini", QSettings::IniFormat);
        ini.setValue("board/cameras", 4);
        ini.setValue("video/width", 352);
        ini.setValue("video/height", 240);
        ini.setValue("sources/camera2", clip);
    }
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    Viewer viewer;
    client.SetOveralyCallback(&Viewer::OnFrame, &viewer);
    ASSERT_EQ(client.Connect(Record(agent.Port(), "administrator", "s3cret-Pw")), 1);
    tagHwInfo board;
    ASSERT_EQ(client.ReqCaptureBdInfo(&board), 1);
    EXPECT_EQ(board.cameraCount, 4u);

    // Mask bit 1 selects camera 2.
    ASSERT_EQ(client.SendCamMask(2, 0, 0, 0, 0), 1);  // camera 2
    // The file's red fills the picture once the input has its first frame; the bottom band shows most of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.Decoded() > 0 && viewer.Mean(3, 0, 0.7, 0.6, 0.82) > 200; }, 10000))
        << viewer.Mean(3, 0, 0.7, 0.6, 0.82);
    client.SetOveralyCallback(nullptr, nullptr);
    client.Disconnect();
    EXPECT_TRUE(agent.Stop());
}

// The operator's path through the real setup window, selecting camera 2, typing a title, moving
// brightness and pressing Apply, changes what a second screen on the recorder shows, in under a
// second.
TEST_F(RecorderAgentTest, TheOperatorsWalkChangesTheRecordersLivePicture)
{
    // Language file and skins of a central PC.
    QDir().mkpath(ClientBase() + "GUI");
    // The setup window needs the language file and skins in the client's GUI folder.
    for (const QString& f : QDir(DVR_SOURCE_DIR "/src/res/demo/GUI").entryList(QDir::Files))
        QFile::copy(DVR_SOURCE_DIR "/src/res/demo/GUI/" + f, ClientBase() + "GUI/" + f);
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());

    // A second screen on the recorder, watching camera 2.
    Watcher watcher(m_Recorder.path() + "/watcher/");
    ASSERT_TRUE(watcher.Watch(Record(agent.Port(), "administrator", "s3cret-Pw"), 2));
    // TitleShade rises once a title darkens the lower band, so the reference is taken before any
    // change.
    const double shadeBefore = watcher.TitleShade();
    const double lumaBefore = watcher.viewer.Mean(0);

    FakeHost host;
    qint64 appliedAfter = -1;
    bool pageShowedCamera2 = false;
    // The host is told of commands; only the host command with wParam 0 starts the walk through
    // the window.
    host.onMessage = [&](const FakeHost::Message& m) {
        if (m.message != WM_HOST_COMMAND || m.wParam != 0)
            return;
        // Deferred to the event loop with the dialog as context, so the walk runs once the
        // dialog's own loop is going, and not at all if the dialog is gone by then.
        QTimer::singleShot(0, host.dialog, [&] {
            auto* dialog = static_cast<CDlgConfigMain*>(host.dialog);
            // Camera 2, its title and brightness, then Apply; Close in any case.
            CSetupPage* page = dialog->Page(CDlgConfigMain::PageCamera);
            QAbstractButton* cam2 = nullptr;
            for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
                cam2 = b->text() == "Cam2" ? b : cam2;
            auto* title = page->findChild<QLineEdit*>("titleEdit");
            auto* brightness = page->findChild<QSlider*>("brightnessSlider");
            if (cam2 && title && brightness) {
                QTest::mouseClick(cam2, Qt::LeftButton);
                // The preview counts cameras from 0, so camera 2 is index 1.
                pageShowedCamera2 = page->Preview()->Camera() == 1;
                title->clear();
                QTest::keyClicks(title, "Back door");
                brightness->setValue(90);
                QTest::qWait(500);  // live video of camera 2 on the page
                QElapsedTimer timer;
                timer.start();
                QTest::mouseClick(dialog->findChild<QPushButton*>("applyButton"), Qt::LeftButton);
                // Both effects must show within 3 s: the title band darker than before by more
                // than 25 and the picture brighter by more than 40; only then is the time
                // recorded.
                if (QTest::qWaitFor([&] { return watcher.TitleShade() > shadeBefore + 25 && watcher.viewer.Mean(0) > lumaBefore + 40; }, 3000))
                    appliedAfter = timer.elapsed();
            }
            // Close is pressed whatever happened, so InitInstance below returns and the case can
            // report.
            QTest::mouseClick(dialog->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
        });
    };
    // The thread object is run on this thread: InitInstance builds and runs the setup window until
    // it closes, and ExitInstance then ends it.
    CConfigThread thread;
    thread.pDvrWnd = &host;
    const _CONNECTINFO record = Record(agent.Port(), "administrator", "s3cret-Pw");
    thread.SetConnectInfo(&record);
    thread.SetConfigType(0, ClientBase());
    EXPECT_TRUE(thread.InitInstance());
    thread.ExitInstance();

    EXPECT_TRUE(pageShowedCamera2);
    EXPECT_GE(appliedAfter, 0) << "the recorder's picture did not change";
    EXPECT_LT(appliedAfter, 1000);
    // Exactly one close command with parameter 1 reaches the host.
    EXPECT_EQ(host.Commands(WM_REMOTE_CONFIG_CLOSE, 1).size(), 1);
    // The only prompt is the one that tells the operator the settings were applied.
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
    watcher.Disconnect();
    EXPECT_TRUE(agent.Stop());
}

// Runs one remote setup window on the agent at port; during it, drive gets
// the main dialog once it has shown its first page.
void RunRemoteSetup(const _CONNECTINFO& record, const QString& clientBase, const std::function<void(CDlgConfigMain*)>& drive)
{
    // Same host wiring as the operator's walk; drive does the work and the window is then closed.
    FakeHost host;
    host.onMessage = [&](const FakeHost::Message& m) {
        if (m.message != WM_HOST_COMMAND || m.wParam != 0)
            return;
        QTimer::singleShot(0, host.dialog, [&] {
            auto* dialog = static_cast<CDlgConfigMain*>(host.dialog);
            drive(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
            // A window whose changes could not be applied stays open; the test is over all the same.
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
        });
    };
    CConfigThread thread;
    thread.pDvrWnd = &host;
    thread.SetConnectInfo(&record);
    thread.SetConfigType(0, clientBase);
    EXPECT_TRUE(thread.InitInstance());
    thread.ExitInstance();
}

void ClickSystemButton(CDlgConfigMain* dialog, const char* name)
{
    // Switches to the system page first, then looks up the button by object name; a missing button
    // fails the case and skips the click.
    dialog->ShowPage(CDlgConfigMain::PageSystem);
    auto* button = dialog->Page(CDlgConfigMain::PageSystem)->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// A configuration exported from an eight-camera recorder is imported into a four-camera one,
// staged before Apply, shown in its live picture after Apply, and skips what the smaller recorder
// cannot take.
TEST_F(RecorderAgentTest, AConfigurationExportedFromOneRecorderIsImportedAndAppliedOnAnother)
{
    QDir().mkpath(ClientBase() + "GUI");
    for (const QString& f : QDir(DVR_SOURCE_DIR "/src/res/demo/GUI").entryList(QDir::Files))
        QFile::copy(DVR_SOURCE_DIR "/src/res/demo/GUI/" + f, ClientBase() + "GUI/" + f);
    // The first recorder has eight cameras and titles on two of them; the second has four.
    const QString second = m_Recorder.path() + "/second/";
    QDir().mkpath(second);
    // Writes each recorder's camera count to its Recorder.ini, flushed when the QSettings goes out
    // of scope, and sets the same administrator password on both.
    for (const auto& [base, cameras] : {std::pair{recorder, 8}, {second, 4}}) {
        QSettings ini(base + "Recorder.ini", QSettings::IniFormat);
        ini.setValue("board/cameras", cameras);
        ASSERT_EQ(Agent::SetPassword(base, "administrator", "s3cret-Pw\n"), 0);
    }
    // Titles for index 0 (camera 1) and index 6 (camera 7), plus setting 700009 holding a value
    // that must not appear in the export.
    ASSERT_TRUE(StoreSettings(recorder, {{"000004", 0, "Loading bay"}, {"000004", 6, "Roof"}, {"700009", 0, "smtp-s3cret"}}));
    Agent first(recorder), other(second);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(other.Start());

    const QString file = m_Recorder.path() + "/copy.dvrsettings";
    // The prompter answers the save dialog with this path.
    prompter->fileAnswers.push_back(file);
    RunRemoteSetup(Record(first.Port(), "administrator", "s3cret-Pw"), ClientBase(),
                   [](CDlgConfigMain* dialog) { ClickSystemButton(dialog, "exportButton"); });
    const QByteArray exported = Contents(file);
    EXPECT_TRUE(exported.contains("Loading bay"));
    EXPECT_FALSE(exported.contains("smtp-s3cret"));
    // Besides that value, no text marked $argon2 may be exported.
    EXPECT_FALSE(exported.contains("$argon2"));

    // A second screen on the other recorder, watching camera 1.
    Watcher watcher(m_Recorder.path() + "/watcher/");
    ASSERT_TRUE(watcher.Watch(Record(other.Port(), "administrator", "s3cret-Pw"), 1));
    const double shadeBefore = watcher.TitleShade();

    QStringList preview;
    bool stagedBeforeApply = false;
    bool titleShown = false;
    prompter->fileAnswers.push_back(file);
    // The import's summary dialog is accepted, and its text kept for the skipped-item checks.
    prompter->dialogHandlers.push_back([&](QDialog* shown) {
        if (auto* summary = shown->findChild<QPlainTextEdit*>("summaryText"))
            preview << summary->toPlainText();
        return int(QDialog::Accepted);
    });
    RunRemoteSetup(Record(other.Port(), "administrator", "s3cret-Pw"), ClientBase(), [&](CDlgConfigMain* dialog) {
        ClickSystemButton(dialog, "importButton");
        QString title;
        // The imported title is already in the window's staged settings before Apply is pressed.
        stagedBeforeApply = GetConfigApp().m_ConfigDB.GetModData("000004", 0, title) && title == "Loading bay";
        QTest::mouseClick(dialog->findChild<QPushButton*>("applyButton"), Qt::LeftButton);
        titleShown = QTest::qWaitFor([&] { return watcher.TitleShade() > shadeBefore + 25; }, 3000);
    });
    EXPECT_TRUE(stagedBeforeApply);
    EXPECT_TRUE(titleShown) << "the imported title did not reach the other recorder's picture";
    // The summary must name camera 7's title as skipped and the range 5–8, with an en dash, as
    // cameras this recorder lacks.
    for (const QString& skipped : {GetConfigApp().FormatLangText("X010020", "s", {QString("7")}),
                                   GetConfigApp().FormatLangText("X010023", "s", {QString("5\u20138")})})
        EXPECT_TRUE(preview.join('\n').contains(skipped)) << preview.join('\n').toStdString();
    // Prompts in order: three from the export and import, then the applied message.
    EXPECT_EQ(prompter->Texts(), (QStringList{GetLangText("X010030"), GetConfigApp().FormatLangText("X010005", "s", {file}),
                                              GetLangText("X010007"), GetLangText("S010002")}));

    CConfigDatabase db;
    ASSERT_TRUE(db.OpenConfigDB(second));
    QString title;
    EXPECT_TRUE(db.GetModData("000004", 0, title));
    EXPECT_EQ(title, "Loading bay");
    // Camera 7's title is not stored on the four-camera recorder at all.
    EXPECT_FALSE(db.GetModData("000004", 6, title)) << "camera 7 is not on this recorder";
    watcher.Disconnect();
    EXPECT_TRUE(first.Stop());
    EXPECT_TRUE(other.Stop());
}

// A port nobody listens on just now.
quint16 FreePort()
{
    // Listens on any free local port and closes it when the probe goes out of scope; another
    // program may take the port before it is used.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool Accepts(quint16 port)
{
    // True when a connection to the local port completes within 3 s.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(3000);
}

// Started without --listen, the agent listens on its stored remote port and moves when a
// system-group apply changes it; an invalid value is refused and logged.
TEST_F(RecorderAgentTest, WithoutListenTheAgentFollowsTheRemotePortSetting)
{
    const quint16 first = FreePort();
    quint16 second = FreePort();
    // Two different free ports are needed, since the second is where the listener moves.
    while (second == first)
        second = FreePort();
    StoreRemotePort(QString::number(first));
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start({}));
    EXPECT_EQ(agent.Port(), first);

    CExtClientMgr client;
    client.SetBaseDir(ClientBase());
    ASSERT_EQ(client.Connect(Record(first, "administrator", "s3cret-Pw")), 1);

    // A port that is no port is refused and the one in use kept.
    Apply(client, {{"700012", "70a00"}}, SettingGroup::kSystem);
    const QByteArray refused = "Remote port setting \"70a00\" refused: not a port number from 1 to 65535; keeping port "
                               + QByteArray::number(first) + "\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return TodaysLog().contains(refused); }, 5000)) << TodaysLog().toStdString();
    EXPECT_TRUE(Accepts(first));

    Apply(client, {{"700012", QString::number(second)}}, SettingGroup::kSystem);
    // The log line names the old and new ports; after it the new port accepts and the old one no
    // longer does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TodaysLog().contains(QStringLiteral("Remote port changed from %1 to %2\n").arg(first).arg(second).toUtf8()); },
                                5000));
    EXPECT_TRUE(Accepts(second));
    EXPECT_FALSE(Accepts(first));
    CExtClientMgr other;
    other.SetBaseDir(m_Recorder.path() + "/other/");
    // A fresh client with its own base and trust in every recorder, as no pin covers the new port,
    // can log in there.
    other.SetTrustDecider(TrustEveryRecorder);
    EXPECT_EQ(other.Connect(Record(second, "administrator", "s3cret-Pw")), 1) << other.LastError().toStdString();
    other.Disconnect();

    // Only the system group's apply looks at the port.
    Apply(client, {{"700012", QString::number(first)}}, SettingGroup::kCamera);
    QTest::qWait(300);
    EXPECT_TRUE(Accepts(second));
    client.Disconnect();
    EXPECT_TRUE(agent.Stop());
}

TEST_F(RecorderAgentTest, AStoredPortThatIsNoPortIsRefusedAtStart)
{
    // 99999 is above 65535, so it is no port number.
    StoreRemotePort("99999");
    // With a port on the command line the setting is not even read.
    {
        // With --listen given, the stored setting is never read, so nothing is logged as refused.
        Agent agent(recorder);
        ASSERT_TRUE(agent.Start());
        EXPECT_TRUE(agent.Stop());
        EXPECT_FALSE(TodaysLog().contains("refused"));
    }
    Agent agent(recorder);
    const bool started = agent.Start({});
    // Without --listen the setting is refused and 7000 is kept; if another program holds 7000 the
    // start fails, and the else branch checks that 7000 really was taken.
    EXPECT_TRUE(TodaysLog().contains("Remote port setting \"99999\" refused: not a port number from 1 to 65535; keeping port 7000\n"))
        << TodaysLog().toStdString();
    // The default port, unless something else has it just now.
    if (started)
        EXPECT_EQ(agent.Port(), 7000);
    else
        EXPECT_FALSE(QTcpServer().listen(QHostAddress::LocalHost, 7000));
}

// A remote apply of the week schedule, special days and a user, with no
// setting changed: they take effect on the recorder together, and its log
// says what was applied and what it reloaded.
TEST_F(RecorderAgentTest, ScheduleSpecialDaysAndUsersTakeEffectTogetherWithoutASettingChanged)
{
    const QDate today = QDate::currentDate();
    const QString todayText = today.toString("yyyy-MM-dd");
    QDir().mkpath(recorder + "Specialday");
    {
        // An old special day plan, filled with S, that the apply below deletes.
        QFile old(recorder + "Specialday/2020-12-25.ss");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(CSpecialDayStore::kPlanSize, 'S'));
    }
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());

    // What the configuration thread does in remote mode, with stand-in pages.
    CConfigApp& app = GetConfigApp();
    // Remote configuration type with a session owned here; it is deleted by hand at the end, after
    // the checks on its local folder.
    app.m_nConfigType = 0;
    auto* session = new CRemoteSession;
    app.m_pSession = session;
    ASSERT_EQ(session->Connect(Record(agent.Port(), "administrator", "s3cret-Pw")), 1);
    ASSERT_EQ(session->ReqCaptureBdInfo(&app.m_HwInfo), 1);
    for (const auto& [folder, file] : {std::pair{"config", "config.dat"}, {"config", "User.dat"}, {"config", "Schedule.dat"},
                                       {"Specialday", "Special.lst"}, {"Log", "log.lst"}})
        ASSERT_EQ(session->ReqConfigFile(folder, file), 1) << file;
    // Both databases are opened on the session's local copies of the fetched files.
    ASSERT_TRUE(app.m_ConfigDB.OpenConfigDB(app.FilesDir()));
    ASSERT_TRUE(app.m_UserDB.OpenUserDB(app.FilesDir()));
    CDlgConfigMain::PageFactories all = DefaultPageFactories();
    CDlgConfigMain::PageFactories pages;
    // Only the schedule and special day pages are built.
    for (int index : {CDlgConfigMain::PageSchedule, CDlgConfigMain::PageSpecialDay})
        pages[index] = all[index];
    auto dialog = std::make_unique<CDlgConfigMain>(nullptr, pages);
    dialog->show();
    dialog->ShowPage(CDlgConfigMain::PageSchedule);
    auto* schedule = qobject_cast<CSetupScheduleDlg*>(dialog->Page(CDlgConfigMain::PageSchedule));
    ASSERT_TRUE(schedule);

    // Camera 1 records continuously all week; today becomes a special day
    // recording on sensor and motion; the old special day goes; a user is added.
    QTest::mouseClick(schedule->findChild<QAbstractButton*>("selectAllButton"), Qt::LeftButton);
    QHeaderView* cameras = schedule->Grid()->verticalHeader();
    QTest::mouseClick(cameras->viewport(), Qt::LeftButton, {}, QPoint(cameras->width() / 2, cameras->sectionSize(0) / 2));
    QTest::mouseClick(schedule->findChild<QAbstractButton*>("continuousButton"), Qt::LeftButton);

    dialog->ShowPage(CDlgConfigMain::PageSpecialDay);
    auto* special = qobject_cast<CSetupSpecialDayDlg*>(dialog->Page(CDlgConfigMain::PageSpecialDay));
    ASSERT_TRUE(special);
    auto* days = special->findChild<QListWidget*>("dayList");
    ASSERT_EQ(days->count(), 1);
    // The one listed day is the old plan; clicking it loads that plan into the grid, which must
    // show its S.
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualItemRect(days->item(0)).center());
    ASSERT_EQ(special->Grid()->LetterAt(0, 0), 'S') << "the recorder's plan was fetched and shown";
    QTest::mouseClick(special->findChild<QAbstractButton*>("deleteButton"), Qt::LeftButton);
    QAbstractButton* corner = special->Grid()->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    // The grid's corner button selects every cell; A then fills them before today is added as the
    // new special day.
    QTest::mouseClick(corner, Qt::LeftButton);
    QTest::keyClick(special->Grid(), Qt::Key_A);
    special->findChild<QDateEdit*>("datePicker")->setDate(today);
    QTest::mouseClick(special->findChild<QAbstractButton*>("addButton"), Qt::LeftButton);
    // The guard user is added to the users database directly instead of through a page.
    app.m_UserDB.SaveModData("900001", "guard", "guard");
    dialog->OnApply();
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
    // After the apply neither page has changes left pending.
    EXPECT_EQ(schedule->CountPendingChanges(), 0);
    EXPECT_EQ(special->CountPendingChanges(), 0);

    QFile week(recorder + "config/Schedule.dat");
    ASSERT_TRUE(week.open(QIODevice::ReadOnly));
    const QByteArray onRecorder = week.readAll();
    ASSERT_EQ(onRecorder.size(), CScheduleTable::kSize);
    // dayOfWeek gives 1 to 7 from Monday, so % 7 puts Sunday at 0; from camera 1's first hour that
    // day, its 24 bytes are C and the next 24 stay M.
    EXPECT_EQ(onRecorder.mid(CScheduleTable::Offset(today.dayOfWeek() % 7, 0, 0), 48), QByteArray(24, 'C') + QByteArray(24, 'M'));
    QFile list(recorder + "Specialday/Special.lst");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), todayText.toLatin1());
    // The grid's 16 cameras; the rows beyond keep the plan last shown.
    QFile plan(recorder + "Specialday/" + todayText + ".ss");
    ASSERT_TRUE(plan.open(QIODevice::ReadOnly));
    // The grid covers 16 cameras of 24 hours, 384 A; the rest of the plan keeps the S of the plan
    // last shown.
    EXPECT_EQ(plan.readAll(), QByteArray(16 * 24, 'A') + QByteArray(CSpecialDayStore::kPlanSize - 16 * 24, 'S'));
    EXPECT_FALSE(QFile::exists(recorder + "Specialday/2020-12-25.ss"));

    // The special-day page's end and the session's leave nothing of the recorder's behind.
    const QString copies = session->LocalFolder();
    dialog.reset();
    app.m_ConfigDB.CloseConfigDB();
    app.m_UserDB.CloseUserDB();
    EXPECT_EQ(QDir(copies + "Specialday").entryList(QDir::Files), QStringList());
    session->Disconnect();
    app.m_pSession = nullptr;
    delete session;
    EXPECT_FALSE(QFileInfo::exists(copies));
    EXPECT_TRUE(agent.Stop());

    // The log and schedule checks depend on today's date, so a change of day skips them.
    if (QDate::currentDate() != today)
        GTEST_SKIP() << "the day changed during the test";
    const QStringList log = QString::fromUtf8(TodaysLog()).split('\n', Qt::SkipEmptyParts);
    QStringList changes;
    // Login lines are dropped and section(',', 2) strips the level and time fields, leaving the
    // text of each entry.
    for (const QString& line : log)
        if (!line.contains("Remote login"))
            changes << line.section(',', 2);
    ASSERT_FALSE(changes.isEmpty());
    // One apply, its files in the order the window staged them; each kind reloaded once.
    const QString applied = changes.takeFirst();
    // Only the part before the first "; " lists files; the deletion follows at the end.
    EXPECT_TRUE(applied.startsWith("Applied 4 files from administrator: ")) << applied.toStdString();
    for (const QString& file : {QString("config/Schedule.dat"), "Specialday/" + todayText + ".ss", QString("config/User.dat")})
        EXPECT_TRUE(applied.section("; ", 0, 0).contains(file)) << applied.toStdString();
    EXPECT_TRUE(applied.endsWith("; deleted Specialday/2020-12-25.ss")) << applied.toStdString();
    // One reload per kind of file, in this order; with today a special day of A for all cameras,
    // both reloads report A for 16 cameras, and User.dat has the administrator and the guard.
    EXPECT_EQ(changes, (QStringList{
        "Reloaded Schedule.dat; recording now: " + QString(16, 'A'),
        "Reloaded special days: 1 in all; today among them; recording now: " + QString(16, 'A'),
        "Reloaded User.dat: 2 users",
    })) << changes.join('\n').toStdString();
    QStringList users;
    {
        CUserDatabase onRecorderUsers;
        ASSERT_TRUE(onRecorderUsers.OpenUserDB(recorder));
        onRecorderUsers.GetUserIDs(users);
    }
    EXPECT_TRUE(users.contains("guard"));
}

// Users added on the remote user page can log in only when they hold the Setup right.
TEST_F(RecorderAgentTest, AUserAddedRemotelyLogsInOnlyWithTheSetupRight)
{
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());

    CConfigApp& app = GetConfigApp();
    app.m_nConfigType = 0;
    auto* session = new CRemoteSession;
    app.m_pSession = session;
    ASSERT_EQ(session->Connect(Record(agent.Port(), "administrator", "s3cret-Pw")), 1);
    ASSERT_EQ(session->ReqCaptureBdInfo(&app.m_HwInfo), 1);
    for (const char* file : {"config.dat", "User.dat"})
        ASSERT_EQ(session->ReqConfigFile("config", file), 1) << file;
    ASSERT_TRUE(app.m_ConfigDB.OpenConfigDB(app.FilesDir()));
    ASSERT_TRUE(app.m_UserDB.OpenUserDB(app.FilesDir()));
    CDlgConfigMain::PageFactories pages;
    // Only the user page is built.
    pages[CDlgConfigMain::PageUser] = DefaultPageFactories()[CDlgConfigMain::PageUser];
    auto dialog = std::make_unique<CDlgConfigMain>(nullptr, pages);
    dialog->show();
    dialog->ShowPage(CDlgConfigMain::PageUser);
    CSetupPage* page = dialog->Page(CDlgConfigMain::PageUser);
    ASSERT_TRUE(page);

    // On the user page: a user with the "Setup" right and one without.
    for (const auto& [user, right] : {std::pair{"guard", "setupCheck"}, {"viewer", "searchCheck"}}) {
        // One handler is queued per Add click, before the click; it fills in the user's name and a
        // password from it, checks the right's box and accepts, returning the dialog's result.
        prompter->dialogHandlers.push_back([user, right](QDialog* dlg) {
            auto type = [dlg](const char* edit, const QString& text) {
                QTest::keyClicks(dlg->findChild<QLineEdit*>(edit), text);
            };
            type("nameEdit", user);
            type("passwordEdit", QString(user) + "-Pw1");
            type("confirmEdit", QString(user) + "-Pw1");
            // On the box, not beside it.
            auto* group = dlg->findChild<QRadioButton*>("userRadio");
            // The clicks land 6 pixels from the left edge, on the radio and check indicators.
            QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(6, group->height() / 2));
            auto* box = dlg->findChild<QCheckBox*>(right);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QTest::mouseClick(dlg->findChild<QPushButton*>("okButton"), Qt::LeftButton);
            return dlg->result();
        });
        QTest::mouseClick(page->findChild<QPushButton*>("addButton"), Qt::LeftButton);
    }
    dialog->OnApply();
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
    dialog.reset();
    app.m_ConfigDB.CloseConfigDB();
    app.m_UserDB.CloseUserDB();
    session->Disconnect();
    app.m_pSession = nullptr;
    delete session;
    // After the remote session is gone the app is switched to type 1 for the logins below.
    app.m_nConfigType = 1;

    const struct
    {
        const char* user;
        const char* password;
        bool admitted;
    } logins[] = {
        {"guard", "guard-Pw1", true},
        {"viewer", "viewer-Pw1", false},
        {"administrator", "s3cret-Pw", true},
    };
    for (const auto& login : logins) {
        CExtClientMgr client;
        // Each user connects from a base folder of its own.
        client.SetBaseDir(m_Recorder.path() + "/client-" + login.user + '/');
        client.SetTrustDecider(TrustEveryRecorder);
        // After a failure the agent may ask for a wait before it checks the next login.
        int connected = client.Connect(Record(agent.Port(), login.user, login.password));
        // A refused login may earn a throttle before the next one is checked; up to five waits of
        // the announced length are allowed.
        for (int attempt = 0; !connected && client.LastFailure() == CClientLink::Throttled && attempt < 5; ++attempt) {
            QTest::qWait(client.RetryAfterMs());
            connected = client.Connect(Record(agent.Port(), login.user, login.password));
        }
        EXPECT_EQ(connected, login.admitted ? 1 : 0) << login.user;
        if (!login.admitted) {
            // The user without the Setup right must be refused as a login, not left throttled.
            EXPECT_EQ(client.LastFailure(), CClientLink::LoginRefused) << login.user;
        }
        client.Disconnect();
    }
    EXPECT_TRUE(agent.Stop());
}


TEST_F(RecorderAgentTest, TheFingerprintOptionPrintsWhatAClientIsShownAtAFirstConnection)
{
    // Runs the fingerprint option and returns its standard output, or "<failed>" on a timeout,
    // crash or non-zero exit.
    auto fingerprint = [this] {
        QProcess p;
        p.setProcessEnvironment(AgentEnvironment());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(AgentProcess::Program(), {"--base", recorder, "--fingerprint"});
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QString("<failed>");
        return QString::fromLatin1(p.readAllStandardOutput());
    };
    const QString printed = fingerprint();
    // 32 uppercase hex pairs joined by colons, the length of a SHA-256 digest, and a newline.
    EXPECT_TRUE(QRegularExpression("\\A([0-9A-F]{2}:){31}[0-9A-F]{2}\n\\z").match(printed).hasMatch()) << printed.toStdString();
    // A second run prints the same, so the identity is not made again.
    EXPECT_EQ(fingerprint(), printed) << "the identity is made once";

    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    RawClient raw;
    ASSERT_TRUE(raw.Connect(agent.Port()));
    // The certificate the agent presents on a connection must give the printed fingerprint.
    EXPECT_EQ(CKnownRecorders::Fingerprint(raw.Socket().peerCertificate().digest(QCryptographicHash::Sha256)) + '\n', printed);
    EXPECT_TRUE(agent.Stop());
}

// Two sets of the files a staged apply changes, told apart by their content:
// the settings (camera 1's title), the users, the week schedule, and a
// special day that the other set deletes while it adds its own.
class StagedApplyTest : public RecorderAgentTest
{
protected:
    // Set 0 is planted on the recorder; set 1 differs in every file and only exists in the stages
    // built later.
    void SetUp() override
    {
        RecorderAgentTest::SetUp();
        ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
        // The old users file is the agent's after the password was set; the new one is the same
        // file with the guard user added in a scratch copy.
        m_Users[0] = Contents(recorder + "config/User.dat");
        QTemporaryDir scratch;
        Plant(scratch.path() + "/config/User.dat", m_Users[0]);
        {
            CUserDatabase users;
            ASSERT_TRUE(users.OpenUserDB(scratch.path() + '/'));
            users.BeginTran();
            users.SaveModData("900001", "guard", "guard");
            users.AppayAll();
            users.CommitTran();
        }
        m_Users[1] = Contents(scratch.path() + "/config/User.dat");
        m_Settings[0] = TestSettingsFile("Old");
        m_Settings[1] = TestSettingsFile("New");
        Plant(recorder + "config/config.dat", m_Settings[0]);
        // Set 0's week schedule is entirely M.
        Plant(recorder + "config/Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, Letter(0)));
        Plant(recorder + "Specialday/" + Day(0), QByteArray(CRemoteFileTable::kSpecialDaySize, 'S'));
    }

    // Fills the whole week schedule: M for set 0, C for set 1.
    static char Letter(int set) { return set == 0 ? 'M' : 'C'; }
    static QString Day(int set) { return set == 0 ? "2030-01-01.ss" : "2030-01-02.ss"; }

    // The stages that turn the other set into this one, in the order sent.
    QList<std::pair<uint16_t, QByteArray>> Stages(int set) const
    {
        using P = CRemoteProtocol;
        // Builds a StageFile payload of folder, file name and bytes.
        auto put = [](const QString& folder, const QString& file, const QByteArray& data) {
            return std::pair<uint16_t, QByteArray>{P::StageFile, P::Writer().Text(folder).Text(file).Bytes(data).Data()};
        };
        // Five stages: settings, users, week schedule, this set's special day, then deletion of
        // the other set's day.
        return {put("config", "config.dat", m_Settings[set]), put("config", "User.dat", m_Users[set]),
                put("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, Letter(set))),
                put("Specialday", Day(set), QByteArray(CRemoteFileTable::kSpecialDaySize, 'S')),
                {P::StageDelete, P::Writer().Text("Specialday").Text(Day(1 - set)).Data()}};
    }

    // "old" or "new" when every file is of one set, else each file's set.
    QString State() const
    {
        // Reads five facets of the recorder's files, each as "old", "new" or a description of what
        // was found instead.
        QStringList ids;
        {
            CUserDatabase users;
            if (users.OpenUserDB(recorder))
                users.GetUserIDs(ids);
        }
        const QString title = TitleIn(recorder);
        const QByteArray week = Contents(recorder + "config/Schedule.dat");
        const QStringList days = QDir(recorder + "Specialday").entryList({"*.ss"}, QDir::Files);
        const QString list = QString::fromLatin1(Contents(recorder + "Specialday/Special.lst"));
        const QStringList each = {title == "New" ? "new" : title == "Old" ? "old" : "title " + title,
                                  ids.contains("guard") ? "new" : "old",
                                  week == QByteArray(CRemoteFileTable::kScheduleSize, Letter(1)) ? "new"
                                      : week == QByteArray(CRemoteFileTable::kScheduleSize, Letter(0)) ? "old" : "schedule?",
                                  days == QStringList{Day(1)} ? "new" : days == QStringList{Day(0)} ? "old" : "days " + days.join(' '),
                                  list + ".ss" == Day(1) ? "new" : list + ".ss" == Day(0) ? "old" : "list " + list};
        // One word when all five agree; otherwise every facet, e.g. "new, new, old, new, new", so
        // a mixed state is never taken for either set.
        return each.count(each[0]) == each.size() ? each[0] : each.join(", ");
    }
    static QString Named(int set) { return set == 0 ? "old" : "new"; }

    QStringList Leftovers() const
    {
        // Leftovers are entries in the base whose names begin ".apply", hidden and system ones
        // included.
        return QDir(recorder).entryList({".apply*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QByteArray m_Users[2];
    QByteArray m_Settings[2];
};

TEST_F(StagedApplyTest, ACommittedSetIsInForceWhenTheClientHearsBackAndLoggedAsOneApply)
{
    using P = CRemoteProtocol;
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    RawClient raw;
    ASSERT_TRUE(raw.Connect(agent.Port()));
    ASSERT_TRUE(raw.Login("administrator", "s3cret-Pw"));
    // Staged files are answered Ok each but leave the live files as they were until the commit.
    for (const auto& [type, payload] : Stages(1))
        ASSERT_EQ(RawClient::Status(raw.Call(type, payload)), uint32_t(P::Ok));
    EXPECT_EQ(State(), "old");
    ASSERT_EQ(RawClient::Status(raw.Call(P::Commit, P::Writer().U32(0).Data())), uint32_t(P::Ok));
    EXPECT_EQ(State(), "new");
    EXPECT_EQ(Leftovers(), QStringList());
    EXPECT_TRUE(agent.Stop());

    QStringList changes;
    for (const QString& line : QString::fromUtf8(TodaysLog()).split('\n', Qt::SkipEmptyParts))
        if (!line.contains("Remote login"))
            changes << line.section(',', 2);
    // The commit is logged as one apply of five files plus the deletion; 2030 dates are not today,
    // and User.dat holds two users.
    EXPECT_EQ(changes, (QStringList{
        "Applied 5 files from administrator: config/config.dat config/User.dat config/Schedule.dat Specialday/2030-01-02.ss; "
        "deleted Specialday/2030-01-01.ss",
        "Reloaded Schedule.dat; recording now: " + QString(16, 'C'),
        "Reloaded special days: 1 in all; today not among them; recording now: " + QString(16, 'C'),
        "Reloaded User.dat: 2 users",
    })) << changes.join('\n').toStdString();
}

TEST_F(StagedApplyTest, AnAgentStartingFinishesASetThatWasDecidedAndDropsOneThatWasNot)
{
    // Decodes each stage's payload and feeds it to a staging object in this process, with no agent
    // involved.
    auto stage = [this](int set, CApplyStaging& staging) {
        for (const auto& [type, payload] : Stages(set)) {
            CRemoteProtocol::FileName name;
            QByteArrayView data;
            if (type == CRemoteProtocol::StageFile) {
                ASSERT_TRUE(CRemoteProtocol::ReadPutFile(payload, name, data));
                ASSERT_EQ(staging.StageFile(name.folder, name.file, data), CRemoteProtocol::Ok);
            } else {
                ASSERT_TRUE(CRemoteProtocol::ReadFileName(payload, name));
                ASSERT_EQ(staging.StageDelete(name.folder, name.file), CRemoteProtocol::Ok);
            }
        }
    };
    // A set staged and never decided, and one decided with two of its files in place.
    CApplyStaging undecided(recorder);
    stage(1, undecided);
    // The hook refuses the first step, so the commit fails before it is decided.
    undecided.SetStepHook([](CApplyStaging::Step, const QString&) { return false; });
    ASSERT_EQ(undecided.Commit(), CRemoteProtocol::Failed);
    CApplyStaging decided(recorder);
    stage(1, decided);
    int carried = 0;
    // The hook allows every step except the second Carried one, so the commit fails in the middle
    // of carrying files into place.
    decided.SetStepHook([&carried](CApplyStaging::Step step, const QString&) { return step != CApplyStaging::Carried || ++carried < 2; });
    ASSERT_EQ(decided.Commit(), CRemoteProtocol::Failed);
    // Neither set is whole now; the agent's start has to finish the decided set and drop the
    // other.
    ASSERT_NE(State(), "old");
    ASSERT_NE(State(), "new");

    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    EXPECT_EQ(State(), "new");
    EXPECT_EQ(Leftovers(), QStringList());
    EXPECT_TRUE(agent.Stop());
    EXPECT_TRUE(TodaysLog().contains(",Finished the apply a stop cut short: config/config.dat config/User.dat config/Schedule.dat "
                                     "Specialday/2030-01-02.ss; deleted Specialday/2030-01-01.ss\n"))
        << TodaysLog().toStdString();
}

// The agent killed while a client stages and commits a set, at moments from
// between the stages to after the commit's answer: after each restart the
// files are all of the old set or all of the new one.
TEST_F(StagedApplyTest, AKilledAgentHasTheOldSetOrTheNewOneAfterItsRestart)
{
    using P = CRemoteProtocol;
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    int current = 0;
    // Counts rounds that ended on the old set (index 0) and on the new one (index 1).
    int outcomes[2] = {0, 0};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int target = 1 - current;
        RawClient raw;
        ASSERT_TRUE(raw.Connect(agent.Port()));
        ASSERT_TRUE(raw.Login("administrator", "s3cret-Pw"));
        const auto stages = Stages(target);
        // A commit takes the agent some 15 ms, its stages some 10 more.
        enum { BetweenStages, WithAllSentAtOnce, AfterTheStagesAnswers, AfterTheCommitsAnswer };
        // round % 4 picks the kill moment and round / 4 the step 0 to 4; round 8 sends three
        // stages and no commit, round 9 sends everything and sleeps 12 ms before the kill.
        const int kind = round % 4;
        const int step = round / 4;
        const int sent = kind == BetweenStages ? step + 1 : int(stages.size());
        QList<uint32_t> ids;
        for (int i = 0; i < sent; ++i)
            ids << raw.Send(stages[i].first, stages[i].second);
        if (kind == AfterTheStagesAnswers) {
            for (uint32_t id : std::as_const(ids))
                ASSERT_EQ(RawClient::Status(raw.Wait(id)), uint32_t(P::Ok));
        }
        // In the between-stages kind no commit is sent and 0 marks its absence.
        const uint32_t commit = kind == BetweenStages ? 0 : raw.Send(P::Commit, P::Writer().U32(0).Data());
        // Flushing puts the written requests on the socket before the kill.
        raw.Socket().flush();
        if (kind == AfterTheCommitsAnswer)
            ASSERT_EQ(RawClient::Status(raw.Wait(commit)), uint32_t(P::Ok));
        else if (kind != BetweenStages)
            QThread::usleep(ulong(step) * (kind == WithAllSentAtOnce ? 6000 : 4000));
        agent.Kill();
        ASSERT_TRUE(agent.Start());

        const QString state = State();
        EXPECT_TRUE(state == "old" || state == "new") << state.toStdString();
        if (kind == BetweenStages) {
            // Without a commit nothing may change; with an answered commit the new set must be in
            // force.
            EXPECT_EQ(state, Named(current)) << "nothing was committed";
        } else if (kind == AfterTheCommitsAnswer) {
            EXPECT_EQ(state, Named(target)) << "the commit was answered";
        }
        EXPECT_EQ(Leftovers(), QStringList());
        // The set now in force becomes the base of the next round, which stages the other one.
        if (state == "new" || state == "old")
            current = state == "new" ? 1 : 0;
        ++outcomes[current == target];
    }
    EXPECT_TRUE(agent.Stop());
    const qsizetype finished = TodaysLog().count(",Finished the apply a stop cut short: ");
    // Printed in gtest's line style as a report of how the rounds came out.
    std::printf("[          ] of 20 rounds, %d ended with the set as it was and %d with the new one; %d new sets were finished at a restart\n",
                outcomes[0], outcomes[1], int(finished));
}

// The apply as the operator meets it when the recorder goes away: nothing is
// reported as applied that the recorder did not confirm, the change stays
// pending, and the next Apply after the recorder is back completes it.
TEST_F(RecorderAgentTest, AnApplyTheRecorderDidNotConfirmStaysPendingAndTheNextOneAfterARestartCompletesIt)
{
    ASSERT_EQ(Agent::SetPassword(recorder, "administrator", "s3cret-Pw\n"), 0);
    Agent agent(recorder);
    ASSERT_TRUE(agent.Start());
    agent.PinForClient();
    const quint16 port = agent.Port();
    // Restarts use the same port so the pin made at the first start still covers the agent and the
    // window can reconnect to it.
    const QStringList samePort = {"--listen", QString("127.0.0.1:%1").arg(port)};
    CRemoteConnectInfo info = CRemoteConnectInfo::FromRecord(Record(port, "administrator", "s3cret-Pw"));
    // A short request timeout makes a frozen agent count as a lost link well within the waits
    // below.
    info.requestTimeoutMs = 1500;
    _CONNECTINFO record;
    info.ToRecord(record);
    const QString before = TitleIn(recorder);

    struct Seen { int pendingBefore = -1; bool killedRefused = false; int pendingAfterKill = -1; QString titleAfterKill;
                  bool frozenRefused = false; int pendingAfterFreeze = -1; QString titleAfterFreeze;
                  bool applied = false; int pendingAfterApply = -1; } seen;
    RunRemoteSetup(record, ClientBase(), [&](CDlgConfigMain* dialog) {
        CSetupPage* page = dialog->Page(CDlgConfigMain::PageCamera);
        QAbstractButton* cam2 = nullptr;
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            cam2 = b->text() == "Cam2" ? b : cam2;
        auto* title = page->findChild<QLineEdit*>("titleEdit");
        auto* apply = dialog->findChild<QPushButton*>("applyButton");
        ASSERT_TRUE(cam2 && title && apply);
        QTest::mouseClick(cam2, Qt::LeftButton);
        title->clear();
        QTest::keyClicks(title, "Back door");
        // The change count is brought up to date before it is read as the pending reference.
        dialog->UpdateChangeCount();
        seen.pendingBefore = dialog->ChangeCount();

        // Killed: the window sees the link go; an apply all the same finds nothing to send to.
        agent.Kill();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsLinkUp(); }, 5000));
        EXPECT_FALSE(apply->isEnabled());
        // OnApply returns false when nothing could be sent; the pending count and the recorder's
        // title must be unchanged.
        seen.killedRefused = !dialog->OnApply();
        seen.pendingAfterKill = dialog->ChangeCount();
        seen.titleAfterKill = TitleIn(recorder);

        // Back on the same port: the window logs in again by itself.
        ASSERT_TRUE(agent.Start(samePort));
        // The window logs in again by itself; Apply is enabled again only once the link is back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->IsLinkUp() && apply->isEnabled(); }, 15000));

        // Frozen in the middle: the files and the commit go out, no answer comes.
        agent.Freeze();
        QTest::mouseClick(apply, Qt::LeftButton);
        // The click sends the files and the commit but no answer comes, so the pending count must
        // stay as before.
        seen.frozenRefused = dialog->ChangeCount() == seen.pendingBefore;
        seen.pendingAfterFreeze = dialog->ChangeCount();
        // A recorder that stopped answering is taken for a lost link.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsLinkUp(); }, 5000));
        // A stopped process is still ended by SIGKILL; the title read afterwards shows whether the
        // unanswered commit took effect.
        agent.Kill();
        seen.titleAfterFreeze = TitleIn(recorder);

        ASSERT_TRUE(agent.Start(samePort));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->IsLinkUp() && apply->isEnabled(); }, 15000));
        seen.applied = dialog->OnApply();
        seen.pendingAfterApply = dialog->ChangeCount();
    });

    EXPECT_GT(seen.pendingBefore, 0);
    EXPECT_TRUE(seen.killedRefused);
    EXPECT_EQ(seen.pendingAfterKill, seen.pendingBefore);
    EXPECT_EQ(seen.titleAfterKill, before);
    EXPECT_TRUE(seen.frozenRefused);
    EXPECT_EQ(seen.pendingAfterFreeze, seen.pendingBefore);
    EXPECT_EQ(seen.titleAfterFreeze, before) << "a set the recorder never committed is not in force";
    EXPECT_TRUE(seen.applied);
    EXPECT_EQ(seen.pendingAfterApply, 0);
    EXPECT_EQ(TitleIn(recorder), "Back door");

    // The operator was told each time, and "applied" only the last time.
    const QStringList texts = prompter->Texts();
    // Three prompts: the lost connection, the missing answer, and finally the applied message.
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[0].startsWith(GetLangText("S010004"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("the connection to the recorder is lost")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith(GetLangText("S010005"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains("no answer within 2 s")) << texts[1].toStdString();
    EXPECT_EQ(texts[2], GetLangText("S010002"));
    EXPECT_TRUE(agent.Stop());
}

} // namespace
