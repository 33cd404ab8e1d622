#pragma once

#include "net/framereader.h"
#include "net/remoteprotocol.h"
#include "store/hwinfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class CApplyStaging;
class CLoginChecker;
class QSslSocket;
class QTimer;

// One client of the recorder: TLS handshake, one login attempt, then
// requests. Every request before a successful login is refused; a refused
// login ends the connection, and so does one the checker tells to come back
// later, after it was told when. What the client did is told through signals,
// each before the client is answered. A client's staged apply is its own
// until it commits it, and dropped when the connection ends.
class CRecorderConnection : public QObject
{
    Q_OBJECT
public:
    // What the connections of one recorder share; owned by the recorder and
    // outliving its connections.
    struct Context
    {
        QString baseDir;  // ends with '/'
        tagHwInfo board;
        int loginTimeoutMs = 10000;            // TLS handshake and login, from accepting
        qint64 maxQueuedVideoBytes = 2 << 20;  // beyond this a slow client misses frames
        qint64 maxQueuedReplyBytes = 4 << 20;  // beyond this no further request is read
        // One staged set's files and content.
        int maxStagedFiles = CRemoteProtocol::kMaxStagedFiles;
        qint64 maxStagedBytes = CRemoteProtocol::kMaxStagedBytes;
        CLoginChecker* logins = nullptr;
        // What a StatusInfo request is answered with; none: refused as Failed.
        std::function<CRemoteProtocol::RecorderStatus()> status;
    };

    CRecorderConnection(const Context& context, QSslSocket* socket, QObject* parent);
    ~CRecorderConnection() override;

    bool IsLoggedIn() const { return m_eState == Admitted; }
    QString PeerAddress() const { return m_strAddress; }
    bool WantsCamera(int camera) const;
    // Queues a frame message unless the client is behind.
    void SendFrame(int camera, const QByteArray& message, bool keyFrame);
    // Ends the connection, sending what was queued first.
    void Close();

signals:
    void LoggedIn(const QString& user, const QString& address, const QString& client);
    void LoginRefused(const QString& user, const QString& address);
    // inSet: one file of a committed set, which Committed then tells of as a whole.
    void FileStored(const QString& user, const QString& folder, const QString& file, int kind, bool inSet);
    void FileRemoved(const QString& user, const QString& folder, const QString& file, int kind, bool inSet);
    // A staged set is in force: its files put in place and deleted ("folder/file").
    void Committed(const QString& user, const QStringList& stored, const QStringList& removed);
    void CommitFailed(const QString& user, const QString& why);
    void ConfigApplied(const QString& user, quint32 mask);
    void CameraWanted(int camera);
    // The connection is ending; it is deleted soon after.
    void Closing();

private:
    enum State { Handshake, AwaitLogin, Checking, Admitted, Ending };

    void OnReadyRead();
    void OnWritten();
    qint64 Queued() const;
    void Handle(CRemoteProtocol::Message message);
    void HandleLogin(const CRemoteProtocol::Message& message);
    void FinishLogin(uint32_t id, const QString& user, const QString& client, int outcome, int waitMs);
    void HandleGet(const CRemoteProtocol::Message& message);
    void HandlePut(const CRemoteProtocol::Message& message);
    void HandleDelete(const CRemoteProtocol::Message& message);
    void HandleStage(const CRemoteProtocol::Message& message);
    void HandleCommit(const CRemoteProtocol::Message& message);
    void HandleCamMask(const CRemoteProtocol::Message& message);
    void Reply(uint16_t type, uint32_t id, const QByteArray& payload);
    void ReplyStatus(uint32_t id, uint32_t status, uint16_t type = 0);

    const Context& m_Context;
    QSslSocket* m_pSocket;
    QTimer* m_pLoginTimer;
    CFrameReader m_Reader;
    State m_eState = Handshake;
    bool m_bHeld = false;  // requests wait until the client reads its replies
    QString m_strAddress;
    QString m_strUser;
    std::array<uint32_t, 4> m_CamMask{};
    // Cameras whose next frame sent must be a key frame (newly wanted, or frames were skipped).
    std::array<uint32_t, 4> m_WaitKey{};
    std::unique_ptr<CApplyStaging> m_pStaging;  // made by the first stage
};
