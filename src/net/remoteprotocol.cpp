/*
 * Encodes frame headers, gives each message type its payload limit, and reads and writes payloads
 * field by field. Writer appends big-endian numbers and byte strings that carry a 32-bit length
 * prefix. Reader consumes them from a payload it borrows, and one short or oversized read leaves
 * it failed. Each Read* function chains reads with && so it stops at the first failure, and then
 * calls Done to refuse leftover bytes. The readers of replies read the status first and expect
 * more fields only when it is Ok.
 */
#include "net/remoteprotocol.h"

#include "store/hwinfo.h"

#include <QtEndian>

#include <cstring>

namespace {

// Two texts, each a 4-byte length plus at most 255 bytes: 2 × 259 = 518.
constexpr int64_t kNames = 2 * (4 + CRemoteProtocol::kMaxTextField);

} // namespace

// Each limit is the sum of the type's fields at their largest. Login is 3 × (4 + 255) = 777, and
// StatusInfoReply is 4 + 3 × 259 + 4 + 8 + 4 = 797. Unknown types give -1.
int64_t CRemoteProtocol::PayloadLimit(uint16_t type)
{
    switch (type) {
    case Login:
        return 3 * (4 + kMaxTextField);
    case LoginReply:
        return 4 + 4;
    case Status:
        return 4;
    case BoardInfo:
        return 0;
    case BoardInfoReply:
        return 4 + 15 * 4;
    case GetFile:
    case DeleteFile:
    case StageDelete:
        return kNames;
    case GetFileReply:
        return 4 + 4 + kMaxFileSize;
    case PutFile:
    case StageFile:
        return kNames + 4 + kMaxFileSize;
    case Apply:
    case Commit:
        return 4;
    case CamMask:
        return 5 * 4;
    case StatusInfo:
        return 0;
    case StatusInfoReply:
        return 4 + 3 * (4 + kMaxTextField) + 4 + 8 + 4;
    case Frame:
        return 5 * 4 + 8 + 4 + kMaxFrameData;
    default:
        return -1;
    }
}

QByteArray CRemoteProtocol::Encode(uint16_t type, uint32_t id, QByteArrayView payload)
{
    // Left uninitialized because the header and the payload copy then write every byte.
    QByteArray frame(kHeaderSize + payload.size(), Qt::Uninitialized);
    char* p = frame.data();
    qToBigEndian<uint32_t>(kMagic, p);
    qToBigEndian<uint16_t>(kVersion, p + 4);
    qToBigEndian<uint16_t>(type, p + 6);
    qToBigEndian<uint32_t>(id, p + 8);
    qToBigEndian<uint32_t>(uint32_t(payload.size()), p + 12);
    // An empty view may have no data pointer, so the copy is skipped.
    if (!payload.isEmpty())
        std::memcpy(p + kHeaderSize, payload.data(), size_t(payload.size()));
    return frame;
}

CRemoteProtocol::Writer& CRemoteProtocol::Writer::U32(uint32_t value)
{
    char b[4];
    qToBigEndian<uint32_t>(value, b);
    m_Data.append(b, 4);
    return *this;
}

CRemoteProtocol::Writer& CRemoteProtocol::Writer::U64(uint64_t value)
{
    char b[8];
    qToBigEndian<uint64_t>(value, b);
    m_Data.append(b, 8);
    return *this;
}

CRemoteProtocol::Writer& CRemoteProtocol::Writer::Bytes(QByteArrayView bytes)
{
    // The length prefix comes first, as Reader::Bytes expects it.
    U32(uint32_t(bytes.size()));
    m_Data.append(bytes.data(), bytes.size());
    return *this;
}

CRemoteProtocol::Writer& CRemoteProtocol::Writer::Text(const QString& text)
{
    return Bytes(text.toUtf8());
}

bool CRemoteProtocol::Reader::U32(uint32_t& value)
{
    // Assigning false both returns it and latches the failure, so every later read fails as well.
    if (!m_bOk || m_Data.size() - m_nPos < 4)
        return m_bOk = false;
    value = qFromBigEndian<uint32_t>(m_Data.constData() + m_nPos);
    m_nPos += 4;
    return true;
}

bool CRemoteProtocol::Reader::U64(uint64_t& value)
{
    if (!m_bOk || m_Data.size() - m_nPos < 8)
        return m_bOk = false;
    value = qFromBigEndian<uint64_t>(m_Data.constData() + m_nPos);
    m_nPos += 8;
    return true;
}

bool CRemoteProtocol::Reader::Bytes(QByteArrayView& bytes, int64_t maxSize)
{
    uint32_t size = 0;
    if (!U32(size))
        return false;
    // The remaining count is cast to unsigned to compare with size, and is never negative here
    // after U32.
    if (size > maxSize || size > uint64_t(m_Data.size() - m_nPos))
        return m_bOk = false;
    // The view points into m_Data and is valid only while the caller's payload lives.
    bytes = QByteArrayView(m_Data.constData() + m_nPos, size);
    m_nPos += size;
    return true;
}

bool CRemoteProtocol::Reader::Text(QString& text, int64_t maxSize)
{
    QByteArrayView bytes;
    if (!Bytes(bytes, maxSize))
        return false;
    text = QString::fromUtf8(bytes);
    // A NUL would end the text early wherever it is used as a C string.
    if (text.contains(QChar(0)))
        return m_bOk = false;
    return true;
}

