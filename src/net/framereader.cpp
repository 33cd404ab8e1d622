/*
 * Cuts a stream into frames in two phases kept across calls: the fixed header is gathered into
 * m_Header until complete and checked, then the payload is read into a buffer sized by the
 * header's length. Read returns NeedMore whenever the device runs dry, and Ready once a whole
 * message is held; it keeps returning Ready until Take moves the message out and resets for the
 * next frame. Fail latches the reader invalid for good.
 */
#include "net/framereader.h"

#include <QIODevice>
#include <QtEndian>

CFrameReader::Result CFrameReader::Fail(const QString& why)
{
    m_bInvalid = true;
    m_strError = why;
    return Invalid;
}

CFrameReader::Result CFrameReader::Read(QIODevice& device)
{
    if (m_bInvalid)
        return Invalid;
    // An untaken message stops further reading, so the next frame's bytes stay in the device.
    if (m_bReady)
        return Ready;

    if (!m_bHaveHeader) {
        // Asks only for the header's missing bytes, so nothing of the payload is read here.
        const qint64 n = device.read(m_Header + m_nHeaderBytes, CRemoteProtocol::kHeaderSize - m_nHeaderBytes);
        if (n < 0)
            return Fail(QStringLiteral("read error: %1").arg(device.errorString()));
        m_nHeaderBytes += int(n);
        if (m_nHeaderBytes < CRemoteProtocol::kHeaderSize)
            return NeedMore;

        // Big-endian header: magic at 0, version at 4, type at 6, id at 8, payload length at 12.
        if (qFromBigEndian<uint32_t>(m_Header) != CRemoteProtocol::kMagic)
            return Fail(QStringLiteral("not a frame of this protocol"));
        const uint16_t version = qFromBigEndian<uint16_t>(m_Header + 4);
        if (version != CRemoteProtocol::kVersion)
            return Fail(QStringLiteral("protocol version %1 is not supported (this side speaks %2)")
                            .arg(version)
                            .arg(CRemoteProtocol::kVersion));
        const uint16_t type = qFromBigEndian<uint16_t>(m_Header + 6);
        const uint32_t length = qFromBigEndian<uint32_t>(m_Header + 12);
        // A set limit replaces the protocol's; a negative limit means the type is not accepted.
        const int64_t limit = m_Limit ? m_Limit(type) : CRemoteProtocol::PayloadLimit(type);
        if (limit < 0)
            return Fail(QStringLiteral("message type %1 is not accepted here").arg(type));
        if (int64_t(length) > limit)
            return Fail(QStringLiteral("message type %1 of %2 bytes exceeds its limit of %3").arg(type).arg(length).arg(limit));

        m_Message = {};
        m_Message.type = type;
        m_Message.id = qFromBigEndian<uint32_t>(m_Header + 8);
        m_Message.payload.resize(qsizetype(length));
        m_nBodyBytes = 0;
        m_bHaveHeader = true;
    }

    // A zero-length payload leaves nothing to read, and the frame is Ready as soon as its header
    // is.
    const qsizetype want = m_Message.payload.size() - m_nBodyBytes;
    if (want > 0) {
        const qint64 n = device.read(m_Message.payload.data() + m_nBodyBytes, want);
        if (n < 0)
            return Fail(QStringLiteral("read error: %1").arg(device.errorString()));
        m_nBodyBytes += n;
        if (m_nBodyBytes < m_Message.payload.size())
            return NeedMore;
    }
    m_bReady = true;
    return Ready;
}

CRemoteProtocol::Message CFrameReader::Take()
{
    CRemoteProtocol::Message message = std::move(m_Message);
    m_Message = {};
    m_bReady = false;
    m_bHaveHeader = false;
    m_nHeaderBytes = 0;
    m_nBodyBytes = 0;
    return message;
}
