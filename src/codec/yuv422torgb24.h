#pragma once

#include <cstdint>

// Ways to run the conversion. Every path gives the same bytes; Auto takes the
// widest one the processor supports.
enum class Yuv422Path
{
    Auto,
    Scalar,
    SSE41,
    AVX2,
    AVX512, // AVX-512 F and BW
};

// Converts a packed 4:2:2 picture (Y0 U Y1 V per pixel pair, rows top to
// bottom, 2 x width bytes per row, no padding) into a bottom-up 24-bit colour
// picture (blue, green, red per pixel, the source's last row first, 3 x width
// bytes per row, no padding), in BT.601 studio range with 16.16 fixed point:
//   blue  = (76310 (Y - 16) + 132278 (U - 128)) >> 16
//   green = (76310 (Y - 16) -  25690 (U - 128) - 53294 (V - 128)) >> 16
//   red   = (76310 (Y - 16) + 104635 (V - 128)) >> 16
// each shifted arithmetically and clamped to 0..255.
//
// Rows of odd width end in half a pair: the last pixel has its own Y and U
// bytes, and takes V from the pair before it (128, no tint, when the row has
// no whole pair).
//
// src and dst must not overlap. Reads exactly 2 x width x height bytes and
// writes exactly 3 x width x height. Returns false, writing nothing, when
// width or height is not positive or the path is not supported here.
bool ConvertYUV422ToRGB24(const uint8_t* src, uint8_t* dst, int width, int height,
                          Yuv422Path path = Yuv422Path::Auto);

// Auto and Scalar are always supported; the others when the processor (and
// the operating system, for the wider registers) allows them.
bool IsYuv422PathSupported(Yuv422Path path);

// The path Auto stands for on this machine.
Yuv422Path Yuv422AutoPath();
