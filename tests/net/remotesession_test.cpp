/*
 * Drives CRemoteSession and CConfigThread against a recorder server started by the fixture,
 * checking connection, file fetch and upload, apply, camera masks, live frames and failed logins.
 * Most tests start the server with NoDelay so that login throttling adds no wait, then connect a
 * session with Record(user, password) before making any request. After Disconnect or a failed
 * Connect, the requests tried return 0 without reaching the server. Results are read back through
 * fixture helpers such as Events, IsCameraWanted and TitleIn, and through the prompter's message
 * boxes. The progress observer and the session factory are static hooks, so TearDown clears them
 * before the next test.
 */
#include "recorderfixture.h"

#include "fakehost.h"
#include "fakepages.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "entry/configthread.h"
#include "app/hostmessage.h"
#include "entry/remotesession.h"
#include "net/liveencoder.h"
#include "net/remoteconnectinfo.h"
#include "net/remotefiletable.h"
#include "setupwnd/dlgconfigmain.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// Packets of a moving picture of one size; the first is a key frame, then one every `fps`.
std::vector<CLiveEncoder::Packet> Stream(int width, int height, int frames, int fps = 25)
{
    // A failed open only marks the test as failed; the loop below still runs.
    CLiveEncoder encoder;
    EXPECT_TRUE(encoder.Open(width, height, fps, "libx264"));
    std::vector<CLiveEncoder::Packet> packets;
    // Two bytes per pixel, all set to 0x80, so the bytes the loop leaves alone stay at the middle
    // value.
    QByteArray picture(width * height * 2, '\x80');
    for (int i = 0; i < frames; ++i) {
        // Only even bytes, the luma positions, are rewritten, and each frame shifts the ramp by 7
        // so that pictures differ. For example, byte 20 of frame 2 gives 40 + (10 + 14) % 160 =
        // 64, and every value stays within 40..199.
        for (qsizetype p = 0; p < picture.size(); p += 2)
            picture[p] = char(40 + (p / 2 + i * 7) % 160);
        encoder.EncodeYuv422(reinterpret_cast<const uint8_t*>(picture.constData()), packets);
    }
    return packets;
}

class RemoteSessionTest : public RecorderFixture
{
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        // Each test starts from config type 0, the same type the thread test passes to
        // SetConfigType.
        GetConfigApp().m_nConfigType = 0;
        WriteRecorderFile("config/config.dat", TestSettingsFile("Gate"));
        // The schedule is written at exactly CRemoteFileTable::kScheduleSize bytes, the size that
        // table gives for it, so it can be fetched and uploaded.
        WriteRecorderFile("config/Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'M'));
        WriteRecorderFile("Specialday/Special.lst", "");
        // The log list names one day, the same day as the log file that the first test tries to
        // delete.
        WriteRecorderFile("LOG/Log.lst", "20240101");
    }
    void TearDown() override
    {
        // The observer in the first test captures a local list by reference, so leaving it set
        // would point the next test at a destroyed object.
        CRemoteSession::SetProgressObserver(nullptr);
        CConfigThread::SetSessionFactory(nullptr);
        RecorderFixture::TearDown();
    }
    static CRecorderServer::Options NoDelay()
    {
        CRecorderServer::Options options = FastOptions();
        // A first and maximum delay of zero turn login throttling off, so repeated logins within a
        // test never wait.
        options.throttle.firstDelayMs = 0;
        options.throttle.maxDelayMs = 0;
        return options;
    }
    // At a camera's pace, so that the dialog keeps up (a frame finding no free buffer is skipped).
    void Push(int camera, const CLiveEncoder::Packet& packet, int width, int height)
    {
        PushFrame(camera, width, height, 1, packet.keyFrame, packet.data);
        // Waiting 40 ms per frame matches the 25 fps that Stream uses by default.
        QTest::qWait(40);
    }
};

