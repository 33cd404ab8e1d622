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
    return result.ok && result.reply.type == expectedType && read && status == P::Ok;
}

bool StatusOk(const Result& result)
{
    uint32_t status = P::Failed;
    const bool read = P::ReadStatus(result.reply.payload, status);
    return AnsweredOk(result, P::Status, read, status);
}

} // namespace

CExtClientMgr::CExtClientMgr()
{
    m_Thread.setObjectName(QStringLiteral("recorder link"));
    m_Thread.start();
}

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
    if (info.address.isEmpty()) {
        SetFailure(CClientLink::NoAddress, QStringLiteral("No recorder address was given."));
        return 0;
    }
    const QString peer = CKnownRecorders::PeerName(info.address, info.port);
    uint64_t abandons;
    QByteArray confirmed;
    {
        QMutexLocker lock(&m_Lock);
        if (m_pLink)
            return 0;
        abandons = m_nAbandons;
        m_nRequestTimeoutMs = info.requestTimeoutMs;
        m_eFailure = CClientLink::NoFailure;
        m_strError.clear();
        m_nRetryAfterMs = 0;
        if (peer == m_strTrustedPeer)
            confirmed = m_TrustedCertificate;
    }
    Result result = Open(info, confirmed, abandons);
    if (!result.ok && result.failure == CClientLink::Unpinned)
        result = AskTrust(info, result.certificate, abandons);
    if (!result.ok) {
        SetFailure(result.failure, result.error, result.retryAfterMs);
        return 0;
    }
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
        if (m_pLink || m_nAbandons != abandons)
            return {false, CClientLink::Closed, QStringLiteral("the connection was abandoned"), {}};
        link = new CClientLink([this](const CRemoteProtocol::Message& frame) { OnFrame(frame); });
        link->moveToThread(&m_Thread);
        QObject::connect(&m_Thread, &QThread::finished, link, &QObject::deleteLater);
        QObject::connect(link, &CClientLink::Dropped, link, [this, link](CClientLink::Failure failure, const QString& why) {
            OnDropped(link, failure, why);
        });
        m_pLink = link;
        const QString pinFile = m_strBaseDir + QLatin1String(CKnownRecorders::kFileName);
        QMetaObject::invokeMethod(link, [link, info, pinFile, confirmed, pending] { link->Open(info, pinFile, confirmed, pending); },
                                  Qt::QueuedConnection);
    }
    // The link keeps its own time; the margin only guards against a link that never answers.
    const bool answered = pending->Wait(info.connectTimeoutMs + 2000);
    Result result = answered ? pending->Take() : Result{false, CClientLink::Timeout, QStringLiteral("no answer"), {}};
    if (result.ok)
        return result;
    QMutexLocker lock(&m_Lock);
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
    answer->Wait(-1);
    {
        QMutexLocker lock(&m_Lock);
        m_pQuestion.reset();
    }
    const Result said = answer->Take();
    if (!said.ok && said.failure == CClientLink::Closed)
        return said;
    if (!said.ok) {
        return {false, CClientLink::NotTrusted,
                QStringLiteral("The recorder %1 (%2) was not trusted: the fingerprint of its certificate (%3) was not "
                               "confirmed. Nothing was sent to it.")
                    .arg(info.DisplayName(), peer, fingerprint),
                {}};
    }
    return Open(info, certificate, abandons);
}

void CExtClientMgr::Disconnect()
{
    QMutexLocker lock(&m_Lock);
    ++m_nAbandons;
    if (m_pQuestion)
        m_pQuestion->Complete({false, CClientLink::Closed, QStringLiteral("the connection was abandoned"), {}});
    if (!m_pLink)
        return;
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
    link->deleteLater();
    QMutexLocker lock(&m_DropLock);
    if (m_OnDrop)
        m_OnDrop(failure, why);
}

