/*
 * Runs the client end of a TLS connection to a recorder. Open connects. OnEncrypted checks the
 * certificate's SHA-256 digest against the pin file, or against a digest confirmed for this open,
 * and only then sends the login. OnReadyRead completes the open on the login reply; after that it
 * hands Frame messages to the frame handler and completes each request by its id. The open and
 * each request are shared Pending objects, which a caller can wait on or attach a callback to.
 * Every failure goes through FailAll, which completes the open and each outstanding request with
 * the failure.
 */
#include "net/clientlink.h"

#include "net/knownrecorders.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace {

using P = CRemoteProtocol;

// 1 MiB: caps the socket's unread buffer, which is otherwise unbounded.
constexpr qint64 kReadBuffer = 1 << 20;

} // namespace

void CClientLink::Pending::Complete(Result result)
{
    // The callback is taken out under the lock and run after the lock is released, so it may call
    // IsDone, Take or Wait on this Pending without deadlocking on the same mutex.
    std::function<void()> done;
    {
        QMutexLocker lock(&m_Lock);
        // Only the first completion counts; later ones, such as FailAll after a reply, are
        // ignored.
        if (m_bDone)
            return;
        m_bDone = true;
        m_Result = std::move(result);
        m_Done.wakeAll();
        done = std::move(m_OnDone);
    }
    if (done)
        done();
}

// Only one callback is kept: a second OnDone before completion replaces the first. Once the
// Pending is done, the callback runs at once on the caller's thread, outside the lock.
void CClientLink::Pending::OnDone(std::function<void()> done)
{
    {
        QMutexLocker lock(&m_Lock);
        if (!m_bDone) {
            m_OnDone = std::move(done);
            return;
        }
    }
    done();
}

bool CClientLink::Pending::IsDone()
{
    QMutexLocker lock(&m_Lock);
    return m_bDone;
}

bool CClientLink::Pending::Wait(int timeoutMs)
{
    QMutexLocker lock(&m_Lock);
    // A negative timeout gives a deadline that never expires.
    const QDeadlineTimer deadline(timeoutMs);
    // Loops because a condition wait can wake with m_bDone still false.
    while (!m_bDone) {
        if (!m_Done.wait(&m_Lock, deadline))
            return m_bDone;
    }
    return true;
}

CClientLink::Pending::Result CClientLink::Pending::Take()
{
    // Moves the result out, so a second Take returns a moved-from result.
    QMutexLocker lock(&m_Lock);
    return std::move(m_Result);
}

CClientLink::CClientLink(FrameHandler frames) : m_Frames(std::move(frames))
{
}

CClientLink::~CClientLink()
{
    // Waiters and callbacks still pending are told of the close instead of waiting forever.
    FailAll(Closed, QStringLiteral("the connection was closed"));
}

void CClientLink::Open(const CRemoteConnectInfo& info, const QString& pinFile, const QByteArray& confirmed,
                       const PendingPtr& done)
{
    // One connection per link: a second Open fails its own Pending and leaves the first connection
    // alone.
    if (m_pSocket) {
        done->Complete({false, Protocol, QStringLiteral("already connected"), {}});
        return;
    }
    m_Info = info;
    m_strPinFile = pinFile;
    m_Confirmed = confirmed;
    m_strPeer = CKnownRecorders::PeerName(info.address, info.port);
    // Completed by the login reply or by the first failure.
    m_pOpen = done;

    m_pSocket = new QSslSocket(this);
    m_pSocket->setReadBufferSize(kReadBuffer);
    QSslConfiguration config = m_pSocket->sslConfiguration();
    config.setProtocol(QSsl::TlsV1_3OrLater);
    // The recorder's certificate is self-signed: no authority vouches for it.
    // It is checked against the one pinned for this recorder before anything
    // is sent (OnEncrypted).
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_pSocket->setSslConfiguration(config);
    // Until logged in, only the login's answer is expected.
    m_Reader.SetLimit([this](uint16_t type) -> int64_t {
        // Per-type payload limits, where -1 is given for unexpected types. Before login, only
        // LoginReply is allowed; after it, the request types this side sends are never accepted
        // from the recorder.
        if (!IsLoggedIn())
            return type == P::LoginReply ? P::PayloadLimit(type) : -1;
        return type == P::Login || type == P::BoardInfo || type == P::GetFile || type == P::PutFile
                || type == P::DeleteFile || type == P::Apply || type == P::CamMask || type == P::StatusInfo
            ? -1
            : P::PayloadLimit(type);
    });

    // One single-shot timer covers the connect, the TLS handshake and the login; it is stopped
    // only when the login succeeds.
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        Fail(Timeout, QStringLiteral("the recorder did not answer within %1 ms").arg(m_Info.connectTimeoutMs));
    });
    connect(m_pSocket, &QSslSocket::encrypted, this, &CClientLink::OnEncrypted);
    connect(m_pSocket, &QSslSocket::readyRead, this, &CClientLink::OnReadyRead);
    connect(m_pSocket, &QSslSocket::errorOccurred, this, [this] {
        Fail(Network, m_pSocket->errorString());
    });
    connect(m_pSocket, &QSslSocket::disconnected, this, [this] {
        Fail(Closed, QStringLiteral("the recorder closed the connection"));
    });
    m_pTimer->start(info.connectTimeoutMs);
    m_pSocket->connectToHostEncrypted(info.address, info.port);
}

