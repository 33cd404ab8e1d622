#pragma once

#include "store/hwinfo.h"

#include <QString>
#include <cstdint>
#include <span>

class IVolumes;

// Capture-board model groups that change the recording rules.
namespace BoardModel {
inline constexpr uint32_t kIpServer = 0x51204;
// One capture chip shared by several cameras in turn.
inline bool IsTimeShared(uint32_t model)
{
    return model == 0x11216 || model == 0x11208 || model == 0x13004 || model == 0x11204;
}
// Models with a per-camera frame-rate ceiling (and the "use camera" column).
inline bool IsRateLimited(uint32_t model)
{
    return IsTimeShared(model) || model == kIpServer;
}
} // namespace BoardModel

// The picture sizes of both video standards and what the recorder derives from them.
struct PictureSize
{
    const char* text;
    int index;
    const char* width;
    const char* height;
};
// Null for a text that is no picture size.
const PictureSize* FindPictureSize(const QString& text);
// The picture size of a resolution index (0, 1, 2) in a video standard (2
// NTSC, else PAL); null for another index.
const PictureSize* PictureSizeOf(int index, uint32_t videoStandard);

// One camera as the frame-rate check and the recording-time estimate see it.
struct FrameCamera
{
    QString resolution;           // grid column 0
    int rate = 0;                 // frames per second, grid column 1
    int quality = 0;              // grid column 7
    bool inUse = true;            // Setting::UseCamera
    int intensiveRate = 0;        // Setting::IntensiveFrameRate
    int intensiveResolution = 0;  // Setting::IntensiveResolution
};

// Resolution index of a picture-size text: 0, 1, 2, or -1 for none.
int FrameResolutionIndex(const QString& resolution);

// Highest rate camera may record at on the rate-limited board models;
// -1 on the others, which have no per-camera ceiling.
int MaxCameraFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera);

// What the frame-rate check answers: accepted, or the budget the rate would
// exceed, with the frames that budget would have to deliver and what it does.
struct FrameRateVerdict
{
    enum class Limit
    {
        None,    // accepted
        Camera,  // the camera's own ceiling: used is the rate
        Board,   // the frames of one capture board
        System,  // the frames of all boards together
    };
    Limit limit = Limit::None;
    int board = 0;     // Board: 0-based
    qint64 used = 0;
    qint64 total = 0;

    bool Accepted() const { return limit == Limit::None; }
};

// Whether the capture boards can deliver rate frames per second to camera
// while every other camera records at its rate in cameras, and if not, why.
// On systems of two or more boards with no cameras-per-board figure, the
// board of a camera cannot be formed; only the whole-system budget is
// checked then.
FrameRateVerdict JudgeFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera, int rate);
bool CheckFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera, int rate);

// The highest rate from 0 to ceiling the check accepts for camera, the other
// cameras recording as they are; -1 when it accepts none.
int LargestFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera, int ceiling);

// Total size, in MB, of the data disks D: to Z: in dataDiskMask that are present.
quint64 DataDiskMegabytes(const IVolumes& volumes, uint32_t dataDiskMask);

// What one frame of a picture size at a quality costs on disk, in units of
// the smallest picture at the plainest quality (0 for an unknown size).
int RecordingFrameCost(const QString& resolution, int quality);
