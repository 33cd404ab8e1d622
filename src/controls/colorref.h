#pragma once

#include <QColor>
#include <cstdint>

// Colours are stored and exchanged as 0x00BBGGRR numbers (red in the low byte).
inline QColor ColorFromRef(uint32_t ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

inline uint32_t ColorToRef(const QColor& color)
{
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}
