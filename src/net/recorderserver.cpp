#include "net/recorderserver.h"

#include "net/recorderconnection.h"
#include "net/remoteprotocol.h"
#include "store/settingcatalogue.h"
#include "store/userdatabase.h"

#include <QDateTime>
#include <QSslConfiguration>
#include <QSslSocket>

CRecorderServer::CRecorderServer(Options options, QObject* parent)
    : QTcpServer(parent), m_Options(std::move(options)), m_Throttle(m_Options.throttle)
{
    m_LoginPool.setMaxThreadCount(1);
}

CRecorderServer::~CRecorderServer()
{
    close();
    // A check still running posts its answer to a connection that is gone; it is dropped.
    m_LoginPool.waitForDone();
    // Closing connections are no longer listed but still ours; each leaves the list as it goes.
    qDeleteAll(findChildren<CRecorderConnection*>(Qt::FindDirectChildrenOnly));
}

void CRecorderServer::SetIdentity(const QSslKey& key, const QSslCertificate& certificate)
{
    m_Key = key;
    m_Certificate = certificate;
}

void CRecorderServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString address = socket->peerAddress().toString();
    int waiting = 0;
    for (const QPointer<CRecorderConnection>& c : std::as_const(m_Connections))
        waiting += c && !c->IsLoggedIn() && c->PeerAddress() == address;
    if (m_Key.isNull() || m_Connections.size() >= m_Options.maxConnections
        || waiting >= m_Options.maxUnauthenticatedPerAddress) {
        socket->abort();
        delete socket;
        return;
    }
    socket->setPrivateKey(m_Key);
    socket->setLocalCertificate(m_Certificate);
    QSslConfiguration config = socket->sslConfiguration();
    config.setProtocol(QSsl::TlsV1_3OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients prove themselves by login
    socket->setSslConfiguration(config);
    m_Connections.append(new CRecorderConnection(*this, socket));
}

void CRecorderServer::Remove(CRecorderConnection* connection)
{
    m_Connections.removeAll(connection);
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
    if (data.size() > CRemoteProtocol::kMaxFrameData || !IsCameraWanted(camera))
        return;
    CRemoteProtocol::Writer w;
    w.U32(uint32_t(camera)).U32(uint32_t(width)).U32(uint32_t(height)).U32(uint32_t(codec)).U32(keyFrame ? 1 : 0);
    w.U64(uint64_t(QDateTime::currentMSecsSinceEpoch())).Bytes(data);
    const QByteArray message = CRemoteProtocol::Encode(CRemoteProtocol::Frame, 0, w.Data());
    for (const QPointer<CRecorderConnection>& c : std::as_const(m_Connections)) {
        if (c && c->WantsCamera(camera))
            c->SendFrame(camera, message, keyFrame);
    }
}

bool CRecorderServer::CheckLogin(const QString& baseDir, const QString& user, const QString& password)
{
    CUserDatabase users;
    if (!users.OpenUserDB(baseDir))
        return false;
    if (!users.CheckPassword(user, password))
        return false;
    if (users.GetModData(QLatin1String(Setting::UserGroup.code), user) == QLatin1String("Administrators"))
        return true;
    bool ok = false;
    const uint32_t rights = users.GetModData(QLatin1String(Setting::UserPermission.code), user).toUInt(&ok, 16);
    return ok && (rights & kSetupRight);
}
