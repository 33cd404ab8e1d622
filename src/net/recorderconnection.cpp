#include "net/recorderconnection.h"

#include "net/recorderserver.h"

#include <QMutexLocker>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace {

using P = CRemoteProtocol;

constexpr qint64 kReadBuffer = 1 << 20;

bool Has(const std::array<uint32_t, 4>& mask, int camera)
{
    return camera >= 0 && camera < 128 && (mask[size_t(camera / 32)] >> (camera % 32) & 1u);
}

void Set(std::array<uint32_t, 4>& mask, int camera, bool on)
{
    uint32_t& word = mask[size_t(camera / 32)];
    const uint32_t bit = 1u << (camera % 32);
    word = on ? word | bit : word & ~bit;
}

} // namespace

CRecorderConnection::CRecorderConnection(CRecorderServer& server, QSslSocket* socket)
    : QObject(&server), m_Server(server), m_pSocket(socket), m_pLoginTimer(new QTimer(this))
{
    m_pSocket->setParent(this);
    m_pSocket->setReadBufferSize(kReadBuffer);
    m_pSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_strAddress = m_pSocket->peerAddress().toString();
    // Before a login only the login itself may be of any size worth speaking of.
    m_Reader.SetLimit([this](uint16_t type) -> int64_t {
        const int64_t limit = P::PayloadLimit(type);
        return m_eState == LoggedIn || limit < 0 ? limit : std::min<int64_t>(limit, P::kMaxPreLoginPayload);
    });

    m_pLoginTimer->setSingleShot(true);
    connect(m_pLoginTimer, &QTimer::timeout, this, &CRecorderConnection::Close);
    m_pLoginTimer->start(server.GetOptions().loginTimeoutMs);

    connect(m_pSocket, &QSslSocket::encrypted, this, [this] {
        if (m_eState == Handshake)
            m_eState = AwaitLogin;
        OnReadyRead();
    });
    connect(m_pSocket, &QSslSocket::readyRead, this, &CRecorderConnection::OnReadyRead);
    connect(m_pSocket, &QSslSocket::disconnected, this, &CRecorderConnection::Close);
    connect(m_pSocket, &QSslSocket::errorOccurred, this, &CRecorderConnection::Close);
    connect(m_pSocket, &QSslSocket::sslErrors, this, &CRecorderConnection::Close);
    m_pSocket->startServerEncryption();
}

CRecorderConnection::~CRecorderConnection()
{
    m_Server.Remove(this);
}

bool CRecorderConnection::WantsCamera(int camera) const
{
    return m_eState == LoggedIn && Has(m_CamMask, camera);
}

