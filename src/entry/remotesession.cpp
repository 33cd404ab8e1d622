/*
 * Drives one remote connection from the GUI thread. Connect copies the needed fields of the
 * caller's record into a new connection thread, starts it and polls its flags until it connects,
 * ends or runs out of waits. The request methods forward to the thread's network client only while
 * it is connected, and report progress to one observer shared by the process. Disconnect only
 * stops the thread; the next Connect or the destructor releases it.
 */
#include "entry/remotesession.h"

#include "app/configapp.h"
#include "entry/connectsetupthread.h"
#include "entry/requestwaiter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstring>

namespace {

// A function-local static, so every session reports to the same observer; an empty one means
// reports are dropped.
CRemoteSession::ProgressObserver& Observer()
{
    static CRemoteSession::ProgressObserver observer;
    return observer;
}

// One wait of the polling, cut short when the thread reports: the host's
// windows keep painting, the operator's clicks wait.
void WaitOnce(CConnectSetupThread* thread, int ms)
{
    // The loop ends at the timeout or at the first Reported. That signal is emitted on the
    // connection thread, so it is queued back to this thread.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QObject::connect(thread, &CConnectSetupThread::Reported, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Copies only up to the first zero byte within size bytes, so a text filling all size bytes
// arrives without a terminator. Target bytes past the copied text are left untouched.
void CopyText(_CONNECTINFO& to, const _CONNECTINFO& from, int offset, int size)
{
    const auto* text = reinterpret_cast<const char*>(from.bytes + offset);
    std::memcpy(to.bytes + offset, text, strnlen(text, size_t(size)));
}

void CopyBytes(_CONNECTINFO& to, const _CONNECTINFO& from, int offset, int size)
{
    std::memcpy(to.bytes + offset, from.bytes + offset, size_t(size));
}

} // namespace

CRemoteSession::CRemoteSession(DecoderFactory decoders)
    : m_MakeDecoder(std::move(decoders))
{
}

CRemoteSession::~CRemoteSession()
{
    if (m_pThread)
        m_pThread->Release();
}

void CRemoteSession::SetProgressObserver(ProgressObserver observer)
{
    Observer() = std::move(observer);
}

void CRemoteSession::Report(Progress step, const QString& detail)
{
    if (Observer())
        Observer()(step, detail);
}

bool CRemoteSession::Ready() const
{
    return m_pThread && m_pThread->m_Client.IsConnected();
}

int CRemoteSession::Connect(_CONNECTINFO info)
{
    // A second Connect without a Disconnect in between returns 0 and leaves the running thread
    // alone.
    if (m_bStarted)
        return 0;
    m_bStarted = 1;
    // A thread left from before a Disconnect is let go first.
    if (m_pThread)
        m_pThread->Release();
    // With no factory set, or with a factory returning null, the thread uses its real decoder.
    auto* thread = new CConnectSetupThread(m_MakeDecoder ? m_MakeDecoder() : nullptr);
    m_pThread = thread;

    _CONNECTINFO& record = thread->m_ConnectInfo;
    // Only these fields reach the thread's record; all other bytes of it stay as the thread
    // constructed them.
    for (int offset : {_CONNECTINFO::kText4, _CONNECTINFO::kText1, _CONNECTINFO::kText2, _CONNECTINFO::kText3})
        CopyText(record, info, offset, _CONNECTINFO::kTextSize);
    CopyText(record, info, _CONNECTINFO::kText5, _CONNECTINFO::kText5Size);
    CopyBytes(record, info, _CONNECTINFO::kValue1, 4);
    CopyBytes(record, info, _CONNECTINFO::kValue2, 4);
    CopyBytes(record, info, _CONNECTINFO::kCamMask, 16);
    CopyBytes(record, info, _CONNECTINFO::kValue3, 4);
    // Seeds the atomic mask that the decoder reads from the record's 16 mask bytes, in native byte
    // order. For example, a first word of 0x00000004 selects camera 2.
    for (int i = 0; i < 4; ++i) {
        uint32_t word;
        std::memcpy(&word, record.bytes + _CONNECTINFO::kCamMask + 4 * i, 4);
        thread->m_CamMask[size_t(i)] = word;
    }
    // Clears the password in this by-value copy. The thread wipes its own copy when it ends or is
    // destroyed.
    std::memset(info.bytes + _CONNECTINFO::kText3, 0, _CONNECTINFO::kTextSize);
    thread->m_Client.SetBaseDir(GetConfigApp().m_strBaseDir);
    thread->m_Client.SetFileDir(m_Folder.Path());
    thread->m_Client.SetWaiter(&CRequestWaiter::Wait);
    thread->m_pSession = this;

    const QString address = QString::fromUtf8(reinterpret_cast<const char*>(record.bytes + _CONNECTINFO::kText1),
                                              qsizetype(strnlen(reinterpret_cast<const char*>(record.bytes + _CONNECTINFO::kText1), _CONNECTINFO::kTextSize)));
    Report(Progress::Connecting, address);
    thread->start(QThread::NormalPriority);

    // Without an operator question, waits end after kPollCount rounds of at most kPollMs each. The
    // ended flag is checked first, so a thread that failed is never reported as connected.
    for (int waits = 0;; ++waits) {
        if (thread->m_bEnded) {
            // The thread's own message comes before the caller goes on.
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
            return 0;
        }
        if (thread->m_bConnected) {
            Report(Progress::Connected, address);
            return 1;
        }
        // The operator takes the time needed to compare a first recorder's
        // fingerprint; the link bounds the login that follows.
        if (thread->m_bAsking)
            waits = 0;
        // m_bStarted stays set, so later Connect calls return 0 until Disconnect.
        if (waits == kPollCount)
            return 0;  // the thread is left running, as the caller cannot wait longer
        WaitOnce(thread, kPollMs);
    }
}

void CRemoteSession::Disconnect()
{
    if (!m_pThread)
        return;
    // The thread stays in m_pThread, so LastError and the client's state remain readable until the
    // next Connect or the destructor releases it.
    m_pThread->Stop();
    m_bStarted = 0;
}

int CRemoteSession::ReqCaptureBdInfo(tagHwInfo* info)
{
    if (!Ready() || !m_pThread->m_Client.ReqCaptureBdInfo(info))
        return 0;
    Report(Progress::BoardInfo, QString());
    return 1;
}

const std::vector<std::pair<QString, QString>>& CRemoteSession::StartupFiles()
{
    static const std::vector<std::pair<QString, QString>> files = {
        {QStringLiteral("config"), QStringLiteral("config.dat")},
        {QStringLiteral("config"), QStringLiteral("User.dat")},
        {QStringLiteral("config"), QStringLiteral("Schedule.dat")},
        {QStringLiteral("Specialday"), QStringLiteral("Special.lst")},
        {QStringLiteral("Log"), QStringLiteral("log.lst")},
    };
    return files;
}

CRemoteSession::Startup CRemoteSession::ReqStartup(tagHwInfo* info)
{
    // Startup files are written to the local folder, so without one nothing is requested.
    if (!Ready() || LocalFolder().isEmpty())
        return Startup::NoBoardInfo;
    const Startup result = m_pThread->m_Client.ReqStartup(info, StartupFiles());
    if (result != Startup::Ok)
        return result;
    Report(Progress::BoardInfo, QString());
    // One File report for each startup file, and only after the whole request succeeded.
    for (const auto& [folder, file] : StartupFiles())
        Report(Progress::File, folder + u'/' + file);
    return Startup::Ok;
}

int CRemoteSession::ReqConfigFile(const QString& folder, const QString& file)
{
    if (!Ready() || LocalFolder().isEmpty() || !m_pThread->m_Client.ReqConfigFile(folder, file))
        return 0;
    Report(Progress::File, folder + u'/' + file);
    return 1;
}

int CRemoteSession::SendCommandWithFile(const QString& folder, const QString& file)
{
    return Ready() && !LocalFolder().isEmpty() && m_pThread->m_Client.SendCommandWithFile(folder, file) ? 1 : 0;
}

int CRemoteSession::SendCommandDelFile(const QString& folder, const QString& file)
{
    return Ready() && m_pThread->m_Client.SendCommandDelFile(folder, file) ? 1 : 0;
}

int CRemoteSession::SendConfigApply(uint32_t mask)
{
    return Ready() && m_pThread->m_Client.SendConfigApply(mask) ? 1 : 0;
}

CExtClientMgr::ApplyResult CRemoteSession::SendApplySet(const std::vector<CExtClientMgr::ApplyFile>& files, uint32_t mask)
{
    // A default result carrying only the reason.
    if (!Ready()) {
        CExtClientMgr::ApplyResult result;
        result.why = QStringLiteral("the connection to the recorder is lost");
        return result;
    }
    return m_pThread->m_Client.SendApplySet(files, mask);
}

QString CRemoteSession::LastRequestError() const
{
    return m_pThread ? m_pThread->m_Client.LastRequestError() : QString();
}

int CRemoteSession::SetCamMask(int camera)
{
    // Cameras run from 0 to 127; the result is 0 in every case.
    if (!m_pThread || camera < 0 || camera >= 128)
        return 0;
    CConnectSetupThread& thread = *m_pThread;
    for (std::atomic<uint32_t>& word : thread.m_CamMask)
        word = 0;
    // Exactly one bit is set: camera 37 sets bit 5 of word 1.
    thread.m_CamMask[size_t(camera / 32)] = 1u << (camera % 32);
    if (thread.m_Client.IsConnected()) {
        // Decoding resumes at the new camera's next key frame.
        thread.m_bKeyFrame = 0;
        // While disconnected, the new mask is sent by the thread itself once it logs in again.
        thread.m_Client.SendCamMask(thread.m_CamMask[0], thread.m_CamMask[1], thread.m_CamMask[2], thread.m_CamMask[3], 0);
    }
    return 0;
}

int CRemoteSession::SetConfigDlg(CDlgConfigMain* dialog)
{
    if (m_pThread)
        m_pThread->SetConfigDlg(dialog);
    return 0;
}

QString CRemoteSession::LastError() const
{
    return m_pThread ? m_pThread->m_Client.LastError() : QString();
}

QString CRemoteSession::LocalFolder() const
{
    return m_Folder.Path();
}
