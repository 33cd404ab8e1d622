#include "entry/connectsetupthread.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "platform/gui/prompter.h"
#include "setupwnd/dlgconfigmain.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTimer>

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

// Buffers for decoded frames between the receiving thread and the GUI
// thread, allocated once: a frame takes a free one, and gives it back when
// the dialog has shown it (or when the call is dropped with the dialog).
class CConnectSetupThread::FramePool
{
public:
    struct Slot
    {
        std::vector<uint8_t> pixels = std::vector<uint8_t>(kDecodeBufferSize);
        std::atomic<bool> busy{false};
    };
    // Holds a slot for as long as a queued call carries it.
    class Lease
    {
    public:
        Lease(std::shared_ptr<FramePool> pool, Slot* slot) : m_pPool(std::move(pool)), m_pSlot(slot) {}
        ~Lease() { m_pSlot->busy.store(false, std::memory_order_release); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        const uint8_t* Pixels() const { return m_pSlot->pixels.data(); }

    private:
        std::shared_ptr<FramePool> m_pPool;  // outlives the thread object while frames are on their way
        Slot* m_pSlot;
    };

    Slot* Acquire()
    {
        for (Slot& slot : m_Slots) {
            bool expected = false;
            if (slot.busy.compare_exchange_strong(expected, true, std::memory_order_acquire))
                return &slot;
        }
        return nullptr;
    }

private:
    std::array<Slot, kPoolSlots> m_Slots;
};

namespace {

void ShowFromGuiThread(const QString& text)
{
    // Boxes belong to the GUI thread; the session's wait delivers this before it reports the failure.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [text] {
        GetConfigApp().Prompter().MessageBox(nullptr, text, QStringLiteral("Config"), QMessageBox::Ok, QMessageBox::Warning);
    }, Qt::QueuedConnection);
}

void ShowLinkState(CDlgConfigMain* dialog, const CDlgConfigMain::LinkStatus& status)
{
    if (dialog)
        QMetaObject::invokeMethod(dialog, [dialog, status] { dialog->SetLinkState(status); }, Qt::QueuedConnection);
}

} // namespace

CConnectSetupThread::CConnectSetupThread(std::unique_ptr<IVideoDecoder> decoder)
    : m_pDecoder(decoder ? std::move(decoder) : std::make_unique<CMultiCodec>()),
      m_DecodeBuffer(kDecodeBufferSize), m_pPool(std::make_shared<FramePool>())
{
    if (!SetDecoderUp(m_nDecoderWidth, m_nDecoderHeight, m_nDecoderCodec))
        GetConfigApp().Prompter().MessageBox(nullptr, QStringLiteral("failed to init Decoder."), QStringLiteral("Config"),
                                             QMessageBox::Ok, QMessageBox::Warning);
    connect(this, &QThread::finished, this, [this] {
        QMutexLocker lock(&m_FinishLock);
        m_bFinished = true;
        if (m_bOrphan)
            deleteLater();
    }, Qt::DirectConnection);
    m_Client.SetTrustDecider([this](const CExtClientMgr::TrustQuestion& question, const CClientLink::PendingPtr& answer) {
        AskTrust(question, answer);
    });
}

CConnectSetupThread::~CConnectSetupThread()
{
    // A thread that never ran still holds the password.
    OPENSSL_cleanse(m_ConnectInfo.bytes + _CONNECTINFO::kText3, _CONNECTINFO::kTextSize);
    // No frame may arrive while the decoder and buffers go.
    m_Client.Disconnect();
    m_Client.SetOveralyCallback(nullptr, nullptr);
    QMutexLocker lock(&GetConfigApp().m_DecodeLock);
    m_pDecoder->DeleteDecoder();
}

void CConnectSetupThread::SetConfigDlg(CDlgConfigMain* dialog)
{
    QMutexLocker lock(&m_DialogLock);
    m_pMainDlg = dialog;
    if (m_LinkStatus.state != CDlgConfigMain::LinkStatus::Connected)
        ShowLinkState(dialog, m_LinkStatus);
}

void CConnectSetupThread::Stop()
{
    m_bStopping = true;
    if (isRunning())
        setPriority(QThread::HighestPriority);
    quit();
    m_Client.Disconnect();
    SetConfigDlg(nullptr);
}

void CConnectSetupThread::Release()
{
    Stop();
    // Stopping ends the thread within moments; only a thread stuck elsewhere is left to end alone.
    if (wait(3000)) {
        delete this;
        return;
    }
    QMutexLocker lock(&m_FinishLock);
    if (m_bFinished) {
        lock.unlock();
        wait();
        delete this;
        return;
    }
    m_bOrphan = true;
}

