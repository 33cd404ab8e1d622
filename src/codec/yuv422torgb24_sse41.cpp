/*
 * Converts packed pixel pairs with SSE4.1, reading four source bytes per pair and writing three
 * output bytes per pixel, four pairs per loop step. MakeConstants builds the coefficient and
 * shuffle registers once per call. ConvertWords turns eight widened source bytes into 16-bit
 * blue/red values and 32-bit green sums. The loop then merges two such blocks, clamps them to
 * bytes and shuffles them into 24 output bytes, and hands any leftover pairs to
 * ConvertPairsScalar.
 */
#include "codec/yuv422torgb24_kernels.h"

#if YUV422_X86_KERNELS

#include <immintrin.h>

// Compiles these functions for SSE4.1 whatever the build's default target, so they may only run on
// a processor that has it.
#define TARGET_SSE41 __attribute__((target("sse4.1")))

namespace {

struct Constants
{
    __m128i offset, scale, blue0Red1, red0Blue1, greenLuma, greenChroma;
    __m128i swapChroma, chromaOnly, outFirst, outSecondHead, outSecondTail;
};

TARGET_SSE41 __m128i Bytes(const int8_t (&bytes)[16])
{
    // _mm_load_si128 is an aligned load, so each table passed here must sit on a 16-byte boundary.
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

TARGET_SSE41 Constants MakeConstants()
{
    using namespace Yuv422Kernels;
    Constants c;
    c.offset = _mm_set1_epi64x(kOffset.Packed());
    c.scale = _mm_set1_epi64x(kScale.Packed());
    c.blue0Red1 = _mm_set1_epi64x(kBlue0Red1.Packed());
    c.red0Blue1 = _mm_set1_epi64x(kRed0Blue1.Packed());
    c.greenLuma = _mm_set1_epi64x(kGreenLuma.Packed());
    c.greenChroma = _mm_set1_epi64x(kGreenChroma.Packed());
    c.swapChroma = Bytes(kSwapChroma);
    c.chromaOnly = Bytes(kChromaOnly);
    c.outFirst = Bytes(kOutFirst);
    // The second block's twelve bytes straddle the 16-byte store: its first
    // four go to bytes 12..15, the other eight to the next store.
    const __m128i second = Bytes(kOutSecond);
    // The -1 lanes have their top bit set, so the shuffle writes zeros in bytes 0..11 and leaves
    // those bytes to the first block in the OR of the loop.
    c.outSecondHead = _mm_or_si128(_mm_slli_si128(second, 12), _mm_set_epi32(0, -1, -1, -1));
    c.outSecondTail = _mm_or_si128(_mm_srli_si128(second, 4), _mm_set_epi32(-1, -1, 0, 0));
    return c;
}

// Two pairs: blueRed gets the high halves b0 r0 r1 b1 .., green the 32-bit sums.
TARGET_SSE41 void ConvertWords(const Constants& c, __m128i words, __m128i& blueRed, __m128i& green)
{
    const __m128i centred = _mm_sub_epi16(words, c.offset);
    // mullo keeps only the low 16 bits of each product; the madd steps below add adjacent 16-bit
    // products into 32-bit lanes.
    const __m128i scaled = _mm_mullo_epi16(centred, c.scale);
    const __m128i swapped = _mm_shuffle_epi8(scaled, c.swapChroma);
    const __m128i lumaRed = _mm_blend_epi16(swapped, scaled, 0x88);
    const __m128i chroma = _mm_shuffle_epi8(centred, c.chromaOnly);
    const __m128i blue0Red1 = _mm_madd_epi16(scaled, c.blue0Red1);
    const __m128i red0Blue1 = _mm_madd_epi16(swapped, c.red0Blue1);
    green = _mm_add_epi32(_mm_madd_epi16(lumaRed, c.greenLuma), _mm_madd_epi16(chroma, c.greenChroma));
    // Even words take the high half of each blue0Red1 sum shifted down, and odd words take the
    // high half of red0Blue1 in place, so every word is the top 16 bits of a sum.
    blueRed = _mm_blend_epi16(_mm_srli_epi32(blue0Red1, 16), red0Blue1, 0xAA);
}

} // namespace

// Four pairs (eight pixels, 24 bytes) per step.
TARGET_SSE41 void Yuv422Kernels::ConvertPairsSSE41(const uint8_t* src, uint8_t* dst, int pairs)
{
    const Constants c = MakeConstants();
    // Example: pairs = 10 runs two steps (32 source bytes, 48 output bytes) and leaves 2 pairs for
    // the scalar code.
    for (; pairs >= 4; pairs -= 4, src += 16, dst += 24) {
        __m128i blueRedA, greenA, blueRedB, greenB;
        ConvertWords(c, _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src))),
                     blueRedA, greenA);
        ConvertWords(c, _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 8))),
                     blueRedB, greenB);
        // Even words hold the high halves of block A's green sums and odd words those of block B,
        // so one register carries the green of both blocks.
        const __m128i green = _mm_blend_epi16(_mm_srli_epi32(greenA, 16), greenB, 0xAA);
        // packus clamps each signed 16-bit word to 0..255.
        const __m128i a = _mm_packus_epi16(blueRedA, green);
        const __m128i b = _mm_packus_epi16(blueRedB, green);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_or_si128(_mm_shuffle_epi8(a, c.outFirst), _mm_shuffle_epi8(b, c.outSecondHead)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm_shuffle_epi8(b, c.outSecondTail));
    }
    ConvertPairsScalar(src, dst, pairs);
}

#endif