void CClientLink::OnEncrypted()
{
    m_Digest = m_pSocket->peerCertificate().digest(QCryptographicHash::Sha256);
    QByteArray recorded;
    const CKnownRecorders known(m_strPinFile);
    const CKnownRecorders::Result pinned = known.Check(m_strPeer, m_Digest, &recorded);
    // A pinned recorder that presents another digest is refused before any credential is sent.
    if (pinned == CKnownRecorders::Changed) {
        Fail(CertificateChanged,
             QStringLiteral("The recorder %1 (%2) presented a certificate other than the one recorded at the first "
                            "connection.\nRecorded: %3\nPresented: %4\nNothing was sent to it. If the recorder was "
                            "reinstalled, remove its line from %5; otherwise someone may be posing as the recorder.")
                 .arg(m_Info.DisplayName(), m_strPeer, CKnownRecorders::Fingerprint(recorded),
                      CKnownRecorders::Fingerprint(m_Digest), m_strPinFile));
        return;
    }
    // An unpinned recorder is accepted only when its digest equals the one confirmed for this
    // open. With none confirmed, Unpinned carries the fingerprint for the user to check.
    if (pinned == CKnownRecorders::Unknown && m_Digest != m_Confirmed) {
        if (m_Confirmed.isEmpty()) {
            Fail(Unpinned, QStringLiteral("The certificate of the recorder %1 (%2) is not known yet; its fingerprint is %3.")
                               .arg(m_Info.DisplayName(), m_strPeer, CKnownRecorders::Fingerprint(m_Digest)));
        } else {
            Fail(CertificateChanged,
                 QStringLiteral("The recorder %1 (%2) presented a certificate other than the one confirmed for it.\n"
                                "Confirmed: %3\nPresented: %4\nNothing was sent to it; someone may be posing as the recorder.")
                     .arg(m_Info.DisplayName(), m_strPeer, CKnownRecorders::Fingerprint(m_Confirmed),
                          CKnownRecorders::Fingerprint(m_Digest)));
        }
        return;
    }
    // The login takes its id from the same counter as requests, so its reply can be told apart
    // from theirs.
    m_nLoginId = m_nNextId++;
    const QByteArray login = P::Writer().Text(m_Info.user).Text(m_Info.password).Text(m_Info.clientName).Data();
    m_pSocket->write(P::Encode(P::Login, m_nLoginId, login));
    m_Info.password.clear();  // not kept once sent
}

