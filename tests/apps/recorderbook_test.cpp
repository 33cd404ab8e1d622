/*
 * Drives the host application's recorder book window, its recorder dialog and its apply window
 * against recorders run inside the test process on loopback. LoopbackRecorder runs a
 * CRecorderServer on a thread of its own, over a temporary base holding users, settings, a
 * schedule and a special-day list. Its status reports the time of its last commit. The fixture
 * writes book files, opens the window with a ScriptedPrompter whose queued answers take the
 * operator's place in dialogs, message boxes and file choices, and waits on the windows' signals
 * so network work finishes while the event loop runs. The tests cover editing and checking
 * entries, damaged books, refresh, trust, preview, apply with retry, and accessibility.
 */
#include "corefixture.h"
#include "recorderfixture.h"
#include "scriptedprompter.h"

#include "applyconfigdlg.h"
#include "passworddlg.h"
#include "recorderbook.h"
#include "recorderbookwnd.h"
#include "recordereditdlg.h"

#include "net/fleetclient.h"
#include "net/knownrecorders.h"
#include "net/recorderserver.h"
#include "net/remotefiletable.h"
#include "store/configdatabase.h"
#include "store/settingcatalogue.h"
#include "store/settingsarchive.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A recorder on 127.0.0.1 in this process, on a thread of its own, with the
// test users; started again after Stop, it listens on the same port. Its
// status tells its board and the time of its last set put in force.
class LoopbackRecorder
{
public:
    // Every file is written while opened and closed when its QFile goes out of scope. The schedule
    // is filled with kScheduleSize 'N' bytes, and Special.lst is left empty.
    LoopbackRecorder(int cameras, QString model) : m_strModel(std::move(model))
    {
        // The camera count is given both to the board info and to the status source, so refresh
        // and preview see the same number.
        m_Board.cameraCount = uint32_t(cameras);
        m_Board.boardModel = 0x11216;
        m_Board.videoStandard = 2;
        QDir().mkpath(Base() + "config");
        QFile users(Base() + "config/User.dat");
        EXPECT_TRUE(users.open(QIODevice::WriteOnly));
        users.write(TestUserFile());
        QFile settings(Base() + "config/config.dat");
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(TestSettingsFile("Lobby"));
        QFile schedule(Base() + "config/Schedule.dat");
        EXPECT_TRUE(schedule.open(QIODevice::WriteOnly));
        schedule.write(QByteArray(CRemoteFileTable::kScheduleSize, 'N'));
        QDir().mkpath(Base() + "Specialday");
        QFile days(Base() + "Specialday/Special.lst");
        EXPECT_TRUE(days.open(QIODevice::WriteOnly));
    }
    ~LoopbackRecorder() { Stop(); }

    QString Base() const { return m_Dir.path() + u'/'; }
    quint16 Port() const { return m_nPort; }
    QString Peer() const { return CKnownRecorders::PeerName("127.0.0.1", m_nPort); }

    void Start()
    {
        // The thread starts first, the context object is moved to it, and the server is then built
        // on that thread through a blocking queued call. The server and its sockets therefore live
        // on the recorder thread. The lambda may capture `listening` by reference only because the
        // call blocks until it returns.
        m_Thread.start();
        m_pContext = new QObject;
        m_pContext->moveToThread(&m_Thread);
        bool listening = false;
        QMetaObject::invokeMethod(m_pContext, [&] {
            CRecorderServer::Options options = RecorderFixtureOptions();
            options.baseDir = Base();
            auto* server = new CRecorderServer(options, m_pContext);
            server->SetIdentity(TestIdentity().Key(), TestIdentity().Certificate());
            server->SetBoardInfo(m_Board);
            // Called for each status request. A last-apply time of zero means nothing was ever
            // committed, so the result is NoApply; any other value gives Applied.
            server->SetStatusSource([this] {
                CRemoteProtocol::RecorderStatus s;
                s.model = m_strModel;
                s.cameras = m_Board.cameraCount;
                s.version = QStringLiteral("2.1.0.15");
                s.lastApplyMs = m_nLastApplyMs.load();
                s.lastResult = s.lastApplyMs ? CRemoteProtocol::RecorderStatus::Applied : CRemoteProtocol::RecorderStatus::NoApply;
                return s;
            });
            // With no receiver object, the lambda runs on the thread that emits Committed. The
            // atomic keeps the time through Stop and Start, so status still reports the last apply
            // after a restart.
            QObject::connect(server, &CRecorderServer::Committed,
                             [this] { m_nLastApplyMs = quint64(QDateTime::currentMSecsSinceEpoch()); });
            // m_nPort is 0 on the first Start, so the system chooses a port. Later Starts reuse
            // that port, so a pinned peer name and a book entry stay valid.
            listening = server->listen(QHostAddress::LocalHost, m_nPort);
            m_nPort = server->serverPort();
        }, Qt::BlockingQueuedConnection);
        ASSERT_TRUE(listening);
    }

