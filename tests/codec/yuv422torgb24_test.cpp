#include "codec/yuv422torgb24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Rgb
{
    uint8_t b, g, r;
};

uint8_t Clamp(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The conversion written out from its formula, one pixel at a time.
Rgb Expected(int y, int u, int v)
{
    const int32_t luma = 76310 * (y - 16);
    return {Clamp((luma + 132278 * (u - 128)) >> 16),
            Clamp((luma - 25690 * (u - 128) - 53294 * (v - 128)) >> 16),
            Clamp((luma + 104635 * (v - 128)) >> 16)};
}

// Expected bottom-up picture for a source of the given size; the last pixel
// of an odd row takes V from the pair before it, or 128 without one.
std::vector<uint8_t> ExpectedPicture(const std::vector<uint8_t>& src, int width, int height)
{
    std::vector<uint8_t> dst(std::size_t(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        const uint8_t* s = src.data() + std::size_t(row) * width * 2;
        uint8_t* d = dst.data() + std::size_t(height - 1 - row) * width * 3;
        for (int x = 0; x < width; ++x) {
            const int pair = x / 2 * 4;
            const bool whole = pair + 3 < width * 2;
            const int v = whole ? s[pair + 3] : (pair > 0 ? s[pair - 1] : 128);
            const Rgb c = Expected(s[pair + (x % 2) * 2], s[pair + 1], v);
            d[3 * x] = c.b;
            d[3 * x + 1] = c.g;
            d[3 * x + 2] = c.r;
        }
    }
    return dst;
}

const char* PathName(Yuv422Path path)
{
    switch (path) {
    case Yuv422Path::Auto:
        return "Auto";
    case Yuv422Path::Scalar:
        return "Scalar";
    case Yuv422Path::SSE41:
        return "SSE41";
    case Yuv422Path::AVX2:
        return "AVX2";
    case Yuv422Path::AVX512:
        return "AVX512";
    }
    return "?";
}

} // namespace

void PrintTo(Yuv422Path path, std::ostream* os)
{
    *os << PathName(path);
}

namespace {

class Yuv422ToRgb24Test : public ::testing::TestWithParam<Yuv422Path>
{
protected:
    void SetUp() override
    {
        if (!IsYuv422PathSupported(GetParam()))
            GTEST_SKIP() << PathName(GetParam()) << " is not supported by this processor";
    }

    // Converts into a buffer with guard bytes on both sides and checks that
    // the guards are untouched.
    std::vector<uint8_t> Convert(const std::vector<uint8_t>& src, int width, int height, bool* converted = nullptr)
    {
        constexpr std::size_t kGuard = 64;
        constexpr uint8_t kGuardByte = 0xA5;
        const std::size_t size = std::size_t(std::max(width, 0)) * std::max(height, 0) * 3;
        std::vector<uint8_t> buffer(size + 2 * kGuard, kGuardByte);
        const bool ok = ConvertYUV422ToRGB24(src.data(), buffer.data() + kGuard, width, height, GetParam());
        if (converted)
            *converted = ok;
        for (std::size_t i = 0; i < kGuard; ++i) {
            EXPECT_EQ(buffer[i], kGuardByte) << "written " << kGuard - i << " bytes before the picture";
            EXPECT_EQ(buffer[kGuard + size + i], kGuardByte) << "written " << i << " bytes after the picture";
        }
        buffer.resize(kGuard + size);
        buffer.erase(buffer.begin(), buffer.begin() + kGuard);
        return buffer;
    }
};

// Every (Y, U, V) combination in one 4096 x 4096 picture: pair k holds
// (y, u, y + 128, v) with y, v and u taken from bits 0-6, 7-14 and 15-22 of k.
// Built once with its expected result and shared by the paths.
struct EveryColour
{
    static constexpr int kSize = 4096;
    std::vector<uint8_t> src, expected;
};

const EveryColour& EveryColourPicture()
{
    static const EveryColour picture = [] {
        EveryColour p;
        p.src.resize(std::size_t(EveryColour::kSize) * EveryColour::kSize * 2);
        for (uint32_t k = 0; k < p.src.size() / 4; ++k) {
            uint8_t* pair = &p.src[std::size_t(k) * 4];
            pair[0] = uint8_t(k & 127);
            pair[1] = uint8_t(k >> 15);
            pair[2] = uint8_t((k & 127) + 128);
            pair[3] = uint8_t(k >> 7);
        }
        p.expected = ExpectedPicture(p.src, EveryColour::kSize, EveryColour::kSize);
        return p;
    }();
    return picture;
}

TEST_P(Yuv422ToRgb24Test, EveryColourMatchesTheFormula)
{
    const EveryColour& picture = EveryColourPicture();
    constexpr int kSize = EveryColour::kSize;
    const std::vector<uint8_t> dst = Convert(picture.src, kSize, kSize);
    ASSERT_EQ(dst.size(), picture.expected.size());
    if (dst == picture.expected)
        return;
    int wrong = 0;
    for (std::size_t i = 0; i < dst.size() && wrong < 8; i += 3) {
        if (dst[i] == picture.expected[i] && dst[i + 1] == picture.expected[i + 1]
            && dst[i + 2] == picture.expected[i + 2])
            continue;
        const std::size_t pixel = i / 3, row = kSize - 1 - pixel / kSize, x = pixel % kSize;
        const uint8_t* pair = &picture.src[(row * kSize + x / 2 * 2) * 2];
        ADD_FAILURE() << "Y " << int(pair[x % 2 * 2]) << " U " << int(pair[1]) << " V " << int(pair[3])
                      << ": got " << int(dst[i]) << "," << int(dst[i + 1]) << "," << int(dst[i + 2])
                      << " want " << int(picture.expected[i]) << "," << int(picture.expected[i + 1]) << ","
                      << int(picture.expected[i + 2]);
        ++wrong;
    }
}

// Pictures worked out by hand (blue, green, red per pixel).
TEST_P(Yuv422ToRgb24Test, SmallPicturesGiveTheWorkedOutBytes)
{
    struct Case {
        const char* name;
        int width, height;
        std::vector<uint8_t> src, dst;
    } cases[] = {
        {"black then white", 2, 1, {16, 128, 235, 128}, {0, 0, 0, 255, 255, 255}},
        {"rows bottom-up", 2, 2, {16, 128, 16, 128, 235, 128, 235, 128},
         {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0}},
        // Y 255 and chroma 255: blue 534 and red 481 clamp; green 125.
        // Y 0 and chroma 0: blue and red below zero clamp; green 135.
        {"clamped both ways", 4, 1, {255, 255, 255, 255, 0, 0, 0, 0},
         {255, 125, 255, 255, 125, 255, 0, 135, 0, 0, 135, 0}},
        {"only blue from U", 2, 1, {126, 240, 126, 128}, {255, 84, 128, 255, 84, 128}},
        {"only red from V", 2, 1, {126, 128, 126, 240}, {128, 37, 255, 128, 37, 255}},
        // Odd widths: the last pixel keeps its Y and U and borrows V.
        {"odd row borrows V", 3, 1, {16, 128, 16, 240, 126, 128}, {0, 0, 178, 0, 0, 178, 128, 37, 255}},
        {"one-pixel rows take V 128", 1, 2, {126, 128, 235, 128}, {255, 255, 255, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.src.size(), std::size_t(c.width) * c.height * 2) << c.name;
        EXPECT_EQ(Convert(c.src, c.width, c.height), c.dst) << c.name;
        EXPECT_EQ(ExpectedPicture(c.src, c.width, c.height), c.dst) << c.name << " (formula)";
    }
}

// Random pictures of the sizes that end each kernel's blocks in different
// places, and of odd widths; exact sized buffers let the sanitizer see any
// read past the source, the guards any write past the picture.
TEST_P(Yuv422ToRgb24Test, PicturesOfManySizesMatchTheFormula)
{
    const int widths[] = {1, 2, 3, 4, 6, 7, 8, 14, 16, 30, 32, 33, 34, 62, 64, 66, 702, 703, 704};
    const int heights[] = {1, 2, 3, 576};
    std::mt19937 random(422);
    for (int height : heights) {
        for (int width : widths) {
            std::vector<uint8_t> src(std::size_t(width) * height * 2);
            for (uint8_t& byte : src)
                byte = uint8_t(random());
            EXPECT_EQ(Convert(src, width, height), ExpectedPicture(src, width, height))
                << width << " x " << height;
        }
    }
}

TEST_P(Yuv422ToRgb24Test, EmptyOrNegativeSizesWriteNothing)
{
    const std::vector<uint8_t> src(16, 128);
    const int sizes[][2] = {{0, 1}, {2, 0}, {-2, 1}, {2, -1}, {-2, -1}};
    for (const auto& size : sizes) {
        bool converted = true;
        Convert(src, size[0], size[1], &converted);
        EXPECT_FALSE(converted) << size[0] << " x " << size[1];
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Yuv422ToRgb24Test,
                         ::testing::Values(Yuv422Path::Scalar, Yuv422Path::SSE41, Yuv422Path::AVX2,
                                           Yuv422Path::AVX512, Yuv422Path::Auto),
                         [](const ::testing::TestParamInfo<Yuv422Path>& info) {
                             return std::string(PathName(info.param));
                         });

TEST(Yuv422PathTest, AutoIsTheWidestSupportedPath)
{
    const Yuv422Path widestFirst[] = {Yuv422Path::AVX512, Yuv422Path::AVX2, Yuv422Path::SSE41,
                                      Yuv422Path::Scalar};
    const Yuv422Path* widest = std::find_if(std::begin(widestFirst), std::end(widestFirst),
                                            [](Yuv422Path path) { return IsYuv422PathSupported(path); });
    ASSERT_NE(widest, std::end(widestFirst));
    EXPECT_EQ(PathName(Yuv422AutoPath()), PathName(*widest));
    EXPECT_TRUE(IsYuv422PathSupported(Yuv422Path::Auto));
}

} // namespace
