#pragma once

#include "store/hwinfo.h"
#include "net/clientlink.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <cstddef>
#include <cstdint>

// A compressed frame as the client hands it to the frame callback. The
// record and the data are valid for the duration of the call only.
#pragma pack(push, 4)
struct tagStreamFrame
{
    uint32_t camera = 0;       // 0
    uint32_t width = 0;        // 4
    uint32_t height = 0;       // 8
    uint32_t codec = 0;        // 12: CMultiCodec's codec kind
    uint32_t frameType = 0;    // 16: 1 key frame
    uint32_t reserved20 = 0;
    uint32_t dataSize = 0;     // 24
    uint32_t reserved28[4] = {};
    uint64_t timestamp = 0;    // 44: recorder's clock, ms since 1970
    const uint8_t* data = nullptr;  // 52
};
#pragma pack(pop)
static_assert(offsetof(tagStreamFrame, frameType) == 16 && offsetof(tagStreamFrame, dataSize) == 24
                  && offsetof(tagStreamFrame, data) == 52,
              "frame record layout");

// The network client: one connection to a recorder, requests that block the
// calling thread until the answer, and compressed live frames delivered on
// the client's own receiving thread. The calling thread's events are not
// processed while it waits: nothing of the caller's runs in the middle of a
// request.
//
// Operations return non-zero on success. Thread-safe; Disconnect may be
// called from any thread, also to abandon a Connect in progress.
class CExtClientMgr
{
public:
    using OverlayCallback = void (*)(const tagStreamFrame* frame, void* context);

    CExtClientMgr();
    ~CExtClientMgr();
    CExtClientMgr(const CExtClientMgr&) = delete;
    CExtClientMgr& operator=(const CExtClientMgr&) = delete;

    // Where the recorders' certificates are pinned and, unless SetFileDir
    // names another folder, where fetched files go and uploaded ones come
    // from; ends with '/'.
    void SetBaseDir(const QString& baseDir);
    // A folder laid out as a base folder for the fetched and uploaded files; ends with '/'.
    void SetFileDir(const QString& fileDir);

    // Logs in. A recorder whose certificate is not pinned gets nothing, not
    // even the password, until the trust decider has confirmed it; connecting
    // again to the recorder of this client's last login expects the
    // certificate of that login, pinned or not, and asks nothing.
    int Connect(const _CONNECTINFO& info);
    void Disconnect();
    bool IsConnected() const;

    // A recorder whose certificate is not pinned yet, as the operator is asked about it.
    struct TrustQuestion
    {
        QString recorder;     // its name for messages
        QString peer;         // "host:port"
        QString fingerprint;  // of its certificate's SHA-256, "AB:CD:..."
    };
    // Called on the thread calling Connect; answers by completing answer, from
    // any thread and at any time: ok to trust the recorder. No time-out runs
    // until then. Disconnect completes an open question as abandoned (the
    // decider sees answer->Wait(0)). Without a decider such recorders are refused.
    using TrustDecider = std::function<void(const TrustQuestion& question, const CClientLink::PendingPtr& answer)>;
    void SetTrustDecider(TrustDecider decider);

    // Called on the receiving thread when a logged-in connection ends by
    // itself (not by Disconnect). IsConnected is false from then on and
    // Connect may be called again. Setting another handler (or none) waits
    // for a call in progress to end.
    using DropHandler = std::function<void(CClientLink::Failure failure, const QString& why)>;
    void SetDropHandler(DropHandler handler);

    // Why the last Connect failed, or why the connection dropped, for the operator.
    CClientLink::Failure LastFailure() const;
    QString LastError() const;
    // After a Throttled failure: how long until the recorder checks a login again.
    int RetryAfterMs() const;

    // Frames arrive on the receiving thread; setting another callback (or
    // none) waits for a call in progress to end.
    void SetOveralyCallback(OverlayCallback callback, void* context);

    int ReqCaptureBdInfo(tagHwInfo* info);
    int ReqConfigFile(const QString& folder, const QString& file);
    int SendCommandWithFile(const QString& folder, const QString& file);
    int SendCommandDelFile(const QString& folder, const QString& file);
    int SendConfigApply(uint32_t mask);
    int SendCamMask(uint32_t mask0, uint32_t mask1, uint32_t mask2, uint32_t mask3, uint32_t stream);

private:
    CClientLink::Pending::Result Request(uint16_t type, const QByteArray& payload);
    void OnFrame(const CRemoteProtocol::Message& message);
    void SetFailure(CClientLink::Failure failure, const QString& why, int retryAfterMs = 0);
    QString FileDir() const;
    // One connection attempt, expecting confirmed of a recorder not pinned;
    // abandoned (Closed) when a Disconnect came after the Connect that counts
    // abandons.
    CClientLink::Pending::Result Open(const CRemoteConnectInfo& info, const QByteArray& confirmed, uint64_t abandons);
    // Asks the trust decider about the recorder that presented certificate.
    CClientLink::Pending::Result AskTrust(const CRemoteConnectInfo& info, const QByteArray& certificate, uint64_t abandons);
    void OnDropped(CClientLink* link, CClientLink::Failure failure, const QString& why);

    QThread m_Thread;
    CClientLink* m_pLink = nullptr;   // lives on m_Thread
    mutable QMutex m_Lock;            // link pointer, base folder, failure, timeouts
    QString m_strBaseDir;
    QString m_strFileDir;
    int m_nRequestTimeoutMs = CRemoteConnectInfo::kDefaultRequestTimeoutMs;
    CClientLink::Failure m_eFailure = CClientLink::NoFailure;
    QString m_strError;
    int m_nRetryAfterMs = 0;
    QMutex m_CallbackLock;            // held while a frame is handed over
    OverlayCallback m_pCallback = nullptr;
    void* m_pContext = nullptr;
    // Under m_Lock: Disconnects so far (a Connect started before one is
    // abandoned), the open trust question, and the recorder of the last login.
    uint64_t m_nAbandons = 0;
    TrustDecider m_TrustDecider;
    CClientLink::PendingPtr m_pQuestion;
    QString m_strTrustedPeer;
    QByteArray m_TrustedCertificate;
    QMutex m_DropLock;                // held while a drop is reported
    DropHandler m_OnDrop;
};