    void Stop()
    {
        // Does nothing when not running, so the destructor may call it after an explicit Stop.
        if (!m_pContext)
            return;
        // The context, and with it the server it owns, is deleted on the recorder thread where the
        // objects live. Only then is the thread stopped and joined.
        QMetaObject::invokeMethod(m_pContext, [this] { delete m_pContext; }, Qt::BlockingQueuedConnection);
        m_pContext = nullptr;
        m_Thread.quit();
        m_Thread.wait();
    }

    // Pins its certificate in the central folder, as after an earlier login.
    void Pin(const QString& centralDir) const
    {
        // The digest is the test identity's, the same key and certificate the server is given, so
        // the pin matches what the recorder presents.
        CKnownRecorders(centralDir + CKnownRecorders::kFileName).Remember(Peer(), Digest(TestIdentity()));
    }

    CRecorderBook::Entry Entry(const QString& name) const { return {name, "127.0.0.1", m_nPort, "administrator"}; }

private:
    // Logins not completed within 5 s are given up by the server.
    static CRecorderServer::Options RecorderFixtureOptions()
    {
        CRecorderServer::Options options;
        options.loginTimeoutMs = 5000;
        return options;
    }

    QTemporaryDir m_Dir;
    QThread m_Thread;
    QObject* m_pContext = nullptr;
    quint16 m_nPort = 0;
    tagHwInfo m_Board;
    QString m_strModel;
    std::atomic<quint64> m_nLastApplyMs{0};
};

// Answers a password question with the test administrator's password.
std::function<int(QDialog*)> AnswerPassword(const QString& password = "admin-pw")
{
    // When the dialog is not a password dialog, the test fails and the dialog is rejected so the
    // run can go on.
    return [password](QDialog* dialog) {
        auto* asked = qobject_cast<CPasswordDlg*>(dialog);
        EXPECT_TRUE(asked);
        if (!asked)
            return int(QDialog::Rejected);
        asked->PasswordEdit()->setText(password);
        return int(QDialog::Accepted);
    };
}

// Fills the recorder dialog and presses OK; it stays open (rejected) while the book would refuse the entry.
std::function<int(QDialog*)> FillRecorder(const CRecorderBook::Entry& entry, QString* problem = nullptr)
{
    return [entry, problem](QDialog* dialog) {
        auto* edit = qobject_cast<CRecorderEditDlg*>(dialog);
        EXPECT_TRUE(edit);
        if (!edit)
            return int(QDialog::Rejected);
        edit->NameEdit()->setText(entry.name);
        edit->AddressEdit()->setText(entry.address);
        edit->PortBox()->setValue(entry.port);
        edit->UserEdit()->setText(entry.user);
        // accept() is called as the OK button would call it. result() then tells whether the
        // dialog closed, and Problem holds its refusal.
        edit->accept();
        if (problem)
            *problem = edit->Problem();
        return edit->result();
    };
}

// Camera's title as the recorder's settings hold it.
QString CameraTitle(const QString& recorderBase, int camera)
{
    // Camera indexes count from 0, so camera 1 of the preview is index 0. "<unreadable>" marks a
    // base whose settings cannot be opened.
    CConfigDatabase db;
    return db.OpenConfigDB(recorderBase) ? ReadSetting(db, Setting::CameraPosition, camera) : QString("<unreadable>");
}

// The chosen column's text of each direct child, in order; the apply window's rows list changes
// and skipped settings this way.
QStringList Children(const QTreeWidgetItem* item, int column = CApplyConfigDlg::What)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(column);
    return texts;
}

class RecorderBookTest : public CoreFixture
{
protected:
    QString BookPath() const { return BaseDir() + CRecorderBook::kFileName; }

    std::unique_ptr<CRecorderBookWnd> OpenBook()
    {
        // The window shares the fixture's prompter, so each dialog or question it raises takes the
        // next queued answer.
        auto book = std::make_unique<CRecorderBookWnd>(BaseDir(), prompter);
        book->show();
        return book;
    }

    // A book file listing these recorders.
    void WriteBook(const QList<CRecorderBook::Entry>& entries)
    {
        // Written through CRecorderBook itself, so the file has the book's own format.
        CRecorderBook book(BookPath());
        for (const CRecorderBook::Entry& e : entries)
            ASSERT_TRUE(book.Add(e));
        ASSERT_TRUE(book.Save());
    }

