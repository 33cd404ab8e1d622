/*
 * Runs the network client for the calling threads, with its link object on a thread of its own
 * that is started by the constructor and reached only by queued calls. State shared with that
 * thread (link pointer, failure, timeouts, trust question) sits under m_Lock; the frame callback
 * sits under m_CallbackLock and the drop handler under m_DropLock. Connect runs Open, and when the
 * recorder's certificate is Unpinned it asks the trust decider and opens a second connection that
 * expects the confirmed certificate. Requests go through Post, which queues a Send and returns a
 * pending at once, and Await, which waits through the installed waiter. Batched operations post
 * every request first and then await them in order; a count of Disconnects lets a Connect in
 * progress see that it was abandoned.
 */
#include "net/extclientmgr.h"

#include "net/knownrecorders.h"
#include "net/remotefiletable.h"

#include <QMutexLocker>

namespace {

using P = CRemoteProtocol;
using Result = CClientLink::Pending::Result;

// A reply that says Ok, of the type expected, whose payload reads as that type's.
bool AnsweredOk(const Result& result, uint16_t expectedType, bool read, uint32_t status)
{
    // All four must hold; result.ok is false when the link gave no reply at all, and the type
    // check keeps a reply to some other request from being read as this one.
    return result.ok && result.reply.type == expectedType && read && status == P::Ok;
}

bool StatusOk(const Result& result)
{
    uint32_t status = P::Failed;
    // The payload is read even on a failed result; what is read counts only when AnsweredOk also
    // sees result.ok.
    const bool read = P::ReadStatus(result.reply.payload, status);
    return AnsweredOk(result, P::Status, read, status);
}

// What the recorder's status means to the operator.
QString StatusText(uint32_t status)
{
    // Ok maps to an empty string, which WhyNot's callers take as "no reason". Any code not listed,
    // Failed included, falls to the default text.
    switch (status) {
    case P::Ok:
        return {};
    case P::NotLoggedIn:
    case P::LoginRefused:
        return QStringLiteral("the recorder no longer accepts this login");
    case P::BadName:
        return QStringLiteral("the recorder does not take this file");
    case P::NotFound:
        return QStringLiteral("the recorder has no such file");
    case P::BadContent:
        return QStringLiteral("the recorder refused its content");
    case P::Incomplete:
        return QStringLiteral("another file of the same apply was refused");
    case P::BadRequest:
        return QStringLiteral("the recorder did not understand the request");
    default:
        return QStringLiteral("the recorder could not store it");
    }
}

// Why a request got no usable answer; empty when it is an Ok status of the expected type.
QString WhyNot(const Result& result, uint16_t expectedType)
{
    // The link's own failure (lost connection, time-out, cancel) is passed on as is.
    if (!result.ok)
        return result.error;
    uint32_t status = P::Failed;
    if (result.reply.type != expectedType || !P::ReadStatus(result.reply.payload, status))
        return QStringLiteral("the recorder's answer was not understood");
    return StatusText(status);
}

// The default waiter ignores the request's name and blocks this thread in Pending::Wait.
CExtClientMgr::WaitResult BlockingWait(CClientLink::Pending& pending, int timeoutMs, const QString&)
{
    return pending.Wait(timeoutMs) ? CExtClientMgr::WaitResult::Answered : CExtClientMgr::WaitResult::TimedOut;
}

} // namespace

// The link thread runs for the manager's whole life, and every link Open creates is moved onto it.
CExtClientMgr::CExtClientMgr()
{
    m_Thread.setObjectName(QStringLiteral("recorder link"));
    m_Thread.start();
}

// Disconnect queues the link's close. Clearing both handlers waits for a call in progress, because
// they take the same locks as the calls, so no callback reaches this object once it is gone.
// Quitting the thread fires finished, which Open tied to the link's deleteLater.
CExtClientMgr::~CExtClientMgr()
{
    Disconnect();
    SetDropHandler(nullptr);
    SetOveralyCallback(nullptr, nullptr);
    m_Thread.quit();
    m_Thread.wait();
}

void CExtClientMgr::SetBaseDir(const QString& baseDir)
{
    QMutexLocker lock(&m_Lock);
    m_strBaseDir = baseDir;
}

void CExtClientMgr::SetFileDir(const QString& fileDir)
{
    QMutexLocker lock(&m_Lock);
    m_strFileDir = fileDir;
}

