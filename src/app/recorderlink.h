#pragma once

#include "net/extclientmgr.h"

#include <QString>
#include <cstdint>
#include <vector>

class CDlgConfigMain;

// What the window and the pages ask of a remote recorder. The session at the
// top of the library implements it; tests stand in their own.
// Operations return 1 on success and 0 when there is no connection.
class IRecorderLink
{
public:
    virtual ~IRecorderLink() = default;

    virtual int ReqConfigFile(const QString& folder, const QString& file) = 0;
    virtual int SendCommandWithFile(const QString& folder, const QString& file) = 0;
    virtual int SendCommandDelFile(const QString& folder, const QString& file) = 0;
    virtual int SendConfigApply(uint32_t mask) = 0;
    // The files of one apply, staged on the recorder and put in force there
    // together; nothing is in force unless the result says applied.
    virtual CExtClientMgr::ApplyResult SendApplySet(const std::vector<CExtClientMgr::ApplyFile>& files, uint32_t mask) = 0;
    // Why the last request failed, for the operator; empty when not known.
    virtual QString LastRequestError() const = 0;
    virtual int SetCamMask(int camera) = 0;
    virtual int SetConfigDlg(CDlgConfigMain* dialog) = 0;

    // The folder of the link's own that holds its copies of the recorder's
    // files, laid out as a base folder: fetched files are stored below it and
    // uploads are read from it. Ends with '/'; empty when there is none.
    virtual QString LocalFolder() const = 0;
};
