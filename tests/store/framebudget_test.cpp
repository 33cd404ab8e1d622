/*
 * Tests the frame-rate budget checks against tables of boards and cameras. The three budget
 * functions are judged against each other: CheckFrameRate against expected verdicts,
 * JudgeFrameRate for which limit a refusal names and its figures, and LargestFrameRate for whether
 * it matches the last rate CheckFrameRate accepts. The resolution index and per-quality frame cost
 * are checked on their own. DataDiskMegabytes is run over a FakeVolumes set of drives to show
 * which drive letters and kinds count towards data space.
 */
#include "fakevolumes.h"
#include "framecameras.h"

#include "store/framebudget.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Builds hardware info for one case; budget defaults to 120 so most single-board cases only vary
// the model, standard, board and camera counts and maxRate.
tagHwInfo Board(uint32_t model, uint32_t standard, uint32_t boards, uint32_t perBoard, uint32_t maxRate,
                uint32_t budget = 120)
{
    tagHwInfo hw;
    hw.boardModel = model;
    hw.videoStandard = standard;
    hw.boardCount = boards;
    hw.camerasPerBoard = perBoard;
    hw.maxFrameRate = maxRate;
    hw.frameBudget = budget;
    return hw;
}

TEST(FrameBudget, CheckFrameRateCases)
{
    // One CheckFrameRate call: camera is the index into cameras whose rate would become rate, and
    // accepted is the expected verdict.
    struct Case
    {
        const char* what;
        tagHwInfo hw;
        std::vector<FrameCamera> cameras;
        int camera;
        int rate;
        bool accepted;
    };
    std::vector<Case> cases;

    // Four cameras on one 120-frame board.
    const tagHwInfo small = Board(0x10412, 2, 1, 4, 120);
    // 4 × 30 = 120 equals the budget, so a total exactly at the budget is accepted.
    cases.push_back({"four at 30 fill the board exactly", small, Cameras(4, "360X240", 30), 3, 30, true});
    {
        auto c = Cameras(4, "360X240", 30);
        c[0].resolution = "720X240";
        // Camera 0 at 720X240 counts 2 × 30 = 60, so 60 + 30 + 30 + 30 = 150 exceeds 120.
        cases.push_back({"a double-width picture at 30 counts 60", small, c, 0, 30, false});
        // At rate 0 camera 0 adds nothing and the others total 90, so the wider size alone does
        // not block it.
        cases.push_back({"a new picture size starts at 0 frames", small, c, 0, 0, true});
    }
    {
        auto c = Cameras(4, "360X240", 30);
        c[0].rate = 5;
        c[0].intensiveRate = 15;
        c[0].intensiveResolution = 2;
        c[1].rate = 0;
        // Camera 1 at rate 0 frees 30 frames, which camera 0's intensive load of 60 takes; camera
        // 3 asking its own 30 keeps the total at 120.
        cases.push_back({"intensive 15 at the full size counts 60: 60 + 0 + 30 + 30", small, c, 3, 30, true});
        cases.push_back({"... one frame more is too many", small, c, 2, 31, false});
        c[0].intensiveRate = 1;
        // Camera 0 now counts its normal 5, so 5 + 0 + 55 + 30 = 90 stays within 120.
        cases.push_back({"an intensive load below the normal one does not count", small, c, 2, 55, true});
    }
    {
        const tagHwInfo limited = Board(0x10412, 2, 1, 4, 100);
        // maxRate 100 is below the 120 budget: 3 × 25 + 26 = 101 is refused, as the refusal test
        // reports with System, 101 and 100.
        cases.push_back({"the system limit of a single board", limited, Cameras(4, "360X240", 25), 0, 26, false});
    }

    // Time-shared: cameras 1, 5, 9, 13 share a chip, and so on.
    const tagHwInfo shared = Board(0x11216, 2, 1, 16, 120);
    // Integer division gives 30 / 4 = 7, plus 1, so 8 is each camera's ceiling when all four of
    // its group are in use.
    cases.push_back({"16 cameras in use: at most 30 / 4 + 1 = 8", shared, Cameras(16, "360X240", 0), 0, 8, true});
    cases.push_back({"... and not 9", shared, Cameras(16, "360X240", 0), 5, 9, false});
    {
        auto c = Cameras(16, "360X240", 0);
        // Indices 4, 8 and 12 are the group mates of camera index 0, so marking them unused leaves
        // camera 0 alone in its group.
        c[4].inUse = c[8].inUse = c[12].inUse = false;
        cases.push_back({"the others of its group unused: up to 30", shared, c, 0, 30, true});
        // Camera index 1 shares its chip with indices 5, 9 and 13, all still in use, so its
        // ceiling stays 8.
        cases.push_back({"an unused camera of another group changes nothing", shared, c, 1, 9, false});
        c[0].resolution = "720X480";
        cases.push_back({"a full-size picture counts 2 in its group: 30 / 2 + 1", shared, c, 0, 16, true});
        cases.push_back({"... not 17", shared, c, 0, 17, false});
    }
    {
        auto c = Cameras(16, "360X240", 8);
        c[15].rate = 0;
        // 15 cameras at 8 give 120, exactly the budget, so camera 15 can stay at 0.
        cases.push_back({"time-shared boards count a picture once: 15 x 8 + 0", shared, c, 15, 0, true});
        c[0].resolution = "720X240";
        cases.push_back({"... a double-width one once as well", shared, c, 15, 0, true});
        c[0].resolution = "720X480";
        c[0].rate = 4;
        // Camera 0 at full size and rate 4 counts 8, so 14 × 8 + 8 = 120 and one more frame for
        // camera 15 gives 121.
        cases.push_back({"... and a full-size one twice: 14 x 8 + 8 + 1 > 120", shared, c, 15, 1, false});
    }
    // PAL (standard 1) uses 25 in place of 30 for the per-group ceiling.
    cases.push_back({"PAL: 25 / 4 + 1 = 7", Board(0x11216, 1, 1, 16, 100, 100), Cameras(16, "360X288", 0), 2, 7, true});
    cases.push_back({"... not 8", Board(0x11216, 1, 1, 16, 100, 100), Cameras(16, "360X288", 0), 2, 8, false});
    cases.push_back({"0x13004: every camera of the board in one group", Board(0x13004, 2, 1, 4, 30),
                     Cameras(4, "360X240", 0), 0, 8, true});
    // maxRate 120 does not raise this model's budget: four cameras at 8 make 32, over 30.
    cases.push_back({"... whose budget is 30", Board(0x13004, 2, 1, 4, 120), Cameras(4, "360X240", 8), 0, 8, false});

    // The IP model: 30 (NTSC) or 25 per camera, the system limit as its budget.
    cases.push_back({"IP model: 30 per camera", Board(0x51204, 2, 1, 4, 120), Cameras(4, "360X240", 0), 0, 30, true});
    // Even with a system limit of 400, a single IP camera stops at 30 under NTSC.
    cases.push_back({"IP model: not 31", Board(0x51204, 2, 1, 4, 400), Cameras(4, "360X240", 0), 0, 31, false});
    cases.push_back({"IP model, PAL: not 26", Board(0x51204, 1, 1, 4, 400), Cameras(4, "360X288", 0), 0, 26, false});
    // maxRate 50 is the budget here: 3 × 20 + 30 = 90 exceeds it.
    cases.push_back({"IP model: the system limit", Board(0x51204, 2, 1, 4, 50), Cameras(4, "360X240", 20), 0, 30, false});

    // Two or more boards: per-board budget, then the system budget.
    {
        // maxRate 0 leaves the per-board and system budgets to decide these two-board cases.
        const tagHwInfo two = Board(0x11612, 2, 2, 4, 0, 120);
        // Cameras 4 to 7 form the second board; with camera 7 at 30 that board totals 120.
        cases.push_back({"two boards: each takes 120", two, Cameras(8, "360X240", 30), 7, 30, true});
        cases.push_back({"... the board's own budget", two, Cameras(8, "360X240", 30), 0, 31, false});
        auto c = Cameras(8, "360X240", 30);
        // Board 1 drops to 60, yet board 0 asking 121 is still refused against its own 120.
        c[4].rate = c[5].rate = 0;
        cases.push_back({"... another board's spare frames do not help", two, c, 0, 31, false});
        const tagHwInfo roomy = Board(0x11612, 2, 2, 4, 0, 240);
        // With 240 per board, board 0 at 121 passes its own check, but all eight cameras total 8 ×
        // 30 + 1 = 241, over the system budget of 240.
        cases.push_back({"... then the system budget of 2 x 120", roomy, Cameras(8, "360X240", 30), 0, 31, false});
    }
    // The refusal test shows board index 4 gets a total of 0, so even 1 frame on it is too many.
    cases.push_back({"a fifth board is refused", Board(0x11648, 2, 5, 1, 0, 480), Cameras(5, "360X240", 0), 4, 1, false});
    cases.push_back({"no cameras-per-board figure: the system budget alone (within)", Board(0x11624, 2, 2, 0, 0, 0),
                     Cameras(8, "360X240", 60), 0, 60, true});
    cases.push_back({"no cameras-per-board figure: the system budget alone (over)", Board(0x11624, 2, 2, 0, 0, 0),
                     Cameras(8, "360X240", 60), 0, 61, false});
    cases.push_back({"an unknown model has no budget", Board(0x99999, 2, 1, 4, 120), Cameras(4, "360X240", 0), 0, 1, false});
    // Rate 0 adds no load, so it is accepted even where no budget is known.
    cases.push_back({"... but 0 frames is always possible", Board(0x99999, 2, 1, 4, 120), Cameras(4, "360X240", 0), 0, 0, true});
    // Index 4 is past the four cameras given, so the call is refused even at rate 0.
    cases.push_back({"a camera beyond the grid", small, Cameras(4, "360X240", 0), 4, 0, false});

    for (const Case& c : cases)
        EXPECT_EQ(CheckFrameRate(c.hw, c.cameras, c.camera, c.rate), c.accepted) << c.what;
}

