/*
 * Tests for CRemoteSession against a recorder server run by RecorderFixture. They cover login,
 * file fetch and upload, apply, special-day editing on the session's own copies, camera masks,
 * live frames decoded into a main dialog, connect time limits, refused logins, limits on the board
 * record, whole setups through CConfigThread, reconnecting after link loss and certificate
 * pinning. Stream encodes test video, and ScriptedDecoder counts and fails decoder set-ups on
 * request. MeasuringDialog builds a main dialog with only a camera page, which records every frame
 * routed to it. RemoteSessionTest places the recorder's files and offers helpers for pushing
 * frames, running a setup and building logins.
 */
#include "basefixture.h"
#include "recorderfixture.h"

#include "fakehost.h"
#include "fakepages.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "app/specialdaylink.h"
#include "entry/configthread.h"
#include "entry/connectsetupthread.h"
#include "entry/remotesession.h"
#include "codec/multicodec.h"
#include "net/knownrecorders.h"
#include "net/liveencoder.h"
#include "net/remoteconnectinfo.h"
#include "net/remotefiletable.h"
#include "setupwnd/childcamdispdlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/livepreview.h"
#include "store/settingcatalogue.h"
#include "store/specialdaystore.h"

#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <climits>

namespace {

// Packets of a moving picture of one size; the first is a key frame, then one every `fps`.
std::vector<CLiveEncoder::Packet> Stream(int width, int height, int frames, int fps = 25)
{
    CLiveEncoder encoder;
    // Frames are width * height * 2 bytes of 4:2:2 samples, e.g. 168960 bytes at 352x240; the
    // packets the encoder emits are collected into one vector.
    EXPECT_TRUE(encoder.Open(width, height, fps, "libx264"));
    std::vector<CLiveEncoder::Packet> packets;
    QByteArray picture(width * height * 2, '\x80');
    for (int i = 0; i < frames; ++i) {
        for (qsizetype p = 0; p < picture.size(); p += 2)
            picture[p] = char(40 + (p / 2 + i * 7) % 160);
        encoder.EncodeYuv422(reinterpret_cast<const uint8_t*>(picture.constData()), packets);
    }
    return packets;
}

// What a decoder was asked to do, read by the test while the connection thread works.
struct DecoderCalls
{
    // These counters are atomic because the decoder runs on the connection thread while the test
    // reads them.
    std::atomic<int> setUps{0};
    std::atomic<int> decodes{0};
    // It is set before the session that uses it is built, so it needs no atomic.
    int failingSetUp = 0;  // the set-up (counted from 1) that fails; 0 for none
};

// Fails the set-up it is told to; its pictures are the frame's first byte throughout.
class ScriptedDecoder : public IVideoDecoder
{
public:
    explicit ScriptedDecoder(std::shared_ptr<DecoderCalls> calls) : m_pCalls(std::move(calls)) {}

    int InitDecoder(int width, int height, int) override
    {
        // The pre-increment numbers set-ups from 1, so set-up n fails when n equals failingSetUp;
        // with 0, no set-up ever fails.
        m_bReady = ++m_pCalls->setUps != m_pCalls->failingSetUp;
        m_nWidth = width;
        m_nHeight = height;
        return m_bReady ? 0 : -1;
    }
    void DeleteDecoder() override { m_bReady = false; }
    int Decode(const uint8_t* data, uint8_t* out, int size, int width, int) override
    {
        ++m_pCalls->decodes;
        // A refused decode is still counted, so tests can tell frames not decoded from frames
        // decoded and failed.
        if (!m_bReady || size <= 0 || width < m_nWidth)
            return -1;
        // The whole picture becomes the frame's first byte, so a shown picture reveals which frame
        // made it.
        std::memset(out, data[0], size_t(m_nWidth) * size_t(m_nHeight) * 2);
        return 0;
    }

private:
    std::shared_ptr<DecoderCalls> m_pCalls;
    bool m_bReady = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// A main dialog over the client's databases whose camera page shows camera 1
// and measures every frame routed to it first, so that the page counts them.
struct MeasuringDialog
{
    explicit MeasuringDialog(const QString& clientBase)
    {
        // The dialog works on the client's databases, which must be open before it is built.
        OpenApplicationDatabases(clientBase);
        GetConfigApp().m_pDvrWnd = &host;
        fakes.setup[CDlgConfigMain::PageCamera] = [](FakePage& p) { p.preview = p.motion = true; };
        // Only the camera page is created, with preview and motion on, so frames routed to the
        // dialog reach this one page.
        dialog = std::make_unique<CDlgConfigMain>(&host, fakes.Factories({CDlgConfigMain::PageCamera}));
        dialog->show();
        page = fakes.created[CDlgConfigMain::PageCamera];
        // The page may be missing, which each test asserts on before use.
        if (page)
            page->Preview()->ShowCamera(1);
    }
    // The host belongs to this object, so the application's pointer to it is cleared when the
    // object goes.
    ~MeasuringDialog() { GetConfigApp().m_pDvrWnd = nullptr; }

