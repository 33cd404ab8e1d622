#pragma once

#include <array>
#include <cstdint>

// The recording modes of the week schedule and of special-day plans: one
// ASCII letter a camera-hour, with the text colour its grid cell shows
// (0x00BBGGRR). Any other byte in a plan is shown as "N" in black and kept
// as it is until a mode is stamped over it.
namespace RecordingMode {

struct Mode
{
    char letter;
    uint32_t colour;
};

// In the order of the pages' buttons.
inline constexpr std::array<Mode, 6> kModes = {{
    {'N', 0x000000},  // no recording
    {'C', 0xFF1400},  // continuous
    {'M', 0x009300},  // motion
    {'S', 0x0000FF},  // sensor
    {'A', 0x800080},  // sensor and motion
    {'O', 0xFE00FF},  // sensor or motion
}};

constexpr bool IsMode(char letter)
{
    for (const Mode& m : kModes)
        if (m.letter == letter)
            return true;
    return false;
}

// The letter a cell shows for a stored byte.
constexpr char Shown(char stored)
{
    return IsMode(stored) ? stored : 'N';
}

// The cell colour of a stored byte.
constexpr uint32_t Colour(char stored)
{
    for (const Mode& m : kModes)
        if (m.letter == stored)
            return m.colour;
    return 0x000000;
}

} // namespace RecordingMode
