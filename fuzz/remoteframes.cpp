// The frame reader as each end of a connection runs it: the recorder before
// and after a login, the client before and after. The first byte picks the
// end and the sizes of the pieces the stream arrives in; what the reader
// hands out must be a whole message within its type's limit.
#include "fuzzinput.h"
#include "net/framereader.h"

#include <QBuffer>

namespace {

using P = CRemoteProtocol;

// The limits the two ends set (recorderconnection.cpp, clientlink.cpp).
int64_t RecorderLimit(uint16_t type, bool loggedIn)
{
    const int64_t limit = P::PayloadLimit(type);
    return loggedIn || limit < 0 ? limit : std::min<int64_t>(limit, P::kMaxPreLoginPayload);
}

int64_t ClientLimit(uint16_t type, bool loggedIn)
{
    if (!loggedIn)
        return type == P::LoginReply ? P::PayloadLimit(type) : -1;
    return type == P::Login || type == P::BoardInfo || type == P::GetFile || type == P::PutFile
            || type == P::DeleteFile || type == P::Apply || type == P::CamMask
        ? -1
        : P::PayloadLimit(type);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool client = mode & 1;
    const bool loggedIn = mode & 2;
    // 1 to 32 bytes a piece, or all at once.
    const qsizetype piece = (mode >> 2) == 0 ? qsizetype(size) : (mode >> 2) / 2 + 1;
    QByteArray stream = fuzz::Bytes(data + 1, size - 1);

    CFrameReader reader;
    reader.SetLimit([&](uint16_t type) { return client ? ClientLimit(type, loggedIn) : RecorderLimit(type, loggedIn); });
    QByteArray arrived;
    QBuffer device(&arrived);
    device.open(QIODevice::ReadOnly);
    qsizetype given = 0;
    for (;;) {
        const CFrameReader::Result r = reader.Read(device);
        if (r == CFrameReader::Invalid) {
            FUZZ_EXPECT(!reader.Error().isEmpty());
            FUZZ_EXPECT(reader.Read(device) == CFrameReader::Invalid);
            break;
        }
        if (r == CFrameReader::Ready) {
            const P::Message message = reader.Take();
            const int64_t limit = client ? ClientLimit(message.type, loggedIn) : RecorderLimit(message.type, loggedIn);
            FUZZ_EXPECT(limit >= 0 && message.payload.size() <= limit);
            continue;
        }
        if (given >= stream.size())
            break;
        // What was read is gone; the next piece arrives.
        device.close();
        arrived = stream.mid(given, piece);
        given += arrived.size();
        device.open(QIODevice::ReadOnly);
    }
    return 0;
}