    FakeHost host;
    FakePageSet fakes;
    std::unique_ptr<CDlgConfigMain> dialog;
    FakePage* page = nullptr;
};

class RemoteSessionTest : public RecorderFixture
{
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        // Each test gets a fresh application whose prompter records message boxes instead of
        // showing them.
        prompter = ResetApplication(ClientBase()).prompter;
        GetConfigApp().m_nConfigType = 0;
        // These are the recorder's files that the fetch tests request: settings with the camera
        // title "Gate", a schedule of the exact size the file table expects, an empty special-day
        // list and a log list.
        WriteRecorderFile("config/config.dat", TestSettingsFile("Gate"));
        WriteRecorderFile("config/Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'M'));
        WriteRecorderFile("Specialday/Special.lst", "");
        WriteRecorderFile("LOG/Log.lst", "20240101");
    }
    void TearDown() override
    {
        // The observer and the factory are static and may capture the ended test's locals, so both
        // are cleared first.
        CRemoteSession::SetProgressObserver(nullptr);
        CConfigThread::SetSessionFactory(nullptr);
        ReleaseApplication();
        RecorderFixture::TearDown();
    }
    static CRecorderServer::Options NoDelay()
    {
        CRecorderServer::Options options = FastOptions();
        // With no throttle delay, logins are answered at once.
        options.throttle.firstDelayMs = 0;
        options.throttle.maxDelayMs = 0;
        return options;
    }
    // At a camera's pace, so that the dialog keeps up (a frame finding no free buffer is skipped).
    void Push(int camera, const CLiveEncoder::Packet& packet, int width, int height)
    {
        PushFrame(camera, width, height, 1, packet.keyFrame, packet.data);
        QTest::qWait(40);
    }

    // A remote setup through the configuration thread, as the host starts one,
    // logged in as the administrator; whether the thread started.
    bool RunRemoteSetup(FakeHost& host) const
    {
        CConfigThread thread;
        thread.pDvrWnd = &host;
        // ExitInstance runs whether or not the start succeeded, so the session is always released
        // before the result is returned.
        const _CONNECTINFO record = Record("administrator", "admin-pw");
        thread.SetConnectInfo(&record);
        thread.SetConfigType(0, QString());
        const bool started = thread.InitInstance();
        thread.ExitInstance();
        return started;
    }
    // The recorder serving at once, and a measuring main dialog on the client.
    std::unique_ptr<MeasuringDialog> StartMeasuring()
    {
        StartServer(NoDelay());
        return std::make_unique<MeasuringDialog>(ClientBase());
    }
    // The administrator's login, asking from the start for the cameras of the
    // first word of the camera mask.
    _CONNECTINFO RecordWanting(uint32_t cameras) const
    {
        _CONNECTINFO record = Record("administrator", "admin-pw");
        // The first 32 bits of the camera mask are overwritten: 0x6 sets bits 1 and 2 (cameras 1
        // and 2), and 0x2 sets camera 1 alone.
        std::memcpy(record.bytes + _CONNECTINFO::kCamMask, &cameras, 4);
        return record;
    }

    ScriptedPrompter* prompter = nullptr;  // owned by the application object
};

TEST_F(RemoteSessionTest, ConnectsFetchesUploadsAndAppliesThroughItsThread)
{
    StartServer(NoDelay());
    QStringList progress;
    CRemoteSession::SetProgressObserver([&progress](CRemoteSession::Progress step, const QString& detail) {
        progress << QString::number(int(step)) + ' ' + detail;
    });
    CRemoteSession session;
    // The first Connect returns 1; a second Connect on the same session returns 0 and must do so
    // without waiting.
    ASSERT_EQ(session.Connect(Record("administrator", "admin-pw")), 1);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(session.Connect(Record("administrator", "admin-pw")), 0);  // the second, at once
    EXPECT_LT(timer.elapsed(), 50);

    tagHwInfo board;
    ASSERT_EQ(session.ReqCaptureBdInfo(&board), 1);
    EXPECT_EQ(board.boardModel, 0x11216u);
    for (const auto& [folder, file] : {std::pair{"config", "config.dat"}, {"config", "User.dat"}, {"config", "Schedule.dat"},
                                       {"Specialday", "Special.lst"}, {"Log", "log.lst"}})
        EXPECT_EQ(session.ReqConfigFile(folder, file), 1) << file;
    // Each progress line is the step number and its detail: connecting and logging in carry the
    // address, the board request carries nothing, and each fetch carries its path.
    EXPECT_EQ(progress, (QStringList{"0 127.0.0.1", "1 127.0.0.1", "2 ", "3 config/config.dat", "3 config/User.dat",
                                     "3 config/Schedule.dat", "3 Specialday/Special.lst", "3 Log/log.lst"}));
    // The copies live in the session's own folder, below the cache location, not in the base folder.
    const QString copies = session.LocalFolder();
    ASSERT_FALSE(copies.isEmpty());
    EXPECT_TRUE(copies.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + '/')) << copies.toStdString();
    EXPECT_FALSE(copies.startsWith(ClientBase()));
    // 0x0077 covers the group and other permission bits of Qt's permission flags, so none of them
    // may be set on the folder.
    EXPECT_EQ(QFile::permissions(copies) & 0x0077, 0) << "the copies are for their owner only";
    EXPECT_EQ(TitleIn(copies), "Gate");
    for (const char* file : {"config/config.dat", "config/User.dat", "config/Schedule.dat", "Specialday/Special.lst", "LOG/Log.lst"}) {
        EXPECT_TRUE(QFile::exists(copies + file)) << file;
        EXPECT_FALSE(QFile::exists(ClientBase() + file)) << file;
    }