TEST_F(RemoteSessionTest, ConnectsFetchesUploadsAndAppliesThroughItsThread)
{
    StartServer(NoDelay());
    QStringList progress;
    CRemoteSession::SetProgressObserver([&progress](CRemoteSession::Progress step, const QString& detail) {
        progress << QString::number(int(step)) + ' ' + detail;
    });
    CRemoteSession session;
    ASSERT_EQ(session.Connect(Record("administrator", "admin-pw")), 1);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(session.Connect(Record("administrator", "admin-pw")), 0);  // the second, at once
    // The second call returns within 50 ms, so it does not wait on the recorder.
    EXPECT_LT(timer.elapsed(), 50);

    tagHwInfo board;
    ASSERT_EQ(session.ReqCaptureBdInfo(&board), 1);
    EXPECT_EQ(board.boardModel, 0x11216u);
    for (const auto& [folder, file] : {std::pair{"config", "config.dat"}, {"config", "User.dat"}, {"config", "Schedule.dat"},
                                       {"Specialday", "Special.lst"}, {"Log", "log.lst"}})
        EXPECT_EQ(session.ReqConfigFile(folder, file), 1) << file;
    // Each step is recorded as its number. Steps 0 and 1 carry the address, step 2 carries
    // nothing, and step 3 comes once per fetched file with its folder/file path, in the order the
    // files were requested.
    EXPECT_EQ(progress, (QStringList{"0 127.0.0.1", "1 127.0.0.1", "2 ", "3 config/config.dat", "3 config/User.dat",
                                     "3 config/Schedule.dat", "3 Specialday/Special.lst", "3 Log/log.lst"}));
    // The fetched config.dat is in the client's base, so its title is the "Gate" from the settings
    // written in SetUp.
    EXPECT_EQ(TitleIn(ClientBase()), "Gate");

    EXPECT_EQ(session.SendCommandWithFile("config", "Schedule.dat"), 1);
    EXPECT_EQ(session.SendConfigApply(0x4), 1);
    // The server records the user and the apply mask, so 0x4 appears as 4.
    EXPECT_EQ(Events("applied"), QStringList{"applied administrator 4"});

    session.Disconnect();
    timer.restart();
    EXPECT_EQ(session.ReqCaptureBdInfo(&board), 0);
    EXPECT_EQ(session.ReqConfigFile("config", "config.dat"), 0);
    EXPECT_EQ(session.SendCommandWithFile("config", "Schedule.dat"), 0);
    EXPECT_EQ(session.SendCommandDelFile("LOG", "20240101.log"), 0);
    EXPECT_EQ(session.SendConfigApply(1), 0);
    // All five refused calls together take under 100 ms, so none of them waits for a timeout.
    EXPECT_LT(timer.elapsed(), 100);
    // There is still only one apply, because the refused SendConfigApply never reached the server.
    EXPECT_EQ(Events("applied").size(), 1);
}

TEST_F(RemoteSessionTest, SetCamMaskAsksForExactlyOneCamera)
{
    StartServer(NoDelay());
    CRemoteSession session;
    // Before Connect, the call returns 0 and asks for nothing.
    EXPECT_EQ(session.SetCamMask(3), 0);  // no thread: nothing
    ASSERT_EQ(session.Connect(Record("operator", "op-pw")), 1);
    // Cameras 31, 32 and 33 sit around the first 32-bit word boundary and 127 is the last of 128,
    // so these cases check that the mask spans several words.
    for (int camera : {0, 1, 31, 32, 33, 127}) {
        EXPECT_EQ(session.SetCamMask(camera), 0);
        // SetCamMask returns 0 even when it succeeds, so the test gives the request time to reach
        // the server before checking.
        QTest::qWait(20);
        for (int other = 0; other < 128; ++other)
            EXPECT_EQ(IsCameraWanted(other), other == camera) << camera << " " << other;
    }
    // Out-of-range cameras leave the wanted set unchanged, so camera 127 from the loop's last pass
    // is still wanted.
    EXPECT_EQ(session.SetCamMask(128), 0);
    EXPECT_EQ(session.SetCamMask(-1), 0);
    EXPECT_TRUE(IsCameraWanted(127));
}

