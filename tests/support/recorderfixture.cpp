/*
 * Support code for recorder tests. It prepares user and settings files in the stores' own formats,
 * two distinct certificate identities, and a fixture that runs a CRecorderServer on its own
 * thread. The fixture logs the server's signals as text lines and calls into the server only
 * through blocking queued calls. RawClient speaks the wire protocol directly over TLS, matching
 * replies to requests by id. The rest are helpers for comparing byte images and a list of folder
 * and file names that step outside their folder or are otherwise not plain names.
 */
#include "recorderfixture.h"

#include "net/framereader.h"
#include "net/knownrecorders.h"
#include "net/remoteconnectinfo.h"
#include "store/configdatabase.h"
#include "store/userdatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QTest>

#include <openssl/evp.h>
#include <sqlite3.h>

namespace {

// A hash in the store's own form, but cheap: tests log in often, and the
// cost of a real hash is not what they are about.
QString CheapHash(const QString& password)
{
    // A fixed 16-byte salt makes every hash of the same password identical across runs.
    const QByteArray salt = QByteArray("test-salt-000000");
    QByteArray key(32, Qt::Uninitialized);
    const QByteArray secret = password.toUtf8();
    // scrypt with N = 256 (ln=8 in the string, since 2^8 = 256), r = 8 and p = 1; maxmem 0 leaves
    // OpenSSL's default limit. EVP_PBE_scrypt returns 1 on success.
    EXPECT_EQ(EVP_PBE_scrypt(secret.constData(), size_t(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                             size_t(salt.size()), 256, 8, 1, 0, reinterpret_cast<unsigned char*>(key.data()), size_t(key.size())), 1);
    const auto b64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;
    // Salt and key are encoded in base64 without trailing '=', in the $scrypt$ form the string
    // spells out.
    return QStringLiteral("$scrypt$ln=8,r=8,p=1$%1$%2").arg(QString::fromLatin1(salt.toBase64(b64)), QString::fromLatin1(key.toBase64(b64)));
}

CRecorderCertificate NewIdentity()
{
    // The folder is empty, so LoadOrCreate has nothing to load; the folder is removed when the
    // function returns.
    QTemporaryDir dir;
    CRecorderCertificate c;
    QString why;
    EXPECT_TRUE(c.LoadOrCreate(dir.path(), &why)) << why.toStdString();
    return c;
}

} // namespace

QByteArray TestUserFile()
{
    // Built once per process and reused by every test, so the database work and hashing run only
    // once.
    static const QByteArray file = [] {
        QTemporaryDir dir;
        const QString base = dir.path() + u'/';
        struct { const char* id; const char* password; const char* group; const char* rights; } rows[] = {
            {"administrator", "admin-pw", "Administrators", "01ff"},
            {"operator", "op-pw", "Users", "0004"},
            {"viewer", "view-pw", "Users", "0041"},
        };
        {
            CUserDatabase users;
            EXPECT_TRUE(users.OpenUserDB(base));
            users.BeginTran();
            for (const auto& r : rows) {
                // Each user gets the rows for codes 900001, 900003 and 900004 through the store
                // itself, keyed by the user id.
                users.SaveModData("900001", r.id, r.id);
                users.SaveModData("900003", r.id, r.group);
                users.SaveModData("900004", r.id, r.rights);
            }
            users.AppayAll();
            users.CommitTran();
        }
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((base + "config/User.dat").toUtf8(), &db), SQLITE_OK);
        for (const auto& r : rows) {
            sqlite3_stmt* stmt = nullptr;
            // The password row (code 900002) is written straight into the current table, so it
            // holds the cheap hash exactly as CheapHash made it.
            sqlite3_prepare_v2(db, "INSERT INTO current(user_id, code, value) VALUES(?1, '900002', ?2)", -1, &stmt, nullptr);
            const QByteArray hash = CheapHash(r.password).toUtf8();
            // SQLITE_STATIC suits the id, a string literal that outlives the statement; the hash
            // is bound as SQLITE_TRANSIENT so SQLite keeps its own copy.
            sqlite3_bind_text(stmt, 1, r.id, -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, hash.constData(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        QFile f(base + "config/User.dat");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    return file;
}

QByteArray TestSettingsFile(const QString& title)
{
    QTemporaryDir d;
    // Camera 1's title is code 000004 at index 1, the same value TitleIn reads back.
    EXPECT_TRUE(StoreSettings(d.path() + '/', {{"000004", 1, title}}));
    QFile f(d.path() + "/config/config.dat");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QString TitleIn(const QString& baseDir)
{
    CConfigDatabase db;
    QString title;
    // "<unreadable>" stands for both a store that will not open and a missing title, so a
    // comparison with any real title fails.
    if (!db.OpenConfigDB(baseDir) || !db.GetModData("000004", 1, title))
        return "<unreadable>";
    return title;
}

bool StoreSettings(const QString& baseDir, std::initializer_list<StoredSetting> values)
{
    CConfigDatabase db;
    // Returns false only when the store will not open; the results of the individual saves are not
    // checked.
    if (!db.OpenConfigDB(baseDir))
        return false;
    db.BeginTran();
    for (const StoredSetting& s : values)
        db.SaveModData(QString::fromLatin1(s.code), s.index, s.value, QString());
    db.AppayAll();
    db.CommitTran();
    return true;
}

const CRecorderCertificate& TestIdentity()
{
    // TestIdentity and OtherIdentity are built by separate calls, each in a new empty folder, so
    // the two certificates differ; each is made on first use and kept.
    static const CRecorderCertificate identity = NewIdentity();
    return identity;
}

const CRecorderCertificate& OtherIdentity()
{
    static const CRecorderCertificate identity = NewIdentity();
    return identity;
}

QByteArray Digest(const CRecorderCertificate& identity)
{
    // A SHA-256 digest of the certificate, the value StartServer pins for the local recorder.
    return identity.Certificate().digest(QCryptographicHash::Sha256);
}

void TrustEveryRecorder(const CExtClientMgr::TrustQuestion&, const CClientLink::PendingPtr& answer)
{
    // Answers every trust question with yes and no failure.
    answer->Complete({true, CClientLink::NoFailure, {}, {}});
}

void RecorderFixture::SetUp()
{
    CoreFixture::SetUp();
    ASSERT_TRUE(m_Parent.isValid());
    QDir().mkpath(RecorderBase() + "config");
    // Every test starts with the three users from TestUserFile in the recorder's config folder.
    WriteRecorderFile("config/User.dat", TestUserFile());
    m_Board.cameraCount = 16;
    m_Board.boardModel = 0x11216;
    m_Board.videoStandard = 2;
}

void RecorderFixture::TearDown()
{
    StopServer();
}

void RecorderFixture::StopServer()
{
    // Returns at once when no server is running, so a test that has already stopped it can reach
    // TearDown without harm.
    if (!m_pServerContext)
        return;
    // The server and its context live on the server thread and are deleted there. The caller
    // blocks until they are gone, and only then stops the thread.
    QMetaObject::invokeMethod(m_pServerContext, [this] {
        delete m_pServer;
        delete m_pServerContext;
    }, Qt::BlockingQueuedConnection);
    m_pServer = nullptr;
    m_pServerContext = nullptr;
    m_ServerThread.quit();
    m_ServerThread.wait();
}

CRecorderServer::Options RecorderFixture::FastOptions()
{
    CRecorderServer::Options options;
    // Short login throttling delays (300 ms first, at most 1200 ms) and a 5 s login timeout keep
    // tests fast.
    options.throttle.firstDelayMs = 300;
    options.throttle.maxDelayMs = 1200;
    options.loginTimeoutMs = 5000;
    return options;
}

void RecorderFixture::StartServer(CRecorderServer::Options options, Pin pin)
{
    options.baseDir = RecorderBase();
    // The thread is started before the context is moved to it, since the blocking call below needs
    // a running event loop.
    m_ServerThread.start();
    m_pServerContext = new QObject;
    m_pServerContext->moveToThread(&m_ServerThread);
    bool listening = false;
    // BlockingQueuedConnection makes this thread wait, so the lambda may capture options and
    // listening by reference. The server is created on the server thread and so lives there.
    QMetaObject::invokeMethod(m_pServerContext, [&] {
        m_pServer = new CRecorderServer(options);
        m_pServer->SetIdentity(m_pIdentity->Key(), m_pIdentity->Certificate());
        m_pServer->SetBoardInfo(m_Board);
        auto log = [this](const QString& line) {
            // Signals arrive on the server thread while tests read Events on their own thread,
            // hence the lock.
            QMutexLocker lock(&m_EventLock);
            m_Events << line;
        };
        QObject::connect(m_pServer, &CRecorderServer::LoggedIn, [log](const QString& user, const QString& address, const QString& client) {
            log("login " + user + ' ' + address + ' ' + client);
        });
        QObject::connect(m_pServer, &CRecorderServer::LoginRefused, [log](const QString& user) { log("refused " + user); });
        QObject::connect(m_pServer, &CRecorderServer::FileStored, [log](const QString&, const QString& folder, const QString& file) {
            log("stored " + folder + '/' + file);
        });
        QObject::connect(m_pServer, &CRecorderServer::FileRemoved, [log](const QString&, const QString& folder, const QString& file) {
            log("removed " + folder + '/' + file);
        });
        QObject::connect(m_pServer, &CRecorderServer::ConfigApplied, [log](const QString& user, quint32 mask) {
            log("applied " + user + ' ' + QString::number(mask, 16));
        });
        QObject::connect(m_pServer, &CRecorderServer::Committed, [log](const QString& user, const QStringList& stored, const QStringList& removed) {
            log("committed " + user + ' ' + QString::number(stored.size() + removed.size()));
        });
        QObject::connect(m_pServer, &CRecorderServer::CommitFailed, [log](const QString& user) { log("commit failed " + user); });
        QObject::connect(m_pServer, &CRecorderServer::CameraWanted, [log](int camera) { log("wanted " + QString::number(camera)); });
        listening = m_pServer->listen(QHostAddress::LocalHost, m_nPort);
        // If m_nPort was 0, the system picks a free port; it is read back for clients and for
        // pinning.
        m_nPort = m_pServer->serverPort();
    }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(listening);
    if (pin == Pin::Pinned)
        CKnownRecorders(ClientBase() + CKnownRecorders::kFileName)
            .Remember(CKnownRecorders::PeerName("127.0.0.1", m_nPort), Digest(*m_pIdentity));
}

void RecorderFixture::OnServer(const std::function<void(CRecorderServer&)>& f)
{
    // Runs f on the server thread and waits for it; StartServer must have run first, since the
    // context pointer is null until then.
    QMetaObject::invokeMethod(m_pServerContext, [&] { f(*m_pServer); }, Qt::BlockingQueuedConnection);
}

void RecorderFixture::PushFrame(int camera, int width, int height, int codec, bool keyFrame, const QByteArray& data)
{
    OnServer([&](CRecorderServer& s) { s.PushFrame(camera, width, height, codec, keyFrame, data); });
}

bool RecorderFixture::IsCameraWanted(int camera)
{
    bool wanted = false;
    OnServer([&](CRecorderServer& s) { wanted = s.IsCameraWanted(camera); });
    return wanted;
}

QStringList RecorderFixture::Events(const QString& prefix) const
{
    QMutexLocker lock(&m_EventLock);
    QStringList matching;
    // Matches by prefix: with mask 0x1f, a ConfigApplied for administrator logs "applied
    // administrator 1f", which Events("applied ") returns.
    for (const QString& e : m_Events) {
        if (e.startsWith(prefix))
            matching << e;
    }
    return matching;
}

void RecorderFixture::WriteRecorderFile(const QString& rel, const QByteArray& data) const
{
    const QString path = RecorderBase() + rel;
    // Creates any missing folders on the way, so rel may name a subfolder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray RecorderFixture::ReadFile(const QString& path) const
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

_CONNECTINFO RecorderFixture::Record(const QString& user, const QString& password) const
{
    CRemoteConnectInfo info;
    info.address = "127.0.0.1";
    info.port = Port();
    info.user = user;
    info.password = password;
    info.clientName = "test client";
    info.connectTimeoutMs = 5000;
    info.requestTimeoutMs = 5000;
    _CONNECTINFO record;
    // The connection details are filled in as CRemoteConnectInfo and then converted into the
    // _CONNECTINFO record form.
    info.ToRecord(record);
    return record;
}

bool RawClient::Connect(quint16 port, const QString& from)
{
    QSslConfiguration config = m_Socket.sslConfiguration();
    // VerifyNone accepts whatever certificate the test server presents, so this client never
    // raises a trust question.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_Socket.setSslConfiguration(config);
    // A non-empty from binds to that local address on any port, so the server sees the connection
    // coming from there.
    if (!from.isEmpty() && !m_Socket.bind(QHostAddress(from), 0))
        return false;
    m_Socket.connectToHostEncrypted("127.0.0.1", port);
    // Waits up to 5 s until the handshake ends either way; only an encrypted socket counts as
    // connected.
    QTest::qWaitFor([this] { return m_Socket.isEncrypted() || m_Socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    return m_Socket.isEncrypted();
}

uint32_t RawClient::Send(uint16_t type, const QByteArray& payload)
{
    // Ids count up per client, and the returned id is what Wait matches the reply against.
    const uint32_t id = m_nNextId++;
    m_Socket.write(CRemoteProtocol::Encode(type, id, payload));
    return id;
}

CRemoteProtocol::Message RawClient::Wait(uint32_t id, int timeoutMs)
{
    // A reply that arrived while waiting for another id is handed out here without touching the
    // socket.
    if (m_Early.contains(id))
        return m_Early.take(id);
    QElapsedTimer timer;
    timer.start();
    // The time left is recomputed after each message, so replies to other ids do not stretch the
    // total beyond timeoutMs.
    for (qint64 left = timeoutMs; left > 0; left = timeoutMs - timer.elapsed()) {
        CRemoteProtocol::Message m = Next(int(left));
        if (m.type == 0)
            break;  // nothing more came, or the connection ended
        if (m.id == id)
            return m;
        // A reply to another request is kept so a later Wait for its id finds it.
        m_Early.insert(m.id, std::move(m));
    }
    return {};
}

CRemoteProtocol::Message RawClient::Next(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Polls the reader every 5 ms. It stops on an invalid stream or a lost connection, and on
    // timeout it returns an empty message, which Wait takes as the end.
    while (timer.elapsed() < timeoutMs) {
        const CFrameReader::Result r = m_Reader.Read(m_Socket);
        if (r == CFrameReader::Invalid)
            break;
        if (r == CFrameReader::Ready) {
            CRemoteProtocol::Message m = m_Reader.Take();
            // Video frames are skipped so pushed frames do not hide the replies a test waits for.
            if (m.type != CRemoteProtocol::Frame)
                return m;
            continue;
        }
        if (m_Socket.state() != QAbstractSocket::ConnectedState)
            break;
        QTest::qWait(5);
    }
    return {};
}

uint32_t RawClient::Status(const CRemoteProtocol::Message& reply)
{
    CRemoteProtocol::Reader r(reply.payload);
    // The status starts at all ones rather than zero, and that value remains if the read leaves it
    // unset.
    uint32_t status = 0xffffffff;
    r.U32(status);
    return status;
}

bool RawClient::Login(const QString& user, const QString& password)
{
    // Sends user, password and the client name "raw". Success needs both a LoginReply and a status
    // of Ok; any other reply counts as failure.
    const auto reply = Call(CRemoteProtocol::Login, CRemoteProtocol::Writer().Text(user).Text(password).Text("raw").Data());
    return reply.type == CRemoteProtocol::LoginReply && Status(reply) == CRemoteProtocol::Ok;
}

bool RawClient::WaitClosed(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_Socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

double MeanDifference(const QByteArray& a, const QByteArray& b)
{
    // A size mismatch or empty input gives 1e9, which fails any threshold a test compares against.
    if (a.size() != b.size() || a.isEmpty())
        return 1e9;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    // The mean absolute difference per byte: for {0, 10} and {4, 10} it is (4 + 0) / 2 = 2.
    return sum / double(a.size());
}

const QList<std::pair<QString, QString>>& TraversalNames()
{
    // Pairs of folder and file name: parent steps, absolute and drive paths, separators of either
    // kind, empty and dot names, a hidden name and a trailing newline, each in the file or the
    // folder part.
    static const QList<std::pair<QString, QString>> names = {
        {"config", "../config.dat"},
        {"config", "..\\config.dat"},
        {"config", "/etc/passwd"},
        {"config", "C:\\config.dat"},
        {"config", "C:config.dat"},
        {"config", "config.dat/"},
        {"config", "sub/config.dat"},
        {"config", "."},
        {"config", ".."},
        {"config", ""},
        {"config", ".config.dat"},
        {"config", "config.dat\n"},
        {"../config", "config.dat"},
        {"config/..", "config.dat"},
        {"/config", "config.dat"},
        {"..", "config.dat"},
        {"", "config.dat"},
        {"Specialday", "../../2024-01-01.ss"},
        {"Specialday", "2024-01-01.ss/.."},
        {"Specialday", "../2024-01-01.ss"},
        {"LOG", "..\\..\\20240101.log"},
        {"LOG/../config", "config.dat"},
        {"LOG", "../LOG/20240101.log"},
    };
    return names;
}