    EXPECT_EQ(session.SendCommandWithFile("config", "Schedule.dat"), 1);
    EXPECT_EQ(session.SendConfigApply(0x4), 1);
    // The server logs the applying user and the mask, here 4.
    EXPECT_EQ(Events("applied"), QStringList{"applied administrator 4"});

    // After Disconnect, every request returns 0 at once, all five within 100 ms, and no second
    // apply reaches the server.
    session.Disconnect();
    timer.restart();
    EXPECT_EQ(session.ReqCaptureBdInfo(&board), 0);
    EXPECT_EQ(session.ReqConfigFile("config", "config.dat"), 0);
    EXPECT_EQ(session.SendCommandWithFile("config", "Schedule.dat"), 0);
    EXPECT_EQ(session.SendCommandDelFile("LOG", "20240101.log"), 0);
    EXPECT_EQ(session.SendConfigApply(1), 0);
    EXPECT_LT(timer.elapsed(), 100);
    EXPECT_EQ(Events("applied").size(), 1);
}

// The central client may run on the recorder's own PC, its base folder the
// recorder's: a special-day run (list, show, add, delete, apply, close) works
// on the session's copies only, and list records that are no dates reach no
// path at all.
TEST_F(RemoteSessionTest, SpecialDaysWorkOnTheSessionsCopiesAndHostileListRecordsTouchNothingElse)
{
    WriteRecorderFile("Specialday/2026-01-01.ss", QByteArray(CSpecialDayStore::kPlanSize, 'S'));
    WriteRecorderFile("Specialday/2026-02-02.ss", QByteArray(CSpecialDayStore::kPlanSize, 'O'));
    // The list is ten-character records back to back. The first record is no valid date, and the
    // listed dates below leave it out.
    WriteRecorderFile("Specialday/Special.lst", "2026-13-452026-01-012026-02-02");
    // The recorder's own plans in the client's base folder.
    for (const char* name : {"Specialday/2026-01-01.ss", "Specialday/2026-13-45.ss", "Specialday/2026-05-05.tmp", "Specialday/Special.lst"})
        WriteFile(name, "the recorder's own");
    // The recorder's files in the base folder (the client pins certificates there too).
    auto recorderFiles = [this] {
        QStringList files;
        for (const char* folder : {"config", "Specialday", "LOG"}) {
            QDirIterator it(ClientBase() + folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                files << f.fileName() + ' ' + (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
            }
        }
        files.sort();
        return files.join('\n').toStdString();
    };
    const std::string baseBefore = recorderFiles();

    StartServer(NoDelay());
    // The session is on the heap, so deleting it can be shown to remove its copies folder.
    auto* session = new CRemoteSession;
    ASSERT_EQ(session->Connect(Record("administrator", "admin-pw")), 1);
    ASSERT_EQ(session->ReqConfigFile("Specialday", "Special.lst"), 1);
    const QString sessionFolder = session->LocalFolder();
    {
        // The store works in the session's folder and sends its changes through the session via
        // the link.
        CSpecialDayLink link(*session);
        CSpecialDayStore store(CSpecialDayStore::FolderIn(sessionFolder), &link);
        EXPECT_EQ(store.List(), (QStringList{"2026-01-01", "2026-02-02"}));
        QByteArray plan;
        ASSERT_TRUE(store.ReadPlan("2026-01-01", plan));
        EXPECT_EQ(plan, QByteArray(CSpecialDayStore::kPlanSize, 'S'));
        ASSERT_TRUE(store.MarkDeleted("2026-01-01"));
        ASSERT_TRUE(store.Stage("2026-12-25", QByteArray(CSpecialDayStore::kPlanSize, 'A')));
        std::vector<CSpecialDayStore::PeerChange> changes;
        ASSERT_TRUE(store.PeerChanges(changes));
        std::vector<CExtClientMgr::ApplyFile> files;
        for (const CSpecialDayStore::PeerChange& change : changes)
            files.push_back({"Specialday", change.file, !change.content, change.content.value_or(QByteArray())});
        const CExtClientMgr::ApplyResult sent = session->SendApplySet(files, 0);
        ASSERT_TRUE(sent.applied) << sent.why.toStdString();
        QString why;
        ASSERT_TRUE(store.Save(&why)) << why.toStdString();
        // Save and then Discard leave the store's folder without files.
        store.Discard();
        EXPECT_EQ(QDir(store.Folder()).entryList(QDir::Files), QStringList());
    }
    // The recorder's list now drops the deleted date and ends with the staged one.
    EXPECT_EQ(ReadFile(RecorderBase() + "Specialday/Special.lst"), "2026-02-022026-12-25");
    EXPECT_EQ(ReadFile(RecorderBase() + "Specialday/2026-12-25.ss"), QByteArray(CSpecialDayStore::kPlanSize, 'A'));

    // A list whose records try to leave the folder is not taken at all.
    WriteRecorderFile("Specialday/Special.lst", "../../evil2026-02-02");
    // The fetch fails, and no copy of the rejected list is kept.
    EXPECT_EQ(session->ReqConfigFile("Specialday", "Special.lst"), 0);
    EXPECT_FALSE(QFile::exists(sessionFolder + "Specialday/Special.lst"));

    session->Disconnect();
    delete session;
    EXPECT_FALSE(QFileInfo::exists(sessionFolder)) << "the session's copies go with it";
    EXPECT_EQ(recorderFiles(), baseBefore);
    // The recorder removed only the plan marked deleted.
    EXPECT_EQ(Events("removed"), QStringList{"removed Specialday/2026-01-01.ss"});
}

TEST_F(RemoteSessionTest, SetCamMaskAsksForExactlyOneCamera)
{
    StartServer(NoDelay());
    CRemoteSession session;
    // With no connection, SetCamMask returns 0 and asks nothing.
    EXPECT_EQ(session.SetCamMask(3), 0);  // no thread: nothing
    ASSERT_EQ(session.Connect(Record("operator", "op-pw")), 1);
    for (int camera : {0, 1, 31, 32, 33, 127}) {
        // SetCamMask returns 0 even when it succeeds. The 20 ms wait lets the recorder register
        // the new mask before it is checked.
        EXPECT_EQ(session.SetCamMask(camera), 0);
        QTest::qWait(20);
        for (int other = 0; other < 128; ++other)
            EXPECT_EQ(IsCameraWanted(other), other == camera) << camera << " " << other;
    }
    EXPECT_EQ(session.SetCamMask(128), 0);
    EXPECT_EQ(session.SetCamMask(-1), 0);
    // Out-of-range cameras 128 and -1 change nothing, so camera 127 from the loop stays wanted.
    EXPECT_TRUE(IsCameraWanted(127));
}

TEST_F(RemoteSessionTest, FramesAreShownFromTheFirstKeyFrameOfEachCameraAndANewSizeSetsTheDecoderUp)
{
    const auto measuring = StartMeasuring();
    FakePage* page = measuring->page;
    ASSERT_TRUE(page);

    // Cameras 1 and 2 wanted from the start, so the recorder sends both without waiting for key frames.
    const _CONNECTINFO record = RecordWanting(0x6);
    CRemoteSession session;
    ASSERT_EQ(session.Connect(record), 1);
    session.SetConfigDlg(measuring->dialog.get());
    // Frames are pushed only after the recorder has registered both wanted cameras.
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsCameraWanted(1) && IsCameraWanted(2); }, 3000));

    const auto one = Stream(352, 240, 3);
    const auto two = Stream(352, 240, 3);
    const auto big = Stream(704, 480, 1);
    // shown waits 150 ms so late frames have time to arrive before counting.
    auto shown = [&] { QTest::qWait(150); return page->measured.size(); };

    // Camera 2's key frame reaches the client (camera 2 is wanted) but not the page, which shows camera 1.
    Push(2, two[0], 352, 240);
    for (const auto& p : one)
        Push(1, p, 352, 240);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->measured.size() == 3; }, 3000));
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(page->measured[0].width, 352);
    EXPECT_EQ(page->Preview()->Panel()->FrameWidth(), 352);

    // Another camera: nothing until its next key frame, even frames of it that arrive.
    session.SetCamMask(2);
    page->Preview()->ShowCamera(2);
    QTest::qWait(50);
    Push(2, two[1], 352, 240);
    Push(2, two[2], 352, 240);
    Push(1, one[0], 352, 240);  // the old camera is no longer wanted
    // The non-key frames of the new camera and the frame of the old one are all dropped, so the
    // count stays 3.
    EXPECT_EQ(shown(), 3);
    Push(2, two[0], 352, 240);
    Push(2, two[1], 352, 240);
    // A key frame of camera 2 starts its pictures, and the following frame is shown too, giving 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->measured.size() == 5; }, 3000));

    // A larger picture: the decoder is set up again and the frame shown at its size.
    Push(2, big[0], 704, 480);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->measured.size() == 6; }, 3000));
    EXPECT_EQ(page->measured[5].width, 704);
    EXPECT_EQ(page->measured[5].height, 480);
    // A decoded picture that is not all zero bytes shows the decoder was really set up for the new
    // size.
    EXPECT_NE(page->measured[5].yuv.count('\0'), page->measured[5].yuv.size());
    EXPECT_EQ(page->Preview()->Panel()->FrameWidth(), 704);

    // Frames larger than the buffers are dropped, not decoded.
    const auto huge = Stream(1024, 768, 1);
    Push(2, huge[0], 1024, 768);
    EXPECT_EQ(shown(), 6);

    // Without a dialog, nothing more is handed on.
    session.SetConfigDlg(nullptr);
    Push(2, big[0], 704, 480);
    EXPECT_EQ(shown(), 6);
}