void CClientLink::OnReadyRead()
{
    // Loops until the reader needs more bytes. m_pSocket is checked on each turn because Fail
    // deletes the socket and clears the pointer.
    while (m_pSocket) {
        const CFrameReader::Result r = m_Reader.Read(*m_pSocket);
        if (r == CFrameReader::NeedMore)
            return;
        if (r == CFrameReader::Invalid) {
            Fail(Protocol, m_Reader.Error());
            return;
        }
        CRemoteProtocol::Message message = m_Reader.Take();
        if (!IsLoggedIn()) {
            uint32_t status = P::BadRequest;
            uint32_t waitMs = 0;
            // Before login, any message other than a readable reply to the login id is a protocol
            // failure.
            if (message.id != m_nLoginId || !P::ReadLoginReply(message.payload, status, waitMs)) {
                Fail(Protocol, QStringLiteral("the recorder's answer to the login was not understood"));
                return;
            }
            if (status == P::TryLater) {
                // The wait is capped at 24 hours (86,400,000 ms) so it fits an int. The seconds
                // shown round up: 1500 ms shows as 2 s.
                const int ms = int(std::min<uint32_t>(waitMs, 24 * 3600 * 1000));
                Fail(Throttled,
                     QStringLiteral("The recorder %1 did not check the password of \"%2\": after wrong passwords, or with "
                                    "many logins at once, it checks them only one at a time and slowly. Try again in %3 s.")
                         .arg(m_Info.DisplayName(), m_Info.user, QString::number((ms + 999) / 1000)),
                     ms);
                return;
            }
            if (status != P::Ok) {
                Fail(LoginRefused, QStringLiteral("The recorder %1 refused the login of \"%2\": wrong user id or password, "
                                                  "or the user may not change settings.")
                                       .arg(m_Info.DisplayName(), m_Info.user));
                return;
            }
            // Trust on first use: the first certificate that led to a login is the one expected from now on.
            CKnownRecorders(m_strPinFile).Remember(m_strPeer, m_Digest);
            // The connect timeout no longer applies once logged in.
            m_pTimer->stop();
            m_bLoggedIn.store(true, std::memory_order_release);
            m_pOpen->Complete({true, NoFailure, {}, {}, 0, m_Digest});
            m_pOpen.reset();
            // Further messages already in the buffer are read in the same call.
            continue;
        }
        if (message.type == P::Frame) {
            if (m_Frames)
                m_Frames(message);
            continue;
        }
        // A reply whose id no request waits for is dropped.
        if (const PendingPtr pending = m_Requests.take(message.id))
            pending->Complete({true, NoFailure, {}, std::move(message)});
    }
}

void CClientLink::Send(uint16_t type, const QByteArray& payload, const PendingPtr& reply)
{
    if (!IsLoggedIn() || !m_pSocket) {
        reply->Complete({false, Closed, QStringLiteral("not connected"), {}});
        return;
    }
    // Ids are unique for the connection's life and shared with the login's id.
    const uint32_t id = m_nNextId++;
    m_Requests.insert(id, reply);
    m_pSocket->write(P::Encode(type, id, payload));
}

void CClientLink::Fail(Failure failure, const QString& why, int retryAfterMs)
{
    // Read before End, which clears the logged-in flag. Only a connection that was logged in emits
    // Dropped; a failing open is reported through its Pending.
    const bool dropped = IsLoggedIn();
    End(failure, why, retryAfterMs);
    if (dropped)
        emit Dropped(failure, why);
}

void CClientLink::End(Failure failure, const QString& why, int retryAfterMs)
{
    FailAll(failure, why, retryAfterMs);
    if (m_pSocket) {
        // Signals are disconnected first so the abort does not call Fail again. deleteLater is
        // used because End can run inside one of this socket's own signals.
        m_pSocket->disconnect(this);
        m_pSocket->abort();
        m_pSocket->deleteLater();
        m_pSocket = nullptr;
    }
    if (m_pTimer)
        m_pTimer->stop();
}

void CClientLink::Close(const QString& why)
{
    // Unlike Fail, emits no Dropped.
    End(Closed, why);
}

void CClientLink::GiveUp(const QString& why)
{
    // Counts as a timeout, and emits Dropped when the link was logged in.
    Fail(Timeout, why);
}

void CClientLink::FailAll(Failure failure, const QString& why, int retryAfterMs)
{
    m_bLoggedIn.store(false, std::memory_order_release);
    if (m_pOpen) {
        // The digest goes with a failed open so that an unpinned or changed certificate can be
        // shown.
        m_pOpen->Complete({false, failure, why, {}, retryAfterMs, m_Digest});
        m_pOpen.reset();
    }
    // The table is emptied before the requests are completed, so callbacks that run inside
    // Complete see it empty.
    const auto requests = std::exchange(m_Requests, {});
    for (const PendingPtr& pending : requests)
        pending->Complete({false, failure, why, {}});
}
