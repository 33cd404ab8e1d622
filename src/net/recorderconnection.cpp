/*
 * Drives one client connection through the states Handshake, AwaitLogin, Checking, Admitted and
 * Ending. The socket's encrypted signal opens AwaitLogin, and OnReadyRead then pulls whole frames
 * through m_Reader and passes each to Handle, which dispatches by type to the Handle* methods;
 * every answer is queued with Reply or ReplyStatus. A login goes to the shared login checker and
 * is answered in FinishLogin, and no further frame is read meanwhile. Reading also pauses while
 * more than maxQueuedReplyBytes wait to be sent, and OnWritten resumes it. Close is the one way
 * out: it marks Ending, drops any staged set, emits Closing and schedules deletion.
 */
#include "net/recorderconnection.h"

#include "net/applystaging.h"
#include "net/loginchecker.h"
#include "net/remotefiletable.h"

#include <QMutexLocker>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

using P = CRemoteProtocol;

// Caps what the socket buffers unread at 1 MiB (1 << 20); beyond that the data stays with the
// operating system and TCP flow control.
constexpr qint64 kReadBuffer = 1 << 20;

// Bit camera % 32 of word camera / 32, e.g. camera 37 is bit 5 of word 1; a negative camera or one
// of 128 and above reads as not set.
bool Has(const std::array<uint32_t, 4>& mask, int camera)
{
    return camera >= 0 && camera < 128 && (mask[size_t(camera / 32)] >> (camera % 32) & 1u);
}

// Expects camera in 0..127, as the word index is not checked here; SendFrame reaches it from
// PushFrame only for cameras that Has accepted.
void Set(std::array<uint32_t, 4>& mask, int camera, bool on)
{
    uint32_t& word = mask[size_t(camera / 32)];
    const uint32_t bit = 1u << (camera % 32);
    word = on ? word | bit : word & ~bit;
}

} // namespace

CRecorderConnection::CRecorderConnection(const Context& context, QSslSocket* socket, QObject* parent)
    : QObject(parent), m_Context(context), m_pSocket(socket), m_pLoginTimer(new QTimer(this))
{
    // Parenting the socket to the connection makes it deleted together with the connection.
    m_pSocket->setParent(this);
    m_pSocket->setReadBufferSize(kReadBuffer);
    m_pSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_strAddress = m_pSocket->peerAddress().toString();
    // Before a login only the login itself may be of any size worth speaking of.
    m_Reader.SetLimit([this](uint16_t type) -> int64_t {
        // A negative limit is passed on unchanged; any other is cut to kMaxPreLoginPayload until
        // the state is Admitted, and is looked up at each frame, so admission lifts the cap at
        // once.
        const int64_t limit = P::PayloadLimit(type);
        return m_eState == Admitted || limit < 0 ? limit : std::min<int64_t>(limit, P::kMaxPreLoginPayload);
    });

    m_pLoginTimer->setSingleShot(true);
    connect(m_pLoginTimer, &QTimer::timeout, this, &CRecorderConnection::Close);
    // Runs from construction, so the handshake and the login share one deadline; only
    // FinishLogin's admission and Close stop it.
    m_pLoginTimer->start(m_Context.loginTimeoutMs);

    connect(m_pSocket, &QSslSocket::encrypted, this, [this] {
        if (m_eState == Handshake)
            m_eState = AwaitLogin;
        // OnReadyRead ignores data during Handshake, so bytes that arrived with the handshake are
        // read here.
        OnReadyRead();
    });
    connect(m_pSocket, &QSslSocket::readyRead, this, &CRecorderConnection::OnReadyRead);
    connect(m_pSocket, &QSslSocket::encryptedBytesWritten, this, &CRecorderConnection::OnWritten);
    // Each of these failure signals ends in Close, whose Ending guard turns repeated calls into
    // no-ops.
    connect(m_pSocket, &QSslSocket::disconnected, this, &CRecorderConnection::Close);
    connect(m_pSocket, &QSslSocket::errorOccurred, this, &CRecorderConnection::Close);
    connect(m_pSocket, &QSslSocket::sslErrors, this, &CRecorderConnection::Close);
    // Started only after every signal is connected, so no handshake signal can be missed.
    m_pSocket->startServerEncryption();
}

CRecorderConnection::~CRecorderConnection() = default;

bool CRecorderConnection::WantsCamera(int camera) const
{
    return m_eState == Admitted && Has(m_CamMask, camera);
}

