/*
 * A parameterised table tests CImgMotionDetect on hand-made frames. Each Frame is a buffer sized
 * by FrameBytes, with luminance 100 and every other byte 128; Luma and Add change luminance at the
 * byte positions of the frame's layout. Each Case gives an area, a frame size, a layout, a
 * threshold, a change applied to a copy of the still frame, and the expected Measure result and
 * Level. The table test measures two still frames and then the changed one. Further tests check
 * that Setup clips and refuses areas, that a refused Setup stops measuring, that warm-up restarts
 * after each Setup, and that a null frame or an unknown layout is not counted.
 */
#include "motion/imgmotiondetect.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Layout = CImgMotionDetect::Layout;

// A frame of exactly the bytes its size and layout take, so reading past it
// is caught; every luminance starts at 100, chrominance at 128.
struct Frame
{
    // The whole buffer is filled with 128 first, then the loop overwrites only the luminance bytes
    // with 100.
    Frame(int w, int h, Layout l) : width(w), height(h), layout(l), bytes(CImgMotionDetect::FrameBytes(l, w, h), 128)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Luma(x, y) = 100;
    }
    uint8_t& Luma(int x, int y)
    {
        const std::size_t i = std::size_t(y) * width + x;
        // In Packed422 every second byte is luminance, so pixel i sits at byte 2 * i; for example,
        // (3, 1) in a 32-wide frame is i = 35, byte 70. In the planar layout luminance is one
        // plane starting at kPlanarLumaOffset.
        return layout == CImgMotionDetect::Packed422 ? bytes[2 * i] : bytes[CImgMotionDetect::kPlanarLumaOffset + i];
    }
    // Adds delta to the luminance of [x0, x1) x [y0, y1).
    Frame& Add(int x0, int y0, int x1, int y1, int delta)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Luma(x, y) = uint8_t(Luma(x, y) + delta);
        // Returning *this lets changes chain, as in the "outside the area" case.
        return *this;
    }

    int width;
    int height;
    Layout layout;
    std::vector<uint8_t> bytes;
};

struct Area
{
    int left, top, right, bottom;
};

struct Case
{
    std::string name;
    Area area;
    int width;
    int height;
    Layout layout;
    int threshold;
    std::function<void(Frame&)> change;  // turns the still frame into the next one
    bool motion;
    int level;
};

// gtest calls this to print a failing parameter, so only the case name is shown instead of a dump
// of its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class MotionTable : public ::testing::TestWithParam<Case>
{
};

// Two still frames warm the detector up; the third is the changed one.
TEST_P(MotionTable, ThirdFrameAgainstTheStillOnes)
{
    const Case& c = GetParam();
    Frame still(c.width, c.height, c.layout);
    // The next frame is a copy of the still one, so the change is the only difference between
    // them.
    Frame next = still;
    c.change(next);

    CImgMotionDetect detect;
    ASSERT_TRUE(detect.Setup(c.area.left, c.area.top, c.area.right, c.area.bottom, c.width, c.height, c.threshold));
    // The first two frames after Setup are warm-up and must report no motion even though they
    // match.
    EXPECT_FALSE(detect.Measure(still.bytes.data(), c.layout));
    EXPECT_FALSE(detect.Measure(still.bytes.data(), c.layout));
    // In the threshold cases, 16 sampled pixels each moved by 16 add up to 256, which equals the
    // threshold and is not motion; moved by 17 they add up to 272, which is.
    EXPECT_EQ(detect.Measure(next.bytes.data(), c.layout), c.motion);
    // Expected levels are written as changed entries * 5 / (N / 4) + 1. One entry with N / 4 = 2
    // gives 3 and four give 11; with 30 * 40 / 4 = 300 the integer division gives 0, so the level
    // is 1.
    EXPECT_EQ(detect.Level(), c.level);
}

