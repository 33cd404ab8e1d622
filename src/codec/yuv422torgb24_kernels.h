#pragma once

// Row kernels behind ConvertYUV422ToRGB24; not for use elsewhere.
// Each converts `pairs` whole pixel pairs (4 source bytes to 6 destination
// bytes each) and gives exactly the bytes of ConvertPairsScalar.

#include <cstdint>

// How the vector kernels stay exact: with y = Y - 16, u = U - 128, v = V - 128
// the 16-bit words of a pair (Y0 U Y1 V) become (5 y0, 38 u, 5 y1, 5 v), and
//   76310 y  = 15262 x 5y
//   132278 u =  3481 x 38u
//   104635 v = 20927 x 5v
//   -25690 u - 53294 v = -10658 x 5v - 25690 x u - 4 x v
// so every 32-bit sum of the tables is one or two pmaddwd of words and
// coefficients that fit in 16 bits. With one 32-bit lane per pixel, the scaled
// words (5 y0, 38 u | 5 y1, 5 v) give blue of the first pixel and red of the
// second; with the chroma words swapped, (5 y0, 5 v | 5 y1, 38 u), red of the
// first and blue of the second. Green adds the products of (5 y, 5 v) and
// (u, v) for each pixel. A sum's high half is the sum >> 16 (it lies within
// -277..534), and packing it to a byte with unsigned saturation clamps it.

#if defined(__x86_64__) || defined(__i386__)
#define YUV422_X86_KERNELS 1
#else
#define YUV422_X86_KERNELS 0
#endif

namespace Yuv422Kernels {

void ConvertPairsScalar(const uint8_t* src, uint8_t* dst, int pairs);

#if YUV422_X86_KERNELS
// The caller makes sure the processor has the instructions; each kernel
// passes what is left after its blocks to the next narrower one, so AVX2
// needs SSE4.1 too, and AVX-512 (F and BW) needs AVX2.
void ConvertPairsSSE41(const uint8_t* src, uint8_t* dst, int pairs);
void ConvertPairsAVX2(const uint8_t* src, uint8_t* dst, int pairs);
void ConvertPairsAVX512(const uint8_t* src, uint8_t* dst, int pairs);
#endif

// Per-pair word patterns, in the order of a pair's words.
struct PairWords
{
    int16_t w0, w1, w2, w3;
    constexpr int64_t Packed() const
    {
        return int64_t(uint64_t(uint16_t(w0)) | uint64_t(uint16_t(w1)) << 16
                       | uint64_t(uint16_t(w2)) << 32 | uint64_t(uint16_t(w3)) << 48);
    }
};
inline constexpr PairWords kOffset{16, 128, 16, 128};
inline constexpr PairWords kScale{5, 38, 5, 5};
inline constexpr PairWords kBlue0Red1{15262, 3481, 15262, 20927};  // scaled words
inline constexpr PairWords kRed0Blue1{15262, 20927, 15262, 3481};  // chroma swapped
inline constexpr PairWords kGreenLuma{15262, -10658, 15262, -10658}; // (5y, 5v)
inline constexpr PairWords kGreenChroma{-25690, -4, -25690, -4};     // (u, v)

// Byte shuffles within 128 bits (two pairs).
// Scaled words with chroma swapped: (5y0, 5v, 5y1, 38u).
alignas(16) inline constexpr int8_t kSwapChroma[16] = {0, 1, 6, 7, 4, 5, 2, 3,
                                                       8, 9, 14, 15, 12, 13, 10, 11};
// Offset words to (u, v, u, v).
alignas(16) inline constexpr int8_t kChromaOnly[16] = {2, 3, 6, 7, 2, 3, 6, 7,
                                                       10, 11, 14, 15, 10, 11, 14, 15};
// After packing, 128 bits hold blue/red of two pairs as b0 r0 r1 b1 b2 r2 r3 b3
// and the green of the same pixels of two blocks interleaved, g0 g0' g1 g1' ...
// These put four pixels in output order, blue green red, from the first or the
// second block; the last four bytes are zero.
alignas(16) inline constexpr int8_t kOutFirst[16] = {0, 8, 1, 3, 10, 2, 4, 12,
                                                     5, 7, 14, 6, -1, -1, -1, -1};
alignas(16) inline constexpr int8_t kOutSecond[16] = {0, 9, 1, 3, 11, 2, 4, 13,
                                                      5, 7, 15, 6, -1, -1, -1, -1};

} // namespace Yuv422Kernels