TEST_F(RemoteSessionTest, AFailedDecoderSetUpIsTriedAgainWithTheNextFrame)
{
    const auto measuring = StartMeasuring();
    FakePage* page = measuring->page;
    ASSERT_TRUE(page);
    const _CONNECTINFO record = RecordWanting(0x2);

    // Every case then sends three good frames of the size the thread starts with.
    struct Case { const char* name; int failingSetUp; int badCodec; int setUps; QStringList boxes; } cases[] = {
        {"the set-up at start", 1, 0, 2, {"failed to init Decoder."}},
        {"the set-up for a frame of another codec", 2, CMultiCodec::Mpeg4, 3, {}},
        {"the set-up for an unknown codec", 2, 99, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->measured.clear();
        prompter->boxes.clear();
        auto calls = std::make_shared<DecoderCalls>();
        calls->failingSetUp = c.failingSetUp;
        // The session is built with a factory for scripted decoders that share calls with the
        // test.
        CRemoteSession session([calls] { return std::make_unique<ScriptedDecoder>(calls); });
        ASSERT_EQ(session.Connect(record), 1);
        session.SetConfigDlg(measuring->dialog.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return IsCameraWanted(1); }, 3000));

        if (c.badCodec)
            PushFrame(1, 352, 240, c.badCodec, true, QByteArray(16, '\x20'));
        for (char shade : {'\x40', '\x50', '\x60'}) {
            PushFrame(1, 352, 240, CMultiCodec::H264, true, QByteArray(16, shade));
            QTest::qWait(40);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->measured.size() == 3; }, 3000)) << page->measured.size();
        // The extra wait lets any late frame arrive and confirms the count stays at 3.
        QTest::qWait(100);
        EXPECT_EQ(page->measured.size(), 3);
        EXPECT_EQ(calls->setUps, c.setUps);
        EXPECT_EQ(calls->decodes, 3) << "the frame whose set-up failed is not decoded";
        EXPECT_EQ(prompter->Texts(), c.boxes);
    }
}