bool CExtClientMgr::IsConnected() const
{
    QMutexLocker lock(&m_Lock);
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
    frame.data = reinterpret_cast<const uint8_t*>(fields.data.data());
    QMutexLocker lock(&m_CallbackLock);
    if (m_pCallback)
        m_pCallback(&frame, m_pContext);
}

CClientLink::Pending::Result CExtClientMgr::Request(uint16_t type, const QByteArray& payload)
{
    auto pending = std::make_shared<CClientLink::Pending>();
    int timeout;
    {
        // Posted under the lock, so that it reaches the link before any Disconnect's close.
        QMutexLocker lock(&m_Lock);
        if (!m_pLink || !m_pLink->IsLoggedIn())
            return {false, CClientLink::Closed, QStringLiteral("not connected"), {}};
        CClientLink* link = m_pLink;
        timeout = m_nRequestTimeoutMs;
        QMetaObject::invokeMethod(link, [link, type, payload, pending] { link->Send(type, payload, pending); },
                                  Qt::QueuedConnection);
    }
    if (!pending->Wait(timeout)) {
        // A recorder that does not answer is not one to keep talking to.
        Disconnect();
        return {false, CClientLink::Timeout, QStringLiteral("no answer within %1 ms").arg(timeout), {}};
    }
    return pending->Take();
}

int CExtClientMgr::ReqCaptureBdInfo(tagHwInfo* info)
{
    if (!info)
        return 0;
    const Result result = Request(P::BoardInfo, {});
    uint32_t status = P::Failed;
    tagHwInfo record;
    const bool read = P::ReadBoardInfoReply(result.reply.payload, status, record);
    if (!AnsweredOk(result, P::BoardInfoReply, read, status))
        return 0;
    // A recorder whose record the library cannot serve is not one to set up.
    const std::string fault = HwInfoFault(record);
    if (!fault.empty()) {
        SetFailure(CClientLink::Protocol, QString::fromStdString(fault));
        Disconnect();
        return 0;
    }
    *info = record;
    return 1;
}

int CExtClientMgr::ReqConfigFile(const QString& folder, const QString& file)
{
    const auto entry = CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Get);
    if (!entry)
        return 0;
    const Result result = Request(P::GetFile, P::Writer().Text(folder).Text(file).Data());
    uint32_t status = P::Failed;
    QByteArrayView data;
    const bool read = P::ReadGetFileReply(result.reply.payload, status, data);
    if (!AnsweredOk(result, P::GetFileReply, read, status))
        return 0;
    const QString base = FileDir();
    return !base.isEmpty() && CRemoteFileTable::Store(base, *entry, data) == P::Ok ? 1 : 0;
}

int CExtClientMgr::SendCommandWithFile(const QString& folder, const QString& file)
{
    const auto entry = CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Put);
    if (!entry)
        return 0;
    const QString base = FileDir();
    QByteArray data;
    if (base.isEmpty() || !IsConnected() || CRemoteFileTable::Load(base, *entry, data) != P::Ok)
        return 0;
    return StatusOk(Request(P::PutFile, P::Writer().Text(folder).Text(file).Bytes(data).Data())) ? 1 : 0;
}

int CExtClientMgr::SendCommandDelFile(const QString& folder, const QString& file)
{
    if (!CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Delete))
        return 0;
    return StatusOk(Request(P::DeleteFile, P::Writer().Text(folder).Text(file).Data())) ? 1 : 0;
}

int CExtClientMgr::SendConfigApply(uint32_t mask)
{
    return StatusOk(Request(P::Apply, P::Writer().U32(mask).Data())) ? 1 : 0;
}

int CExtClientMgr::SendCamMask(uint32_t mask0, uint32_t mask1, uint32_t mask2, uint32_t mask3, uint32_t stream)
{
    return StatusOk(Request(P::CamMask, P::Writer().U32(mask0).U32(mask1).U32(mask2).U32(mask3).U32(stream).Data())) ? 1 : 0;
}
