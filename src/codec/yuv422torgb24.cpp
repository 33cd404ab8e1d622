/*
 * Converts a packed 4:2:2 picture row by row through a pair kernel chosen once per call. Each
 * source row goes to the mirrored destination row, and odd-width rows end with one scalar pixel.
 * The scalar kernel and that last pixel read tables built at compile time, and Auto is resolved
 * once per process to the widest supported path.
 */
#include "codec/yuv422torgb24.h"

#include "codec/yuv422torgb24_kernels.h"

#include <array>
#include <cstddef>

namespace {

// The conversion's own definition: five tables in 16.16 fixed point. The
// vector kernels reach the same sums by other means and are held to these.
struct ConversionTables
{
    std::array<int32_t, 256> y, rv, gu, gv, bu;
};

constexpr ConversionTables MakeTables()
{
    ConversionTables t{};
    for (int i = 0; i < 256; ++i) {
        // Each entry is its coefficient times the centred byte: y[235] = 76310 x 219 = 16711890,
        // and that >> 16 gives 255.
        t.y[i] = 76310 * (i - 16);
        t.rv[i] = 104635 * (i - 128);
        t.gu[i] = -25690 * (i - 128);
        t.gv[i] = -53294 * (i - 128);
        t.bu[i] = 132278 * (i - 128);
    }
    return t;
}

constexpr ConversionTables kTables = MakeTables();

uint8_t Clamp(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

void PutPixel(uint8_t* dst, uint8_t y, uint8_t u, uint8_t v)
{
    const int32_t luma = kTables.y[y];
    // The sum is shifted, then clamped: with Y 16 and U 0, blue is 132278 x -128 >> 16 = -259,
    // clamped to 0.
    dst[0] = Clamp((luma + kTables.bu[u]) >> 16);
    dst[1] = Clamp((luma + kTables.gu[u] + kTables.gv[v]) >> 16);
    dst[2] = Clamp((luma + kTables.rv[v]) >> 16);
}

using PairsFn = void (*)(const uint8_t* src, uint8_t* dst, int pairs);

PairsFn PairsFunction(Yuv422Path path)
{
    switch (path) {
    case Yuv422Path::Auto:
        // Yuv422AutoPath never returns Auto, so this recurses at most once.
        return PairsFunction(Yuv422AutoPath());
    case Yuv422Path::Scalar:
        return Yuv422Kernels::ConvertPairsScalar;
#if YUV422_X86_KERNELS
    case Yuv422Path::SSE41:
        return Yuv422Kernels::ConvertPairsSSE41;
    case Yuv422Path::AVX2:
        return Yuv422Kernels::ConvertPairsAVX2;
    case Yuv422Path::AVX512:
        return Yuv422Kernels::ConvertPairsAVX512;
#else
    default:
        break;
#endif
    }
    // Reached only for vector paths not built on this architecture, which IsYuv422PathSupported
    // has already turned away.
    return nullptr;
}

} // namespace

void Yuv422Kernels::ConvertPairsScalar(const uint8_t* src, uint8_t* dst, int pairs)
{
    for (int i = 0; i < pairs; ++i, src += 4, dst += 6) {
        // Both pixels of a pair share U (src[1]) and V (src[3]).
        PutPixel(dst, src[0], src[1], src[3]);
        PutPixel(dst + 3, src[2], src[1], src[3]);
    }
}

bool IsYuv422PathSupported(Yuv422Path path)
{
    switch (path) {
    case Yuv422Path::Auto:
    case Yuv422Path::Scalar:
        return true;
#if YUV422_X86_KERNELS
    case Yuv422Path::SSE41:
        return __builtin_cpu_supports("sse4.1");
    // Each kernel hands the pairs left over after its blocks to the next
    // narrower one.
    case Yuv422Path::AVX2:
        return __builtin_cpu_supports("avx2") && IsYuv422PathSupported(Yuv422Path::SSE41);
    case Yuv422Path::AVX512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
               && IsYuv422PathSupported(Yuv422Path::AVX2);
#else
    default:
        break;
#endif
    }
    return false;
}

Yuv422Path Yuv422AutoPath()
{
    // Probed once through static initialisation, widest path first.
    static const Yuv422Path best = [] {
        for (Yuv422Path path : {Yuv422Path::AVX512, Yuv422Path::AVX2, Yuv422Path::SSE41}) {
            if (IsYuv422PathSupported(path))
                return path;
        }
        return Yuv422Path::Scalar;
    }();
    return best;
}

bool ConvertYUV422ToRGB24(const uint8_t* src, uint8_t* dst, int width, int height, Yuv422Path path)
{
    if (width <= 0 || height <= 0 || !IsYuv422PathSupported(path))
        return false;
    const PairsFn convertPairs = PairsFunction(path);
    const std::size_t srcRow = 2 * std::size_t(width);
    const std::size_t dstRow = 3 * std::size_t(width);
    const int pairs = width / 2;
    for (int row = 0; row < height; ++row) {
        const uint8_t* s = src + std::size_t(row) * srcRow;
        // Source row 0 lands in the last destination row: with height 3, rows 0, 1 and 2 go to 2,
        // 1 and 0.
        uint8_t* d = dst + std::size_t(height - 1 - row) * dstRow;
        convertPairs(s, d, pairs);
        if (width % 2) {
            const uint8_t* half = s + 4 * std::size_t(pairs);
            // For width 5 there are 2 pairs. The half pair starts at source byte 8 and writes
            // bytes 12..14, and half[-1] is the V of the pair before it.
            PutPixel(d + 6 * std::size_t(pairs), half[0], half[1], pairs ? half[-1] : 128);
        }
    }
    return true;
}
