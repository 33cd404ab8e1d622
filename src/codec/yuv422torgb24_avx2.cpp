/*
 * Runs the pair kernel with AVX2. Each step widens 32 source bytes to words in two halves and
 * computes the blue and red high halves and the green sums with pmaddwd. It packs them to bytes
 * with unsigned saturation, then shuffles and permutes both blocks into 48 contiguous bytes.
 * Constants are rebuilt on every call, and leftover pairs go to the SSE4.1 kernel.
 */
#include "codec/yuv422torgb24_kernels.h"

#if YUV422_X86_KERNELS

#include <immintrin.h>

#define TARGET_AVX2 __attribute__((target("avx2")))

namespace {

struct Constants
{
    __m256i offset, scale, blue0Red1, red0Blue1, greenLuma, greenChroma;
    __m256i swapChroma, chromaOnly, outFirst, outSecond, packFirst, packSecond;
};

TARGET_AVX2 __m256i Bytes(const int8_t (&bytes)[16])
{
    // The 16-byte table is repeated in both 128-bit lanes, because byte shuffles work within a
    // lane.
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

TARGET_AVX2 Constants MakeConstants()
{
    using namespace Yuv422Kernels;
    Constants c;
    c.offset = _mm256_set1_epi64x(kOffset.Packed());
    c.scale = _mm256_set1_epi64x(kScale.Packed());
    c.blue0Red1 = _mm256_set1_epi64x(kBlue0Red1.Packed());
    c.red0Blue1 = _mm256_set1_epi64x(kRed0Blue1.Packed());
    c.greenLuma = _mm256_set1_epi64x(kGreenLuma.Packed());
    c.greenChroma = _mm256_set1_epi64x(kGreenChroma.Packed());
    c.swapChroma = Bytes(kSwapChroma);
    c.chromaOnly = Bytes(kChromaOnly);
    c.outFirst = Bytes(kOutFirst);
    c.outSecond = Bytes(kOutSecond);
    // Each 128-bit lane holds 12 output bytes in its first three dwords.
    // First block: its six dwords to 0..5. Second block: its first two dwords
    // to 6..7 (completing the first 32 bytes), the other four to 0..3.
    c.packFirst = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    c.packSecond = _mm256_setr_epi32(2, 4, 5, 6, 3, 3, 0, 1);
    return c;
}

// Four pairs: blueRed gets the high halves b0 r0 r1 b1 .., green the 32-bit sums.
TARGET_AVX2 void ConvertWords(const Constants& c, __m256i words, __m256i& blueRed, __m256i& green)
{
    // Centring gives (y0, u, y1, v), and mullo makes (5y0, 38u, 5y1, 5v); at most 38 x 127 = 4826
    // in size, it fits 16 bits.
    const __m256i centred = _mm256_sub_epi16(words, c.offset);
    const __m256i scaled = _mm256_mullo_epi16(centred, c.scale);
    const __m256i swapped = _mm256_shuffle_epi8(scaled, c.swapChroma);
    // Mask 0x88 takes word 3 of each pair from the unswapped words, giving (5y0, 5v, 5y1, 5v) for
    // green.
    const __m256i lumaRed = _mm256_blend_epi16(swapped, scaled, 0x88);
    const __m256i chroma = _mm256_shuffle_epi8(centred, c.chromaOnly);
    const __m256i blue0Red1 = _mm256_madd_epi16(scaled, c.blue0Red1);
    const __m256i red0Blue1 = _mm256_madd_epi16(swapped, c.red0Blue1);
    green = _mm256_add_epi32(_mm256_madd_epi16(lumaRed, c.greenLuma),
                             _mm256_madd_epi16(chroma, c.greenChroma));
    // The shift brings each blue0Red1 high half into the low word. Mask 0xAA sets red0Blue1's high
    // halves beside them, so the dwords hold (b0, r0) and (r1, b1).
    blueRed = _mm256_blend_epi16(_mm256_srli_epi32(blue0Red1, 16), red0Blue1, 0xAA);
}

} // namespace

// Eight pairs (16 pixels, 48 bytes) per step; fewer go to the SSE4.1 kernel.
TARGET_AVX2 void Yuv422Kernels::ConvertPairsAVX2(const uint8_t* src, uint8_t* dst, int pairs)
{
    const Constants c = MakeConstants();
    for (; pairs >= 8; pairs -= 8, src += 32, dst += 48) {
        __m256i blueRedA, greenA, blueRedB, greenB;
        ConvertWords(c, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))),
                     blueRedA, greenA);
        ConvertWords(c, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16))),
                     blueRedB, greenB);
        // The first block's green fills the even words and the second block's the odd words, so
        // one vector packs with both blocks.
        const __m256i green = _mm256_blend_epi16(_mm256_srli_epi32(greenA, 16), greenB, 0xAA);
        const __m256i a = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(_mm256_packus_epi16(blueRedA, green), c.outFirst), c.packFirst);
        const __m256i b = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(_mm256_packus_epi16(blueRedB, green), c.outSecond), c.packSecond);
        // Mask 0xC0 takes dwords 6 and 7 from b, its first 8 bytes, to complete 32; b's low lane
        // then holds the remaining 16.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_blend_epi32(a, b, 0xC0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm256_castsi256_si128(b));
    }
    ConvertPairsSSE41(src, dst, pairs);
}

#endif
