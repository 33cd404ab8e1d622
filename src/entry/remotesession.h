#pragma once

#include "entry/hwinfo.h"

#include <QString>
#include <cstdint>

class CDlgConfigMain;

// The one object through which every page talks to a recorder in remote mode.
// Operations return 1 on success and 0 when there is no connection.
class CRemoteSession
{
public:
    CRemoteSession() = default;
    virtual ~CRemoteSession() = default;
    CRemoteSession(const CRemoteSession&) = delete;
    CRemoteSession& operator=(const CRemoteSession&) = delete;

    virtual int Connect(_CONNECTINFO info) = 0;
    virtual void Disconnect() = 0;
    virtual int ReqCaptureBdInfo(tagHwInfo* info) = 0;
    virtual int ReqConfigFile(const QString& folder, const QString& file) = 0;
    virtual int SendCommandWithFile(const QString& folder, const QString& file) = 0;
    virtual int SendCommandDelFile(const QString& folder, const QString& file) = 0;
    virtual int SendConfigApply(uint32_t mask) = 0;
    virtual int SetCamMask(int camera) = 0;
    virtual int SetConfigDlg(CDlgConfigMain* dialog) = 0;
};