    static void Tick(CRecorderBookWnd& book, int row)
    {
        // A check mark in the Name column is what marks a row for the apply window.
        book.Table()->item(row, CRecorderBookWnd::Name)->setCheckState(Qt::Checked);
    }

    static QString Cell(const CRecorderBookWnd& book, int row, int column)
    {
        return book.Table()->item(row, column)->text();
    }

    // A copy exported from a recorder, with camera 1's title set, camera 12's
    // title set (a camera an 8-camera recorder lacks) and the site's name set.
    QString WriteCopy(const LoopbackRecorder& from)
    {
        // Export needs the recorder to be pinned in BaseDir's known file already, as each caller
        // does beforehand. includeUnique keeps the site name in the copy. The appended settings
        // use index 0 for camera 1 and index 11 for camera 12.
        CFleetClient::Options o;
        o.address = "127.0.0.1";
        o.port = from.Port();
        o.password = "admin-pw";
        o.knownFile = BaseDir() + CKnownRecorders::kFileName;
        o.includeUnique = true;
        CFleetClient client(o);
        CSettingsArchive::Contents copy;
        EXPECT_TRUE(client.Export(copy)) << client.LastError().toStdString();
        copy.settings.push_back({Setting::CameraPosition.code, 0, "Gate"});
        copy.settings.push_back({Setting::CameraPosition.code, 11, "Yard"});
        copy.settings.push_back({Setting::SiteName.code, 0, "Head office"});
        const QString path = BaseDir() + "copy.json";
        EXPECT_TRUE(CSettingsArchive::Write(path, copy));
        return path;
    }

    // Opens the apply window on the ticked recorders with the copy and waits for the preview.
    CApplyConfigDlg* OpenApply(CRecorderBookWnd& book, const QString& copy)
    {
        // The file answer is queued before ApplyConfiguration asks for the file. The wait happens
        // only while a preview runs; a refused file starts none.
        prompter.fileAnswers.push_back(copy);
        book.ApplyConfiguration();
        CApplyConfigDlg* apply = book.ApplyWindow();
        EXPECT_TRUE(apply);
        if (apply && apply->IsBusy()) {
            EXPECT_TRUE(QSignalSpy(apply, &CApplyConfigDlg::PreviewFinished).wait(20000));
        }
        return apply;
    }

    ScriptedPrompter prompter;
};

TEST_F(RecorderBookTest, AddEditAndRemoveAreKeptInTheBookFile)
{
    auto book = OpenBook();
    EXPECT_TRUE(book->Notice().isEmpty());

    // Name and address are required; the same address and port twice is refused.
    QString problem;
    // A missing name is refused and the dialog stays rejected, so nothing is added.
    prompter.dialogHandlers.push_back(FillRecorder({"", "10.0.0.7", 7000, "administrator"}, &problem));
    book->AddRecorder();
    EXPECT_TRUE(problem.contains("name")) << problem.toStdString();
    prompter.dialogHandlers.push_back(FillRecorder({"Gate", "10.0.0.7", 7000, "administrator"}));
    book->AddRecorder();
    // The same address and port are refused even under another name and user.
    prompter.dialogHandlers.push_back(FillRecorder({"Yard", "10.0.0.7", 7000, "operator"}, &problem));
    book->AddRecorder();
    EXPECT_TRUE(problem.contains("already in the book")) << problem.toStdString();
    prompter.dialogHandlers.push_back(FillRecorder({"Yard", "yard.example", 7001, "operator"}));
    book->AddRecorder();
    ASSERT_EQ(book->Table()->rowCount(), 2);
    EXPECT_EQ(Cell(*book, 1, CRecorderBookWnd::Port), "7001");
    EXPECT_EQ(Cell(*book, 1, CRecorderBookWnd::Fingerprint), "not pinned");

    // The dialog opens with the entry and keeps a new one's default port.
    book->Table()->selectRow(0);
    // The dialog must open already filled with the selected entry, including its port of 7000.
    prompter.dialogHandlers.push_back([](QDialog* dialog) {
        auto* edit = qobject_cast<CRecorderEditDlg*>(dialog);
        EXPECT_EQ(edit->NameEdit()->text(), "Gate");
        EXPECT_EQ(edit->PortBox()->value(), 7000);
        edit->NameEdit()->setText("Main gate");
        edit->PortBox()->setValue(7002);
        edit->accept();
        return edit->result();
    });
    book->EditRecorder();

    // Reading the file back shows that each change was saved at once, without closing the window.
    CRecorderBook read(BookPath());
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.Entries().size(), 2);
    EXPECT_EQ(read.Entries()[0], (CRecorderBook::Entry{"Main gate", "10.0.0.7", 7002, "administrator"}));
    EXPECT_EQ(read.Entries()[1], (CRecorderBook::Entry{"Yard", "yard.example", 7001, "operator"}));

    // Removing asks first; No keeps the recorder.
    book->Table()->selectRow(0);
    // The queued No answers the removal question, so the file still holds both entries.
    prompter.answers.push_back(QMessageBox::No);
    book->RemoveRecorder();
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.Entries().size(), 2);
    prompter.answers.push_back(QMessageBox::Yes);
    book->RemoveRecorder();
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.Entries().size(), 1);
    EXPECT_EQ(read.Entries()[0].name, "Yard");
    EXPECT_EQ(book->Table()->rowCount(), 1);
    // A book written in the normal way leaves no ".damaged" file.
    EXPECT_FALSE(QFile::exists(BookPath() + ".damaged"));

    // A new window reads the same book.
    book.reset();
    book = OpenBook();
    ASSERT_EQ(book->Table()->rowCount(), 1);
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::Address), "yard.example");
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::User), "operator");
}

