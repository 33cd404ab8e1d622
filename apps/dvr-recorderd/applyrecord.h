#pragma once

#include "net/remoteprotocol.h"

#include <QString>

// The time and result of the last staged set a client committed, kept in
// "LastApply.json" in the base folder so that a restart keeps it; a status
// request reports it.
class CApplyRecord
{
public:
    static constexpr const char* kFileName = "LastApply.json";

    // baseDir ends with '/'. Reads what an earlier run recorded; a file that
    // is missing or not understood counts as no apply.
    explicit CApplyRecord(QString baseDir);

    // Records a commit now; false with why when the file cannot be written
    // (the record in memory is kept all the same).
    bool Record(bool applied, const QString& text, QString* why = nullptr);

    uint64_t TimeMs() const { return m_nTimeMs; }
    CRemoteProtocol::RecorderStatus::LastResult Result() const { return m_eResult; }
    const QString& Text() const { return m_strText; }

private:
    QString m_strPath;
    uint64_t m_nTimeMs = 0;
    CRemoteProtocol::RecorderStatus::LastResult m_eResult = CRemoteProtocol::RecorderStatus::NoApply;
    QString m_strText;
};