TEST_F(RemoteSessionTest, ARecorderThatDoesNotAnswerMakesConnectGiveUpAfterFiveSeconds)
{
    // Takes the connection and says nothing, as a recorder would that answers only after 6 s.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    // Accepted sockets are held, so the connection stays open and silent instead of closing.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    CRemoteConnectInfo info;
    info.address = "127.0.0.1";
    info.port = silent.serverPort();
    info.user = "administrator";
    info.password = "admin-pw";
    _CONNECTINFO record;
    info.ToRecord(record);  // the client itself would wait 10 s
    {
        CRemoteSession session;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(session.Connect(record), 0);
        // Connect gives up after about 5 s, between 4.9 and 7 s measured.
        EXPECT_GE(timer.elapsed(), 4900);
        EXPECT_LT(timer.elapsed(), 7000);
        EXPECT_EQ(session.Connect(record), 0);  // the started flag stays set
        timer.restart();
    }
    // Letting the session go ends the connection attempt; its failure is reported once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter->boxes.size() == 1; }, 3000));
    EXPECT_EQ(prompter->boxes[0].text, "Failed to Connect.");
    // The accepted sockets belong to the test and are deleted here.
    qDeleteAll(held);
}

TEST_F(RemoteSessionTest, ARefusedOrPostponedLoginIsReportedWithItsReason)
{
    CRecorderServer::Options options = FastOptions();
    // The server delays a second login after a failure by 3 s, which the second Connect reports.
    options.throttle.firstDelayMs = 3000;
    StartServer(options);
    {
        CRemoteSession session;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(session.Connect(Record("viewer", "view-pw")), 0);
        // The refusal arrives within 4 s, and the box names the user.
        EXPECT_LT(timer.elapsed(), 4000);
        ASSERT_EQ(prompter->boxes.size(), 1);
        EXPECT_TRUE(prompter->boxes[0].text.startsWith("Failed to Connect.\n\n"));
        EXPECT_TRUE(prompter->boxes[0].text.contains("viewer"));
        tagHwInfo board;
        // A refused login leaves no connection, so requests return 0.
        EXPECT_EQ(session.ReqCaptureBdInfo(&board), 0);
    }
    // The failure slows the next login of that user: the operator learns for how long.
    CRemoteSession session;
    EXPECT_EQ(session.Connect(Record("viewer", "view-pw")), 0);
    ASSERT_EQ(prompter->boxes.size(), 2);
    EXPECT_TRUE(prompter->boxes[1].text.startsWith("Failed to Connect.\n\n"));
    // The box ends with the remaining wait, expected to be 1 to 3 s.
    EXPECT_TRUE(prompter->boxes[1].text.contains(QRegularExpression("Try again in [1-3] s\\.$"))) << prompter->boxes[1].text.toStdString();
}