// Block geometry of area (8, 8)-(24, 24): R = C = 2, nine entries, N / 4 = 2;
// block (0, 0) is pixels [8, 16) x [8, 16), 16 of them sampled.
const Case kCases[] = {
    {"still", {8, 8, 24, 24}, 32, 32, CImgMotionDetect::Packed422, 256, [](Frame&) {}, false, 0},
    {"one block moved by exactly the threshold", {8, 8, 24, 24}, 32, 32, CImgMotionDetect::Packed422, 256,
     [](Frame& f) { f.Add(8, 8, 16, 16, 16); }, false, 0},
    {"one block moved past the threshold", {8, 8, 24, 24}, 32, 32, CImgMotionDetect::Packed422, 256,
     [](Frame& f) { f.Add(8, 8, 16, 16, 17); }, true, 1 * 5 / 2 + 1},
    {"every block of the area", {8, 8, 24, 24}, 32, 32, CImgMotionDetect::Packed422, 256,
     [](Frame& f) { f.Add(0, 0, 32, 32, 100); }, true, 4 * 5 / 2 + 1},
    {"corners in reverse order", {24, 24, 8, 8}, 32, 32, CImgMotionDetect::Packed422, 256,
     [](Frame& f) { f.Add(0, 0, 32, 32, 100); }, true, 4 * 5 / 2 + 1},
    {"outside the area", {8, 8, 24, 24}, 32, 32, CImgMotionDetect::Packed422, 0,
     [](Frame& f) { f.Add(0, 0, 32, 8, 100).Add(24, 8, 32, 32, 100); }, false, 0},
    {"only pixels between the sampled ones", {8, 8, 24, 24}, 32, 32, CImgMotionDetect::Packed422, 0,
     [](Frame& f) {
         // Only pixels with an odd x or odd y are set, which changes 48 of each block's 64 pixels
         // but none of the 16 sampled ones. With threshold 0 the expected result is still no
         // motion.
         for (int y = 8; y < 24; ++y)
             for (int x = 8; x < 24; ++x)
                 if (x % 2 || y % 2)
                     f.Luma(x, y) = 200;
     },
     false, 0},
    {"colour changes without luminance", {8, 8, 24, 24}, 32, 32, CImgMotionDetect::Packed422, 0,
     [](Frame& f) {
         // In Packed422 the odd bytes are chrominance, so this changes only colour and leaves
         // luminance as it was.
         for (std::size_t i = 1; i < f.bytes.size(); i += 2)
             f.bytes[i] = 30;
     },
     false, 0},
    {"planar luminance plane", {8, 8, 24, 24}, 32, 32, CImgMotionDetect::Planar, 256,
     [](Frame& f) { f.Add(8, 8, 16, 16, 17); }, true, 1 * 5 / 2 + 1},
    // Area (8, 8)-(20, 24): C = 1, so block (0, 1) and block (1, 0) share
    // entry 1; opposite changes of the same size cancel there.
    {"the last block of a row shares its entry with the first of the next", {8, 8, 20, 24}, 32, 32,
     CImgMotionDetect::Packed422, 0, [](Frame& f) { f.Add(16, 8, 20, 16, 40).Add(8, 16, 16, 24, -20); }, false, 0},
    {"a shared entry with one of its blocks moved", {8, 8, 20, 24}, 32, 32, CImgMotionDetect::Packed422, 0,
     [](Frame& f) { f.Add(8, 16, 16, 24, -20); }, true, 1 * 5 / 1 + 1},
    // One entry (R = C = 0): N / 4 is 0, each changed entry counts as a quarter.
    {"an area of one block", {8, 8, 12, 12}, 32, 32, CImgMotionDetect::Packed422, 0,
     [](Frame& f) { f.Add(8, 8, 12, 12, 1); }, true, 1 * 5 / 1 + 1},
    {"an area of three blocks", {8, 8, 12, 24}, 32, 32, CImgMotionDetect::Packed422, 0,
     [](Frame& f) { f.Add(8, 8, 12, 24, 1); }, true, 1 * 5 / 1 + 1},
    // Cut to (8, 8)-(24, 24) before the blocks are laid out, so the level is
    // that of the visible area.
    {"an area past the picture is cut to it", {8, 8, 40, 40}, 24, 24, CImgMotionDetect::Packed422, 256,
     [](Frame& f) { f.Add(0, 0, 24, 24, 100); }, true, 4 * 5 / 2 + 1},
    {"a 704 x 480 area on a 320 x 240 frame", {1, 1, 703, 479}, 320, 240, CImgMotionDetect::Packed422, 256,
     [](Frame& f) { f.Add(312, 232, 320, 240, 100); }, true, 1 * 5 / (30 * 40 / 4) + 1},
    {"a 704 x 480 area on a 640 x 480 planar frame", {1, 1, 703, 479}, 640, 480, CImgMotionDetect::Planar, 256,
     [](Frame& f) { f.Add(632, 472, 640, 480, 100); }, true, 1},
};

// Test names may contain only letters, digits and underscores, so every other character becomes
// '_'. The cast to unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(HandMadeFrames, MotionTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(ImgMotionDetect, AreaIsCutToThePicture)
{
    CImgMotionDetect detect;
    // The 703 x 479 corner lies outside the 320 x 240 picture, so only right and bottom are
    // clipped to the picture size; left and top stay 1.
    ASSERT_TRUE(detect.Setup(1, 1, 703, 479, 320, 240, 256));
    EXPECT_EQ(detect.Left(), 1);
    EXPECT_EQ(detect.Top(), 1);
    EXPECT_EQ(detect.Right(), 320);
    EXPECT_EQ(detect.Bottom(), 240);
}

