/*
 * Renders a CGridView or one of its headers into an image with grab() and checks what was painted:
 * the colour at chosen pixels, the most frequent colour of a small patch, and the bounding box of
 * dark text pixels. Build gives every heading cell a background colour that marks its place, so a
 * sampled colour tells which heading lies under a point. The helpers below turn an image into
 * those measures. Each test builds its own grid, shows it and waits for the window to be exposed
 * before it grabs anything. Header section numbers run one below grid column numbers, because grid
 * column 0 is drawn by the vertical header.
 */
#include "controls/gridview.h"

#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each heading background is distinct and light, so a sampled pixel tells which heading it belongs
// to: kHeading for ordinary column headings, kRowHeading for ordinary row headings and kCorner for
// cell (0, 0).
const QColor kHeading(200, 220, 255);
const QColor kRowHeading(255, 230, 180);
const QColor kCorner(180, 255, 180);
// The last column's heading and the last row's heading get colours of their own, so a scrolled
// view shows whether they came into sight.
const QColor kLastColumn(250, 150, 150);
const QColor kLastRow(150, 150, 250);

// Grid with one heading row and column, every heading coloured, columns 80 wide.
void Build(CGridView& grid, int rows, int cols)
{
    // Row 0 and column 0 are the headings. With cols = 5, heading cells (0, 0) to (0, 4) get
    // kCorner, kHeading, kHeading, kHeading and kLastColumn. The row loop starts at 1 so the
    // corner keeps kCorner.
    grid.SetRowCount(rows);
    grid.SetColumnCount(cols);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int c = 0; c < cols; ++c) {
        grid.SetColumnWidth(c, 80);
        grid.SetItemBkColour(0, c, c == 0 ? kCorner : c == cols - 1 ? kLastColumn : kHeading);
    }
    for (int r = 1; r < rows; ++r)
        grid.SetItemBkColour(r, 0, r == rows - 1 ? kLastRow : kRowHeading);
}

bool IsDark(QRgb pixel)
{
    // qGray weights red, green and blue by 11, 16 and 5 out of 32. Every heading colour above
    // comes out well over 128; kLastRow, the darkest, gives (1650 + 2400 + 1250) / 32 = 165. A
    // heading background therefore never counts as ink.
    return qGray(pixel) < 128;
}

