#pragma once

#include "net/remoteprotocol.h"

#include <QString>
#include <functional>

class QIODevice;

// Cuts the byte stream of a connection into messages. The header is checked
// (magic, version, type, length against the limit) before the payload's
// buffer is allocated; a peer that breaks a rule gets no further reading.
class CFrameReader
{
public:
    enum Result { NeedMore, Ready, Invalid };

    // The limit for a message type; the default is the protocol's own.
    using LimitFunction = std::function<int64_t(uint16_t type)>;
    void SetLimit(LimitFunction limit) { m_Limit = std::move(limit); }

    // Reads what the device has. Ready: a whole message waits in Take().
    // Invalid: the stream broke a rule (see Error()); it stays invalid.
    Result Read(QIODevice& device);
    CRemoteProtocol::Message Take();
    QString Error() const { return m_strError; }

private:
    Result Fail(const QString& why);

    LimitFunction m_Limit;
    char m_Header[CRemoteProtocol::kHeaderSize] = {};
    int m_nHeaderBytes = 0;
    bool m_bHaveHeader = false;
    qsizetype m_nBodyBytes = 0;
    CRemoteProtocol::Message m_Message;
    bool m_bReady = false;
    bool m_bInvalid = false;
    QString m_strError;
};