TEST_F(RemoteSessionTest, ABoardRecordBeyondWhatTheLibraryServesEndsTheConnection)
{
    StartServer(NoDelay());
    // Each case puts one field beyond what the client accepts; the error must name the value, with
    // large unsigned values also read as negative where the field is signed.
    struct Case { const char* name; void (*change)(tagHwInfo&); const char* reason; } cases[] = {
        {"cameras beyond the tables", [](tagHwInfo& h) { h.cameraCount = 65; }, "65 cameras"},
        {"a camera count no loop ends", [](tagHwInfo& h) { h.cameraCount = 0xFFFFFFFF; }, "4294967295 cameras"},
        {"cameras per board", [](tagHwInfo& h) { h.camerasPerBoard = 65; }, "65 cameras per board"},
        {"boards", [](tagHwInfo& h) { h.boardCount = 1000; }, "1000 capture boards"},
        {"audio", [](tagHwInfo& h) { h.audioCount = 65; }, "65 audio inputs"},
        {"sensors beyond a mask", [](tagHwInfo& h) { h.sensorCount = 33; }, "33 sensor inputs"},
        {"controls", [](tagHwInfo& h) { h.controlCount = 0xFFFFFFFF; }, "4294967295 control outputs"},
        {"a negative frame rate", [](tagHwInfo& h) { h.defaultFrameRate = uint32_t(-300); },
         "negative default frame rate (-300)"},
        {"a negative budget", [](tagHwInfo& h) { h.frameBudget = 0x80000000; }, "negative frame budget"},
        {"a negative limit", [](tagHwInfo& h) { h.maxFrameRate = 0xFFFFFFFF; }, "negative frame limit (-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagHwInfo sent = m_Board;
        c.change(sent);
        OnServer([&](CRecorderServer& s) { s.SetBoardInfo(sent); });
        CRemoteSession session;
        ASSERT_EQ(session.Connect(Record("administrator", "admin-pw")), 1);
        tagHwInfo received;
        // The 7 shows whether the rejected record was copied into the caller's struct.
        received.cameraCount = 7;
        EXPECT_EQ(session.ReqCaptureBdInfo(&received), 0);
        EXPECT_EQ(received.cameraCount, 7u) << "the record is not taken";
        EXPECT_TRUE(session.LastError().contains(c.reason)) << session.LastError().toStdString();
        // Rejecting the board record also ends the connection, so the next fetch fails.
        EXPECT_EQ(session.ReqConfigFile("config", "config.dat"), 0) << "the connection has ended";
    }

    // The most the library serves is taken as it comes.
    tagHwInfo largest = m_Board;
    largest.cameraCount = largest.camerasPerBoard = largest.boardCount = largest.audioCount = 64;
    largest.sensorCount = largest.controlCount = 32;
    // 0x7FFFFFFF is the largest positive 32-bit signed value, so all three rates sit at their
    // limit.
    largest.defaultFrameRate = largest.frameBudget = largest.maxFrameRate = 0x7FFFFFFF;
    OnServer([&](CRecorderServer& s) { s.SetBoardInfo(largest); });
    CRemoteSession session;
    ASSERT_EQ(session.Connect(Record("administrator", "admin-pw")), 1);
    tagHwInfo received;
    EXPECT_EQ(session.ReqCaptureBdInfo(&received), 1);
    // The accepted record arrives byte for byte as sent.
    EXPECT_EQ(std::memcmp(&received, &largest, sizeof received), 0);
    EXPECT_EQ(session.ReqConfigFile("config", "config.dat"), 1);
}

TEST_F(RemoteSessionTest, TheConfigurationThreadRefusesARecorderWithAnUnservableBoardRecord)
{
    m_Board.cameraCount = 0xFFFFFFFF;
    StartServer(NoDelay());
    FakeHost host;
    EXPECT_TRUE(RunRemoteSetup(host));

    EXPECT_EQ(prompter->Texts(), QStringList{"Failed to load capture board information.\n\n"
                                             "The recorder reports 4294967295 cameras; at most 64 are supported."});
    // The rejected record leaves the application's camera count at 0, and no settings file is
    // copied into the base folder.
    EXPECT_EQ(GetConfigApp().m_HwInfo.cameraCount, 0u);
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 0).isEmpty()) << "no dialog opened";
    EXPECT_FALSE(QFile::exists(PathInBase("config/config.dat")));
}

TEST_F(RemoteSessionTest, TheConfigurationThreadRunsARemoteSetupAgainstTheRecorder)
{
    StartServer(NoDelay());
    FakeHost host;
    // When the dialog is open: change a camera title, apply, close.
    host.onMessage = [&host](const FakeHost::Message& m) {
        if (m.message != WM_HOST_COMMAND || m.wParam != 0)
            return;
        QTimer::singleShot(0, host.dialog, [&host] {
            auto* dialog = static_cast<CDlgConfigMain*>(host.dialog);
            // Camera 1's title is changed while the dialog is open, then applied and the dialog
            // closed, all from the dialog's event loop.
            SaveSetting(Setting::CameraPosition, 1, "Back door");
            dialog->OnApply();
            dialog->OnClose();
        });
    };
    EXPECT_TRUE(RunRemoteSetup(host));

    EXPECT_EQ(GetConfigApp().m_HwInfo.cameraCount, m_Board.cameraCount);
    EXPECT_EQ(host.Commands(WM_REMOTE_CONFIG_CLOSE, 1).size(), 1);
    EXPECT_EQ(TitleIn(RecorderBase()), "Back door");
    const QStringList applied = Events("applied");
    ASSERT_EQ(applied.size(), 1);
    // The third field of the apply event is read as hex; bit 0x1 must be set by the title change.
    EXPECT_TRUE(applied[0].section(' ', 2).toUInt(nullptr, 16) & 0x1) << applied[0].toStdString();
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
}

