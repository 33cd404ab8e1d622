#pragma once

#include "codec/multicodec.h"
#include "store/hwinfo.h"
#include "net/extclientmgr.h"
#include "setupwnd/dlgconfigmain.h"

#include <QMutex>
#include <QThread>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

class CRemoteSession;
class QTimer;

// The connection thread of remote mode: owns the network client and the
// live-video decoder, decodes the frames of the requested camera and hands
// them to the main dialog on the GUI thread. Created by the remote session,
// which reads its flags and sets its camera mask.
//
// A first connection to a recorder whose certificate is not pinned asks the
// operator about its fingerprint before the password goes out. When the link
// drops after the login, the thread logs in again by itself with the same
// record (the password stays in this object's memory until the thread ends)
// and the dialog shows the link's state meanwhile.
class CConnectSetupThread : public QThread
{
    Q_OBJECT
public:
    // Receives decoded frames: 704 x 576 x 3 bytes.
    static constexpr int kDecodeBufferSize = 0x129000;
    // Decoded frames on their way to the GUI thread; a frame finding none free is dropped.
    static constexpr int kPoolSlots = 3;

    // The decoder of live video; null for the real one.
    explicit CConnectSetupThread(std::unique_ptr<IVideoDecoder> decoder = nullptr);
    ~CConnectSetupThread() override;

    // Main dialog to receive decoded frames; null stops them. Frames already
    // on their way are dropped if the dialog is gone when they arrive.
    void SetConfigDlg(CDlgConfigMain* dialog);
    // Raises the thread's priority, asks it to quit and abandons a connection still being made.
    void Stop();
    // Stop, then the object deletes itself: at once when the thread has
    // ended, else when it ends.
    void Release();

    // The wait before the next try to reconnect, by the tries that failed
    // since the link dropped: 1 s, doubling up to 30 s.
    static int ReconnectDelayMs(int failedTries);

    // What the session reads and writes. The flags and mask are written by
    // one thread and read by another, hence atomics.
    _CONNECTINFO m_ConnectInfo;               // copied fields only; its mask is the initial request
    std::array<std::atomic<uint32_t>, 4> m_CamMask{};  // cameras whose frames are decoded
    CExtClientMgr m_Client;
    CRemoteSession* m_pSession = nullptr;
    std::atomic<int> m_bEnded{0};
    std::atomic<int> m_bConnected{0};
    std::atomic<int> m_bKeyFrame{0};
    // The operator is being asked whether to trust the recorder (and the
    // login after the answer is under way): the session's wait does not count.
    std::atomic<int> m_bAsking{0};

signals:
    // The connected or the ended flag has just been set.
    void Reported();

protected:
    void run() override;

private:
    class FramePool;

    bool InitInstance();
    int ExitInstance();
    void AskTrust(const CExtClientMgr::TrustQuestion& question, const CClientLink::PendingPtr& answer);
    void SendCamMask();
    QString RecorderName() const;
    // Connection thread: the link dropped; a try is due; wait ms before the next one.
    void OnLinkLost();
    void Reconnect();
    void RetryIn(int ms);
    // Tells the dialog, now and whenever one is set.
    void ReportLink(const CDlgConfigMain::LinkStatus& status);
    static void OnFrame(const tagStreamFrame* frame, void* context);
    void Decode(const tagStreamFrame& frame);

    // Sets the decoder up for a size and codec and records them. After a
    // failure no set-up counts as recorded, so the next frame of any size
    // sets it up again.
    bool SetDecoderUp(int width, int height, int codec);

    std::unique_ptr<IVideoDecoder> m_pDecoder;
    std::vector<uint8_t> m_DecodeBuffer;
    bool m_bDecoderReady = false;  // the size and codec below are the set-up's
    int m_nDecoderWidth = 352;
    int m_nDecoderHeight = 240;
    int m_nDecoderCodec = CMultiCodec::H264;
    QMutex m_DialogLock;
    CDlgConfigMain* m_pMainDlg = nullptr;
    CDlgConfigMain::LinkStatus m_LinkStatus;  // under m_DialogLock
    std::atomic<bool> m_bStopping{false};
    QTimer* m_pRetry = nullptr;  // lives on the thread while it runs
    int m_nFailedTries = 0;
    std::shared_ptr<FramePool> m_pPool;
    QMutex m_FinishLock;
    bool m_bFinished = false;
    bool m_bOrphan = false;
};
