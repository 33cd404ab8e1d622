#pragma once

#include "store/hwinfo.h"
#include "net/clientlink.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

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

// The network client: one connection to a recorder, requests that return
// when their answer is in, and compressed live frames delivered on the
// client's own receiving thread. How the caller waits is the waiter's
// business: by default the calling thread blocks; the setup window installs
// one that keeps its events running and lets the operator cancel.
// Requests that do not depend on each other are sent together and answered
// in order, so a set of them costs one round trip.
//
// Operations return non-zero on success. Thread-safe; Disconnect may be
// called from any thread, also to abandon a Connect in progress.
class CExtClientMgr
{
public:
    using OverlayCallback = void (*)(const tagStreamFrame* frame, void* context);
    using PendingPtr = CClientLink::PendingPtr;

    enum class WaitResult { Answered, TimedOut, Cancelled };
    // Waits for one answer for at most timeoutMs; what names the request for
    // the operator ("config/config.dat"). Called on the requesting thread.
    using Waiter = std::function<WaitResult(CClientLink::Pending& pending, int timeoutMs, const QString& what)>;

    // The outcome of a request, for callers that tell the operator why.
    struct Outcome
    {
        bool ok = false;
        QString why;  // empty when ok
    };

    // One file of an apply: put (content given) or deleted.
    struct ApplyFile
    {
        QString folder;
        QString file;
        bool remove = false;
        QByteArray content;
    };
    struct ApplyResult
    {
        // Every file was staged and the commit confirmed: the set is in force.
        bool applied = false;
        // The recorder's answer to each file, in order.
        struct File
        {
            bool taken = false;  // staged on the recorder
            QString refused;     // the recorder's reason when it said no; empty when no answer came
        };
        std::vector<File> files;
        // Why the set was not confirmed; empty when applied.
        QString why;
        // No answer to the commit: whether the set is in force is not known.
        bool unknown = false;
    };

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
    // The recorder's model, cameras, program version and last apply (StatusInfo).
    int ReqStatusInfo(CRemoteProtocol::RecorderStatus* status);

    // The waiter of every request from now on; none for blocking waits.
    void SetWaiter(Waiter waiter);
    // Why the last request failed, for the operator.
    QString LastRequestError() const;

    // The capture-board record and the files a setup run starts from, asked
    // for together; stops at the first that fails (LastRequestError says why).
    enum class Startup { Ok, NoBoardInfo, NoFile };
    Startup ReqStartup(tagHwInfo* info, const std::vector<std::pair<QString, QString>>& files);
    // Stages each file on the recorder and then has it put them in force
    // together, with the change mask (0: no settings group to reload); all
    // sent at once. Nothing is in force unless applied is true.
    ApplyResult SendApplySet(const std::vector<ApplyFile>& files, uint32_t mask);

private:
    // Sends a request and returns at once; its answer completes the pending.
    // sent: whether it went to a logged-in link (else it failed at once).
    PendingPtr Post(uint16_t type, const QByteArray& payload, bool* sent = nullptr);
    // Waits for a posted request through the waiter.
    CClientLink::Pending::Result Await(const PendingPtr& pending, const QString& what);
    CClientLink::Pending::Result Request(uint16_t type, const QByteArray& payload, const QString& what = QString());
    bool StoreFetched(const CClientLink::Pending::Result& result, const QString& folder, const QString& file);
    bool ReadBoardInfo(const CClientLink::Pending::Result& result, tagHwInfo* info);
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
    Waiter m_Waiter;
    QString m_strRequestError;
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