QString CExtClientMgr::FileDir() const
{
    QMutexLocker lock(&m_Lock);
    // Without a file folder, fetched and uploaded files use the base folder.
    return m_strFileDir.isEmpty() ? m_strBaseDir : m_strFileDir;
}

void CExtClientMgr::SetFailure(CClientLink::Failure failure, const QString& why, int retryAfterMs)
{
    QMutexLocker lock(&m_Lock);
    m_eFailure = failure;
    m_strError = why;
    m_nRetryAfterMs = retryAfterMs;
}

int CExtClientMgr::RetryAfterMs() const
{
    QMutexLocker lock(&m_Lock);
    return m_nRetryAfterMs;
}

CClientLink::Failure CExtClientMgr::LastFailure() const
{
    QMutexLocker lock(&m_Lock);
    return m_eFailure;
}

QString CExtClientMgr::LastError() const
{
    QMutexLocker lock(&m_Lock);
    return m_strError;
}

int CExtClientMgr::Connect(const _CONNECTINFO& record)
{
    const CRemoteConnectInfo info = CRemoteConnectInfo::FromRecord(record);
    // No address: nothing is created or sent.
    if (info.address.isEmpty()) {
        SetFailure(CClientLink::NoAddress, QStringLiteral("No recorder address was given."));
        return 0;
    }
    const QString peer = CKnownRecorders::PeerName(info.address, info.port);
    uint64_t abandons;
    QByteArray confirmed;
    {
        QMutexLocker lock(&m_Lock);
        // A link already exists: returns 0 without changing the last failure.
        if (m_pLink)
            return 0;
        // The Disconnect count at the start; any Disconnect after this point makes Open or
        // AskTrust end as Closed.
        abandons = m_nAbandons;
        // This connect info's request timeout applies to every request from now on.
        m_nRequestTimeoutMs = info.requestTimeoutMs;
        m_eFailure = CClientLink::NoFailure;
        m_strError.clear();
        m_nRetryAfterMs = 0;
        // Same host:port as the last login: its certificate is expected, so the open needs no
        // question.
        if (peer == m_strTrustedPeer)
            confirmed = m_TrustedCertificate;
    }
    Result result = Open(info, confirmed, abandons);
    // Only an Unpinned failure goes to the operator; AskTrust then opens a fresh connection of its
    // own.
    if (!result.ok && result.failure == CClientLink::Unpinned)
        result = AskTrust(info, result.certificate, abandons);
    if (!result.ok) {
        SetFailure(result.failure, result.error, result.retryAfterMs);
        return 0;
    }
    // The certificate digest of this login, kept so the next Connect to the same peer expects it.
    QMutexLocker lock(&m_Lock);
    m_strTrustedPeer = peer;
    m_TrustedCertificate = result.certificate;
    return 1;
}

CClientLink::Pending::Result CExtClientMgr::Open(const CRemoteConnectInfo& info, const QByteArray& confirmed, uint64_t abandons)
{
    auto pending = std::make_shared<CClientLink::Pending>();
    CClientLink* link;
    {
        QMutexLocker lock(&m_Lock);
        // Refused while another link exists or once a Disconnect came after the Connect took its
        // count.
        if (m_pLink || m_nAbandons != abandons)
            return {false, CClientLink::Closed, QStringLiteral("the connection was abandoned"), {}};
        // The handler runs on the link thread, so OnFrame and the frame callback do too.
        link = new CClientLink([this](const CRemoteProtocol::Message& frame) { OnFrame(frame); });
        link->moveToThread(&m_Thread);
        // A link still alive when the thread ends is deleted then.
        QObject::connect(&m_Thread, &QThread::finished, link, &QObject::deleteLater);
        // With the link as context the lambda runs on the link thread, and it passes the link so
        // OnDropped can tell whether it is still the current one.
        QObject::connect(link, &CClientLink::Dropped, link, [this, link](CClientLink::Failure failure, const QString& why) {
            OnDropped(link, failure, why);
        });
        // Published before the open completes, so a Disconnect during the open can close it;
        // IsConnected stays false until the link is logged in.
        m_pLink = link;
        const QString pinFile = m_strBaseDir + QLatin1String(CKnownRecorders::kFileName);
        // Link::Open is link-thread only; everything is captured by value.
        QMetaObject::invokeMethod(link, [link, info, pinFile, confirmed, pending] { link->Open(info, pinFile, confirmed, pending); },
                                  Qt::QueuedConnection);
    }
    // The link keeps its own time; the margin only guards against a link that never answers.
    const bool answered = pending->Wait(info.connectTimeoutMs + 2000);
    // With connectTimeoutMs 5000 the wait ends after 7000 ms at most, and that case counts as
    // Timeout.
    Result result = answered ? pending->Take() : Result{false, CClientLink::Timeout, QStringLiteral("no answer"), {}};
    if (result.ok)
        return result;
    QMutexLocker lock(&m_Lock);
    // Skipped when Disconnect already took the link; otherwise the failed link is closed and
    // deleted on its own thread.
    if (m_pLink == link) {
        m_pLink = nullptr;
        QMetaObject::invokeMethod(link, [link] { link->Close(QString()); link->deleteLater(); }, Qt::QueuedConnection);
    }
    return result;
}