// A refusal names the budget it would exceed, with what that budget would
// have to deliver and what it delivers.
TEST(FrameBudget, ARefusalNamesTheBudget)
{
    using Limit = FrameRateVerdict::Limit;
    // Same inputs as CheckFrameRate, plus the full verdict: the limit named, the board index, what
    // it would have to deliver (used) and its capacity (total).
    struct Case
    {
        const char* what;
        tagHwInfo hw;
        std::vector<FrameCamera> cameras;
        int camera;
        int rate;
        FrameRateVerdict verdict;
    };
    auto twoBoards = Cameras(8, "360X240", 30);
    // Camera 4 is the first of the second board; at 31 it makes 31 + 30 + 30 + 30 = 121 on board 1
    // while board 0 stays at 120.
    twoBoards[4].rate = 0;
    // A default-constructed verdict is what an accepted request returns; for the Camera limit,
    // used is the asked rate and total the ceiling of 8.
    const Case cases[] = {
        {"accepted", Board(0x10412, 2, 1, 4, 120), Cameras(4, "360X240", 30), 0, 30, {}},
        {"the camera's ceiling on a time-shared board", Board(0x11216, 2, 1, 16, 120), Cameras(16, "360X240", 0), 5,
         9, {Limit::Camera, 0, 9, 8}},
        {"one board: the tighter of its limit and the model's", Board(0x10412, 2, 1, 4, 100),
         Cameras(4, "360X240", 25), 0, 26, {Limit::System, 0, 101, 100}},
        {"one board over the model's budget", Board(0x10412, 2, 1, 4, 500), Cameras(4, "360X240", 30), 0, 31,
         {Limit::System, 0, 121, 120}},
        {"the second board of two", Board(0x11612, 2, 2, 4, 0, 120), twoBoards, 4, 31, {Limit::Board, 1, 121, 120}},
        {"two boards together", Board(0x11612, 2, 2, 4, 0, 240), Cameras(8, "360X240", 30), 0, 31,
         {Limit::System, 0, 241, 240}},
        {"a fifth board records nothing", Board(0x11648, 2, 5, 1, 0, 480), Cameras(5, "360X240", 0), 4, 1,
         {Limit::Board, 4, 1, 0}},
    };
    for (const Case& c : cases) {
        const FrameRateVerdict v = JudgeFrameRate(c.hw, c.cameras, c.camera, c.rate);
        EXPECT_EQ(int(v.limit), int(c.verdict.limit)) << c.what;
        EXPECT_EQ(v.board, c.verdict.board) << c.what;
        EXPECT_EQ(v.used, c.verdict.used) << c.what;
        EXPECT_EQ(v.total, c.verdict.total) << c.what;
        // Accepted() must agree with CheckFrameRate, so the two entry points cannot drift apart.
        EXPECT_EQ(v.Accepted(), CheckFrameRate(c.hw, c.cameras, c.camera, c.rate)) << c.what;
    }
}

