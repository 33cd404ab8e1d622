#pragma once

#include "net/framereader.h"

#include <QObject>
#include <QString>
#include <array>

class CRecorderServer;
class QSslSocket;
class QTimer;

// One client of the recorder: TLS handshake, one login attempt, then
// requests. Every request before a successful login is refused; a refused
// login ends the connection.
class CRecorderConnection : public QObject
{
    Q_OBJECT
public:
    CRecorderConnection(CRecorderServer& server, QSslSocket* socket);
    ~CRecorderConnection() override;

    bool IsLoggedIn() const { return m_eState == LoggedIn; }
    QString PeerAddress() const { return m_strAddress; }
    bool WantsCamera(int camera) const;
    // Queues a frame message unless the client is behind (see the server).
    void SendFrame(int camera, const QByteArray& message, bool keyFrame);

private:
    enum State { Handshake, AwaitLogin, Checking, LoggedIn, Closing };

    void OnReadyRead();
    void Handle(CRemoteProtocol::Message message);
    void HandleLogin(const CRemoteProtocol::Message& message);
    void FinishLogin(uint32_t id, const QString& user, const QString& client, bool ok);
    void HandleGet(const CRemoteProtocol::Message& message);
    void HandlePut(const CRemoteProtocol::Message& message);
    void HandleDelete(const CRemoteProtocol::Message& message);
    void HandleCamMask(const CRemoteProtocol::Message& message);
    void Reply(uint16_t type, uint32_t id, const QByteArray& payload);
    void ReplyStatus(uint32_t id, uint32_t status, uint16_t type = 0);
    void Close();

    CRecorderServer& m_Server;
    QSslSocket* m_pSocket;
    QTimer* m_pLoginTimer;
    CFrameReader m_Reader;
    State m_eState = Handshake;
    QString m_strAddress;
    QString m_strUser;
    std::array<uint32_t, 4> m_CamMask{};
    // Cameras whose next frame sent must be a key frame (newly wanted, or frames were skipped).
    std::array<uint32_t, 4> m_WaitKey{};
};