TEST_F(RemoteSessionTest, FramesAreShownFromTheFirstKeyFrameOfEachCameraAndANewSizeSetsTheDecoderUp)
{
    StartServer(NoDelay());
    OpenDatabases();
    FakeHost host;
    GetConfigApp().m_pDvrWnd = &host;
    FakePageSet fakes;
    // Only the camera page is faked, with its preview on, so every frame handed to it is collected
    // in page->frames.
    fakes.setup[CDlgConfigMain::PageCamera] = [](FakePage& p) { p.preview = true; };
    CDlgConfigMain dialog(&host, fakes.Factories({CDlgConfigMain::PageCamera}));
    dialog.show();
    FakePage* page = fakes.created[CDlgConfigMain::PageCamera];
    ASSERT_TRUE(page);
    page->selectedCamera = 1;

    // Cameras 1 and 2 wanted from the start, so the recorder sends both without waiting for key frames.
    _CONNECTINFO record = Record("administrator", "admin-pw");
    // 0x6 sets bits 1 and 2 of the first mask word, which are cameras 1 and 2.
    const uint32_t word0 = 0x6;
    std::memcpy(record.bytes + _CONNECTINFO::kCamMask, &word0, 4);
    CRemoteSession session;
    ASSERT_EQ(session.Connect(record), 1);
    session.SetConfigDlg(&dialog);
    // The test waits until the recorder sees both cameras as wanted, so that no pushed frame is
    // dropped at the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsCameraWanted(1) && IsCameraWanted(2); }, 3000));

    const auto one = Stream(352, 240, 3);
    const auto two = Stream(352, 240, 3);
    const auto big = Stream(704, 480, 1);
    // Waits 150 ms so that frames still on their way can arrive, then counts what the page holds.
    auto shown = [&] { QTest::qWait(150); return page->frames.size(); };

    // Camera 2's key frame reaches the client (camera 2 is wanted) but not the page, which shows camera 1.
    Push(2, two[0], 352, 240);
    for (const auto& p : one)
        Push(1, p, 352, 240);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->frames.size() == 3; }, 3000));
    // The count is still 3 after settling, because camera 2's key frame added nothing to a page
    // that shows camera 1.
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(page->frames[0].camera, 1);
    EXPECT_EQ(page->frames[0].width, 352);

    // Another camera: nothing until its next key frame, even frames of it that arrive.
    session.SetCamMask(2);
    page->selectedCamera = 2;
    QTest::qWait(50);
    // two[1] and two[2] are not key frames, so camera 2 shows nothing until its next key frame.
    Push(2, two[1], 352, 240);
    Push(2, two[2], 352, 240);
    Push(1, one[0], 352, 240);  // the old camera is no longer wanted
    EXPECT_EQ(shown(), 3);
    // Sending two[0] again provides that key frame, so it and two[1] are shown and the count
    // reaches 5.
    Push(2, two[0], 352, 240);
    Push(2, two[1], 352, 240);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->frames.size() == 5; }, 3000));
    // Index 3 is camera 2's key frame, the first frame shown after the switch.
    EXPECT_EQ(page->frames[3].camera, 2);

    // A larger picture: the decoder is set up again and the frame shown at its size.
    Push(2, big[0], 704, 480);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->frames.size() == 6; }, 3000));
    EXPECT_EQ(page->frames[5].width, 704);
    EXPECT_EQ(page->frames[5].height, 480);
    // The frame is not all zero bytes, so it was actually decoded and not only resized.
    EXPECT_NE(page->frames[5].rgb.count('\0'), page->frames[5].rgb.size());

    // Frames larger than the buffers are dropped, not decoded.
    const auto huge = Stream(1024, 768, 1);
    Push(2, huge[0], 1024, 768);
    // The 1024x768 key frame is larger than the buffers, so the count stays at 6.
    EXPECT_EQ(shown(), 6);

    // Without a dialog, nothing more is handed on.
    session.SetConfigDlg(nullptr);
    Push(2, big[0], 704, 480);
    EXPECT_EQ(shown(), 6);
}