// The largest rate is the last one the check accepts: every rate up to it
// is accepted, the next one is not.
TEST(FrameBudget, LargestRateIsTheLastAcceptedOne)
{
    // ceiling caps the answer, and largest is the expected result, -1 when not even 0 fits.
    struct Case
    {
        const char* what;
        tagHwInfo hw;
        std::vector<FrameCamera> cameras;
        int camera;
        int ceiling;
        int largest;
    };
    auto intensive = Cameras(4, "360X240", 20);
    intensive[0].intensiveRate = 10;
    // Camera 0's intensive 10 at full size counts 40, so with cameras 2 and 3 at 20 the others use
    // 80 of 100, leaving 20 for camera 1.
    intensive[0].intensiveResolution = 2;  // counts 40, not its 20
    auto full = Cameras(4, "360X240", 30);
    // Cameras 0 to 2 at 30 use 90, so a budget of 90 leaves camera 3 nothing and a budget of 60 is
    // already exceeded.
    full[3].rate = 0;
    const Case cases[] = {
        {"16 cameras on a time-shared board", Board(0x11216, 2, 1, 16, 120), Cameras(16, "360X240", 0), 3, 30, 8},
        {"the rest of a board's frames", Board(0x10412, 2, 1, 4, 120), Cameras(4, "360X240", 20), 0, 30, 30},
        {"... what the others leave", Board(0x10412, 2, 1, 4, 100), Cameras(4, "360X240", 30), 0, 30, 10},
        {"the slider's end", Board(0x10412, 2, 1, 4, 400), Cameras(4, "360X240", 0), 0, 25, 25},
        {"another camera's intensive load", Board(0x10412, 2, 1, 4, 100), intensive, 1, 30, 20},
        {"none left", Board(0x10412, 2, 1, 4, 90), full, 3, 30, 0},
        {"not even 0 fits", Board(0x10412, 2, 1, 4, 60), full, 3, 30, -1},
    };
    for (const Case& c : cases) {
        const int largest = LargestFrameRate(c.hw, c.cameras, c.camera, c.ceiling);
        EXPECT_EQ(largest, c.largest) << c.what;
        // Every rate from 0 to the ceiling is checked, so a largest value of -1 requires every one
        // of them to be refused.
        for (int rate = 0; rate <= c.ceiling; ++rate)
            EXPECT_EQ(CheckFrameRate(c.hw, c.cameras, c.camera, rate), rate <= largest) << c.what << ", rate " << rate;
    }
}