TEST_F(RecorderBookTest, EntriesTheBookRefuses)
{
    const struct
    {
        CRecorderBook::Entry entry;
        const char* problem;
    } cases[] = {
        {{"", "10.0.0.7", 7000, "administrator"}, "name is missing"},
        {{"  ", "10.0.0.7", 7000, "administrator"}, "name is missing"},
        {{"Gate", "", 7000, "administrator"}, "address is missing"},
        {{"Gate", "bad host", 7000, "administrator"}, "no host name or IP address"},
        {{"Gate", "-gate.example", 7000, "administrator"}, "no host name or IP address"},
        {{"Gate", "10.0.0.7", 0, "administrator"}, "from 1 to 65535"},
        {{"Gate", "10.0.0.7", 7000, ""}, "user id is missing"},
        {{"Ga\tte", "10.0.0.7", 7000, "administrator"}, "control character"},
        {{QString(100, u'x'), "10.0.0.7", 7000, "administrator"}, "longer than 99 bytes"},
    };
    for (const auto& c : cases) {
        // An empty string means the entry is accepted. A name of only spaces counts as missing,
        // and 100 characters exceed the 99-byte limit.
        const QString why = CRecorderBook::Problem(c.entry);
        EXPECT_TRUE(why.contains(c.problem)) << c.problem << ": " << why.toStdString();
    }
    // IPv4 and IPv6 addresses, a single-label name and a name with a trailing dot are all
    // accepted.
    for (const char* address : {"10.0.0.7", "::1", "fe80::1", "gate", "gate.example.", "rec-7.site.example"})
        EXPECT_EQ(CRecorderBook::Problem({"Gate", address, 1, "administrator"}), "") << address;
}

TEST_F(RecorderBookTest, ADamagedBookIsRefusedWholeAndKeptAside)
{
    // A valid start that leaves the recorder array open, so the cases after it only add entries
    // and the closing brackets.
    const QByteArray good = R"({"kind":"dvrhost-recorders","version":1,"recorders":[)";
    const struct
    {
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"{\"kind\":\"dvrhost-recorders\",\"vers", "no JSON"},
        {"[1,2]", "no recorder book"},
        {R"({"kind":"dvrconfig-settings","version":1,"recorders":[]})", "no recorder book"},
        {R"({"kind":"dvrhost-recorders","version":2,"recorders":[]})", "another version"},
        {R"({"kind":"dvrhost-recorders","version":1})", "list of recorders is missing"},
        {good + R"({"name":"A","address":"10.0.0.7","port":"7000","user":"u"}]})", "recorder 1: a member"},
        {good + R"({"name":"A","address":"10.0.0.7","user":"u"}]})", "recorder 1: a member"},
        {good + R"({"name":"A","address":"10.0.0.7","port":70000,"user":"u"}]})", "the port"},
        {good + R"({"name":"A","address":"10.0.0.7","port":70.5,"user":"u"}]})", "the port"},
        {good + R"({"name":"A","address":"10.0.0.7","port":7000,"user":"u"},)"
                R"({"name":"B","address":"10.0.0.7","port":7000,"user":"v"}]})", "recorder 2: 10.0.0.7:7000 is already"},
        {good + R"({"name":"A\u0001","address":"10.0.0.7","port":7000,"user":"u"}]})", "control character"},
        {good + R"(7]})", "recorder 1: a member"},
        {QByteArray(CRecorderBook::kMaxFileBytes + 1, ' '), "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Removed each time, so every case checks a ".damaged" file of its own.
        QFile::remove(BookPath() + ".damaged");
        WriteFile(CRecorderBook::kFileName, c.content);
        auto book = OpenBook();
        // The whole book is refused, even when an earlier entry was valid, as in the
        // duplicate-address case.
        EXPECT_EQ(book->Table()->rowCount(), 0);
        EXPECT_TRUE(book->Notice().contains(c.reason)) << book->Notice().toStdString();

        // Written again once the operator adds a recorder; the damaged file is kept beside it.
        prompter.dialogHandlers.push_back(FillRecorder({"Gate", "10.0.0.8", 7000, "administrator"}));
        // Adding a recorder writes a new book and clears the notice. The damaged bytes are kept
        // unchanged beside it.
        book->AddRecorder();
        EXPECT_TRUE(book->Notice().isEmpty());
        EXPECT_EQ(ReadFile(QString(CRecorderBook::kFileName) + ".damaged"), c.content);
        CRecorderBook read(BookPath());
        ASSERT_TRUE(read.Load());
        ASSERT_EQ(read.Entries().size(), 1);
        EXPECT_EQ(read.Entries()[0].address, "10.0.0.8");
    }
}