CClientLink::Pending::Result CExtClientMgr::AskTrust(const CRemoteConnectInfo& info, const QByteArray& certificate,
                                                     uint64_t abandons)
{
    const QString peer = CKnownRecorders::PeerName(info.address, info.port);
    const QString fingerprint = CKnownRecorders::Fingerprint(certificate);
    auto answer = std::make_shared<CClientLink::Pending>();
    TrustDecider decider;
    {
        QMutexLocker lock(&m_Lock);
        if (m_nAbandons != abandons)
            return {false, CClientLink::Closed, QStringLiteral("the connection was abandoned"), {}};
        decider = m_TrustDecider;
        // The question is registered only when a decider exists, so Disconnect has something to
        // complete.
        if (decider)
            m_pQuestion = answer;
    }
    if (!decider) {
        return {false, CClientLink::Unpinned,
                QStringLiteral("The recorder %1 (%2) is not known to this PC yet, and no one was there to confirm its "
                               "certificate (fingerprint %3). Nothing was sent to it.")
                    .arg(info.DisplayName(), peer, fingerprint),
                {}};
    }
    // The recorder's wait for a login may end while the operator decides, so
    // the confirmed certificate is expected on a connection of its own.
    decider({info.DisplayName(), peer, fingerprint}, answer);
    // No limit: only the decider's answer or Disconnect's Complete ends this wait.
    answer->Wait(-1);
    {
        QMutexLocker lock(&m_Lock);
        m_pQuestion.reset();
    }
    const Result said = answer->Take();
    // Closed is the abandon that Disconnect completes, and it is passed on; any other refusal
    // becomes NotTrusted.
    if (!said.ok && said.failure == CClientLink::Closed)
        return said;
    if (!said.ok) {
        return {false, CClientLink::NotTrusted,
                QStringLiteral("The recorder %1 (%2) was not trusted: the fingerprint of its certificate (%3) was not "
                               "confirmed. Nothing was sent to it.")
                    .arg(info.DisplayName(), peer, fingerprint),
                {}};
    }
    // Open checks the Disconnect count again, so a Disconnect during the question still stops this
    // second attempt.
    return Open(info, certificate, abandons);
}

void CExtClientMgr::Disconnect()
{
    QMutexLocker lock(&m_Lock);
    // A Connect in progress at any step sees the new count and ends as Closed.
    ++m_nAbandons;
    if (m_pQuestion)
        m_pQuestion->Complete({false, CClientLink::Closed, QStringLiteral("the connection was abandoned"), {}});
    if (!m_pLink)
        return;
    // The link pointer is cleared before the close, so a Dropped from this link finds m_pLink
    // different and reports nothing.
    CClientLink* link = std::exchange(m_pLink, nullptr);
    QMetaObject::invokeMethod(link, [link] {
        link->Close(QStringLiteral("disconnected"));
        link->deleteLater();
    }, Qt::QueuedConnection);
}

void CExtClientMgr::SetTrustDecider(TrustDecider decider)
{
    QMutexLocker lock(&m_Lock);
    m_TrustDecider = std::move(decider);
}

void CExtClientMgr::SetDropHandler(DropHandler handler)
{
    QMutexLocker lock(&m_DropLock);
    m_OnDrop = std::move(handler);
}