TEST(FrameBudget, ResolutionIndexAndFrameCost)
{
    // quality selects the cost row; index is the resolution class, -1 for an unknown size.
    struct Case
    {
        const char* resolution;
        int index;
        int quality;
        int cost;
    };
    // Matching is case-sensitive: "720x480" with a lowercase x is unknown, and an unknown size
    // costs 0; quality 9 costs 1, the same as quality 0.
    const Case cases[] = {
        {"360X240", 0, 0, 1}, {"360X288", 0, 1, 1}, {"360X240", 0, 2, 2}, {"360X240", 0, 3, 2},
        {"360X240", 0, 4, 3}, {"360X240", 0, 5, 3}, {"360X240", 0, 9, 1}, {"720X240", 1, 1, 3},
        {"720X288", 1, 3, 5}, {"720X480", 2, 1, 6}, {"720X576", 2, 5, 12}, {"720x480", -1, 3, 0},
        {"", -1, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameResolutionIndex(c.resolution), c.index) << c.resolution;
        EXPECT_EQ(RecordingFrameCost(c.resolution, c.quality), c.cost) << c.resolution << " quality " << c.quality;
    }
}

TEST(FrameBudget, DataDiskSizeCountsPresentDisksFromD)
{
    // The sizes given here come back unchanged as megabytes in the expected sums.
    FakeVolumes volumes;
    volumes.AddDrive('C', IVolumes::DriveFixed, 1000);
    volumes.AddDrive('D', IVolumes::DriveFixed, 256000);
    volumes.AddDrive('E', IVolumes::DriveFixed, 256000);
    volumes.AddDrive('F', IVolumes::DriveCdRom, 700);
    volumes.AddDrive('G', IVolumes::DriveRemovable, 64);
    volumes.AddDrive('H', IVolumes::DriveRemote, 1024);
    volumes.AddDrive('Z', IVolumes::DriveFixed, 3);
    // Drive A is bit 0, so C is bit 2 and Z bit 25.
    const auto bit = [](char letter) { return 1u << (letter - 'A'); };

    struct Case
    {
        const char* what;
        uint32_t mask;
        quint64 megabytes;
    };
    const Case cases[] = {
        {"D and E", bit('D') | bit('E'), 512000},
        {"C is the system disk, never a data disk", bit('C') | bit('D'), 256000},
        {"an optical drive does not count", bit('D') | bit('F'), 256000},
        {"a missing drive does not count", bit('D') | bit('Q'), 256000},
        {"removable and network drives count", bit('G') | bit('H') | bit('Z'), 64 + 1024 + 3},
        {"bits past Z are no drives", 0xFC000000u, 0},
        {"no mask", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataDiskMegabytes(volumes, c.mask), c.megabytes) << c.what;

    // Sizes are whole MB, cut per disk.
    volumes.drives[u'D'].totalBytes = (quint64(5) << 20) - 1;
    // 5 MB minus one byte is cut down to 4 whole MB rather than rounded.
    EXPECT_EQ(DataDiskMegabytes(volumes, bit('D')), 4u);
}

} // namespace
