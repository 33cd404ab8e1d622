/*
 * Accepts TCP connections, lets Admit decide whether each may be taken, and hands an admitted
 * socket, set up with the identity for TLS 1.3 or later, to a CRecorderConnection that shares the
 * server's one m_Context. m_Connections keeps connections in arrival order with their accept times
 * in m_AcceptedAt, and both entries are removed when a connection emits Closing. The connections'
 * signals are forwarded as the server's own. PushFrame encodes each frame once and gives the same
 * bytes to every connection that wants its camera. Until SetIdentity gives a key, every connection
 * is refused.
 */
#include "net/recorderserver.h"

#include "net/remoteprotocol.h"

#include <QDateTime>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// Builds the login checker's options from the server's own.
CLoginChecker::Options CheckerOptions(const CRecorderServer::Options& options)
{
    CLoginChecker::Options checker;
    checker.baseDir = options.baseDir;
    checker.throttle = options.throttle;
    checker.threads = options.loginThreads;
    return checker;
}

} // namespace

CRecorderServer::CRecorderServer(Options options, QObject* parent, CLoginThrottle::Clock clock)
    : QTcpServer(parent), m_Options(std::move(options)), m_Logins(CheckerOptions(m_Options), std::move(clock))
{
    m_Context.baseDir = m_Options.baseDir;
    m_Context.loginTimeoutMs = m_Options.loginTimeoutMs;
    m_Context.maxQueuedVideoBytes = m_Options.maxQueuedVideoBytes;
    m_Context.maxQueuedReplyBytes = m_Options.maxQueuedReplyBytes;
    m_Context.maxStagedFiles = m_Options.maxStagedFiles;
    m_Context.maxStagedBytes = m_Options.maxStagedBytes;
    m_Context.logins = &m_Logins;
    m_Uptime.start();
}

CRecorderServer::~CRecorderServer()
{
    close();
    // Closing connections are no longer listed but still ours, and use the context.
    qDeleteAll(findChildren<CRecorderConnection*>(Qt::FindDirectChildrenOnly));
}

void CRecorderServer::SetIdentity(const QSslKey& key, const QSslCertificate& certificate)
{
    m_Key = key;
    m_Certificate = certificate;
}

bool CRecorderServer::Admit(const QString& address)
{
    int waiting = 0, waitingHere = 0;
    CRecorderConnection* oldestStranger = nullptr;
    for (const QPointer<CRecorderConnection>& c : std::as_const(m_Connections)) {
        // Logged-in connections are neither counted as waiting nor evicted.
        if (!c || c->IsLoggedIn())
            continue;
        ++waiting;
        waitingHere += c->PeerAddress() == address;
        // The oldest stranger is the first unknown-address connection in arrival order that has
        // not logged in.
        if (!oldestStranger && !m_Logins.IsKnownAddress(c->PeerAddress()))
            oldestStranger = c;
    }
    // This cap holds even for known addresses: with the default of 2, a third waiting connection
    // from one address is refused.
    if (waitingHere >= m_Options.maxUnauthenticatedPerAddress)
        return false;
    const bool known = m_Logins.IsKnownAddress(address);
    const bool room = m_Connections.size() < m_Options.maxConnections;
    // A known address needs only a free slot; a stranger also needs fewer than maxUnauthenticated
    // connections waiting.
    if (known ? room : room && waiting < m_Options.maxUnauthenticated)
        return true;
    if (!oldestStranger)
        return false;
    // Strangers cannot keep an address that logged in before out, nor, once
    // they had their time to log in, a new one.
    if (!known && m_Uptime.elapsed() - m_AcceptedAt.value(oldestStranger) < m_Options.strangerGraceMs)
        return false;
    // Close emits Closing, which removes the stranger from m_Connections before the size is
    // checked again.
    oldestStranger->Close();
    return m_Connections.size() < m_Options.maxConnections;
}

void CRecorderServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Without a key no TLS server can be started, so the socket is dropped.
    if (m_Key.isNull() || !Admit(socket->peerAddress().toString())) {
        socket->abort();
        delete socket;
        return;
    }
    socket->setPrivateKey(m_Key);
    socket->setLocalCertificate(m_Certificate);
    QSslConfiguration config = socket->sslConfiguration();
    config.setProtocol(QSsl::TlsV1_3OrLater);
    // No client certificate is asked for; identity comes from the login.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients prove themselves by login
    socket->setSslConfiguration(config);

    auto* c = new CRecorderConnection(m_Context, socket, this);
    m_Connections.append(c);
    m_AcceptedAt.insert(c, m_Uptime.elapsed());
    // The pointer serves only as a key here, so removal needs no dereference.
    connect(c, &CRecorderConnection::Closing, this, [this, c] {
        m_Connections.removeAll(c);
        m_AcceptedAt.remove(c);
    });
    connect(c, &CRecorderConnection::LoggedIn, this, &CRecorderServer::LoggedIn);
    connect(c, &CRecorderConnection::LoginRefused, this, &CRecorderServer::LoginRefused);
    connect(c, &CRecorderConnection::FileStored, this, &CRecorderServer::FileStored);
    connect(c, &CRecorderConnection::FileRemoved, this, &CRecorderServer::FileRemoved);
    connect(c, &CRecorderConnection::Committed, this, &CRecorderServer::Committed);
    connect(c, &CRecorderConnection::CommitFailed, this, &CRecorderServer::CommitFailed);
    connect(c, &CRecorderConnection::ConfigApplied, this, &CRecorderServer::ConfigApplied);
    connect(c, &CRecorderConnection::CameraWanted, this, &CRecorderServer::CameraWanted);
}

bool CRecorderServer::IsCameraWanted(int camera) const
{
    for (const QPointer<CRecorderConnection>& c : m_Connections) {
        if (c && c->WantsCamera(camera))
            return true;
    }
    return false;
}

void CRecorderServer::PushFrame(int camera, int width, int height, int codec, bool keyFrame, QByteArrayView data)
{
    // Oversized frames and frames nobody wants are dropped before any encoding.
    if (data.size() > CRemoteProtocol::kMaxFrameData || !IsCameraWanted(camera))
        return;
    CRemoteProtocol::Writer w;
    // Payload: camera, width, height, codec, key flag, the send time in ms since the epoch, then
    // the data; id 0, as no request is answered.
    w.U32(uint32_t(camera)).U32(uint32_t(width)).U32(uint32_t(height)).U32(uint32_t(codec)).U32(keyFrame ? 1 : 0);
    w.U64(uint64_t(QDateTime::currentMSecsSinceEpoch())).Bytes(data);
    const QByteArray message = CRemoteProtocol::Encode(CRemoteProtocol::Frame, 0, w.Data());
    for (const QPointer<CRecorderConnection>& c : std::as_const(m_Connections)) {
        if (c && c->WantsCamera(camera))
            c->SendFrame(camera, message, keyFrame);
    }
}