void CRecorderConnection::Close()
{
    // abort and disconnectFromHost can emit disconnected again, which calls back here; the guard
    // stops that second run.
    if (m_eState == Ending)
        return;
    m_eState = Ending;
    m_pLoginTimer->stop();
    m_pStaging.reset();
    // Emitted before any deletion, so the server drops this connection from its lists while it
    // still exists.
    emit Closing();
    // What was queued (a refusal, say) still goes out before the connection ends.
    if (m_pSocket->state() == QAbstractSocket::ConnectedState && Queued() > 0) {
        // Whichever comes first, the peer's disconnect or the 2000 ms timer, deletes the
        // connection, so a peer that never reads cannot keep it alive.
        connect(m_pSocket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        QTimer::singleShot(2000, this, &QObject::deleteLater);
        m_pSocket->disconnectFromHost();
    } else {
        // Nothing left to send: the socket is dropped at once rather than closed in order.
        m_pSocket->abort();
        deleteLater();
    }
}

qint64 CRecorderConnection::Queued() const
{
    // Plain bytes not yet encrypted plus encrypted bytes not yet sent.
    return m_pSocket->bytesToWrite() + m_pSocket->encryptedBytesToWrite();
}

void CRecorderConnection::OnWritten()
{
    // readyRead fires only for new data, so requests already buffered would stay unread after the
    // queue drains if this did not restart reading.
    if (m_bHeld && Queued() <= m_Context.maxQueuedReplyBytes) {
        m_bHeld = false;
        OnReadyRead();
    }
}

void CRecorderConnection::OnReadyRead()
{
    if (m_eState == Handshake || m_eState == Ending)
        return;
    // Reads every complete frame in the buffer, not just one, as readyRead may not fire again for
    // data already received.
    for (;;) {
        // One login at a time: further requests wait in the socket until its answer.
        if (m_eState == Checking)
            return;
        // A client that does not read its replies gets no more of them: its
        // requests wait in the socket, and then in the network.
        if (Queued() > m_Context.maxQueuedReplyBytes) {
            m_bHeld = true;
            return;
        }
        const CFrameReader::Result r = m_Reader.Read(*m_pSocket);
        // A partial frame stays in m_Reader until more bytes arrive.
        if (r == CFrameReader::NeedMore)
            return;
        if (r == CFrameReader::Invalid) {
            Close();
            return;
        }
        Handle(m_Reader.Take());
        // Any handler may have closed the connection; reading on would use a socket that is going
        // away.
        if (m_eState == Ending)
            return;
    }
}

void CRecorderConnection::Reply(uint16_t type, uint32_t id, const QByteArray& payload)
{
    // Only queues the bytes; the socket sends them from the event loop.
    m_pSocket->write(P::Encode(type, id, payload));
}

void CRecorderConnection::ReplyStatus(uint32_t id, uint32_t status, uint16_t type)
{
    // A type of 0 means the generic Status reply; the payload is the status alone as one U32.
    Reply(type ? type : uint16_t(P::Status), id, P::Writer().U32(status).Data());
}

void CRecorderConnection::Handle(CRemoteProtocol::Message message)
{
    if (message.type == P::Login) {
        // A second login, or one after admission, is answered with BadRequest and ends the
        // connection.
        if (m_eState != AwaitLogin) {
            ReplyStatus(message.id, P::BadRequest, P::LoginReply);
            Close();
            return;
        }
        HandleLogin(message);
        return;
    }
    // Unlike a bad login, an early request keeps the connection open; it is only answered
    // NotLoggedIn.
    if (m_eState != Admitted) {
        ReplyStatus(message.id, P::NotLoggedIn);
        return;
    }
    switch (message.type) {
    case P::BoardInfo: {
        // The assert ties the copy to tagHwInfo's size: the reply is Ok followed by exactly 15 U32
        // fields.
        static_assert(sizeof(tagHwInfo) == 15 * 4);
        uint32_t fields[15];
        std::memcpy(fields, &m_Context.board, sizeof fields);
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
        emit ConfigApplied(m_strUser, mask);
        ReplyStatus(message.id, P::Ok);
        break;
    }
    case P::StageFile:
    case P::StageDelete:
        HandleStage(message);
        break;
    case P::Commit:
        HandleCommit(message);
        break;
    case P::CamMask:
        HandleCamMask(message);
        break;
    case P::StatusInfo:
        // StatusInfo takes no payload, and the status function is called anew for each request.
        if (!message.payload.isEmpty())
            ReplyStatus(message.id, P::BadRequest, P::StatusInfoReply);
        else if (!m_Context.status)
            ReplyStatus(message.id, P::Failed, P::StatusInfoReply);
        else
            Reply(P::StatusInfoReply, message.id, P::WriteStatusInfoReply(m_Context.status()));
        break;
    default:
        // Unknown types are refused but do not end the connection.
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
    // Set before the check starts so that OnReadyRead stops reading until FinishLogin runs.
    m_eState = Checking;
    const uint32_t id = message.id;
    // The callback captures id, user and client by value, since message does not outlive this
    // call.
    m_Context.logins->Check(m_strAddress, user, password, this, [this, id, user, client](int outcome, int waitMs) {
        FinishLogin(id, user, client, outcome, waitMs);
    });
}

void CRecorderConnection::FinishLogin(uint32_t id, const QString& user, const QString& client, int outcome, int waitMs)
{
    // A connection closed meanwhile, e.g. by the login timer, ignores the late outcome.
    if (m_eState != Checking)
        return;
    if (outcome == CLoginChecker::TryLater) {
        // Not checked: told at once when to come back, rather than held.
        Reply(P::LoginReply, id, P::Writer().U32(P::TryLater).U32(uint32_t(waitMs)).Data());
        Close();
        return;
    }
    if (outcome != CLoginChecker::Admitted) {
        emit LoginRefused(user, m_strAddress);
        ReplyStatus(id, P::LoginRefused, P::LoginReply);
        Close();
        return;
    }
    // Stopping the timer keeps an admitted connection from being closed by the login deadline.
    m_pLoginTimer->stop();
    m_eState = Admitted;
    m_strUser = user;
    emit LoggedIn(user, m_strAddress, client);
    // Queued before the deferred read below, so the login answer precedes any answer to requests
    // sent during the check.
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
    // Resolve in Get mode checks the name against the file table; a name it does not return is
    // answered BadName.
    const auto entry = CRemoteFileTable::Resolve(name.folder, name.file, CRemoteFileTable::Get);
    if (!entry) {
        ReplyStatus(message.id, P::BadName, P::GetFileReply);
        return;
    }
    QByteArray data;
    const P::StatusCode status = CRemoteFileTable::Load(m_Context.baseDir, *entry, data);
    if (status != P::Ok) {
        // A failed load's own status is passed to the client, still as a GetFileReply.
        ReplyStatus(message.id, status, P::GetFileReply);
        return;
    }
    Reply(P::GetFileReply, message.id, P::Writer().U32(P::Ok).Bytes(data).Data());
}

void CRecorderConnection::HandlePut(const CRemoteProtocol::Message& message)
{
    P::FileName name;
    QByteArrayView data;
    // data is a view into message.payload and is only valid during this call.
    if (!P::ReadPutFile(message.payload, name, data)) {
        ReplyStatus(message.id, P::BadRequest);
        return;
    }
    const auto entry = CRemoteFileTable::Resolve(name.folder, name.file, CRemoteFileTable::Put);
    if (!entry) {
        ReplyStatus(message.id, P::BadName);
        return;
    }
    const QString base = m_Context.baseDir;
    P::StatusCode status;
    if (entry->kind == CRemoteFileTable::UserDatabase) {
        // The user database is written under the login checker's user file lock, so that no login
        // reads it half written.
        QMutexLocker lock(&m_Context.logins->UserFileLock());
        status = CRemoteFileTable::Store(base, *entry, data);
    } else {
        status = CRemoteFileTable::Store(base, *entry, data);
    }
    // Only a stored SpecialDay file rebuilds a list; other kinds leave the lists as they are.
    if (status == P::Ok && entry->kind == CRemoteFileTable::SpecialDay)
        CRemoteFileTable::RefreshList(base, CRemoteFileTable::SpecialDayList);
    if (status == P::Ok)
        emit FileStored(m_strUser, entry->folder, entry->file, entry->kind, false);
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
    const QString base = m_Context.baseDir;
    const P::StatusCode status = CRemoteFileTable::Remove(base, *entry);
    if (status == P::Ok) {
        // A removed SpecialDay file rebuilds the special day list; any other removed kind rebuilds
        // the log list.
        CRemoteFileTable::RefreshList(base, entry->kind == CRemoteFileTable::SpecialDay ? CRemoteFileTable::SpecialDayList
                                                                                         : CRemoteFileTable::LogList);
    }
    if (status == P::Ok)
        emit FileRemoved(m_strUser, entry->folder, entry->file, entry->kind, false);
    ReplyStatus(message.id, status);
}

void CRecorderConnection::HandleStage(const CRemoteProtocol::Message& message)
{
    // Made by the first stage request with the context's file and byte limits, and kept until a
    // commit or Close.
    if (!m_pStaging)
        m_pStaging = std::make_unique<CApplyStaging>(m_Context.baseDir, m_Context.maxStagedFiles, m_Context.maxStagedBytes);
    P::FileName name;
    QByteArrayView data;
    const bool put = message.type == P::StageFile;
    if (put ? !P::ReadPutFile(message.payload, name, data) : !P::ReadFileName(message.payload, name)) {
        // A malformed stage request is reported to the set through Refuse before it is answered
        // BadRequest.
        m_pStaging->Refuse();
        ReplyStatus(message.id, P::BadRequest);
        return;
    }
    // The answer is the status the staging returns for that one file or deletion.
    ReplyStatus(message.id, put ? m_pStaging->StageFile(name.folder, name.file, data) : m_pStaging->StageDelete(name.folder, name.file));
}

void CRecorderConnection::HandleCommit(const CRemoteProtocol::Message& message)
{
    uint32_t mask = 0;
    if (!P::ReadApply(message.payload, mask)) {
        // A commit ends its set, whatever its answer.
        if (m_pStaging)
            m_pStaging->Drop();
        ReplyStatus(message.id, P::BadRequest);
        return;
    }
    QList<CApplyStaging::Change> changes;
    QString why;
    P::StatusCode status = P::Ok;
    // No staged set, or an empty one, commits nothing and succeeds, so a Commit can carry just an
    // apply mask.
    if (m_pStaging && !m_pStaging->IsEmpty()) {
        // Logins read the user file under this lock, and a database being read cannot be replaced.
        QMutexLocker lock(&m_Context.logins->UserFileLock());
        status = m_pStaging->Commit(&changes, &why);
    }
    if (status != P::Ok) {
        emit CommitFailed(m_strUser, why);
        ReplyStatus(message.id, status);
        return;
    }
    const QString base = m_Context.baseDir;
    // Each list is rebuilt once per commit, however many files of its kind changed; e.g. two
    // special day files and one log change rebuild both lists once each.
    const auto touches = [&changes](CRemoteFileTable::Kind kind) {
        return std::any_of(changes.cbegin(), changes.cend(), [kind](const CApplyStaging::Change& c) { return c.entry.kind == kind; });
    };
    if (touches(CRemoteFileTable::SpecialDay))
        CRemoteFileTable::RefreshList(base, CRemoteFileTable::SpecialDayList);
    if (touches(CRemoteFileTable::DayLog))
        CRemoteFileTable::RefreshList(base, CRemoteFileTable::LogList);
    QStringList stored, removed;
    for (const CApplyStaging::Change& c : std::as_const(changes)) {
        const CRemoteFileTable::Entry& e = c.entry;
        (c.remove ? removed : stored) << e.folder + u'/' + e.file;
        if (c.remove)
            emit FileRemoved(m_strUser, e.folder, e.file, e.kind, true);
        else
            emit FileStored(m_strUser, e.folder, e.file, e.kind, true);
    }
    // Committed is emitted only when the set changed something; the per-file signals above precede
    // it.
    if (!changes.isEmpty())
        emit Committed(m_strUser, stored, removed);
    // An apply mask of 0 applies nothing, even after a successful commit.
    if (mask != 0)
        emit ConfigApplied(m_strUser, mask);
    ReplyStatus(message.id, P::Ok);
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
    // The whole mask is replaced; cameras left out stop getting frames from the next SendFrame on.
    m_CamMask = mask;
    for (int camera = 0; camera < 128; ++camera) {
        // Only newly wanted cameras wait for a key frame and emit CameraWanted: with camera 3
        // wanted before and 3 and 5 now, just camera 5 does.
        if (Has(mask, camera) && !Has(before, camera)) {
            Set(m_WaitKey, camera, true);
            emit CameraWanted(camera);
        }
    }
    ReplyStatus(message.id, P::Ok);
}

void CRecorderConnection::SendFrame(int camera, const QByteArray& message, bool keyFrame)
{
    if (m_eState != Admitted)
        return;
    // While a camera waits for a key frame, its other frames are dropped.
    if (Has(m_WaitKey, camera) && !keyFrame)
        return;
    // With the default limit, 3 MiB still queued is over 2 MiB: the frame is dropped and the
    // camera waits for its next key frame.
    if (Queued() > m_Context.maxQueuedVideoBytes) {
        // A skipped frame breaks the chain of frames that refer to it.
        Set(m_WaitKey, camera, true);
        return;
    }
    Set(m_WaitKey, camera, false);
    m_pSocket->write(message);
}