// The back-off between tries to reconnect: 1 s, doubling up to half a minute.
TEST(ReconnectDelayTest, DoublesFromASecondUpToThirtySeconds)
{
    // Failures n from 0 give 1000 * 2^n ms capped at 30000, so n = 5 would give 32000 and yields
    // 30000; negative counts and INT_MAX give 1000 and 30000.
    const std::pair<int, int> table[] = {{-1, 1000}, {0, 1000}, {1, 2000}, {2, 4000}, {3, 8000},
                                         {4, 16000}, {5, 30000}, {6, 30000}, {40, 30000}, {INT_MAX, 30000}};
    for (const auto& [failed, ms] : table)
        EXPECT_EQ(CConnectSetupThread::ReconnectDelayMs(failed), ms) << failed;
}

// A remote setup window on a recorder whose link is then cut: what the
// operator sees, and what comes back.
class LinkLossTest : public RemoteSessionTest
{
protected:
    void SetUp() override
    {
        RemoteSessionTest::SetUp();
        measuring = StartMeasuring();
        ASSERT_TRUE(measuring->page);
        // Each test starts connected with camera 1 wanted and frames routed to the measuring
        // dialog.
        session = std::make_unique<CRemoteSession>();
        ASSERT_EQ(session->Connect(RecordWanting(0x2)), 1);
        session->SetConfigDlg(measuring->dialog.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return IsCameraWanted(1); }, 3000));
    }
    void TearDown() override
    {
        // The session holds a pointer to the dialog, so it goes first.
        session.reset();
        measuring.reset();
        RemoteSessionTest::TearDown();
    }
    // These helpers find the link bar, its text, the apply button and the preview note by object
    // name.
    QWidget* Bar() const { return measuring->dialog->findChild<QWidget*>("linkBar"); }
    QString BarText() const { return measuring->dialog->findChild<QLabel*>("linkText")->text(); }
    bool ApplyEnabled() const { return measuring->dialog->findChild<QPushButton*>("applyButton")->isEnabled(); }
    QString Note() const { return measuring->page->Preview()->Panel()->NotLiveNote(); }
    // Key frames of camera 1 until the page has measured count of them.
    bool FramesReachThePage(qsizetype count)
    {
        const auto packets = Stream(352, 240, 1);
        // It tries at most 20 key frames, each paced by Push at 40 ms, so a page that never
        // measures makes the check fail in about a second.
        for (int i = 0; i < 20 && measuring->page->measured.size() < count; ++i)
            Push(1, packets[0], 352, 240);
        return measuring->page->measured.size() >= count;
    }

    std::unique_ptr<MeasuringDialog> measuring;
    std::unique_ptr<CRemoteSession> session;
};

TEST_F(LinkLossTest, TheWindowShowsTheLossAndReconnectsByItselfKeepingWhatIsStaged)
{
    ASSERT_TRUE(FramesReachThePage(1));
    EXPECT_TRUE(Bar()->isHidden());
    EXPECT_TRUE(ApplyEnabled());
    SaveSetting(Setting::CameraPosition, 1, "Back door");
    const uint32_t staged = GetConfigApp().m_ConfigDB.CheckChanged();
    ASSERT_NE(staged, 0u);

    // Stopping the server cuts the link: the bar appears, apply is disabled and the preview is
    // marked as not live.
    StopServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Bar()->isVisible(); }, 3000));
    EXPECT_TRUE(BarText().startsWith(QStringLiteral("Connection to 127.0.0.1 lost \u2014 reconnecting"))) << BarText().toStdString();
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Note(), QStringLiteral("No live video \u2014 connection lost"));
    EXPECT_GT(measuring->page->Preview()->Panel()->FrameWidth(), 0) << "the last picture stays, marked";

    // The recorder back on its port and folder: in again within the first wait.
    StartServer(NoDelay());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Bar()->isHidden(); }, 4000)) << BarText().toStdString();
    EXPECT_TRUE(ApplyEnabled());
    // A second login event shows the session logged in again by itself.
    EXPECT_EQ(Events("login").size(), 2) << "logged in again with the same password";
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsCameraWanted(1); }, 3000)) << "the camera is asked for again";
    EXPECT_EQ(Note(), QStringLiteral("Waiting for live video\u2026"));
    const qsizetype before = measuring->page->measured.size();
    ASSERT_TRUE(FramesReachThePage(before + 1));
    EXPECT_EQ(Note(), QString()) << "a new picture is live";
    // The staged change survives the loss and the reconnect.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), staged);
    EXPECT_EQ(ReadSetting(GetConfigApp().m_ConfigDB, Setting::CameraPosition, 1), "Back door");
}

