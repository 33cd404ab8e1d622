#pragma once

#include "store/hwinfo.h"
#include "net/loginthrottle.h"
#include "net/remotefiletable.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QThreadPool>
#include <array>

class CRecorderConnection;

// The recorder's side of the protocol: accepts TLS connections, admits
// administrators and users with the "Setup" right of its user database,
// serves the file table below its base folder and pushes the live video of
// the cameras each client asked for. What the recorder does with applied
// settings, received files and camera requests is told through signals.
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
        int maxUnauthenticatedPerAddress = 4;
        qint64 maxQueuedVideoBytes = 2 << 20; // beyond this a slow client misses frames
    };

    // The "Setup" bit of a user's permission mask (Setting::UserPermission).
    static constexpr uint32_t kSetupRight = 0x4;

    explicit CRecorderServer(Options options, QObject* parent = nullptr);
    ~CRecorderServer() override;

    void SetIdentity(const QSslKey& key, const QSslCertificate& certificate);
    void SetBoardInfo(const tagHwInfo& info) { m_HwInfo = info; }

    // Sends a compressed frame to every logged-in client that wants camera.
    // A client that falls behind skips frames up to the next key frame.
    void PushFrame(int camera, int width, int height, int codec, bool keyFrame, QByteArrayView data);
    bool IsCameraWanted(int camera) const;
    int ConnectionCount() const { return int(m_Connections.size()); }

    // Checks a login against the user database of baseDir: the password, then
    // the group ("Administrators") or the "Setup" right.
    static bool CheckLogin(const QString& baseDir, const QString& user, const QString& password);

    const Options& GetOptions() const { return m_Options; }

signals:
    void LoggedIn(const QString& user, const QString& address, const QString& client);
    void LoginRefused(const QString& user, const QString& address);
    void FileStored(const QString& user, const QString& folder, const QString& file, int kind);
    void FileRemoved(const QString& user, const QString& folder, const QString& file, int kind);
    void ConfigApplied(const QString& user, quint32 mask);
    // A client started to want this camera: its next frame should be a key frame.
    void CameraWanted(int camera);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class CRecorderConnection;
    void Remove(CRecorderConnection* connection);

    Options m_Options;
    tagHwInfo m_HwInfo;
    QSslKey m_Key;
    QSslCertificate m_Certificate;
    CLoginThrottle m_Throttle;
    QThreadPool m_LoginPool;     // password checks are slow by design; one at a time
    QMutex m_UserFileLock;       // a login check and a replaced user file never meet
    QList<QPointer<CRecorderConnection>> m_Connections;
};