bool CRemoteProtocol::ReadLogin(const QByteArray& payload, QString& user, QString& password, QString& client)
{
    Reader r(payload);
    return r.Text(user) && r.Text(password) && r.Text(client) && r.Done();
}

bool CRemoteProtocol::ReadFileName(const QByteArray& payload, FileName& name)
{
    Reader r(payload);
    return r.Text(name.folder) && r.Text(name.file) && r.Done();
}

bool CRemoteProtocol::ReadPutFile(const QByteArray& payload, FileName& name, QByteArrayView& content)
{
    Reader r(payload);
    return r.Text(name.folder) && r.Text(name.file) && r.Bytes(content, kMaxFileSize) && r.Done();
}

bool CRemoteProtocol::ReadApply(const QByteArray& payload, uint32_t& mask)
{
    Reader r(payload);
    return r.U32(mask) && r.Done();
}

bool CRemoteProtocol::ReadCamMask(const QByteArray& payload, std::array<uint32_t, 4>& mask, uint32_t& stream)
{
    Reader r(payload);
    return r.U32(mask[0]) && r.U32(mask[1]) && r.U32(mask[2]) && r.U32(mask[3]) && r.U32(stream) && r.Done();
}

bool CRemoteProtocol::ReadStatus(const QByteArray& payload, uint32_t& status)
{
    Reader r(payload);
    return r.U32(status) && r.Done();
}

bool CRemoteProtocol::ReadLoginReply(const QByteArray& payload, uint32_t& status, uint32_t& waitMs)
{
    Reader r(payload);
    waitMs = 0;
    // The wait is present only after TryLater. It is reset first so every other status leaves 0.
    return r.U32(status) && (status != TryLater || r.U32(waitMs)) && r.Done();
}

bool CRemoteProtocol::ReadBoardInfoReply(const QByteArray& payload, uint32_t& status, tagHwInfo& info)
{
    Reader r(payload);
    if (!r.U32(status))
        return false;
    // A status other than Ok must be the whole payload.
    if (status != Ok)
        return r.Done();
    uint32_t fields[15];
    for (uint32_t& f : fields) {
        if (!r.U32(f))
            return false;
    }
    // The fifteen words, already converted from big-endian, are copied in order over tagHwInfo,
    // which must be exactly 60 bytes.
    static_assert(sizeof(tagHwInfo) == sizeof fields);
    std::memcpy(&info, fields, sizeof fields);
    return r.Done();
}

namespace {

// At most kMaxTextField bytes of UTF-8, never half a character.
QString CutToField(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= CRemoteProtocol::kMaxTextField)
        return text;
    qsizetype n = CRemoteProtocol::kMaxTextField;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls just before a lead
    // byte. If a two-byte character starts at byte 254, n goes from 255 to 254 and 254 bytes are
    // kept.
    while (n > 0 && (uint8_t(utf8[n]) & 0xC0) == 0x80)
        --n;
    return QString::fromUtf8(utf8.left(n));
}

} // namespace

QByteArray CRemoteProtocol::WriteStatusInfoReply(const RecorderStatus& status)
{
    // The status is always Ok, since this reply carries the fields.
    return Writer()
        .U32(Ok)
        .Text(CutToField(status.model))
        .U32(status.cameras)
        .Text(CutToField(status.version))
        .U64(status.lastApplyMs)
        .U32(status.lastResult)
        .Text(CutToField(status.lastText))
        .Data();
}

bool CRemoteProtocol::ReadStatusInfoReply(const QByteArray& payload, uint32_t& status, RecorderStatus& out)
{
    Reader r(payload);
    if (!r.U32(status))
        return false;
    if (status != Ok)
        return r.Done();
    // Fields are read into a local copy, so out is left unchanged when the payload is refused.
    RecorderStatus read;
    if (!r.Text(read.model) || !r.U32(read.cameras) || !r.Text(read.version) || !r.U64(read.lastApplyMs)
        || !r.U32(read.lastResult) || !r.Text(read.lastText) || !r.Done())
        return false;
    // Refuses more than 64 cameras and an unknown result. NoApply must go with a time of 0 and
    // every other result with a time that is not 0.
    if (read.cameras > 64 || read.lastResult > RecorderStatus::ApplyFailed
        || (read.lastResult == RecorderStatus::NoApply) != (read.lastApplyMs == 0))
        return false;
    out = std::move(read);
    return true;
}

bool CRemoteProtocol::ReadGetFileReply(const QByteArray& payload, uint32_t& status, QByteArrayView& content)
{
    Reader r(payload);
    if (!r.U32(status))
        return false;
    if (status != Ok)
        return r.Done();
    // The content may be up to kMaxFileSize, the same limit that PutFile uses.
    return r.Bytes(content, kMaxFileSize) && r.Done();
}

bool CRemoteProtocol::ReadFrame(const QByteArray& payload, FrameFields& frame)
{
    Reader r(payload);
    // The frame data is a view into the payload, limited to kMaxFrameData.
    return r.U32(frame.camera) && r.U32(frame.width) && r.U32(frame.height) && r.U32(frame.codec)
        && r.U32(frame.frameType) && r.U64(frame.timestamp) && r.Bytes(frame.data, kMaxFrameData) && r.Done();
}