void CConnectSetupThread::run()
{
    // Lives on this thread: drops reported from the client's receiving
    // thread and the tries to reconnect are handled here.
    QObject context;
    QTimer retry;
    retry.setSingleShot(true);
    connect(&retry, &QTimer::timeout, &context, [this] { Reconnect(); });
    m_pRetry = &retry;
    m_Client.SetDropHandler([this, &context](CClientLink::Failure, const QString&) {
        QMetaObject::invokeMethod(&context, [this] { OnLinkLost(); }, Qt::QueuedConnection);
    });
    if (InitInstance())
        exec();
    m_Client.SetDropHandler(nullptr);
    m_pRetry = nullptr;
    ExitInstance();
}

bool CConnectSetupThread::InitInstance()
{
    m_Client.SetOveralyCallback(&CConnectSetupThread::OnFrame, this);
    const int connected = m_Client.Connect(m_ConnectInfo);
    m_bAsking = 0;
    if (!connected) {
        QString text = QStringLiteral("Failed to Connect.");
        switch (m_Client.LastFailure()) {
        case CClientLink::CertificateChanged:
        case CClientLink::LoginRefused:
        case CClientLink::Throttled:
        case CClientLink::Unpinned:
        case CClientLink::NotTrusted:
            text += QStringLiteral("\n\n") + m_Client.LastError();
            break;
        default:
            break;
        }
        ShowFromGuiThread(text);
        return false;
    }
    m_bConnected = 1;
    emit Reported();
    SendCamMask();
    return true;
}

int CConnectSetupThread::ExitInstance()
{
    m_bEnded = 1;
    emit Reported();
    m_Client.Disconnect();
    // Kept for logging in again until now; never beyond the run.
    OPENSSL_cleanse(m_ConnectInfo.bytes + _CONNECTINFO::kText3, _CONNECTINFO::kTextSize);
    return 0;
}

void CConnectSetupThread::AskTrust(const CExtClientMgr::TrustQuestion& question, const CClientLink::PendingPtr& answer)
{
    m_bAsking = 1;
    const QString text =
        QStringLiteral("This PC has not connected to the recorder %1 (%2) before. The fingerprint of the certificate it "
                       "presented is\n\n%3\n\nCompare it with what \"dvr-recorderd --fingerprint\" shows on the recorder. "
                       "Only if the two are the same is this that recorder and not someone posing as it.\n\n"
                       "Trust this recorder and send it the password?")
            .arg(question.recorder, question.peer, question.fingerprint);
    // Boxes belong to the GUI thread; the session's wait there runs this and
    // does not count the time it takes.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [text, answer] {
        if (answer->Wait(0))
            return;  // abandoned before it could be shown
        const bool trusted = GetConfigApp().Prompter().MessageBox(nullptr, text, QStringLiteral("Config"),
                                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Question)
                             == QMessageBox::Yes;
        answer->Complete({trusted, trusted ? CClientLink::NoFailure : CClientLink::NotTrusted, {}, {}});
    }, Qt::QueuedConnection);
}

void CConnectSetupThread::SendCamMask()
{
    uint32_t mask[4];
    for (int i = 0; i < 4; ++i)
        mask[i] = m_CamMask[size_t(i)].load();
    if (mask[0] | mask[1] | mask[2] | mask[3])
        m_Client.SendCamMask(mask[0], mask[1], mask[2], mask[3], 0);
}