void CExtClientMgr::OnDropped(CClientLink* link, CClientLink::Failure failure, const QString& why)
{
    {
        QMutexLocker lock(&m_Lock);
        if (m_pLink != link)
            return;  // let go by Disconnect already
        m_pLink = nullptr;
        m_eFailure = failure;
        m_strError = why;
        m_nRetryAfterMs = 0;
    }
    // m_Lock is released before the handler runs, so the handler may call IsConnected or Connect;
    // the handler runs on the link thread under m_DropLock.
    link->deleteLater();
    QMutexLocker lock(&m_DropLock);
    if (m_OnDrop)
        m_OnDrop(failure, why);
}

bool CExtClientMgr::IsConnected() const
{
    QMutexLocker lock(&m_Lock);
    // A non-null m_pLink under m_Lock has not yet been handed to deleteLater by this class.
    return m_pLink && m_pLink->IsLoggedIn();
}

void CExtClientMgr::SetOveralyCallback(OverlayCallback callback, void* context)
{
    QMutexLocker lock(&m_CallbackLock);
    m_pCallback = callback;
    m_pContext = context;
}

void CExtClientMgr::OnFrame(const CRemoteProtocol::Message& message)
{
    P::FrameFields fields;
    // A frame whose payload cannot be read is dropped without notice.
    if (!P::ReadFrame(message.payload, fields))
        return;
    tagStreamFrame frame;
    frame.camera = fields.camera;
    frame.width = fields.width;
    frame.height = fields.height;
    frame.codec = fields.codec;
    frame.frameType = fields.frameType;
    frame.timestamp = fields.timestamp;
    frame.dataSize = uint32_t(fields.data.size());
    // Points into fields.data, which lives only until this method returns.
    frame.data = reinterpret_cast<const uint8_t*>(fields.data.data());
    // The callback runs under m_CallbackLock, so SetOveralyCallback waits for a frame being handed
    // over.
    QMutexLocker lock(&m_CallbackLock);
    if (m_pCallback)
        m_pCallback(&frame, m_pContext);
}

void CExtClientMgr::SetWaiter(Waiter waiter)
{
    QMutexLocker lock(&m_Lock);
    m_Waiter = std::move(waiter);
}

QString CExtClientMgr::LastRequestError() const
{
    QMutexLocker lock(&m_Lock);
    return m_strRequestError;
}

CExtClientMgr::PendingPtr CExtClientMgr::Post(uint16_t type, const QByteArray& payload, bool* sent)
{
    auto pending = std::make_shared<CClientLink::Pending>();
    // Posted under the lock, so that it reaches the link before any Disconnect's close.
    QMutexLocker lock(&m_Lock);
    const bool up = m_pLink && m_pLink->IsLoggedIn();
    if (sent)
        *sent = up;
    if (!up) {
        // Completed at once, so Await takes it without calling the waiter.
        pending->Complete({false, CClientLink::Closed, QStringLiteral("the connection to the recorder is lost"), {}});
        return pending;
    }
    CClientLink* link = m_pLink;
    QMetaObject::invokeMethod(link, [link, type, payload, pending] { link->Send(type, payload, pending); },
                              Qt::QueuedConnection);
    return pending;
}

CClientLink::Pending::Result CExtClientMgr::Await(const PendingPtr& pending, const QString& what)
{
    Waiter waiter;
    int timeout;
    {
        QMutexLocker lock(&m_Lock);
        // Copied under the lock and called outside it, so the waiter may run events that call back
        // into the manager.
        waiter = m_Waiter ? m_Waiter : Waiter(BlockingWait);
        timeout = m_nRequestTimeoutMs;
    }
    Result result;
    // A pending that is already done, such as one that failed in Post, skips the waiter.
    switch (pending->IsDone() ? WaitResult::Answered : waiter(*pending, timeout, what)) {
    case WaitResult::Answered:
        result = pending->Take();
        break;
    case WaitResult::TimedOut: {
        // A recorder that does not answer is not one to keep talking to: the
        // link ends as a dropped one does, so the window says so and
        // connects again.
        const QString why = QStringLiteral("no answer within %1 s").arg((timeout + 999) / 1000);
        QMutexLocker lock(&m_Lock);
        // GiveUp ends the link, which then goes through Dropped and OnDropped like a dropped one.
        if (CClientLink* link = m_pLink)
            QMetaObject::invokeMethod(link, [link, why] { link->GiveUp(why); }, Qt::QueuedConnection);
        result = {false, CClientLink::Timeout, why, {}};
        break;
    }
    case WaitResult::Cancelled:
        // The answer, should it come, finds no one waiting.
        result = {false, CClientLink::Closed, QStringLiteral("cancelled"), {}};
        break;
    }
    QMutexLocker lock(&m_Lock);
    // Each Await overwrites the last request error, clearing it on success; StoreFetched and
    // ReqStatusInfo may overwrite it again with a finer reason.
    m_strRequestError = result.ok ? QString() : result.error;
    return result;
}