TEST_F(RemoteSessionTest, ARecorderThatDoesNotAnswerMakesConnectGiveUpAfterFiveSeconds)
{
    // Takes the connection and says nothing, as a recorder would that answers only after 6 s.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    // Accepted sockets are kept open, so the client sees a live connection that never answers.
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
        // A time between 4.9 and 7 s shows the session giving up near five seconds, before the
        // client's own ten.
        EXPECT_GE(timer.elapsed(), 4900);
        EXPECT_LT(timer.elapsed(), 7000);
        EXPECT_EQ(session.Connect(record), 0);  // the started flag stays set
        timer.restart();
    }
    // Letting the session go ends the connection attempt; its failure is reported once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter->boxes.size() == 1; }, 3000));
    EXPECT_EQ(prompter->boxes[0].text, "Failed to Connect.");
    qDeleteAll(held);
}

TEST_F(RemoteSessionTest, ARefusedOrPostponedLoginIsReportedWithItsReason)
{
    CRecorderServer::Options options = FastOptions();
    // A failed login makes that user's next login wait 3 s.
    options.throttle.firstDelayMs = 3000;
    StartServer(options);
    {
        CRemoteSession session;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(session.Connect(Record("viewer", "view-pw")), 0);
        // The first attempt fails in under 4 s, because the 3 s delay only applies to later
        // logins.
        EXPECT_LT(timer.elapsed(), 4000);
        ASSERT_EQ(prompter->boxes.size(), 1);
        EXPECT_TRUE(prompter->boxes[0].text.startsWith("Failed to Connect.\n\n"));
        EXPECT_TRUE(prompter->boxes[0].text.contains("viewer"));
        tagHwInfo board;
        // After a failed Connect, requests return 0.
        EXPECT_EQ(session.ReqCaptureBdInfo(&board), 0);
    }
    // The failure slows the next login of that user: the operator learns for how long.
    CRemoteSession session;
    // The same user logs in again at once, so the postponed login fails and the box gives the
    // remaining wait of 1 to 3 seconds.
    EXPECT_EQ(session.Connect(Record("viewer", "view-pw")), 0);
    ASSERT_EQ(prompter->boxes.size(), 2);
    EXPECT_TRUE(prompter->boxes[1].text.startsWith("Failed to Connect.\n\n"));
    EXPECT_TRUE(prompter->boxes[1].text.contains(QRegularExpression("Try again in [1-3] s\\.$"))) << prompter->boxes[1].text.toStdString();
}

TEST_F(RemoteSessionTest, TheConfigurationThreadRunsARemoteSetupAgainstTheRecorder)
{
    StartServer(NoDelay());
    FakeHost host;
    // When the dialog is open: change a camera title, apply, close.
    host.onMessage = [&host](const FakeHost::Message& m) {
        // Only WM_HOST_COMMAND with wParam 0 starts the script; every other host message is
        // ignored.
        if (m.message != WM_HOST_COMMAND || m.wParam != 0)
            return;
        // The edit is queued on the dialog's event loop, so it runs after this handler returns.
        QTimer::singleShot(0, host.dialog, [&host] {
            auto* dialog = static_cast<CDlgConfigMain*>(host.dialog);
            // Code 000004 for camera 1 is the title that TitleIn later reads back from the
            // recorder.
            GetConfigApp().SaveSetting("000004", 1, "Back door", "");
            dialog->OnApply();
            dialog->OnClose();
        });
    };
    CConfigThread thread;
    thread.pDvrWnd = &host;
    const _CONNECTINFO record = Record("administrator", "admin-pw");
    thread.SetConnectInfo(&record);
    thread.SetConfigType(0, QString());
    EXPECT_TRUE(thread.InitInstance());
    thread.ExitInstance();

    // The app's camera count comes from the board info fetched from the recorder.
    EXPECT_EQ(GetConfigApp().m_HwInfo.cameraCount, m_Board.cameraCount);
    EXPECT_EQ(host.Commands(WM_REMOTE_CONFIG_CLOSE, 1).size(), 1);
    EXPECT_EQ(TitleIn(RecorderBase()), "Back door");
    const QStringList applied = Events("applied");
    ASSERT_EQ(applied.size(), 1);
    // The apply mask is read as hex from the third space-separated field of the event onward, and
    // bit 0x1 must be set in it.
    EXPECT_TRUE(applied[0].section(' ', 2).toUInt(nullptr, 16) & 0x1) << applied[0].toStdString();
    // The only prompt shown is the S010002 text, the same one that an apply shows in the camera
    // page test.
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
}

} // namespace