TEST(ImgMotionDetect, SetupRefusesZeroCoordinatesAndAreasOutsideThePicture)
{
    const struct {
        Area area;
        int width, height;
    } refused[] = {
        {{0, 8, 24, 24}, 32, 32},   // a coordinate of 0
        {{8, 8, 24, 0}, 32, 32},
        {{8, 8, 24, 24}, 0, 32},    // no picture
        {{8, 8, 24, 24}, 32, -4},
        {{40, 8, 48, 24}, 32, 32},  // right of the picture
        {{8, 8, 8, 24}, 32, 32},    // no width
    };
    // Each entry gets a new detector, so an earlier refusal cannot affect the next check, and a
    // refused Setup must also leave IsSetUp false.
    for (const auto& r : refused) {
        CImgMotionDetect detect;
        EXPECT_FALSE(detect.Setup(r.area.left, r.area.top, r.area.right, r.area.bottom, r.width, r.height, 0))
            << r.area.left << ',' << r.area.top << ',' << r.area.right << ',' << r.area.bottom << " in " << r.width
            << 'x' << r.height;
        EXPECT_FALSE(detect.IsSetUp());
    }
}

TEST(ImgMotionDetect, RefusedSetupStopsMeasuring)
{
    Frame a(32, 32, CImgMotionDetect::Packed422);
    Frame b = a;
    b.Add(0, 0, 32, 32, 100);
    CImgMotionDetect detect;
    ASSERT_TRUE(detect.Setup(8, 8, 24, 24, 32, 32, 0));
    // Two warm-up frames and one confirmed motion show the detector was working before the refused
    // Setup.
    detect.Measure(a.bytes.data(), CImgMotionDetect::Packed422);
    detect.Measure(a.bytes.data(), CImgMotionDetect::Packed422);
    ASSERT_TRUE(detect.Measure(b.bytes.data(), CImgMotionDetect::Packed422));
    EXPECT_FALSE(detect.Setup(0, 8, 24, 24, 32, 32, 0));
    // After the refusal, even a frame that differs from the last one measured gives no motion and
    // a level of 0.
    EXPECT_FALSE(detect.Measure(a.bytes.data(), CImgMotionDetect::Packed422));
    EXPECT_EQ(detect.Level(), 0);
}

TEST(ImgMotionDetect, WarmUpIsTheFirstTwoFramesAfterEachSetup)
{
    Frame a(32, 32, CImgMotionDetect::Packed422);
    Frame b = a;
    b.Add(0, 0, 32, 32, 100);
    const uint8_t* still = a.bytes.data();
    const uint8_t* moved = b.bytes.data();
    CImgMotionDetect detect;
    // The second round runs Setup on a detector that has already measured frames, so it proves
    // warm-up restarts instead of carrying over. After warm-up, moved against still and still
    // against moved both count as motion, and two still frames in a row do not.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(detect.Setup(8, 8, 24, 24, 32, 32, 256));
        EXPECT_FALSE(detect.Measure(moved, CImgMotionDetect::Packed422)) << round;
        EXPECT_FALSE(detect.Measure(still, CImgMotionDetect::Packed422)) << round;
        EXPECT_TRUE(detect.Measure(moved, CImgMotionDetect::Packed422)) << round;
        EXPECT_TRUE(detect.Measure(still, CImgMotionDetect::Packed422)) << round;
        EXPECT_FALSE(detect.Measure(still, CImgMotionDetect::Packed422)) << round;
        EXPECT_EQ(detect.Level(), 0);
    }
}

TEST(ImgMotionDetect, UnknownLayoutOrNoFrameMeasuresNothing)
{
    Frame a(32, 32, CImgMotionDetect::Packed422);
    CImgMotionDetect detect;
    ASSERT_TRUE(detect.Setup(8, 8, 24, 24, 32, 32, 0));
    // A null frame and layout 7 are both refused without reading any data.
    EXPECT_FALSE(detect.Measure(nullptr, CImgMotionDetect::Packed422));
    EXPECT_FALSE(detect.Measure(a.bytes.data(), static_cast<Layout>(7)));
    // Neither counted towards the warm-up.
    detect.Measure(a.bytes.data(), CImgMotionDetect::Packed422);
    // Every luminance byte rises by 1. This frame is only the second warm-up frame, so with
    // threshold 0 it reports nothing; if the refused calls had been counted, it would be compared
    // and reported as motion.
    a.Add(0, 0, 32, 32, 1);
    EXPECT_FALSE(detect.Measure(a.bytes.data(), CImgMotionDetect::Packed422));
}

} // namespace