TEST_F(RecorderBookTest, RefreshTellsReachableStoppedAndUntrustedRecorders)
{
    // Three recorders: one running and pinned, one pinned and then stopped, and one running but
    // never pinned.
    LoopbackRecorder running(16, "Board 16"), stopped(16, "Board 16"), stranger(8, "Board 8");
    running.Start();
    stopped.Start();
    stranger.Start();
    running.Pin(BaseDir());
    stopped.Pin(BaseDir());
    stopped.Stop();
    WriteBook({running.Entry("Gate"), stopped.Entry("Yard"), stranger.Entry("Dock")});

    auto book = OpenBook();
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::Fingerprint).left(23), CKnownRecorders::Fingerprint(Digest(TestIdentity())).left(23));
    EXPECT_EQ(Cell(*book, 2, CRecorderBookWnd::Fingerprint), "not pinned");
    // One password answer is queued for each of the three entries, and the check on the dialogs
    // run expects all three to be asked for.
    for (int i = 0; i < 3; ++i)
        prompter.dialogHandlers.push_back(AnswerPassword());
    QSignalSpy done(book.get(), &CRecorderBookWnd::RefreshFinished);
    book->Refresh();
    // Refresh returns before any answer, showing "checking…" while the work goes on in the
    // background.
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::State), "checking…");
    // The window stays responsive: the answers come while this thread runs its event loop.
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(prompter.dialogsRun, QStringList(3, "CPasswordDlg"));

    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::State), "reachable");
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::Model), "Board 16");
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::Cameras), "16");
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::Version), "2.1.0.15");
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::LastApply), "none");
    // The stopped recorder shows some state other than reachable and no model.
    EXPECT_NE(Cell(*book, 1, CRecorderBookWnd::State), "reachable");
    EXPECT_FALSE(Cell(*book, 1, CRecorderBookWnd::State).isEmpty());
    EXPECT_EQ(Cell(*book, 1, CRecorderBookWnd::Model), "");
    EXPECT_TRUE(Cell(*book, 2, CRecorderBookWnd::State).startsWith("not trusted")) << Cell(*book, 2, CRecorderBookWnd::State).toStdString();

    // The passwords are kept for the window's life: a second refresh asks none,
    // and finds the stopped recorder once it runs again.
    stopped.Start();
    // Stopped recorders listen on their old port when started again, so the second refresh finds
    // this one without asking for any password.
    book->Refresh();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(prompter.dialogsRun.size(), 3);
    EXPECT_EQ(Cell(*book, 1, CRecorderBookWnd::State), "reachable");
}

TEST_F(RecorderBookTest, AWrongPasswordIsAskedAgainAndACancelledOneLeavesTheRestUnchecked)
{
    LoopbackRecorder a(16, "Board 16"), b(16, "Board 16");
    a.Start();
    b.Start();
    a.Pin(BaseDir());
    b.Pin(BaseDir());
    WriteBook({a.Entry("Gate"), b.Entry("Yard")});
    auto book = OpenBook();
    QSignalSpy done(book.get(), &CRecorderBookWnd::RefreshFinished);

    // The first entry gets a wrong password and the second entry's password question is cancelled.
    prompter.dialogHandlers.push_back(AnswerPassword("wrong"));
    prompter.dialogHandlers.push_back([](QDialog*) { return int(QDialog::Rejected); });
    book->Refresh();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_NE(Cell(*book, 0, CRecorderBookWnd::State), "reachable");
    EXPECT_EQ(Cell(*book, 1, CRecorderBookWnd::State), "not checked: no password given");

    // Both are asked again, the first because its password was refused and the second because none
    // was given, for four password dialogs in all.
    prompter.dialogHandlers.push_back(AnswerPassword());
    prompter.dialogHandlers.push_back(AnswerPassword());
    book->Refresh();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(prompter.dialogsRun.size(), 4);
    EXPECT_EQ(Cell(*book, 0, CRecorderBookWnd::State), "reachable");
    EXPECT_EQ(Cell(*book, 1, CRecorderBookWnd::State), "reachable");
}

