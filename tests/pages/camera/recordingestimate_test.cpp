/*
 * Checks the text that says how long recording lasts on the given disk space. It covers days or
 * hours worked out from the cameras' settings and the megabytes, a no-recording text when no
 * camera records, and language texts with other conversions, which are shown as they are.
 */
#include "basefixture.h"
#include "framecameras.h"

#include "pages/camera/setupframedlg.h"

#include <vector>

namespace {

class EstimateTest : public BaseFixture
{
};

TEST_F(EstimateTest, Texts)
{
    struct Case
    {
        const char* what;
        std::vector<FrameCamera> cameras;
        quint64 megabytes;
        const char* text;
    };
    // Only the first of the sixteen cameras gets a rate of 30, so exactly one camera records.
    auto one = Cameras(16, "360X240", 0);
    one[0].rate = 30;
    auto full = Cameras(1, "720X480", 30);
    full[0].quality = 5;
    const Case cases[] = {
        {"two disks of 256000 MB, one camera at 30", one, 512000, "[101.1 Day(s)]  Total HDD space [500 GB]"},
        {"less than a day shows hours", full, 1024, "[0.8 Hour(s)]  Total HDD space [1 GB]"},
        {"no recording", Cameras(4, "360X240", 0), 512000, "No recording. Total HDD space  [500 GB]"},
        {"no data disk", one, 0, "[0.0 Hour(s)]  Total HDD space [0 GB]"},
        // 8 TiB: the minutes pass 2^32 / 1024 and must not wrap.
        {"eight TiB of disks", one, 8388608, "[1657.0 Day(s)]  Total HDD space [8192 GB]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingEstimateText(c.cameras, c.megabytes), QString::fromLatin1(c.text)) << c.what;
}

TEST_F(EstimateTest, LanguageTextWithOtherConversionsIsNotUsedAsAFormat)
{
    WriteFile("language.eng", "[SETUP]\nF010009=%d days %s\nF010010=%s %s %s\n");
    auto one = Cameras(1, "360X240", 30);
    // Each language text comes back with its conversions left unfilled.
    EXPECT_EQ(RecordingEstimateText(one, 512000), "%d days %s");
    EXPECT_EQ(RecordingEstimateText(one, 1), "%s %s %s");
}

} // namespace