void CRecorderConnection::Close()
{
    if (m_eState == Closing)
        return;
    m_eState = Closing;
    m_pLoginTimer->stop();
    m_Server.Remove(this);
    // What was queued (a refusal, say) still goes out before the connection ends.
    if (m_pSocket->state() == QAbstractSocket::ConnectedState && m_pSocket->bytesToWrite() > 0) {
        connect(m_pSocket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        QTimer::singleShot(2000, this, &QObject::deleteLater);
        m_pSocket->disconnectFromHost();
    } else {
        m_pSocket->abort();
        deleteLater();
    }
}

void CRecorderConnection::OnReadyRead()
{
    if (m_eState == Handshake || m_eState == Closing)
        return;
    for (;;) {
        // One login at a time: further requests wait in the socket until its answer.
        if (m_eState == Checking)
            return;
        const CFrameReader::Result r = m_Reader.Read(*m_pSocket);
        if (r == CFrameReader::NeedMore)
            return;
        if (r == CFrameReader::Invalid) {
            Close();
            return;
        }
        Handle(m_Reader.Take());
        if (m_eState == Closing)
            return;
    }
}

void CRecorderConnection::Reply(uint16_t type, uint32_t id, const QByteArray& payload)
{
    m_pSocket->write(P::Encode(type, id, payload));
}

void CRecorderConnection::ReplyStatus(uint32_t id, uint32_t status, uint16_t type)
{
    Reply(type ? type : uint16_t(P::Status), id, P::Writer().U32(status).Data());
}

void CRecorderConnection::Handle(CRemoteProtocol::Message message)
{
    if (message.type == P::Login) {
        if (m_eState != AwaitLogin) {
            ReplyStatus(message.id, P::BadRequest, P::LoginReply);
            Close();
            return;
        }
        HandleLogin(message);
        return;
    }
    if (m_eState != LoggedIn) {
        ReplyStatus(message.id, P::NotLoggedIn);
        return;
    }
    switch (message.type) {
    case P::BoardInfo: {
        static_assert(sizeof(tagHwInfo) == 15 * 4);
        uint32_t fields[15];
        std::memcpy(fields, &m_Server.m_HwInfo, sizeof fields);
        P::Writer w;
        w.U32(P::Ok);
        for (uint32_t f : fields)
            w.U32(f);
        Reply(P::BoardInfoReply, message.id, w.Data());
        break;
    }
    case P::GetFile:
        HandleGet(message);
        break;
    case P::PutFile:
        HandlePut(message);
        break;
    case P::DeleteFile:
        HandleDelete(message);
        break;
    case P::Apply: {
        uint32_t mask = 0;
        if (!P::ReadApply(message.payload, mask)) {
            ReplyStatus(message.id, P::BadRequest);
            break;
        }
        // The recorder has reloaded by the time the client hears back.
        emit m_Server.ConfigApplied(m_strUser, mask);
        ReplyStatus(message.id, P::Ok);
        break;
    }
    case P::CamMask:
        HandleCamMask(message);
        break;
    default:
        ReplyStatus(message.id, P::BadRequest);
        break;
    }
}

void CRecorderConnection::HandleLogin(const CRemoteProtocol::Message& message)
{
    QString user, password, client;
    if (!P::ReadLogin(message.payload, user, password, client)) {
        ReplyStatus(message.id, P::BadRequest, P::LoginReply);
        Close();
        return;
    }
    m_eState = Checking;
    const int delay = m_Server.m_Throttle.DelayMs(m_strAddress, user);
    const uint32_t id = message.id;
    QTimer::singleShot(delay, this, [this, id, user, password, client] {
        QPointer<CRecorderConnection> self(this);
        CRecorderServer* server = &m_Server;
        const QString base = m_Server.GetOptions().baseDir;
        m_Server.m_LoginPool.start([self, server, base, id, user, password, client] {
            bool ok;
            {
                QMutexLocker lock(&server->m_UserFileLock);
                ok = CRecorderServer::CheckLogin(base, user, password);
            }
            QMetaObject::invokeMethod(server, [self, id, user, client, ok] {
                if (self)
                    self->FinishLogin(id, user, client, ok);
            }, Qt::QueuedConnection);
        });
    });
}

void CRecorderConnection::FinishLogin(uint32_t id, const QString& user, const QString& client, bool ok)
{
    if (m_eState != Checking)
        return;
    if (!ok) {
        m_Server.m_Throttle.Failed(m_strAddress, user);
        emit m_Server.LoginRefused(user, m_strAddress);
        ReplyStatus(id, P::LoginRefused, P::LoginReply);
        Close();
        return;
    }
    m_Server.m_Throttle.Succeeded(user);
    m_pLoginTimer->stop();
    m_eState = LoggedIn;
    m_strUser = user;
    emit m_Server.LoggedIn(user, m_strAddress, client);
    ReplyStatus(id, P::Ok, P::LoginReply);
    // Requests that arrived during the check.
    QTimer::singleShot(0, this, &CRecorderConnection::OnReadyRead);
}

void CRecorderConnection::HandleGet(const CRemoteProtocol::Message& message)
{
    P::FileName name;
    if (!P::ReadFileName(message.payload, name)) {
        ReplyStatus(message.id, P::BadRequest, P::GetFileReply);
        return;
    }
    const auto entry = CRemoteFileTable::Resolve(name.folder, name.file, CRemoteFileTable::Get);
    if (!entry) {
        ReplyStatus(message.id, P::BadName, P::GetFileReply);
        return;
    }
    QByteArray data;
    const P::StatusCode status = CRemoteFileTable::Load(m_Server.GetOptions().baseDir, *entry, data);
    if (status != P::Ok) {
        ReplyStatus(message.id, status, P::GetFileReply);
        return;
    }
    Reply(P::GetFileReply, message.id, P::Writer().U32(P::Ok).Bytes(data).Data());
}

void CRecorderConnection::HandlePut(const CRemoteProtocol::Message& message)
{
    P::FileName name;
    QByteArrayView data;
    if (!P::ReadPutFile(message.payload, name, data)) {
        ReplyStatus(message.id, P::BadRequest);
        return;
    }
    const auto entry = CRemoteFileTable::Resolve(name.folder, name.file, CRemoteFileTable::Put);
    if (!entry) {
        ReplyStatus(message.id, P::BadName);
        return;
    }
    const QString base = m_Server.GetOptions().baseDir;
    P::StatusCode status;
    if (entry->kind == CRemoteFileTable::UserDatabase) {
        QMutexLocker lock(&m_Server.m_UserFileLock);
        status = CRemoteFileTable::Store(base, *entry, data);
    } else {
        status = CRemoteFileTable::Store(base, *entry, data);
    }
    if (status == P::Ok && entry->kind == CRemoteFileTable::SpecialDay)
        CRemoteFileTable::RefreshList(base, CRemoteFileTable::SpecialDayList);
    if (status == P::Ok)
        emit m_Server.FileStored(m_strUser, entry->folder, entry->file, entry->kind);
    ReplyStatus(message.id, status);
}

void CRecorderConnection::HandleDelete(const CRemoteProtocol::Message& message)
{
    P::FileName name;
    if (!P::ReadFileName(message.payload, name)) {
        ReplyStatus(message.id, P::BadRequest);
        return;
    }
    const auto entry = CRemoteFileTable::Resolve(name.folder, name.file, CRemoteFileTable::Delete);
    if (!entry) {
        ReplyStatus(message.id, P::BadName);
        return;
    }
    const QString base = m_Server.GetOptions().baseDir;
    const P::StatusCode status = CRemoteFileTable::Remove(base, *entry);
    if (status == P::Ok) {
        CRemoteFileTable::RefreshList(base, entry->kind == CRemoteFileTable::SpecialDay ? CRemoteFileTable::SpecialDayList
                                                                                         : CRemoteFileTable::LogList);
    }
    if (status == P::Ok)
        emit m_Server.FileRemoved(m_strUser, entry->folder, entry->file, entry->kind);
    ReplyStatus(message.id, status);
}

void CRecorderConnection::HandleCamMask(const CRemoteProtocol::Message& message)
{
    std::array<uint32_t, 4> mask{};
    uint32_t stream = 0;
    if (!P::ReadCamMask(message.payload, mask, stream)) {
        ReplyStatus(message.id, P::BadRequest);
        return;
    }
    const std::array<uint32_t, 4> before = m_CamMask;
    m_CamMask = mask;
    for (int camera = 0; camera < 128; ++camera) {
        if (Has(mask, camera) && !Has(before, camera)) {
            Set(m_WaitKey, camera, true);
            emit m_Server.CameraWanted(camera);
        }
    }
    ReplyStatus(message.id, P::Ok);
}

void CRecorderConnection::SendFrame(int camera, const QByteArray& message, bool keyFrame)
{
    if (m_eState != LoggedIn)
        return;
    if (Has(m_WaitKey, camera) && !keyFrame)
        return;
    if (m_pSocket->bytesToWrite() > m_Server.GetOptions().maxQueuedVideoBytes) {
        // A skipped frame breaks the chain of frames that refer to it.
        Set(m_WaitKey, camera, true);
        return;
    }
    Set(m_WaitKey, camera, false);
    m_pSocket->write(message);
}