TEST_F(RecorderBookTest, TrustShowsTheFingerprintAndPinsItOnlyWhenConfirmed)
{
    LoopbackRecorder recorder(16, "Board 16");
    recorder.Start();
    WriteBook({recorder.Entry("Dock")});
    auto book = OpenBook();
    book->Table()->selectRow(0);
    const QString fingerprint = CKnownRecorders::Fingerprint(Digest(TestIdentity()));
    const CKnownRecorders known(BaseDir() + CKnownRecorders::kFileName);

    prompter.answers.push_back(QMessageBox::No);
    // The question comes only after the recorder's certificate has been fetched, so the test waits
    // for the box. A No answer leaves the recorder Unknown.
    book->TrustRecorder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.boxes.size() == 1; }, 10000));
    EXPECT_TRUE(prompter.boxes[0].text.contains(fingerprint)) << prompter.boxes[0].text.toStdString();
    EXPECT_EQ(known.Check(recorder.Peer(), Digest(TestIdentity())), CKnownRecorders::Unknown);

    prompter.answers.push_back(QMessageBox::Yes);
    book->TrustRecorder();
    // After Yes, the pin is written, the cell leaves "not pinned" and its tooltip shows the full
    // fingerprint.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(*book, 0, CRecorderBookWnd::Fingerprint) != "not pinned"; }, 10000));
    EXPECT_EQ(known.Check(recorder.Peer(), Digest(TestIdentity())), CKnownRecorders::Matches);
    EXPECT_EQ(book->Table()->item(0, CRecorderBookWnd::Fingerprint)->toolTip(), fingerprint);

    // Once pinned, it stays as it is.
    book->TrustRecorder();
    ASSERT_EQ(prompter.boxes.size(), 3);
    EXPECT_TRUE(prompter.boxes[2].text.contains("pinned already"));
}

TEST_F(RecorderBookTest, ThePreviewShowsEachRecordersChangesAndWhatItLacks)
{
    LoopbackRecorder big(16, "Board 16"), small(8, "Board 8");
    big.Start();
    small.Start();
    big.Pin(BaseDir());
    small.Pin(BaseDir());
    // The copy comes from the 16-camera recorder and sets camera 12, which the 8-camera recorder
    // lacks.
    const QString copy = WriteCopy(big);
    WriteBook({big.Entry("Gate"), small.Entry("Yard")});
    auto book = OpenBook();
    Tick(*book, 0);
    Tick(*book, 1);
    prompter.dialogHandlers.push_back(AnswerPassword());
    prompter.dialogHandlers.push_back(AnswerPassword());
    CApplyConfigDlg* apply = OpenApply(*book, copy);
    ASSERT_TRUE(apply);
    EXPECT_EQ(prompter.fileDialogs.size(), 1);
    // Leaving unique settings out is the default when the window opens.
    EXPECT_TRUE(apply->LeaveOutUniqueBox()->isChecked());

    const QTreeWidgetItem* onBig = apply->RecorderItem(0);
    const QTreeWidgetItem* onSmall = apply->RecorderItem(1);
    EXPECT_TRUE(onBig->text(CApplyConfigDlg::What).startsWith("Gate (" + big.Peer()));
    const QStringList bigChanges = Children(onBig), smallChanges = Children(onSmall);
    EXPECT_TRUE(bigChanges.contains("Camera position, camera 1")) << bigChanges.join('|').toStdString();
    EXPECT_TRUE(bigChanges.contains("Camera position, camera 12"));
    EXPECT_TRUE(smallChanges.contains("Camera position, camera 1")) << smallChanges.join('|').toStdString();
    EXPECT_FALSE(smallChanges.contains("Camera position, camera 12"));
    // The smaller recorder gets no change for camera 12; instead, one line lists its camera 12
    // settings as skipped.
    EXPECT_EQ(smallChanges.filter("Skipped: Settings of camera 12:").size(), 1) << smallChanges.join('|').toStdString();
    EXPECT_TRUE(bigChanges.filter("Skipped: Settings of camera").isEmpty());
    // The site's name is each recorder's own.
    EXPECT_TRUE(bigChanges.filter("Site name").isEmpty());
    EXPECT_TRUE(apply->LeftOutText().endsWith(": Site name")) << apply->LeftOutText().toStdString();
    // The recorder held no title for camera 1 before, so its Now column is empty and its FromFile
    // column shows the copy's "Gate".
    const QTreeWidgetItem* title = onBig->child(int(bigChanges.indexOf("Camera position, camera 1")));
    EXPECT_EQ(title->text(CApplyConfigDlg::Now), "");
    EXPECT_EQ(title->text(CApplyConfigDlg::FromFile), "Gate");
    EXPECT_TRUE(apply->ApplyButton()->isEnabled());
    EXPECT_FALSE(apply->RetryButton()->isEnabled());

    // Without leaving it out, the file's site name would replace each one's.
    QSignalSpy previewed(apply, &CApplyConfigDlg::PreviewFinished);
    // Clearing the box starts a new preview, which now lists the site name for both recorders.
    apply->LeaveOutUniqueBox()->setChecked(false);
    ASSERT_TRUE(previewed.wait(20000));
    EXPECT_TRUE(Children(apply->RecorderItem(0)).contains("Site name"));
    EXPECT_TRUE(Children(apply->RecorderItem(1)).contains("Site name"));
    EXPECT_EQ(apply->LeftOutText(), "");
    // Nothing was applied by looking.
    EXPECT_EQ(CameraTitle(big.Base(), 0), "");
}

