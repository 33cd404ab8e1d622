// The payload of each reply and pushed frame as the client reads it (the
// first byte picks the type; status, login and status-information replies
// share one), then what the client does with what it read:
// the capture-board record's check, and a fetched file's check and store
// below a base folder of its own. Databases have their own target
// (receiveddatabase).
#include "fuzzinput.h"
#include "net/remotefiletable.h"
#include "net/remoteprotocol.h"
#include "store/hwinfo.h"

namespace {

using P = CRemoteProtocol;
using T = CRemoteFileTable;

// Files the client fetches whose content is checked or stored as it comes.
const char* const kFetched[][2] = {
    {"config", "Schedule.dat"},
    {"Specialday", "2024-12-25.ss"},
    {"Specialday", "Special.lst"},
    {"LOG", "Log.lst"},
    {"LOG", "20240101.log"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray payload = fuzz::Bytes(data + 1, size - 1);
    uint32_t status = P::Failed;
    switch (data[0] % 4) {
    case 0: {
        uint32_t waitMs = 0;
        P::ReadStatus(payload, status);
        P::ReadLoginReply(payload, status, waitMs);
        P::RecorderStatus recorder;
        // A status that passes is one a report can show as it is.
        if (P::ReadStatusInfoReply(payload, status, recorder) && status == P::Ok)
            FUZZ_EXPECT(recorder.cameras <= 64 && recorder.lastResult <= P::RecorderStatus::ApplyFailed
                        && (recorder.lastApplyMs == 0) == (recorder.lastResult == P::RecorderStatus::NoApply));
        break;
    }
    case 1: {
        tagHwInfo info;
        if (P::ReadBoardInfoReply(payload, status, info) && status == P::Ok) {
            const std::string fault = HwInfoFault(info);
            // A record that passes sizes the pages' tables within their bounds.
            if (fault.empty()) {
                FUZZ_EXPECT(info.cameraCount <= 64 && info.camerasPerBoard <= 64 && info.boardCount <= 64);
                FUZZ_EXPECT(info.audioCount <= 64 && info.sensorCount <= 32 && info.controlCount <= 32);
                FUZZ_EXPECT(int32_t(info.frameBudget) >= 0 && int32_t(info.maxFrameRate) >= 0
                            && int32_t(info.defaultFrameRate) >= 0);
            }
        }
        break;
    }
    case 2: {
        QByteArrayView content;
        if (!P::ReadGetFileReply(payload, status, content) || status != P::Ok)
            break;
        const auto& name = kFetched[(data[0] / 4) % std::size(kFetched)];
        const auto entry = T::Resolve(QLatin1String(name[0]), QLatin1String(name[1]), T::Get);
        FUZZ_EXPECT(entry.has_value());
        const P::StatusCode stored = T::Store(fuzz::ScratchDir(), *entry, content);
        FUZZ_EXPECT(stored == P::Ok || stored == P::BadContent);
        break;
    }
    case 3: {
        P::FrameFields frame;
        if (P::ReadFrame(payload, frame))
            FUZZ_EXPECT(frame.data.size() <= P::kMaxFrameData);
        break;
    }
    }
    return 0;
}
