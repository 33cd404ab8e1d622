#pragma once

#include "entry/remotesession.h"

#include <QStringList>
#include <set>

// A recorder reached without a network: records every request and fails
// the ones it is told to.
class FakeSession : public CRemoteSession
{
public:
    bool connectOk = true;
    bool boardOk = true;
    QString failFile;           // ReqConfigFile of this file fails
    // SendApplySet: the recorder refuses the file of this name ("folder/file"),
    // or (with applyLost) the link is lost after the commit was sent.
    QString refuseApplyFile;
    bool applyLost = false;
    std::vector<CExtClientMgr::ApplyFile> appliedFiles;  // the last set that was applied
    tagHwInfo board;

    QStringList calls;          // "Connect", "ReqConfigFile config/config.dat", "SendConfigApply 0x41", ...
    int disconnects = 0;
    CDlgConfigMain* dialog = nullptr;
    bool* destroyed = nullptr;  // set when the session is deleted

    ~FakeSession() override;
    int Connect(_CONNECTINFO info) override;
    void Disconnect() override;
    int ReqCaptureBdInfo(tagHwInfo* info) override;
    Startup ReqStartup(tagHwInfo* info) override;
    int ReqConfigFile(const QString& folder, const QString& file) override;
    int SendCommandWithFile(const QString& folder, const QString& file) override;
    int SendCommandDelFile(const QString& folder, const QString& file) override;
    int SendConfigApply(uint32_t mask) override;
    // Records "Stage folder/file", "StageDelete folder/file" and "Commit 0x<mask>".
    CExtClientMgr::ApplyResult SendApplySet(const std::vector<CExtClientMgr::ApplyFile>& files, uint32_t mask) override;
    QString LastRequestError() const override { return lastError; }
    QString lastError;
    int SetCamMask(int camera) override;
    int SetConfigDlg(CDlgConfigMain* dlg) override;

    QStringList Matching(const QString& prefix) const;
};