TEST_F(RecorderBookTest, AnApplyThatFailsOnOneRecorderIsTriedAgainThereOnly)
{
    LoopbackRecorder a(16, "Board 16"), b(16, "Board 16"), untrusted(16, "Board 16");
    a.Start();
    b.Start();
    untrusted.Start();
    a.Pin(BaseDir());
    b.Pin(BaseDir());
    const QString copy = WriteCopy(a);
    WriteBook({a.Entry("Gate"), b.Entry("Yard"), untrusted.Entry("Dock")});
    auto book = OpenBook();
    for (int row = 0; row < 3; ++row) {
        Tick(*book, row);
        prompter.dialogHandlers.push_back(AnswerPassword());
    }
    CApplyConfigDlg* apply = OpenApply(*book, copy);
    ASSERT_TRUE(apply);
    // The unpinned recorder is shown as not trusted and is given no changes.
    EXPECT_TRUE(apply->RecorderItem(2)->text(CApplyConfigDlg::State).contains("not trusted"));
    EXPECT_EQ(apply->RecorderItem(2)->childCount(), 0);

    // The operator says No: nothing is applied.
    prompter.answers.push_back(QMessageBox::No);
    apply->Apply();
    EXPECT_FALSE(apply->IsBusy());
    // The question counts only the two trusted recorders, and names the one that cannot take part.
    EXPECT_TRUE(prompter.boxes.last().text.contains("to 2 recorders")) << prompter.boxes.last().text.toStdString();
    EXPECT_TRUE(prompter.boxes.last().text.contains("1 recorder cannot take part"));

    // Stopping one trusted recorder makes it fail while the other is applied.
    b.Stop();
    prompter.answers.push_back(QMessageBox::Yes);
    QSignalSpy applied(apply, &CApplyConfigDlg::ApplyFinished);
    apply->Apply();
    ASSERT_TRUE(applied.wait(30000));
    EXPECT_TRUE(apply->RecorderItem(0)->text(CApplyConfigDlg::State).startsWith("applied at"))
        << apply->RecorderItem(0)->text(CApplyConfigDlg::State).toStdString();
    EXPECT_TRUE(apply->RecorderItem(1)->text(CApplyConfigDlg::State).startsWith("failed at"))
        << apply->RecorderItem(1)->text(CApplyConfigDlg::State).toStdString();
    EXPECT_TRUE(apply->RecorderItem(2)->text(CApplyConfigDlg::State).contains("not trusted"));
    EXPECT_EQ(CameraTitle(a.Base(), 0), "Gate");
    EXPECT_EQ(CameraTitle(b.Base(), 0), "");
    // After an apply, retry is offered for the failure and the leave-out choice can no longer
    // change.
    EXPECT_TRUE(apply->RetryButton()->isEnabled());
    EXPECT_FALSE(apply->LeaveOutUniqueBox()->isEnabled());

    // Again on the failed one only.
    b.Start();
    // The failed recorder listens again on its old port, and only it is applied to again.
    apply->RetryFailed();
    // Not closed while the recorder is being applied to.
    EXPECT_FALSE(apply->close());
    EXPECT_TRUE(prompter.boxes.last().text.contains("being applied to")) << prompter.boxes.last().text.toStdString();
    ASSERT_TRUE(applied.wait(30000));
    EXPECT_TRUE(apply->RecorderItem(1)->text(CApplyConfigDlg::State).startsWith("applied at"))
        << apply->RecorderItem(1)->text(CApplyConfigDlg::State).toStdString();
    EXPECT_TRUE(apply->RecorderItem(0)->text(CApplyConfigDlg::State).startsWith("applied at"));
    EXPECT_EQ(CameraTitle(b.Base(), 0), "Gate");
    EXPECT_FALSE(apply->RetryButton()->isEnabled());

    // The book's refresh shows each recorder's last apply.
    QSignalSpy done(book.get(), &CRecorderBookWnd::RefreshFinished);
    book->Refresh();
    ASSERT_TRUE(done.wait(20000));
    // The status source reports the commits made by the apply, so the book shows them as applied.
    EXPECT_TRUE(Cell(*book, 0, CRecorderBookWnd::LastApply).endsWith("applied")) << Cell(*book, 0, CRecorderBookWnd::LastApply).toStdString();
    EXPECT_TRUE(Cell(*book, 1, CRecorderBookWnd::LastApply).endsWith("applied"));
}