CClientLink::Pending::Result CExtClientMgr::Request(uint16_t type, const QByteArray& payload, const QString& what)
{
    return Await(Post(type, payload), what);
}

int CExtClientMgr::ReqCaptureBdInfo(tagHwInfo* info)
{
    if (!info)
        return 0;
    // A null record pointer returns 0 and nothing is sent.
    return ReadBoardInfo(Request(P::BoardInfo, {}, QStringLiteral("capture-board record")), info) ? 1 : 0;
}

bool CExtClientMgr::ReadBoardInfo(const Result& result, tagHwInfo* info)
{
    uint32_t status = P::Failed;
    tagHwInfo record;
    const bool read = P::ReadBoardInfoReply(result.reply.payload, status, record);
    if (!AnsweredOk(result, P::BoardInfoReply, read, status))
        return false;
    // A recorder whose record the library cannot serve is not one to set up.
    const std::string fault = HwInfoFault(record);
    if (!fault.empty()) {
        SetFailure(CClientLink::Protocol, QString::fromStdString(fault));
        // Disconnect does not touch the failure fields, so LastFailure stays Protocol with the
        // fault text.
        Disconnect();
        return false;
    }
    *info = record;
    return true;
}

bool CExtClientMgr::StoreFetched(const Result& result, const QString& folder, const QString& file)
{
    // Null when the folder/file pair is not in the table for fetching.
    const auto entry = CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Get);
    uint32_t status = P::Failed;
    QByteArrayView data;
    const bool read = P::ReadGetFileReply(result.reply.payload, status, data);
    QString why;
    if (!entry)
        why = QStringLiteral("not a file of the recorder's");
    else if (!AnsweredOk(result, P::GetFileReply, read, status))
        why = result.ok ? (read ? StatusText(status) : QStringLiteral("the recorder's answer was not understood")) : result.error;
    else if (FileDir().isEmpty() || CRemoteFileTable::Store(FileDir(), *entry, data, &why) != P::Ok)
        why = QStringLiteral("cannot keep the copy: %1").arg(why);
    if (why.isEmpty())
        return true;
    QMutexLocker lock(&m_Lock);
    // For example "config/config.dat: the recorder has no such file".
    m_strRequestError = QStringLiteral("%1/%2: %3").arg(folder, file, why);
    return false;
}

int CExtClientMgr::ReqConfigFile(const QString& folder, const QString& file)
{
    // A file not in the table is refused before anything is sent, leaving LastRequestError as it
    // was.
    if (!CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Get))
        return 0;
    const Result result = Request(P::GetFile, P::Writer().Text(folder).Text(file).Data(), folder + u'/' + file);
    return StoreFetched(result, folder, file) ? 1 : 0;
}

CExtClientMgr::Startup CExtClientMgr::ReqStartup(tagHwInfo* info, const std::vector<std::pair<QString, QString>>& files)
{
    if (!info)
        return Startup::NoBoardInfo;
    // The board request and every fetch are posted before any is awaited, so the set costs one
    // round trip.
    const PendingPtr board = Post(P::BoardInfo, {});
    std::vector<PendingPtr> fetches;
    for (const auto& [folder, file] : files)
        fetches.push_back(Post(P::GetFile, P::Writer().Text(folder).Text(file).Data()));
    // On an early return the remaining pendings are never awaited; their answers find no one
    // waiting.
    if (!ReadBoardInfo(Await(board, QStringLiteral("capture-board record")), info))
        return Startup::NoBoardInfo;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& [folder, file] = files[i];
        if (!StoreFetched(Await(fetches[i], folder + u'/' + file), folder, file))
            return Startup::NoFile;
    }
    return Startup::Ok;
}

