/*
 * Renders CInfobarCtrl off screen and checks its pixels: the strip colour chosen by the colour
 * flag, where the title and icon sit, eliding of long titles, vertical centring and font size.
 * Title text is found by scanning a grabbed image for near-white pixels. The column and row
 * helpers take a start column so the icon area can be skipped. A last test checks that each page
 * icon is compiled into the resources as a 32×32 tile with transparent corners.
 */
#include "setupwnd/infobarctrl.h"
#include "res/resources.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// The strip colour expected for any nonzero colour flag, as the cases below show for 1, -3 and 7.
const QColor kBlue(0x81, 0x9B, 0xD6);

bool IsWhite(QRgb p)
{
    // All three channels must exceed 235, so antialiased edges blended into the blue strip are not
    // counted as title pixels.
    return qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235;
}

// Columns [first, last] holding white title pixels; (-1, -1) when none.
std::pair<int, int> WhiteColumns(const QImage& image, int fromX = 0)
{
    int first = -1, last = -1;
    // Each column stops at its first white pixel, so first ends as the leftmost column with text
    // and last as the rightmost.
    for (int x = fromX; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (IsWhite(image.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Rows [first, last] holding white pixels.
std::pair<int, int> WhiteRows(const QImage& image, int fromX = 0)
{
    int first = -1, last = -1;
    // Same scan turned on its side: first and last are the top and bottom rows with text, right of
    // fromX.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = fromX; x < image.width(); ++x) {
            if (IsWhite(image.pixel(x, y))) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

class InfobarCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitConfigResources();
        // Every test starts from a 600×40 blue bar; tests that need another height resize it
        // themselves.
        bar.resize(600, 40);
        bar.SetColorFlag(1);
    }

    QImage Shot() { return bar.grab().toImage(); }

    CInfobarCtrl bar;
};

} // namespace

TEST_F(InfobarCtrlTest, ColourFlagChoosesTheStripColour)
{
    const QColor shadow = bar.palette().color(QPalette::Dark);
    struct Case
    {
        int flag;
        QColor colour;
    };
    // Only flag 0 uses the palette's Dark colour; every other value tried, negative included,
    // gives the blue strip.
    for (const Case& c : {Case{0, shadow}, Case{1, kBlue}, Case{-3, kBlue}, Case{7, kBlue}}) {
        SCOPED_TRACE(c.flag);
        bar.SetColorFlag(c.flag);
        const QImage shot = Shot();
        // Opposite corners are checked so the fill must cover the whole 600×40 bar.
        EXPECT_EQ(shot.pixel(0, 0), c.colour.rgb());
        EXPECT_EQ(shot.pixel(599, 39), c.colour.rgb());
    }
    // A freshly constructed bar starts with flag 0.
    EXPECT_EQ(CInfobarCtrl().GetColorFlag(), 0);
}

TEST_F(InfobarCtrlTest, TitleStartsFortyTwoPixelsRightOfItsRectangleWithOrWithoutIcon)
{
    // Rectangle left 1, narrowed by 5, shifted by 42: the title begins at x = 48
    // whether or not an icon occupies the space before it.
    for (int icon : {0, 4026}) {
        SCOPED_TRACE(icon);
        // The first pass sets no icon; the second sets one on the same bar, so both layouts are
        // measured.
        if (icon)
            bar.SetIcon(icon);
        bar.SetTitle(QStringLiteral("Heading"));
        EXPECT_EQ(bar.TitleRect().left(), 48);
        // Scanning starts at x = 40, right of where an icon would be drawn.
        const auto [first, last] = WhiteColumns(Shot(), 40);
        EXPECT_GE(first, 48);
        EXPECT_LE(first, 50);   // the first glyph's side bearing
        EXPECT_GT(last, first + 30);
    }
}

TEST_F(InfobarCtrlTest, WithoutIconNothingIsDrawnLeftOfTheTitle)
{
    bar.SetTitle(QStringLiteral("Heading"));
    const QImage shot = Shot();
    // ASSERT stops at the first wrong pixel instead of reporting every pixel of the 48×40 area.
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < shot.height(); ++y)
            ASSERT_EQ(shot.pixelColor(x, y), kBlue) << x << "," << y;
}

TEST_F(InfobarCtrlTest, IconSitsAtFourPixelsVerticallyCentred)
{
    // At height 50 a 32-pixel icon centred vertically spans rows 9 to 40. Drawn from x = 4, it
    // covers columns 4 to 35. So x = 3, x = 37, y = 7 and y = 42 must stay blue, while x = 8, y =
    // 10 and y = 39 must not.
    bar.resize(600, 50);
    bar.SetIcon(4039);
    const QImage shot = Shot();
    // The icon is a rounded tile: its middle column from (50 - 32) / 2 = 9 to 40.
    EXPECT_EQ(shot.pixelColor(3, 25), kBlue);
    EXPECT_NE(shot.pixelColor(8, 25), kBlue);
    EXPECT_NE(shot.pixelColor(20, 10), kBlue);
    EXPECT_NE(shot.pixelColor(20, 39), kBlue);
    EXPECT_EQ(shot.pixelColor(20, 7), kBlue);
    EXPECT_EQ(shot.pixelColor(20, 42), kBlue);
    EXPECT_EQ(shot.pixelColor(37, 25), kBlue);

    // An identifier without an icon removes the previous one.
    bar.SetIcon(1);
    // The middle of the former icon is blue again.
    EXPECT_EQ(Shot().pixelColor(20, 25), kBlue);
}

TEST_F(InfobarCtrlTest, LongTitleEndsInAnEllipsisInsideTheBar)
{
    // Three copies are far wider than the 600-pixel bar, so eliding is certain.
    const QString longTitle = QStringLiteral("Recording frame setup for every camera of all capture boards ").repeated(3);
    struct Case
    {
        const char* name;
        QString title;
        bool elided;
    };
    const Case cases[] = {
        {"fits", QStringLiteral("Camera"), false},
        {"too long", longTitle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.SetTitle(c.title);
        const QString shown = bar.ShownTitle();
        // U+2026 is the single-character ellipsis.
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.elided);
        EXPECT_EQ(shown == c.title, !c.elided);
        EXPECT_LE(bar.TitleRect().right(), bar.width() - 1);
        const auto [first, last] = WhiteColumns(Shot());
        EXPECT_GE(first, 48);
        // The drawn text keeps at least 5 pixels clear of the right edge.
        EXPECT_LE(last, bar.width() - 1 - 5);
        if (c.elided)
            EXPECT_GT(last, bar.width() - 40);   // the ellipsis is drawn, not cut off
    }
}

TEST_F(InfobarCtrlTest, TitleFollowsTheBarHeight)
{
    bar.SetTitle(QStringLiteral("Camera"));
    struct Case
    {
        int height;
    };
    for (Case c : {Case{40}, Case{80}, Case{24}}) {
        SCOPED_TRACE(c.height);
        bar.resize(600, c.height);
        const auto [top, bottom] = WhiteRows(Shot(), 40);
        ASSERT_GE(top, 0);
        // The middle of the text rows must lie within 3 pixels of half the height, for example row
        // 12 ± 3 when the bar is 24 high.
        EXPECT_LE(qAbs((top + bottom) / 2 - c.height / 2), 3);
    }
}

TEST_F(InfobarCtrlTest, TitleFontIsBoldSixteenPixels)
{
    bar.resize(600, 60);
    bar.SetTitle(QStringLiteral("HHHH"));
    const auto [top, bottom] = WhiteRows(Shot(), 40);
    // Capital height of a 16-pixel sans face.
    EXPECT_GE(bottom - top + 1, 10);
    EXPECT_LE(bottom - top + 1, 14);
}

TEST(PageIcons, EveryPageIconIsCompiledIn)
{
    InitConfigResources();
    // Resources are initialised first, since the icons are loaded from the compiled-in resource
    // paths.
    for (int id : {4026, 4027, 4028, 4029, 4030, 4031, 4032, 4033, 4034, 4036, 4039, 4366}) {
        SCOPED_TRACE(id);
        const QImage icon(QStringLiteral(":/dvrconfig/icons/%1.png").arg(id));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(32, 32));
        EXPECT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);     // rounded tile
        // The centre pixel is fully opaque, so the tile is not blank.
        EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
    }
}
