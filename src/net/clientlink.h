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
    // Unpinned: the recorder's certificate is not pinned and was not confirmed
    // for this connection; NotTrusted: the operator did not confirm it.
    enum Failure { NoFailure, NoAddress, Network, Timeout, CertificateChanged, LoginRefused, Protocol, Closed, Throttled,
                   Unpinned, NotTrusted };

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
            QByteArray certificate = {};  // Open: the SHA-256 of the certificate the recorder presented
        };
        void Complete(Result result);
        // Blocks the calling thread until the result arrives; false on timeout.
        bool Wait(int timeoutMs);
        bool IsDone();
        Result Take();
        // Called once, on the completing thread, when the result arrives (at
        // once when it already has): lets a waiter's event loop end.
        void OnDone(std::function<void()> done);

    private:
        QMutex m_Lock;
        QWaitCondition m_Done;
        bool m_bDone = false;
        Result m_Result;
        std::function<void()> m_OnDone;
    };
    using PendingPtr = std::shared_ptr<Pending>;

    // Called on the link's thread with each frame message's payload.
    using FrameHandler = std::function<void(const CRemoteProtocol::Message& frame)>;

    explicit CClientLink(FrameHandler frames);
    ~CClientLink() override;

    // Link thread only. A recorder whose certificate is not pinned gets the
    // login only if it presents the one confirmed (its SHA-256); else nothing
    // is sent and the open fails, as CertificateChanged when one was
    // confirmed, else as Unpinned.
    void Open(const CRemoteConnectInfo& info, const QString& pinFile, const QByteArray& confirmed, const PendingPtr& done);
    void Send(uint16_t type, const QByteArray& payload, const PendingPtr& reply);
    void Close(const QString& why);
    // The recorder stopped answering: the link ends as if it had dropped.
    void GiveUp(const QString& why);

    // Any thread.
    bool IsLoggedIn() const { return m_bLoggedIn.load(std::memory_order_acquire); }

signals:
    // A logged-in connection ended other than by Close: the recorder went
    // away, the network failed, or the recorder broke the protocol.
    void Dropped(CClientLink::Failure failure, const QString& why);

private:
    void OnEncrypted();
    void OnReadyRead();
    void Fail(Failure failure, const QString& why, int retryAfterMs = 0);
    void End(Failure failure, const QString& why, int retryAfterMs = 0);
    void FailAll(Failure failure, const QString& why, int retryAfterMs = 0);

    FrameHandler m_Frames;
    QSslSocket* m_pSocket = nullptr;
    QTimer* m_pTimer = nullptr;
    CFrameReader m_Reader;
    CRemoteConnectInfo m_Info;
    QString m_strPinFile;
    QString m_strPeer;
    QByteArray m_Digest;
    QByteArray m_Confirmed;
    PendingPtr m_pOpen;
    uint32_t m_nLoginId = 0;
    uint32_t m_nNextId = 1;
    QHash<uint32_t, PendingPtr> m_Requests;
    std::atomic<bool> m_bLoggedIn{false};
};
