#pragma once

#include "app/recorderlink.h"
#include "dvrexport.h"
#include "store/hwinfo.h"
#include "store/sessionfolder.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class CConnectSetupThread;
class CDlgConfigMain;
class IVideoDecoder;

// The one object through which every page talks to a recorder in remote
// mode. It starts the connection thread, waits until the thread is
// connected, and forwards requests to the thread's network client.
// Operations return 1 on success and 0 when there is no connection; they are
// virtual so that tests can stand in a recorder without a network.
class CRemoteSession : public IRecorderLink
{
public:
    // What a host may show while a session starts.
    enum class Progress { Connecting, Connected, BoardInfo, File };
    using ProgressObserver = std::function<void(Progress step, const QString& detail)>;
    // Makes the live-video decoder of each connection thread.
    using DecoderFactory = std::function<std::unique_ptr<IVideoDecoder>()>;

    // Without a factory the threads use the real decoder.
    explicit CRemoteSession(DecoderFactory decoders = {});
    // Ends the connection thread (one still connecting included) and lets it go.
    ~CRemoteSession() override;
    CRemoteSession(const CRemoteSession&) = delete;
    CRemoteSession& operator=(const CRemoteSession&) = delete;

    virtual int Connect(_CONNECTINFO info);
    virtual void Disconnect();
    virtual int ReqCaptureBdInfo(tagHwInfo* info);
    // The capture-board record and the files a setup run starts from, asked
    // for at once: one round trip for all.
    using Startup = CExtClientMgr::Startup;
    static const std::vector<std::pair<QString, QString>>& StartupFiles();
    virtual Startup ReqStartup(tagHwInfo* info);
    int ReqConfigFile(const QString& folder, const QString& file) override;
    int SendCommandWithFile(const QString& folder, const QString& file) override;
    int SendCommandDelFile(const QString& folder, const QString& file) override;
    int SendConfigApply(uint32_t mask) override;
    CExtClientMgr::ApplyResult SendApplySet(const std::vector<CExtClientMgr::ApplyFile>& files, uint32_t mask) override;
    QString LastRequestError() const override;
    int SetCamMask(int camera) override;
    int SetConfigDlg(CDlgConfigMain* dialog) override;
    // The session's own folder (see CSessionFolder): the recorder's files
    // are fetched into it and uploaded from it, never from the base folder.
    QString LocalFolder() const override;

    // Why the recorder was refused, for the operator; empty when no reason is known.
    QString LastError() const;

    // Called on the configuration thread as the session connects and fetches
    // (detail: the recorder's address, or "folder/file"). Null for none.
    DVRCONFIG_EXPORT static void SetProgressObserver(ProgressObserver observer);

    // The polling of Connect: at most this many waits of at most this length
    // (a wait ends early when the connection thread reports), not counting
    // those while the operator is asked whether to trust the recorder.
    static constexpr int kPollMs = 100;
    static constexpr int kPollCount = 50;

private:
    // A thread exists and its client is connected.
    bool Ready() const;
    static void Report(Progress step, const QString& detail);

    DecoderFactory m_MakeDecoder;
    QPointer<CConnectSetupThread> m_pThread;
    int m_bStarted = 0;
    CSessionFolder m_Folder;
};