TEST_F(LinkLossTest, ARecorderWithAnotherCertificateAfterTheLossGetsNoLogin)
{
    StopServer();
    UseIdentity(OtherIdentity());
    // The recorder returns on the same port with another identity, not pinned.
    StartServer(NoDelay(), Pin::Unpinned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return BarText().contains("not reconnecting"); }, 5000)) << BarText().toStdString();
    EXPECT_TRUE(BarText().contains("another certificate")) << BarText().toStdString();
    EXPECT_TRUE(Bar()->toolTip().contains(CKnownRecorders::Fingerprint(Digest(OtherIdentity()))));
    // The changed certificate stops reconnection without asking anyone and without a login.
    EXPECT_TRUE(prompter->boxes.isEmpty()) << "no one is asked to trust it";
    // No further tries: after the next wait would have passed, still nothing.
    QTest::qWait(2500);
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_FALSE(ApplyEnabled());
    // Only the first login is recorded, and no refusal was logged, so the password never reached
    // the new recorder.
    EXPECT_EQ(Events("login").size(), 1);
    EXPECT_TRUE(Events("refused").isEmpty());
}

// A recorder this PC has not met: the operator sees its fingerprint before
// the password goes anywhere.
TEST_F(RemoteSessionTest, AFirstConnectionShowsTheFingerprintAndSendsThePasswordOnlyAfterYes)
{
    StartServer(NoDelay(), Pin::Unpinned);
    const QString fingerprint = CKnownRecorders::Fingerprint(Digest(TestIdentity()));
    const QString pins = ClientBase() + CKnownRecorders::kFileName;
    const QString peer = CKnownRecorders::PeerName("127.0.0.1", Port());
    {
        // The operator answers No, so two boxes follow: the question with the fingerprint, peer
        // and the recorder's command to show it, then the connect failure.
        prompter->answers.push_back(QMessageBox::No);
        CRemoteSession session;
        EXPECT_EQ(session.Connect(Record("administrator", "admin-pw")), 0);
        ASSERT_EQ(prompter->boxes.size(), 2);
        const ScriptedPrompter::Box& question = prompter->boxes[0];
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
        for (const QString& part : {fingerprint, peer, QStringLiteral("dvr-recorderd --fingerprint")})
            EXPECT_TRUE(question.text.contains(part)) << part.toStdString() << "\n" << question.text.toStdString();
        EXPECT_TRUE(prompter->boxes[1].text.startsWith("Failed to Connect.\n\n"));
        EXPECT_TRUE(prompter->boxes[1].text.contains("was not trusted")) << prompter->boxes[1].text.toStdString();
    }
    QTest::qWait(50);
    EXPECT_TRUE(Events("login").isEmpty() && Events("refused").isEmpty()) << "the recorder saw no login";
    // After a No, the pins file has no entry for this peer.
    EXPECT_EQ(CKnownRecorders(pins).Check(peer, Digest(TestIdentity())), CKnownRecorders::Unknown);

    prompter->boxes.clear();
    prompter->answers.push_back(QMessageBox::Yes);
    {
        CRemoteSession session;
        EXPECT_EQ(session.Connect(Record("administrator", "admin-pw")), 1);
        // A Yes leads to one box, one login and a pin that matches the recorder's digest.
        EXPECT_EQ(prompter->boxes.size(), 1);
    }
    EXPECT_EQ(Events("login").size(), 1);
    EXPECT_EQ(CKnownRecorders(pins).Check(peer, Digest(TestIdentity())), CKnownRecorders::Matches);

    prompter->boxes.clear();
    CRemoteSession again;
    EXPECT_EQ(again.Connect(Record("administrator", "admin-pw")), 1);
    // A pinned recorder connects without a question.
    EXPECT_TRUE(prompter->boxes.isEmpty()) << "a pinned recorder is not asked about";
}

TEST_F(RemoteSessionTest, TheOperatorMayTakeLongerThanTheConnectWaitAndTheLinksTimer)
{
    StartServer(NoDelay(), Pin::Unpinned);
    _CONNECTINFO record = Record("administrator", "admin-pw");
    CRemoteConnectInfo info = CRemoteConnectInfo::FromRecord(record);
    // The connect wait is cut to 1 s, so the operator's answer takes longer than it.
    info.connectTimeoutMs = 1000;
    info.ToRecord(record);
    const int pollMs = CRemoteSession::kPollCount * CRemoteSession::kPollMs;
    // Each box blocks for longer than the session's polling period, kPollCount times kPollMs, plus
    // 500 ms.
    prompter->onBox = [pollMs](const ScriptedPrompter::Box&) { QTest::qWait(pollMs + 500); };
    prompter->answers.push_back(QMessageBox::Yes);
    CRemoteSession session;
    QElapsedTimer timer;
    timer.start();
    // The connect still succeeds after the long answer, with one box and one login.
    EXPECT_EQ(session.Connect(record), 1) << session.LastError().toStdString();
    EXPECT_GE(timer.elapsed(), pollMs + 500);
    EXPECT_EQ(prompter->boxes.size(), 1);
    EXPECT_EQ(Events("login").size(), 1);
}

} // namespace
