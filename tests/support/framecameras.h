#pragma once

#include "store/framebudget.h"

#include <vector>

// count cameras alike, at quality 3, as the frame-budget and estimate tests start them.
inline std::vector<FrameCamera> Cameras(int count, const char* resolution, int rate)
{
    std::vector<FrameCamera> cameras(static_cast<std::size_t>(count));
    for (FrameCamera& c : cameras) {
        c.resolution = QString::fromLatin1(resolution);
        c.rate = rate;
        c.quality = 3;
    }
    return cameras;
}