// Dark (text) pixels of the image within rect, as their bounding box.
QRect InkBox(const QImage& image, const QRect& rect)
{
    // The box starts empty and each dark pixel is united into it. With no dark pixel it stays
    // empty, which the tests read as no text drawn. Both bounds are inclusive, as QRect's right()
    // and bottom() are.
    QRect box;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (IsDark(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The most frequent colour in an 8 x 8 patch from at: a grid line or a letter
// crossing the patch does not change it.
QColor Dominant(const QImage& image, const QPoint& at)
{
    // Counts exact QRgb values over the 64 pixels from at to at + (7, 7), so the whole patch must
    // lie inside the image.
    QHash<QRgb, int> counts;
    for (int y = at.y(); y < at.y() + 8; ++y)
        for (int x = at.x(); x < at.x() + 8; ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int bestCount = 0;
    // The strict > keeps the first of equally frequent colours in hash order, which Qt leaves
    // unspecified, so a tie has no fixed winner.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor(best);
}

TEST(GridPaint, JoinedHeadingIsOneCellAcrossItsColumns)
{
    CGridView grid;
    grid.resize(500, 200);
    Build(grid, 4, 5);
    // A run of wide letters, wider than one 80-pixel column, so the text must spread across the
    // join to be drawn whole.
    grid.SetItemText(0, 2, "WWWWWWWW");
    ASSERT_TRUE(grid.MergeCells(0, 2, 0, 3));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QHeaderView* header = grid.horizontalHeader();
    const QImage image = header->grab().toImage();
    // Sections 1 and 2 are grid columns 2 and 3.
    const int joinedEdge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int plainEdge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    const int y = 2;  // above the text
    EXPECT_EQ(QColor(image.pixel(joinedEdge, y)), kHeading) << "no line inside the joined cell";
    EXPECT_NE(QColor(image.pixel(plainEdge, y)), kHeading) << "the line after it is drawn";

    // 160 pixels cover both joined columns; the height stops one pixel short of the header's
    // bottom.
    const QRect joined(header->sectionViewportPosition(1), 0, 160, header->height() - 1);
    const QRect ink = InkBox(image, joined);
    ASSERT_FALSE(ink.isEmpty());
    // The text's centre must lie within 3 pixels of the inner boundary, and the two checks below
    // need the text to reach more than 20 pixels past it on each side, so it cannot sit inside one
    // column.
    EXPECT_NEAR(ink.center().x(), joinedEdge, 3) << "the text is centred across both columns";
    EXPECT_LT(ink.left(), joinedEdge - 20);
    EXPECT_GT(ink.right(), joinedEdge + 20);

    // The body below keeps its own columns.
    const QImage body = grid.viewport()->grab().toImage();
    // The header and the body viewport share x coordinates, so the same x in the body's top rows
    // lies on the boundary between grid columns 2 and 3. The test expects something other than
    // white there.
    EXPECT_NE(QColor(body.pixel(joinedEdge, 5)), QColor(Qt::white));
}

// Two heading rows: a heading joined down both of them, others stacked.
TEST(GridPaint, StackedHeadingRows)
{
    CGridView grid;
    grid.resize(500, 200);
    grid.SetRowCount(5);
    grid.SetColumnCount(4);
    // Two fixed rows give a header 20 + 30 = 50 pixels high, which is checked below.
    grid.SetFixedRowCount(2);
    grid.SetFixedColumnCount(1);
    grid.SetRowHeight(0, 20);
    grid.SetRowHeight(1, 30);
    for (int c = 0; c < 4; ++c) {
        grid.SetColumnWidth(c, 80);
        grid.SetItemBkColour(0, c, kHeading);
        grid.SetItemBkColour(1, c, kLastColumn);
    }
    // Joins grid column 1 down both heading rows, rows 0 and 1; grid column 2 keeps two separate
    // headings.
    ASSERT_TRUE(grid.MergeCells(0, 1, 1, 1));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QHeaderView* header = grid.horizontalHeader();
    EXPECT_EQ(header->height(), 50);
    const QImage image = header->grab().toImage();
    // Sections 0 and 1 are grid columns 1 and 2. Each sample is taken 3 pixels in from the
    // section's left edge.
    const int joinedX = header->sectionViewportPosition(0) + 3;
    const int stackedX = header->sectionViewportPosition(1) + 3;
    // y = 19 is the last pixel of the 20-pixel row 0, where the line between the rows would be. y
    // = 30 lies in row 1, which the joined cell fills with row 0's colour, while the stacked
    // heading below shows its own row 1 colour at y = 35.
    EXPECT_EQ(QColor(image.pixel(joinedX, 19)), kHeading) << "no line across the joined heading";
    EXPECT_EQ(QColor(image.pixel(joinedX, 30)), kHeading) << "the joined heading fills both rows";
    EXPECT_NE(QColor(image.pixel(stackedX, 19)), kHeading) << "line between the stacked headings";
    EXPECT_EQ(QColor(image.pixel(stackedX, 10)), kHeading);
    EXPECT_EQ(QColor(image.pixel(stackedX, 35)), kLastColumn);
    // The model holds only the rows below the headings: 5 rows less 2 fixed rows gives 3.
    EXPECT_EQ(grid.GridModel().rowCount(), 3);
}

TEST(GridPaint, HeadingsStayInViewWhileTheBodyScrolls)
{
    CGridView grid;
    grid.resize(320, 220);
    // 40 rows and 20 columns of 80 pixels cannot fit in 320 by 220 pixels, so both scroll bars
    // have room to move.
    Build(grid, 40, 20);
    grid.SetItemText(0, 0, "All");
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    // The probe points are in the whole widget's coordinates, because grab() below images the
    // whole view, so each point is offset by the frame.
    const int frame = grid.frameWidth();
    const int headingHeight = grid.horizontalHeader()->height();
    const int headingWidth = grid.verticalHeader()->width();
    const QPoint columnHeading(frame + headingWidth + 2, frame + 1);
    // 10 pixels inside the viewport's right edge, the 8 by 8 patch lies within the last visible
    // column heading. Before scrolling that is an ordinary heading; after scrolling to the end it
    // is the last column's heading.
    const QPoint lastColumnHeading(grid.viewport()->geometry().right() - 10, frame + 1);
    const QPoint rowHeading(frame + 1, frame + headingHeight + 2);
    const QPoint lastRowHeading(frame + 1, grid.viewport()->geometry().bottom() - 10);
    const QPoint corner(frame + 1, frame + 1);

    struct Probe { QPoint at; QColor before; QColor after; const char* what; };
    const Probe probes[] = {
        {columnHeading, kHeading, kHeading, "first visible column heading"},
        {lastColumnHeading, kHeading, kLastColumn, "the last column's heading scrolls into view"},
        {rowHeading, kRowHeading, kRowHeading, "first visible row heading"},
        {lastRowHeading, kRowHeading, kLastRow, "the last row's heading scrolls into view"},
        {corner, kCorner, kCorner, "corner"},
    };
    const QImage before = grid.grab().toImage();
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    // This is checked after scrolling because, with a maximum of 0, nothing would move and the
    // colours taken after it would prove nothing.
    ASSERT_GT(grid.horizontalScrollBar()->maximum(), 0);
    ASSERT_GT(grid.verticalScrollBar()->maximum(), 0);
    const QImage after = grid.grab().toImage();
    for (const Probe& p : probes) {
        EXPECT_EQ(Dominant(before, p.at), p.before) << p.what;
        EXPECT_EQ(Dominant(after, p.at), p.after) << p.what;
    }
    // The corner text "All" must leave dark pixels within the corner, whose rectangle ends one
    // pixel short of both header sizes.
    EXPECT_FALSE(InkBox(after, QRect(frame, frame, headingWidth - 1, headingHeight - 1)).isEmpty())
        << "the corner text is drawn";
}

// A heading that fits its cell only without the margin is drawn whole; one
// that does not fit at all is cut short with an ellipsis.
TEST(GridPaint, NarrowHeadingGivesUpItsMarginBeforeItsText)
{
    CGridView grid;
    grid.resize(400, 200);
    Build(grid, 3, 4);
    QFont font = grid.font();
    font.setPixelSize(12);
    font.setBold(true);
    // textWidth is the advance of "24" in the bold 12-pixel font that both tested headings use.
    const int textWidth = QFontMetrics(font).horizontalAdvance("24");
    for (int c = 1; c <= 2; ++c) {
        grid.SetItemFont(0, c, font);
        grid.SetColumnWidth(c, textWidth + 3);  // within the cell, not within its margin
    }
    // Sections 0 and 1 are grid columns 1 and 2, each only 3 pixels wider than "24". Column 1
    // shows "24"; column 2 shows "2424", which cannot fit.
    grid.SetItemText(0, 1, "24");
    grid.SetItemText(0, 2, "2424");
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QHeaderView* header = grid.horizontalHeader();
    const QImage image = header->grab().toImage();
    const auto ink = [&](int section) {
        return InkBox(image, QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section) - 1,
                                   header->height() - 1));
    };
    // The 2-pixel slack allows for glyph edges that leave no dark pixel. A box narrower than that
    // means the text was shortened.
    EXPECT_GE(ink(0).width(), textWidth - 2) << "both digits drawn";
    EXPECT_LT(ink(1).width(), textWidth - 2) << "too long: an ellipsis";
}

// A heading too long for one line takes two where its row is high enough,
// whole and without an ellipsis; in a low row it is cut short.
TEST(GridPaint, ALongHeadingGoesOnTwoLinesWhereItsRowIsHighEnough)
{
    CGridView grid;
    grid.resize(400, 200);
    Build(grid, 3, 3);
    QFont font = grid.font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString text = "Pre-alarm (sec)";
    grid.SetItemFont(0, 1, font);
    grid.SetItemText(0, 1, text);
    // The column is 10 pixels wider than the word "Pre-alarm", which is too narrow for the whole
    // text on one line. The row is two line spacings plus 6 high.
    grid.SetColumnWidth(1, metrics.horizontalAdvance("Pre-alarm") + 10);
    grid.SetRowHeight(0, 2 * metrics.lineSpacing() + 6);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QHeaderView* header = grid.horizontalHeader();
    // Grabs afresh on each call, so the second call sees the header repainted at the lower row
    // height.
    const auto ink = [&] {
        const QImage image = header->grab().toImage();
        // The box keeps one pixel inside the section's left edge and stays off its last pixels on
        // the right and at the bottom, so only what lies within the cell is measured.
        return InkBox(image, QRect(header->sectionViewportPosition(0) + 1, 0, header->sectionSize(0) - 3,
                                   header->height() - 2));
    };
    const QRect twoLines = ink();
    // A height of more than one line's height plus 2 can only come from a second line.
    EXPECT_GT(twoLines.height(), metrics.height() + 2) << "two lines of text";
    EXPECT_GE(twoLines.width(), metrics.horizontalAdvance("Pre-alarm") - 2) << "the first word whole";

    // One line spacing plus 4 leaves room for a single line only, so the ink must then be no
    // taller than one line.
    grid.SetRowHeight(0, metrics.lineSpacing() + 4);
    const QRect oneLine = ink();
    EXPECT_LE(oneLine.height(), metrics.height());
}

TEST(GridPaint, CellColoursAndSelectionTint)
{
    CGridView grid;
    grid.resize(400, 200);
    Build(grid, 4, 4);
    grid.SetItemBkColour(1, 1, QColor(255, 0, 0));
    grid.SetItemBkColour(2, 2, QColor(0, 128, 0));
    grid.SetItemText(2, 2, "M");
    grid.SetItemFgColour(2, 2, ColorFromRef(0xFF1400));
    grid.SetItemFont(2, 2, QFont(grid.font().family(), 20, QFont::Bold));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    // visualRect gives each cell's rectangle in viewport coordinates, matching the viewport grab
    // below. Sampling 4 pixels in from the top-left keeps clear of the cell's border.
    const QRect red = grid.visualRect(grid.GridModel().IndexOf(1, 1));
    const QRect green = grid.visualRect(grid.GridModel().IndexOf(2, 2));
    QImage image = grid.viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(red.topLeft() + QPoint(4, 4))), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(green.topLeft() + QPoint(4, 4))), QColor(0, 128, 0));
    // The letter is drawn in its own colour (blue, 0xFF1400).
    bool blueInk = false;
    // The scan stops at the first strongly blue pixel with weak red and green. The green
    // background fails that test because its blue is 0.
    for (int y = green.top(); y <= green.bottom() && !blueInk; ++y)
        for (int x = green.left(); x <= green.right() && !blueInk; ++x) {
            const QColor c = image.pixel(x, y);
            blueInk = c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    EXPECT_TRUE(blueInk);

    // A selected cell is tinted, not repainted: its colour still shows.
    grid.SetMultiSelection(true);
    grid.SelectCells(1, 1, 1, 1);
    image = grid.viewport()->grab().toImage();
    // This is sampled at the same point as before. The colour must differ from pure red yet keep
    // red as its largest part, so the cell's colour still shows through the tint.
    const QColor tinted = image.pixel(red.topLeft() + QPoint(4, 4));
    EXPECT_NE(tinted, QColor(255, 0, 0));
    EXPECT_GT(tinted.red(), tinted.green());
    EXPECT_GT(tinted.red(), tinted.blue());
}