TEST_F(RecorderBookTest, ARecorderThatRefusedThePasswordIsAskedAgainAtTheNextPreview)
{
    LoopbackRecorder recorder(16, "Board 16");
    recorder.Start();
    recorder.Pin(BaseDir());
    const QString copy = WriteCopy(recorder);
    WriteBook({recorder.Entry("Gate")});
    auto book = OpenBook();
    Tick(*book, 0);
    prompter.dialogHandlers.push_back(AnswerPassword("wrong"));
    CApplyConfigDlg* apply = OpenApply(*book, copy);
    ASSERT_TRUE(apply);
    // A refused password leaves the recorder out of the preview, so nothing can be applied.
    EXPECT_TRUE(apply->RecorderItem(0)->text(CApplyConfigDlg::State).startsWith("left out: "));
    EXPECT_FALSE(apply->ApplyButton()->isEnabled());

    prompter.dialogHandlers.push_back(AnswerPassword());
    prompter.fileAnswers.push_back(copy);
    QSignalSpy previewed(apply, &CApplyConfigDlg::PreviewFinished);
    // Choosing the file again runs a new preview, which asks for the recorder's password again.
    apply->ChooseFile();
    ASSERT_TRUE(previewed.wait(20000));
    EXPECT_EQ(prompter.dialogsRun, QStringList(2, "CPasswordDlg"));
    EXPECT_TRUE(Children(apply->RecorderItem(0)).contains("Camera position, camera 1"));
    EXPECT_TRUE(apply->ApplyButton()->isEnabled());
}

TEST_F(RecorderBookTest, AFileThatIsNoSettingsCopyIsRefusedBeforeAnyRecorderIsAsked)
{
    WriteFile("notacopy.json", R"({"kind":"something else","version":1})");
    WriteBook({{"Gate", "127.0.0.1", 1, "administrator"}});
    auto book = OpenBook();
    Tick(*book, 0);
    prompter.dialogHandlers.push_back(AnswerPassword());
    // The file is checked first, so no preview starts and the recorder's row says no copy was
    // chosen.
    CApplyConfigDlg* apply = OpenApply(*book, PathInBase("notacopy.json"));
    ASSERT_TRUE(apply);
    EXPECT_FALSE(apply->IsBusy());
    EXPECT_TRUE(apply->FileProblem().contains("no settings copy")) << apply->FileProblem().toStdString();
    EXPECT_FALSE(apply->ApplyButton()->isEnabled());
    EXPECT_EQ(apply->RecorderItem(0)->text(CApplyConfigDlg::State), "no settings copy chosen");
}

TEST_F(RecorderBookTest, EveryControlHasANameAndTakesFocus)
{
    WriteBook({{"Gate", "127.0.0.1", 1, "administrator"}});
    auto book = OpenBook();
    Tick(*book, 0);
    prompter.dialogHandlers.push_back(AnswerPassword());
    book->ApplyConfiguration();
    // An empty entry with a check that refuses nothing is enough to build the dialog.
    CRecorderEditDlg edit({}, [](const CRecorderBook::Entry&) { return QString(); });
    CPasswordDlg password("administrator", "Gate");
    for (QWidget* window : {static_cast<QWidget*>(book.get()), static_cast<QWidget*>(book->ApplyWindow()),
                            static_cast<QWidget*>(&edit), static_cast<QWidget*>(&password)}) {
        ASSERT_TRUE(window);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Only buttons, line edits, spin boxes and item views are checked.
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w) &&
                !qobject_cast<QAbstractItemView*>(w))
                continue;
            // For example, the line edit inside a spin box is checked through the spin box itself.
            if (qobject_cast<QAbstractItemView*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                continue;  // an item view's or a spin box's own parts
            EXPECT_FALSE(w->accessibleName().isEmpty()) << window->windowTitle().toStdString() << ": " << w->metaObject()->className();
            EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->accessibleName().toStdString();
        }
    }
}

} // namespace
