/*
 * Tests CHddSpaceStatic's figures: first Compute, the pure step from bytes to whole MByte and
 * whole percents, then the widget, whose fixture gives it fake volumes and a 360 by 250 size.
 * SetDrive takes a drive index counted from A: as 0, so 3 is D: and 4 is E:. It reads that drive's
 * space from the fake and derives the texts, percents and the two stacked bar boxes the tests
 * check.
 */
#include "basefixture.h"
#include "fakevolumes.h"

#include "pages/users/hddspacestatic.h"

#include <QImage>

namespace {

// One MiB, 1048576 bytes; the test figures are in MiB and Compute reports whole MByte.
constexpr quint64 MiB = quint64(1) << 20;

TEST(HddSpaceFigures, SharesInWholePercent)
{
    struct Case { quint64 total, free; qint64 totalMb, freeMb, usedMb; int used, freeShare; };
    // The percents are whole numbers: 4 MiB of 1000 gives 0.4 % free, which shows as 1 beside 99
    // used. A total of 0 gives -1 for both. Totals under a MiB count as 0 MByte yet keep their
    // shares. Free above the total is taken as the total. 16 << 40 bytes is 16 << 20 = 16777216
    // MByte.
    const Case cases[] = {
        {1000 * MiB, 500 * MiB, 1000, 500, 500, 50, 50},
        {1000 * MiB, 0, 1000, 0, 1000, 100, 0},          // full
        {1000 * MiB, 1000 * MiB, 1000, 1000, 0, 0, 100}, // empty
        {1000 * MiB, 4 * MiB, 1000, 4, 996, 99, 1},      // 0.4 % free still shows
        {quint64(16) << 40, quint64(8) << 40, 16 << 20, 8 << 20, 8 << 20, 50, 50},  // 16 TiB: no overflow
        {MiB / 2, MiB / 4, 0, 0, 0, 50, 50},             // below a MiB
        {1000 * MiB, 2000 * MiB, 1000, 1000, 0, 0, 100},  // more free than total
        {0, 0, 0, 0, 0, -1, -1},                         // nothing to draw, no division by zero
    };
    for (const Case& c : cases) {
        // The free figure goes into both the second and the third field.
        const auto f = CHddSpaceStatic::Compute({c.total, c.free, c.free});
        EXPECT_EQ(f.totalMb, c.totalMb) << c.total;
        EXPECT_EQ(f.freeMb, c.freeMb) << c.total;
        EXPECT_EQ(f.usedMb, c.usedMb) << c.total;
        EXPECT_EQ(f.usedPercent, c.used) << c.total << " " << c.free;
        EXPECT_EQ(f.freePercent, c.freeShare) << c.total << " " << c.free;
    }
}

class HddSpaceStaticTest : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        auto v = std::make_unique<FakeVolumes>();
        volumes = v.get();
        SetVolumes(std::move(v));
        chart = std::make_unique<CHddSpaceStatic>();
        // The bar tests derive their expected heights and widths from this size.
        chart->resize(360, 250);
    }
    void TearDown() override
    {
        chart.reset();
        SetVolumes(nullptr);
        BaseFixture::TearDown();
    }

    FakeVolumes* volumes = nullptr;
    std::unique_ptr<CHddSpaceStatic> chart;  // made once the language file is in place
};

TEST_F(HddSpaceStaticTest, TextsOfADrive)
{
    volumes->SetSpace('D', 2000 * MiB, 500 * MiB);
    // Drive 3 is D:; the texts carry a leading blank, and used is total minus free, 2000 - 500 =
    // 1500.
    chart->SetDrive(3);
    EXPECT_EQ(chart->TotalText(), " 2000 MByte");
    EXPECT_EQ(chart->FreeText(), " 500 MByte");
    EXPECT_EQ(chart->UsedText(), " 1500 MByte");
    // The drive name "D: " and the label are joined by a blank of their own.
    EXPECT_EQ(chart->DriveText(), "      D:  Drive");
    EXPECT_EQ(chart->UsedPercent(), 75);
    EXPECT_EQ(chart->FreePercent(), 25);
    EXPECT_TRUE(chart->accessibleDescription().contains("500 MByte Free"));

    // A drive that cannot be asked keeps what was shown.
    chart->SetDrive(7);
    EXPECT_EQ(chart->TotalText(), " 2000 MByte");
    EXPECT_EQ(chart->UsedPercent(), 75);
}

TEST_F(HddSpaceStaticTest, BarsStackFromTheBottom)
{
    // The bars fill the height less 50 px, 200 px here: half free gives 100 and 100; 4 MiB free
    // gives lround(198) = 198 used over lround(2) = 2 free.
    const int plot = chart->height() - 50;
    struct Case { quint64 free; int usedHeight, freeHeight; };
    const Case cases[] = {
        {500 * MiB, plot / 2, plot / 2},
        {4 * MiB, int(std::lround(99 * plot / 100.0)), int(std::lround(plot / 100.0))},
        {0, plot, 0},
    };
    for (const Case& c : cases) {
        volumes->SetSpace('E', 1000 * MiB, c.free);
        chart->SetDrive(4);
        const QRect used = chart->UsedBox(), free = chart->FreeBox();
        // The used bar stands on the bottom pixel row and the free bar directly above it, with no
        // gap.
        EXPECT_EQ(used.bottom(), chart->height() - 1);
        EXPECT_EQ(used.height(), c.usedHeight) << c.free;
        EXPECT_EQ(free.bottom(), used.top() - 1);
        EXPECT_EQ(free.height(), c.freeHeight) << c.free;
        // At 360 px wide the bar starts at 45 and is 90 wide.
        EXPECT_EQ(used.left(), chart->width() / 8);
        EXPECT_EQ(used.width(), chart->width() / 4);
    }
}

TEST_F(HddSpaceStaticTest, ASliverOfFreeSpaceIsAtLeastAPixel)
{
    // The plot is 80 - 50 = 30 px, so 1 % of it rounds to zero, yet the free box is still 1 px
    // high.
    chart->resize(360, 80);  // one percent is 0.3 pixel
    volumes->SetSpace('E', 1000 * MiB, 4 * MiB);
    chart->SetDrive(4);
    EXPECT_EQ(chart->FreeBox().height(), 1);
}

TEST_F(HddSpaceStaticTest, AnEmptyDriveDrawsNoBar)
{
    volumes->SetSpace('E', 0, 0);
    chart->SetDrive(4);
    EXPECT_TRUE(chart->UsedBox().isNull());
    EXPECT_TRUE(chart->FreeBox().isNull());
    const QImage image = chart->grab().toImage();
    // 360 * 3 / 8 + 11 = 146; no pixel left of this may carry either bar colour.
    const int barEnd = chart->width() * 3 / 8 + 11;  // the legend's squares lie right of it
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < barEnd; ++x) {
            const QColor c = image.pixelColor(x, y);
            ASSERT_FALSE(c == QColor(0, 0, 255) || c == QColor(255, 0, 255)) << x << "," << y;
        }
    }
}

} // namespace
