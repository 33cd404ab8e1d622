#pragma once

#include <cstdint>
#include <cstring>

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