TEST(GridPaint, SliderFillsItsGrooveOnlyUpToItsValue)
{
    CGridView grid;
    grid.resize(420, 200);
    Build(grid, 4, 4);
    // Column 3, 160 pixels wide, holds a slider with range 0 to 30 in rows 1 and 2. Row 1 is set
    // to the minimum and row 2 to the maximum.
    grid.SetColumnWidth(3, 160);
    for (int r = 1; r <= 2; ++r) {
        grid.SetCellType(r, 3, GridCellType::Slider);
        grid.SetCellRange(r, 3, 0, 30);
    }
    grid.SetItemText(1, 3, "0");
    grid.SetItemText(2, 3, "30");
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.viewport()->grab().toImage();

    // Tinted (filled) pixels in the middle of the groove, clear of the handle at either end.
    auto filled = [&](int row) {
        const QRect cell = grid.visualRect(grid.GridModel().IndexOf(row, 3));
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left() + cell.width() / 3; x < cell.right() - cell.width() / 3; ++x) {
                const QColor c = image.pixel(x, y);
                // A pixel counts as filled when its blue exceeds its red by more than 40.
                count += c.blue() > c.red() + 40 ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT(filled(2), 0);
    // At the minimum, the groove shows less than a quarter of the fill counted at the maximum, and
    // that count must itself be above zero.
    EXPECT_LT(filled(1), filled(2) / 4);
}

} // namespace
