#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// The capture-board record the host hands over (fifteen 32-bit fields).
struct tagHwInfo
{
    uint32_t boardKind = 0;        // 3 and 5: the library paints live video itself
    uint32_t reserved1 = 0;
    uint32_t boardCount = 0;
    uint32_t camerasPerBoard = 0;
    uint32_t cameraCount = 0;
    uint32_t audioCount = 0;
    uint32_t sensorCount = 0;
    uint32_t controlCount = 0;
    uint32_t motionParam = 0;      // passed on to motion analysis of host frames
    uint32_t defaultFrameRate = 0;
    uint32_t frameBudget = 0;      // frames per second per board
    uint32_t maxFrameRate = 0;
    uint32_t reserved12 = 0;
    uint32_t boardModel = 0;
    uint32_t videoStandard = 0;    // 2: 30-frame family, else 25-frame family
};
static_assert(sizeof(tagHwInfo) == 60, "the capture-board record is 60 bytes");

// Why a capture-board record cannot be served, or empty when it can. Its
// counts size the pages' lists and loops: the schedule and hidden-camera
// tables hold 64 cameras, sensor and control masks are 32 bits wide, a board
// carries at least one camera and an audio input belongs to a camera. Frame
// values are taken as signed numbers and must not be negative.
inline std::string HwInfoFault(const tagHwInfo& info)
{
    struct Count { uint32_t value; uint32_t most; const char* what; };
    const Count counts[] = {
        {info.cameraCount, 64, "cameras"},         {info.camerasPerBoard, 64, "cameras per board"},
        {info.boardCount, 64, "capture boards"},   {info.audioCount, 64, "audio inputs"},
        {info.sensorCount, 32, "sensor inputs"},   {info.controlCount, 32, "control outputs"},
    };
    for (const Count& c : counts) {
        if (c.value > c.most)
            return "The recorder reports " + std::to_string(c.value) + ' ' + c.what + "; at most "
                   + std::to_string(c.most) + " are supported.";
    }
    struct Frames { uint32_t value; const char* what; };
    const Frames frames[] = {
        {info.defaultFrameRate, "default frame rate"},
        {info.frameBudget, "frame budget per board"},
        {info.maxFrameRate, "frame limit"},
    };
    for (const Frames& f : frames) {
        if (int32_t(f.value) < 0)
            return "The recorder reports a negative " + std::string(f.what) + " ("
                   + std::to_string(int32_t(f.value)) + ").";
    }
    return {};
}

// The network client's connection record. Opaque to the library except for
// the fields the remote session hands on; copied whole.
struct _CONNECTINFO
{
    static constexpr int kSize = 952;
    static constexpr int kText1 = 4, kText2 = 104, kText3 = 204, kText4 = 304;
    static constexpr int kTextSize = 100;
    static constexpr int kValue1 = 404, kValue2 = 408;
    static constexpr int kCamMask = 884;
    static constexpr int kValue3 = 900;
    static constexpr int kText5 = 920, kText5Size = 32;

    unsigned char bytes[kSize] = {};
};
static_assert(sizeof(_CONNECTINFO) == 952, "the connection record is 952 bytes");
