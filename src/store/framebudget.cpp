/*
 * Decides whether the capture boards can deliver a requested frame rate for one camera while the
 * other cameras keep theirs. Each camera's load comes from its rate and picture size, or from its
 * intensive rate and size when those cost more. JudgeFrameRate sums the loads and checks them in
 * order: a per-camera ceiling on rate-limited models, then the camera's own board, then the whole
 * system. LargestFrameRate searches the rates JudgeFrameRate accepts. Two further helpers give the
 * size of the data disks and the disk cost of one frame for the recording-time estimate.
 */
#include "store/framebudget.h"

#include "platform/volumes.h"

#include <algorithm>

namespace {

// Frames a camera costs: by picture size (generic) and as the time-shared
// boards count them.
qint64 genericWeight(int resolutionIndex)
{
    // Index -1 (a text that is no picture size) and any index outside 0..2 weigh 0, so such a
    // camera adds no load.
    switch (resolutionIndex) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 0;
    }
}

qint64 countingWeight(int resolutionIndex)
{
    // Time-shared boards count the two smaller sizes alike: indexes 0 and 1 cost one frame and
    // index 2 costs two.
    switch (resolutionIndex) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    default: return 0;
    }
}

// The intensive pair is used only when it costs more by generic weight. E.g. rate 10 at index 1
// gives 20, and intensive rate 8 at index 2 gives 32, so 32 counts, or 8 × 2 = 16 on a time-shared
// board. The choice is made by generic weight even when counting weights then price it.
qint64 cameraLoad(const FrameCamera& camera, int rate, bool timeShared)
{
    const int resolution = FrameResolutionIndex(camera.resolution);
    const int intensiveResolution = camera.intensiveResolution;
    const qint64 normal = rate * genericWeight(resolution);
    const qint64 intensive = qint64(camera.intensiveRate) * genericWeight(intensiveResolution);
    if (intensive > 0 && normal < intensive)
        return timeShared ? camera.intensiveRate * countingWeight(intensiveResolution) : intensive;
    return timeShared ? rate * countingWeight(resolution) : normal;
}

// The frames per second the whole system delivers, by board model; videoStandard 2 takes the
// larger figure of each pair. One group scales with every board (three boards at the smaller
// figure give 300), another doubles from two boards up, the IP server takes its reported
// maxFrameRate, and an unlisted model gets 0, so any positive load fails against it.
qint64 systemBudget(const tagHwInfo& hw)
{
    const bool ntsc = hw.videoStandard == 2;
    switch (hw.boardModel) {
    case 0x10412: case 0x10812: case 0x11204: case 0x11208: case 0x11216:
        return ntsc ? 120 : 100;
    case 0x10824:
        return ntsc ? 240 : 200;
    case 0x11612: case 0x21612: case 0x31612:
        return qint64(ntsc ? 120 : 100) * (hw.boardCount > 1 ? hw.boardCount : 1);
    case 0x11624: case 0x21624:
        return qint64(ntsc ? 240 : 200) * (hw.boardCount >= 2 ? 2 : 1);
    case 0x11648: case 0x12472: case 0x13296: case 0x21648:
        return ntsc ? 480 : 400;
    case 0x13004:
        return ntsc ? 30 : 25;
    case BoardModel::kIpServer:
        return hw.maxFrameRate;
    default:
        return 0;
    }
}

// Bytes a frame takes on disk, relative to the smallest picture at the plainest quality.
double qualityFactor(int quality)
{
    // Indexes 4 and 5 share a factor; a quality outside 0..5 falls back to 1.0.
    static const double kFactors[] = {1.5, 1.7, 2.0, 2.5, 3.0, 3.0};
    return quality >= 0 && quality <= 5 ? kFactors[quality] : 1.0;
}

// Rows 0 to 2 belong to standard 2 and rows 3 to 5 to the other standard, each in index order 0,
// 1, 2; PictureSizeOf relies on this layout.
const PictureSize kPictureSizes[] = {
    {"360X240", 0, "352", "240"}, {"720X240", 1, "704", "240"}, {"720X480", 2, "704", "480"},
    {"360X288", 0, "352", "288"}, {"720X288", 1, "704", "288"}, {"720X576", 2, "704", "576"},
};

} // namespace

const PictureSize* FindPictureSize(const QString& text)
{
    // The match is exact and case-sensitive: "720x480" finds nothing.
    for (const PictureSize& size : kPictureSizes)
        if (text == QLatin1String(size.text))
            return &size;
    return nullptr;
}

const PictureSize* PictureSizeOf(int index, uint32_t videoStandard)
{
    // E.g. index 1 in standard 2 is row 1 ("720X240"), and in any other standard it is row 4
    // ("720X288").
    if (index < 0 || index > 2)
        return nullptr;
    // NTSC sizes first, then PAL.
    return &kPictureSizes[(videoStandard == 2 ? 0 : 3) + index];
}

int FrameResolutionIndex(const QString& resolution)
{
    const PictureSize* size = FindPictureSize(resolution);
    return size ? size->index : -1;
}

int MaxCameraFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera)
{
    // On the IP server the ceiling is the full rate of its standard (30 for standard 2, otherwise
    // 25), whatever the other cameras record.
    if (hw.boardModel == BoardModel::kIpServer)
        return hw.videoStandard == 2 ? 30 : 25;
    if (!BoardModel::IsTimeShared(hw.boardModel))
        return -1;
    // Cameras that share a capture chip share its frames.
    const bool allShare = hw.boardModel == 0x13004;
    // The group is the in-use cameras among the first camerasPerBoard entries whose index matches
    // camera modulo 4, or every in-use one on model 0x13004. An index-2 size counts twice and an
    // unknown size counts zero.
    int group = 0;
    const std::size_t last = std::min<std::size_t>(hw.camerasPerBoard, cameras.size());
    for (std::size_t j = 0; j < last; ++j) {
        if (!cameras[j].inUse || (!allShare && int(j % 4) != camera % 4))
            continue;
        const int resolution = FrameResolutionIndex(cameras[j].resolution);
        group += resolution == 2 ? 2 : (resolution >= 0 ? 1 : 0);
    }
    if (group == 0)
        group = 1;
    // The standard's frames are split among the group, plus one, capped at the full rate. E.g.
    // three units at standard 1 give min(25/3 + 1, 25) = 9. An empty group counts as one and
    // yields 25 or 30.
    return hw.videoStandard == 1 ? std::min(25 / group + 1, 25) : std::min(30 / group + 1, 30);
}

FrameRateVerdict JudgeFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera, int rate)
{
    using Limit = FrameRateVerdict::Limit;
    // A camera outside the list is refused as its own ceiling, with a ceiling of 0.
    if (camera < 0 || std::size_t(camera) >= cameras.size())
        return {Limit::Camera, 0, rate, 0};
    // The ceiling is checked before any budget, so a rate above it is reported as Camera even when
    // the boards could carry it.
    if (BoardModel::IsRateLimited(hw.boardModel)) {
        const int ceiling = MaxCameraFrameRate(hw, cameras, camera);
        if (rate > ceiling)
            return {Limit::Camera, 0, rate, ceiling};
    }

    const bool timeShared = BoardModel::IsTimeShared(hw.boardModel);
    // The camera under test is priced at the proposed rate and every other camera at its stored
    // rate; cameraLoad does not look at inUse.
    const auto load = [&](std::size_t i) {
        return cameraLoad(cameras[i], int(i) == camera ? rate : cameras[i].rate, timeShared);
    };
    qint64 total = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i)
        total += load(i);
    const qint64 budget = systemBudget(hw);

    if (hw.boardCount >= 2) {
        if (hw.camerasPerBoard > 0) {
            const std::size_t perBoard = hw.camerasPerBoard;
            // E.g. with 16 cameras per board, camera 20 is on board 1, whose load sums cameras 16
            // to 31, or fewer where the list ends.
            const std::size_t board = std::size_t(camera) / perBoard;
            qint64 boardLoad = 0;
            for (std::size_t i = board * perBoard; i < (board + 1) * perBoard && i < cameras.size(); ++i)
                boardLoad += load(i);
            // Only four boards are ever recorded.
            if (board > 3)
                return {Limit::Board, int(board), boardLoad, 0};
            if (hw.frameBudget < boardLoad)
                return {Limit::Board, int(board), boardLoad, hw.frameBudget};
        }
        if (total > budget)
            return {Limit::System, 0, total, budget};
        return {};
    }
    // One board: the tighter of its own limit and the model's.
    const qint64 limit = std::min<qint64>(hw.maxFrameRate, budget);
    if (total > limit)
        return {Limit::System, 0, total, limit};
    return {};
}

bool CheckFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera, int rate)
{
    return JudgeFrameRate(hw, cameras, camera, rate).Accepted();
}

int LargestFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera, int ceiling)
{
    // A camera's load never falls as its rate rises, so the accepted rates
    // are the ones up to some rate.
    if (ceiling < 0 || !CheckFrameRate(hw, cameras, camera, 0))
        return -1;
    int low = 0;
    int high = ceiling;
    while (low < high) {
        // The upper midpoint keeps the loop moving when low takes middle. With ceiling 30 and
        // rates up to 12 accepted, it probes 15, 7, 11, 13 and 12, then returns 12.
        const int middle = low + (high - low + 1) / 2;
        if (CheckFrameRate(hw, cameras, camera, middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

quint64 DataDiskMegabytes(const IVolumes& volumes, uint32_t dataDiskMask)
{
    quint64 megabytes = 0;
    // Bit n of the mask stands for drive A + n; counting starts at bit 3 (D:), so the bits for A:
    // to C: are never read.
    for (int drive = 'D' - 'A'; drive <= 'Z' - 'A'; ++drive) {
        if (!(dataDiskMask & (1u << drive)))
            continue;
        const QChar letter(u'A' + drive);
        const IVolumes::DriveType type = volumes.GetDriveType(letter);
        if (type == IVolumes::DriveNoRootDir || type == IVolumes::DriveCdRom)
            continue;
        IVolumes::Space space;
        // Each disk adds its whole mebibytes, with the remainder dropped; a disk whose space query
        // fails adds nothing.
        if (volumes.GetDiskSpace(letter, space))
            megabytes += space.totalBytes >> 20;
    }
    return megabytes;
}

// E.g. "720X480" (weight 4) at quality 3 (factor 2.5) costs 10; the product is truncated toward
// zero.
int RecordingFrameCost(const QString& resolution, int quality)
{
    // The picture multiplier is the generic weight of the size.
    return int(qualityFactor(quality) * double(genericWeight(FrameResolutionIndex(resolution))));
}
