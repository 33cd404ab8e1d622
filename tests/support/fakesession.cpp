/*
 * Answers each remote-session request from flags the test set and logs it as a line in calls, so
 * tests can check request order with Matching. Startup asks for the board and then each startup
 * file, stopping at the first failure. An apply stages every file, commits, and then reports a
 * refusal, a lost link or success.
 */
#include "fakesession.h"

FakeSession::~FakeSession()
{
    // This lets a test learn of the deletion after the fake itself is gone.
    if (destroyed)
        *destroyed = true;
}

int FakeSession::Connect(_CONNECTINFO)
{
    calls << QStringLiteral("Connect");
    return connectOk ? 1 : 0;
}

void FakeSession::Disconnect()
{
    calls << QStringLiteral("Disconnect");
    ++disconnects;
}

int FakeSession::ReqCaptureBdInfo(tagHwInfo* info)
{
    calls << QStringLiteral("ReqCaptureBdInfo");
    // On failure info is left as it was.
    if (!boardOk)
        return 0;
    *info = board;
    return 1;
}

CRemoteSession::Startup FakeSession::ReqStartup(tagHwInfo* info)
{
    if (!ReqCaptureBdInfo(info))
        return Startup::NoBoardInfo;
    // A failFile naming a startup file ends startup with NoFile after the files before it were
    // requested.
    for (const auto& [folder, file] : StartupFiles())
        if (!ReqConfigFile(folder, file))
            return Startup::NoFile;
    return Startup::Ok;
}

CExtClientMgr::ApplyResult FakeSession::SendApplySet(const std::vector<CExtClientMgr::ApplyFile>& files, uint32_t mask)
{
    CExtClientMgr::ApplyResult result;
    bool refused = false;
    for (const CExtClientMgr::ApplyFile& f : files) {
        const QString name = f.folder + u'/' + f.file;
        calls << (f.remove ? QStringLiteral("StageDelete ") : QStringLiteral("Stage ")) + name;
        // Only an exact "folder/file" match is refused; later files are still staged and each gets
        // its own result.
        const bool refuse = name == refuseApplyFile;
        refused = refused || refuse;
        result.files.push_back({!refuse, refuse ? QStringLiteral("the recorder refused its content") : QString()});
    }
    // The mask is logged in unpadded hexadecimal, e.g. 65 gives "Commit 0x41".
    calls << QStringLiteral("Commit 0x%1").arg(mask, 0, 16);
    // A refusal outranks applyLost, and appliedFiles changes only on success, so it keeps the last
    // set that went through.
    if (refused) {
        result.why = QStringLiteral("the recorder refused a file of this apply");
    } else if (applyLost) {
        result.why = QStringLiteral("the connection to the recorder is lost");
        result.unknown = true;  // the commit went out and no answer came
    } else {
        result.applied = true;
        appliedFiles = files;
    }
    // lastError follows the most recent apply's message.
    lastError = result.why;
    return result;
}

int FakeSession::ReqConfigFile(const QString& folder, const QString& file)
{
    calls << QStringLiteral("ReqConfigFile %1/%2").arg(folder, file);
    return file == failFile ? 0 : 1;
}

int FakeSession::SendCommandWithFile(const QString& folder, const QString& file)
{
    calls << QStringLiteral("SendCommandWithFile %1/%2").arg(folder, file);
    return 1;
}

int FakeSession::SendCommandDelFile(const QString& folder, const QString& file)
{
    calls << QStringLiteral("SendCommandDelFile %1/%2").arg(folder, file);
    return 1;
}

int FakeSession::SendConfigApply(uint32_t mask)
{
    calls << QStringLiteral("SendConfigApply 0x%1").arg(mask, 0, 16);
    return 1;
}

int FakeSession::SetCamMask(int camera)
{
    calls << QStringLiteral("SetCamMask %1").arg(camera);
    // Unlike the send requests, which return 1, this returns 0.
    return 0;
}

int FakeSession::SetConfigDlg(CDlgConfigMain* dlg)
{
    dialog = dlg;
    return 0;
}

QStringList FakeSession::Matching(const QString& prefix) const
{
    QStringList out;
    for (const QString& c : calls)
        if (c.startsWith(prefix))
            out << c;
    return out;
}