CExtClientMgr::ApplyResult CExtClientMgr::SendApplySet(const std::vector<ApplyFile>& files, uint32_t mask)
{
    ApplyResult outcome;
    std::vector<PendingPtr> stages;
    for (const ApplyFile& f : files) {
        if (f.remove)
            stages.push_back(Post(P::StageDelete, P::Writer().Text(f.folder).Text(f.file).Data()));
        else
            stages.push_back(Post(P::StageFile, P::Writer().Text(f.folder).Text(f.file).Bytes(f.content).Data()));
    }
    bool sent = false;
    // The commit follows the stages on the same link; sent reflects this post alone.
    const PendingPtr commit = Post(P::Commit, P::Writer().U32(mask).Data(), &sent);
    bool refused = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const Result stage = Await(stages[i], files[i].folder + u'/' + files[i].file);
        const QString why = WhyNot(stage, P::Status);
        // Only the recorder's own refusal is known to keep the set out of force.
        refused = refused || (stage.ok && !why.isEmpty());
        // taken only for an Ok status; refused carries a reason only when the recorder answered,
        // and is empty when the link failed.
        outcome.files.push_back({why.isEmpty(), stage.ok ? why : QString()});
    }
    const Result result = Await(commit, QStringLiteral("apply"));
    outcome.why = WhyNot(result, P::Status);
    outcome.applied = outcome.why.isEmpty();
    // A commit that went out and got no answer may have been carried out.
    outcome.unknown = !outcome.applied && sent && !result.ok && !refused;
    if (!outcome.applied && refused)
        outcome.why = QStringLiteral("the recorder refused a file of this apply");
    return outcome;
}

int CExtClientMgr::ReqStatusInfo(CRemoteProtocol::RecorderStatus* status)
{
    if (!status)
        return 0;
    const Result result = Request(P::StatusInfo, {}, QStringLiteral("status"));
    uint32_t code = P::Failed;
    CRemoteProtocol::RecorderStatus read;
    const bool understood = P::ReadStatusInfoReply(result.reply.payload, code, read);
    if (!AnsweredOk(result, P::StatusInfoReply, understood, code)) {
        QMutexLocker lock(&m_Lock);
        // Without a reply, the error Await recorded stays.
        if (result.ok)
            m_strRequestError = understood ? StatusText(code) : QStringLiteral("the recorder's answer was not understood");
        return 0;
    }
    *status = read;
    return 1;
}

int CExtClientMgr::SendCommandWithFile(const QString& folder, const QString& file)
{
    const auto entry = CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Put);
    if (!entry)
        return 0;
    const QString base = FileDir();
    QByteArray data;
    // Returns 0 without reading the file when the link is down or the folder is unset.
    if (base.isEmpty() || !IsConnected() || CRemoteFileTable::Load(base, *entry, data) != P::Ok)
        return 0;
    // A non-Ok status only leaves the error Await recorded, which is empty when the recorder did
    // answer.
    return StatusOk(Request(P::PutFile, P::Writer().Text(folder).Text(file).Bytes(data).Data(), folder + u'/' + file)) ? 1 : 0;
}

int CExtClientMgr::SendCommandDelFile(const QString& folder, const QString& file)
{
    if (!CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Delete))
        return 0;
    return StatusOk(Request(P::DeleteFile, P::Writer().Text(folder).Text(file).Data(), folder + u'/' + file)) ? 1 : 0;
}

int CExtClientMgr::SendConfigApply(uint32_t mask)
{
    return StatusOk(Request(P::Apply, P::Writer().U32(mask).Data(), QStringLiteral("apply"))) ? 1 : 0;
}

int CExtClientMgr::SendCamMask(uint32_t mask0, uint32_t mask1, uint32_t mask2, uint32_t mask3, uint32_t stream)
{
    // Not waited for: the pictures that follow are the answer, and a camera
    // change must not hold the window for a round trip.
    bool sent = false;
    // sent is false when no logged-in link took it; the returned pending is let go either way.
    Post(P::CamMask, P::Writer().U32(mask0).U32(mask1).U32(mask2).U32(mask3).U32(stream).Data(), &sent);
    return sent ? 1 : 0;
}