QString CConnectSetupThread::RecorderName() const
{
    for (int offset : {_CONNECTINFO::kText4, _CONNECTINFO::kText1}) {
        const auto* text = reinterpret_cast<const char*>(m_ConnectInfo.bytes + offset);
        const QString name = QString::fromUtf8(text, qsizetype(strnlen(text, _CONNECTINFO::kTextSize)));
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

int CConnectSetupThread::ReconnectDelayMs(int failedTries)
{
    constexpr int kFirstMs = 1000;
    constexpr int kLongestMs = 30000;
    return std::min(kFirstMs << std::clamp(failedTries, 0, 5), kLongestMs);
}

void CConnectSetupThread::OnLinkLost()
{
    if (m_bStopping)
        return;
    // Frames resume at a key frame of the new connection.
    m_bKeyFrame = 0;
    m_nFailedTries = 0;
    RetryIn(ReconnectDelayMs(0));
}

void CConnectSetupThread::RetryIn(int ms)
{
    CDlgConfigMain::LinkStatus status;
    status.state = CDlgConfigMain::LinkStatus::Reconnecting;
    status.recorder = RecorderName();
    status.nextTryMs = ms;
    ReportLink(status);
    m_pRetry->start(ms);
}

void CConnectSetupThread::Reconnect()
{
    if (m_bStopping)
        return;
    CDlgConfigMain::LinkStatus status;
    status.recorder = RecorderName();
    status.state = CDlgConfigMain::LinkStatus::Reconnecting;
    ReportLink(status);
    // Blocks this thread; Stop abandons it.
    const int connected = m_Client.Connect(m_ConnectInfo);
    if (m_bStopping)
        return;
    if (connected) {
        m_nFailedTries = 0;
        status.state = CDlgConfigMain::LinkStatus::Connected;
        ReportLink(status);
        SendCamMask();
        return;
    }
    const CClientLink::Failure why = m_Client.LastFailure();
    // Trying again would not change these, or would send the password where it must not go.
    if (why == CClientLink::CertificateChanged || why == CClientLink::LoginRefused || why == CClientLink::Unpinned
        || why == CClientLink::NotTrusted) {
        status.state = CDlgConfigMain::LinkStatus::Refused;
        status.reason = why == CClientLink::CertificateChanged
                            ? QStringLiteral("the recorder presented another certificate; nothing was sent to it")
                        : why == CClientLink::LoginRefused ? QStringLiteral("the recorder refused the login")
                                                           : QStringLiteral("the recorder is not trusted");
        status.details = m_Client.LastError();
        ReportLink(status);
        return;
    }
    int delay = ReconnectDelayMs(++m_nFailedTries);
    if (why == CClientLink::Throttled)
        delay = std::max(delay, m_Client.RetryAfterMs());
    RetryIn(delay);
}

void CConnectSetupThread::ReportLink(const CDlgConfigMain::LinkStatus& status)
{
    QMutexLocker lock(&m_DialogLock);
    m_LinkStatus = status;
    ShowLinkState(m_pMainDlg, status);
}

void CConnectSetupThread::OnFrame(const tagStreamFrame* frame, void* context)
{
    static_cast<CConnectSetupThread*>(context)->Decode(*frame);
}

bool CConnectSetupThread::SetDecoderUp(int width, int height, int codec)
{
    m_pDecoder->DeleteDecoder();
    m_bDecoderReady = m_pDecoder->InitDecoder(width, height, codec) == 0;
    if (m_bDecoderReady) {
        m_nDecoderWidth = width;
        m_nDecoderHeight = height;
        m_nDecoderCodec = codec;
    }
    return m_bDecoderReady;
}

void CConnectSetupThread::Decode(const tagStreamFrame& frame)
{
    if (m_bEnded)
        return;
    if (frame.camera >= 128 || !(m_CamMask[frame.camera / 32].load() >> (frame.camera % 32) & 1u))
        return;
    QMutex& decodeLock = GetConfigApp().m_DecodeLock;
    const int width = int(std::min<uint32_t>(frame.width, 8192));
    const int height = int(std::min<uint32_t>(frame.height, 8192));
    if (!m_bDecoderReady || width != m_nDecoderWidth || height != m_nDecoderHeight
        || int(frame.codec) != m_nDecoderCodec) {
        // A picture the buffers cannot hold is dropped, not decoded.
        if (int64_t(width) * height * 2 > kDecodeBufferSize)
            return;
        QMutexLocker lock(&decodeLock);
        // Nothing to decode with; the frame goes, and does not count as the key frame.
        if (!SetDecoderUp(width, height, int(frame.codec)))
            return;
    }
    if (!m_bKeyFrame) {
        if (frame.frameType == 1)
            m_bKeyFrame = 1;
        if (!m_bKeyFrame)
            return;
    }
    {
        QMutexLocker lock(&decodeLock);
        if (m_pDecoder->Decode(frame.data, m_DecodeBuffer.data(), int(frame.dataSize), m_nDecoderWidth, CMultiCodec::Yuv422Packed) != 0)
            return;
    }

    QMutexLocker lock(&m_DialogLock);
    CDlgConfigMain* dialog = m_pMainDlg;
    if (!dialog)
        return;
    FramePool::Slot* slot = m_pPool->Acquire();
    if (!slot)
        return;  // the GUI thread is behind; this frame is skipped
    const size_t bytes = size_t(m_nDecoderWidth) * size_t(m_nDecoderHeight) * 2;
    std::memcpy(slot->pixels.data(), m_DecodeBuffer.data(), bytes);
    auto lease = std::make_shared<FramePool::Lease>(m_pPool, slot);
    const uint32_t camera = frame.camera;
    const uint32_t w = uint32_t(m_nDecoderWidth), h = uint32_t(m_nDecoderHeight);
    QMetaObject::invokeMethod(dialog, [dialog, lease, camera, w, h] {
        tagFrameInfo info;
        info.camera = camera;
        info.width = w;
        info.height = h;
        info.pixels = lease->Pixels();
        dialog->RouteFrame(info);
    }, Qt::QueuedConnection);
}
