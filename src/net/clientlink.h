#pragma once

#include "net/framereader.h"
#include "net/remoteconnectinfo.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

class QSslSocket;
class QTimer;

// The client's end of one connection, living on the network client's own
// thread: TLS, the recorder's certificate against its pin, the login, then
// requests matched to their replies and frames handed to a callback on this
// thread. Other threads reach it only through queued calls.
class CClientLink : public QObject
{
    Q_OBJECT
public:
    enum Failure { NoFailure, NoAddress, Network, Timeout, CertificateChanged, LoginRefused, Protocol, Closed, Throttled };

    // The answer to one call, completed once on the link's thread and read
    // by the waiting thread.
    class Pending
    {
    public:
        struct Result
        {
            bool ok = false;
            Failure failure = NoFailure;
            QString error;
            CRemoteProtocol::Message reply;
            int retryAfterMs = 0;  // Throttled: when the recorder will check a login again
        };
        void Complete(Result result);
        // Blocks the calling thread until the result arrives; false on timeout.
        bool Wait(int timeoutMs);
        Result Take();

    private:
        QMutex m_Lock;
        QWaitCondition m_Done;
        bool m_bDone = false;
        Result m_Result;
    };
    using PendingPtr = std::shared_ptr<Pending>;

    // Called on the link's thread with each frame message's payload.
    using FrameHandler = std::function<void(const CRemoteProtocol::Message& frame)>;

    explicit CClientLink(FrameHandler frames);
    ~CClientLink() override;

    // Link thread only.
    void Open(const CRemoteConnectInfo& info, const QString& pinFile, const PendingPtr& done);
    void Send(uint16_t type, const QByteArray& payload, const PendingPtr& reply);
    void Close(const QString& why);

    // Any thread.
    bool IsLoggedIn() const { return m_bLoggedIn.load(std::memory_order_acquire); }

private:
    void OnEncrypted();
    void OnReadyRead();
    void Fail(Failure failure, const QString& why, int retryAfterMs = 0);
    void FailAll(Failure failure, const QString& why, int retryAfterMs = 0);

    FrameHandler m_Frames;
    QSslSocket* m_pSocket = nullptr;
    QTimer* m_pTimer = nullptr;
    CFrameReader m_Reader;
    CRemoteConnectInfo m_Info;
    QString m_strPinFile;
    QString m_strPeer;
    QByteArray m_Digest;
    PendingPtr m_pOpen;
    uint32_t m_nLoginId = 0;
    uint32_t m_nNextId = 1;
    QHash<uint32_t, PendingPtr> m_Requests;
    std::atomic<bool> m_bLoggedIn{false};
};
