#pragma once

#include "store/hwinfo.h"
#include "net/loginchecker.h"
#include "net/recorderconnection.h"
#include "net/remotefiletable.h"
#include "net/remoteprotocol.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

// The recorder's side of the protocol: accepts TLS connections, admits
// administrators and users with the "Setup" right of its user database,
// serves the file table below its base folder and pushes the live video of
// the cameras each client asked for. What the recorder does with applied
// settings, received files and camera requests is told through signals; a
// client hears back only after they returned.
class CRecorderServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Options
    {
        QString baseDir;                      // ends with '/'
        CLoginThrottle::Policy throttle;
        int loginTimeoutMs = 10000;           // TLS handshake and login, from accepting
        int maxConnections = 32;
        // Connections not logged in yet: from one address, and from all
        // addresses that have not logged in before. Beyond these a new
        // stranger takes the place of the one that has waited longest, once
        // that one had strangerGraceMs to log in; when every connection is
        // taken, an address that logged in before takes the place of the
        // oldest stranger at once.
        int maxUnauthenticatedPerAddress = 2;
        int maxUnauthenticated = 16;
        int strangerGraceMs = 2000;
        int loginThreads = 3;                 // password checks at once; one kept for known addresses
        qint64 maxQueuedVideoBytes = 2 << 20; // beyond this a slow client misses frames
        qint64 maxQueuedReplyBytes = 4 << 20; // beyond this a client's further requests wait
        // One client's staged set: its files and content.
        int maxStagedFiles = CRemoteProtocol::kMaxStagedFiles;
        qint64 maxStagedBytes = CRemoteProtocol::kMaxStagedBytes;
    };

    explicit CRecorderServer(Options options, QObject* parent = nullptr, CLoginThrottle::Clock clock = {});
    ~CRecorderServer() override;

    void SetIdentity(const QSslKey& key, const QSslCertificate& certificate);
    void SetBoardInfo(const tagHwInfo& info) { m_Context.board = info; }
    // What a client's status request is answered with, asked at each request.
    void SetStatusSource(std::function<CRemoteProtocol::RecorderStatus()> status) { m_Context.status = std::move(status); }

    // Sends a compressed frame to every logged-in client that wants camera.
    // A client that falls behind skips frames up to the next key frame.
    void PushFrame(int camera, int width, int height, int codec, bool keyFrame, QByteArrayView data);
    bool IsCameraWanted(int camera) const;
    int ConnectionCount() const { return int(m_Connections.size()); }

    const Options& GetOptions() const { return m_Options; }

signals:
    void LoggedIn(const QString& user, const QString& address, const QString& client);
    void LoginRefused(const QString& user, const QString& address);
    // inSet: one file of a committed set, which Committed then tells of as a whole.
    void FileStored(const QString& user, const QString& folder, const QString& file, int kind, bool inSet);
    void FileRemoved(const QString& user, const QString& folder, const QString& file, int kind, bool inSet);
    // A client's staged set is in force: its files put in place and deleted ("folder/file").
    void Committed(const QString& user, const QStringList& stored, const QStringList& removed);
    void CommitFailed(const QString& user, const QString& why);
    void ConfigApplied(const QString& user, quint32 mask);
    // A client started to want this camera: its next frame should be a key frame.
    void CameraWanted(int camera);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Whether a connection from address may be taken now, making room for it if it may.
    bool Admit(const QString& address);

    Options m_Options;
    CLoginChecker m_Logins;
    CRecorderConnection::Context m_Context;
    QSslKey m_Key;
    QSslCertificate m_Certificate;
    QList<QPointer<CRecorderConnection>> m_Connections;  // in the order they came
    QHash<const QObject*, qint64> m_AcceptedAt;          // of m_Connections, on m_Uptime
    QElapsedTimer m_Uptime;
};
