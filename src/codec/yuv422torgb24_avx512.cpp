#include "codec/yuv422torgb24_kernels.h"

#if YUV422_X86_KERNELS

// GCC 12 warns about the deliberately undefined vectors inside its own
// AVX-512 intrinsics when they are used through a target attribute.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#define TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace {

struct Constants
{
    __m512i offset, scale, blue0Red1, red0Blue1, greenLuma, greenChroma;
    __m512i swapChroma, chromaOnly, outFirst, outSecond, packFirst, packRest;
};

TARGET_AVX512 __m512i Bytes(const int8_t (&bytes)[16])
{
    return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

TARGET_AVX512 Constants MakeConstants()
{
    using namespace Yuv422Kernels;
    Constants c;
    c.offset = _mm512_set1_epi64(kOffset.Packed());
    c.scale = _mm512_set1_epi64(kScale.Packed());
    c.blue0Red1 = _mm512_set1_epi64(kBlue0Red1.Packed());
    c.red0Blue1 = _mm512_set1_epi64(kRed0Blue1.Packed());
    c.greenLuma = _mm512_set1_epi64(kGreenLuma.Packed());
    c.greenChroma = _mm512_set1_epi64(kGreenChroma.Packed());
    c.swapChroma = Bytes(kSwapChroma);
    c.chromaOnly = Bytes(kChromaOnly);
    c.outFirst = Bytes(kOutFirst);
    c.outSecond = Bytes(kOutSecond);
    // Each 128-bit lane holds 12 output bytes in its first three dwords. The
    // first 64 bytes are the first block's 48 and the second block's first 16
    // (indices from 16 pick the second block); the rest is 32 bytes.
    c.packFirst = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20);
    c.packRest = _mm512_setr_epi32(5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15, 15, 15, 15, 15);
    return c;
}

// Eight pairs: blueRed gets the high halves b0 r0 r1 b1 .., green the 32-bit sums.
TARGET_AVX512 void ConvertWords(const Constants& c, __m512i words, __m512i& blueRed, __m512i& green)
{
    const __m512i centred = _mm512_sub_epi16(words, c.offset);
    const __m512i scaled = _mm512_mullo_epi16(centred, c.scale);
    const __m512i swapped = _mm512_shuffle_epi8(scaled, c.swapChroma);
    const __m512i lumaRed = _mm512_mask_blend_epi16(0x88888888, swapped, scaled);
    const __m512i chroma = _mm512_shuffle_epi8(centred, c.chromaOnly);
    const __m512i blue0Red1 = _mm512_madd_epi16(scaled, c.blue0Red1);
    const __m512i red0Blue1 = _mm512_madd_epi16(swapped, c.red0Blue1);
    green = _mm512_add_epi32(_mm512_madd_epi16(lumaRed, c.greenLuma),
                             _mm512_madd_epi16(chroma, c.greenChroma));
    blueRed = _mm512_mask_blend_epi16(0xAAAAAAAA, _mm512_srli_epi32(blue0Red1, 16), red0Blue1);
}

} // namespace

// Sixteen pairs (32 pixels, 96 bytes) per step; fewer go to the AVX2 kernel.
TARGET_AVX512 void Yuv422Kernels::ConvertPairsAVX512(const uint8_t* src, uint8_t* dst, int pairs)
{
    const Constants c = MakeConstants();
    for (; pairs >= 16; pairs -= 16, src += 64, dst += 96) {
        __m512i blueRedA, greenA, blueRedB, greenB;
        ConvertWords(c, _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src))),
                     blueRedA, greenA);
        ConvertWords(c, _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32))),
                     blueRedB, greenB);
        const __m512i green = _mm512_mask_blend_epi16(0xAAAAAAAA, _mm512_srli_epi32(greenA, 16), greenB);
        const __m512i a = _mm512_shuffle_epi8(_mm512_packus_epi16(blueRedA, green), c.outFirst);
        const __m512i b = _mm512_shuffle_epi8(_mm512_packus_epi16(blueRedB, green), c.outSecond);
        _mm512_storeu_si512(dst, _mm512_permutex2var_epi32(a, c.packFirst, b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 64),
                            _mm512_castsi512_si256(_mm512_permutexvar_epi32(c.packRest, b)));
    }
    ConvertPairsAVX2(src, dst, pairs);
}

#endif
