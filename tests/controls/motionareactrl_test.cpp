/*
 * Drives a CMotionAreaCtrl with simulated drags and clicks and with direct setter calls. Each test
 * then checks the control's five rectangle places in panel units, in picture units and in a
 * 24-digit text form, along with the selection and the count of rectanglesChanged signals. Each
 * test gets a fresh control from the fixture. The text holds four three-digit picture fields
 * (left, top, right, bottom), then four panel fields. At the default picture height of 480, panel
 * (10,20)-(110,70) becomes picture (20,40)-(220,140), which doubles both axes.
 */
#include "controls/motionareactrl.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

// Found by the test framework through the rectangle's namespace.
static void PrintTo(const CMotionAreaCtrl::Rect& r, std::ostream* os)
{
    *os << '(' << r.left << ',' << r.top << ")-(" << r.right << ',' << r.bottom << ')';
}

namespace {

using Rect = CMotionAreaCtrl::Rect;

// A panel the size of its panel coordinates (352 x 240, NTSC), shown.
class MotionAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // At 352 x 240, one widget pixel is one panel unit, so the mouse positions below read
        // directly as panel coordinates.
        area.resize(352, 240);
        area.show();
        // QTest mouse events need an exposed window, so the test stops here if the window never
        // appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }

    // Passing through the midpoint gives the control a move event between the press and the final
    // position.
    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(&area, button, {}, from);
        QTest::mouseMove(&area, (from + to) / 2);
        QTest::mouseMove(&area, to);
        QTest::mouseRelease(&area, button, {}, to);
    }
    void RightClick(QPoint at)
    {
        QTest::mousePress(&area, Qt::RightButton, {}, at);
        QTest::mouseRelease(&area, Qt::RightButton, {}, at);
    }
    // Collects the text of every place from 0 to kRects - 1, with empty strings for empty places.
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < CMotionAreaCtrl::kRects; ++i)
            texts << area.RectText(i);
        return texts;
    }

    CMotionAreaCtrl area;
};

TEST_F(MotionAreaTest, DrawnRectangleIsStoredInPictureAndPanelCoordinates)
{
    QSignalSpy changed(&area, &CMotionAreaCtrl::rectanglesChanged);
    QSignalSpy selected(&area, &CMotionAreaCtrl::selectionChanged);
    Drag({10, 20}, {110, 70});
    EXPECT_EQ(area.RectText(0), QStringLiteral("020040220140010020110070"));
    EXPECT_EQ(area.SelectedIndex(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(area.PictureRectangle(0), (Rect{20, 40, 220, 140}));

    // Drawn from the other corner, into the next place.
    Drag({110, 170}, {10, 120});
    // The corners come out ordered, left below right and top below bottom, whichever corner the
    // drag starts from.
    EXPECT_EQ(area.Rectangle(1), (Rect{10, 120, 110, 170}));
    EXPECT_EQ(area.SelectedIndex(), 1);

    // Only the vertical scale follows the new height: 20 * 576 / 240 = 48 and 70 * 576 / 240 =
    // 168, while x stays doubled.
    area.SetPictureHeight(576);  // PAL
    EXPECT_EQ(area.RectText(0), QStringLiteral("020048220168010020110070"));
}

TEST_F(MotionAreaTest, AtMostFiveRectangles)
{
    // Five 50 x 50 squares, 10 units apart, fill places 0 to 4.
    for (int i = 0; i < 5; ++i)
        Drag({10 + 60 * i, 10}, {60 + 60 * i, 60});
    const QStringList five = Texts();
    for (const QString& text : five)
        EXPECT_EQ(text.size(), 24) << text.toStdString();

    QSignalSpy changed(&area, &CMotionAreaCtrl::rectanglesChanged);
    // With every place taken, a sixth drawing is dropped and emits no signal.
    Drag({20, 100}, {200, 200});
    EXPECT_EQ(Texts(), five);
    EXPECT_EQ(changed.count(), 0);

    // Emptying one frees its place for the next drawing.
    RightClick({150, 30});
    // Point (150,30) lies in the third square, (130,10)-(180,60), so place 2 is the one emptied.
    EXPECT_EQ(area.RectText(2), QString());
    Drag({20, 100}, {200, 200});
    EXPECT_EQ(area.Rectangle(2), (Rect{20, 100, 200, 200}));
}

TEST_F(MotionAreaTest, RectangleUnderFiveUnitsCountsAsEmpty)
{
    Drag({200, 100}, {300, 200});
    QSignalSpy changed(&area, &CMotionAreaCtrl::rectanglesChanged);
    // Each of these three falls short of five units on at least one side, so none is stored.
    Drag({10, 10}, {14, 80});   // 4 wide
    Drag({10, 10}, {80, 14});   // 4 high
    Drag({20, 20}, {20, 20});   // a click
    EXPECT_EQ(area.RectText(1), QString());
    EXPECT_TRUE(area.Rectangle(1).IsEmpty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(area.SelectedIndex(), 0);  // back to the one drawn before
    // Exactly five units on each side is enough to keep the rectangle.
    Drag({10, 10}, {15, 15});
    EXPECT_EQ(area.Rectangle(1), (Rect{10, 10, 15, 15}));
}

TEST_F(MotionAreaTest, DraggingInsideMovesOnAHandleResizesAndStaysOnThePanel)
{
    Drag({10, 20}, {110, 70});
    // A press inside the rectangle moves the whole of it by (20,10).
    Drag({50, 50}, {70, 60});
    EXPECT_EQ(area.Rectangle(0), (Rect{30, 30, 130, 80}));
    Drag({50, 50}, {500, -100});
    // The move (450,-150) is cut short so the 100 x 50 rectangle keeps its size against the right
    // and top edges.
    EXPECT_EQ(area.Rectangle(0), (Rect{252, 0, 352, 50}));
    // The lower-left corner's handle.
    const QRect shown = area.ToWidget(area.Rectangle(0));
    // Only the grabbed corner follows the mouse: left becomes 200 and bottom 120, while the
    // opposite corner stays.
    Drag(shown.bottomLeft(), {200, 120});
    EXPECT_EQ(area.Rectangle(0), (Rect{200, 0, 352, 120}));
    // Dragged across the opposite edge: the corners swap.
    Drag(area.ToWidget(area.Rectangle(0)).bottomRight(), {150, 60});
    // The right edge is dragged to 150, past the left edge at 200, so the two swap to give 150 to
    // 200.
    EXPECT_EQ(area.Rectangle(0), (Rect{150, 0, 200, 60}));
}

TEST_F(MotionAreaTest, PressSelectsTheRectangleUnderTheMouse)
{
    Drag({10, 10}, {100, 100});
    Drag({200, 10}, {300, 100});
    ASSERT_EQ(area.SelectedIndex(), 1);
    QSignalSpy changed(&area, &CMotionAreaCtrl::rectanglesChanged);
    QTest::mouseClick(&area, Qt::LeftButton, {}, {50, 50});
    EXPECT_EQ(area.SelectedIndex(), 0);
    EXPECT_EQ(changed.count(), 0);  // selected, not moved
}

TEST_F(MotionAreaTest, RightClickEmptiesTheRectangleAndSelectsTheFirstLeft)
{
    Drag({10, 10}, {100, 100});
    Drag({200, 10}, {300, 100});
    Drag({10, 150}, {100, 230});
    ASSERT_EQ(area.SelectedIndex(), 2);
    QSignalSpy changed(&area, &CMotionAreaCtrl::rectanglesChanged);
    RightClick({50, 190});
    EXPECT_EQ(area.RectText(2), QString());
    // Once the selected place is emptied, the lowest-numbered place still filled becomes selected.
    EXPECT_EQ(area.SelectedIndex(), 0);
    // A right-click away from every rectangle changes nothing, which the final count of three
    // confirms.
    RightClick({320, 200});  // on no rectangle
    RightClick({50, 50});
    EXPECT_EQ(area.SelectedIndex(), 1);
    RightClick({250, 50});
    EXPECT_EQ(area.SelectedIndex(), -1);
    EXPECT_EQ(Texts(), QStringList(5, QString()));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(MotionAreaTest, FullAreaAndClear)
{
    Drag({10, 10}, {100, 100});
    Drag({200, 10}, {300, 100});
    area.SetFullArea();
    // The full area is panel (2,2)-(350,238), two units inside each edge, and it replaces all
    // earlier rectangles.
    EXPECT_EQ(Texts(), (QStringList{"004004700476002002350238", "", "", "", ""}));
    EXPECT_EQ(area.SelectedIndex(), 0);
    area.ClearAll();
    EXPECT_EQ(Texts(), QStringList(5, QString()));
    EXPECT_EQ(area.SelectedIndex(), -1);
}

TEST_F(MotionAreaTest, LockedPanelTakesNoEditsButCanBeCleared)
{
    Drag({10, 10}, {100, 100});
    const QStringList before = Texts();
    // From here on, drags, right-clicks and SetFullArea are all ignored, and ClearAll still goes
    // through.
    area.SetLocked(true);
    QSignalSpy changed(&area, &CMotionAreaCtrl::rectanglesChanged);
    Drag({150, 150}, {250, 230});
    Drag({50, 50}, {80, 80});
    RightClick({50, 50});
    area.SetFullArea();
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(changed.count(), 0);
    area.ClearAll();
    EXPECT_EQ(Texts(), QStringList(5, QString()));
    area.SetLocked(false);
    Drag({150, 150}, {250, 230});
    EXPECT_EQ(area.Rectangle(0), (Rect{150, 150, 250, 230}));
}

TEST_F(MotionAreaTest, LockingDuringADragUndoesIt)
{
    Drag({10, 10}, {100, 100});
    QTest::mousePress(&area, Qt::LeftButton, {}, {50, 50});
    QTest::mouseMove(&area, {90, 90});
    // Locking in mid-drag returns the rectangle to where the press found it, so the release leaves
    // (10,10)-(100,100).
    area.SetLocked(true);
    QTest::mouseRelease(&area, Qt::LeftButton, {}, {90, 90});
    EXPECT_EQ(area.Rectangle(0), (Rect{10, 10, 100, 100}));
}

TEST_F(MotionAreaTest, StoredTextsGiveTheirPanelRectangles)
{
    const struct {
        const char* text;
        Rect rect;
        const char* storedBack;
    } cases[] = {
        {"020040220140010020110070", {10, 20, 110, 70}, "020040220140010020110070"},
        // Only the panel fields count; the picture fields are made afresh.
        {"999999999999010020110070", {10, 20, 110, 70}, "020040220140010020110070"},
        {"000000000000110070010020", {10, 20, 110, 70}, "020040220140010020110070"},
        {"02004022014001002011007", {}, ""},  // 23 characters
        {"", {}, ""},
        {"000000000000010020010070", {10, 20, 10, 70}, ""},  // no width
    };
    // Every case reuses place 3 and overwrites the previous case.
    for (const auto& c : cases) {
        area.SetRectText(3, QString::fromLatin1(c.text));
        EXPECT_EQ(area.Rectangle(3), c.rect) << c.text;
        // A 23-character text gives an empty rectangle. A zero-width panel rectangle is kept as
        // given, but its text reads back empty.
        EXPECT_EQ(area.RectText(3), QString::fromLatin1(c.storedBack)) << c.text;
    }
}

TEST_F(MotionAreaTest, PanelCoordinatesDoNotDependOnTheWidgetsSize)
{
    area.resize(704, 480);
    // At 704 x 480 each panel unit spans two pixels, so the drag from (20,40) stores panel
    // (10,20)-(110,70).
    Drag({20, 40}, {220, 140});
    EXPECT_EQ(area.RectText(0), QStringLiteral("020040220140010020110070"));
    area.resize(176, 120);
    // At half size, panel 110 maps to pixel 55 and panel 70 to pixel 35. QRect's right and bottom
    // are inclusive, which gives 54 and 34.
    EXPECT_EQ(area.ToWidget(area.Rectangle(0)), QRect(QPoint(5, 10), QPoint(54, 34)));
    EXPECT_EQ(area.RectText(0), QStringLiteral("020040220140010020110070"));
}

TEST_F(MotionAreaTest, SmallPictureRectangleIsEmptyForTheDetector)
{
    area.SetRectangle(0, {10, 10, 12, 40});  // 4 picture units wide
    // The panel rectangle is kept, but its 4-unit-wide picture form is returned empty, while a
    // 6-unit one comes back.
    EXPECT_EQ(area.PictureRectangle(0), Rect());
    area.SetRectangle(0, {10, 10, 13, 40});  // 6
    EXPECT_EQ(area.PictureRectangle(0), (Rect{20, 20, 26, 80}));
}

TEST_F(MotionAreaTest, TakesFocusAndSaysTheDrawingIsMouseOnly)
{
    // Strong focus lets both tab and click give the control focus, and the accessible description
    // tells assistive tools that drawing needs a mouse.
    EXPECT_EQ(area.focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(area.accessibleName().isEmpty());
    EXPECT_TRUE(area.accessibleDescription().contains(QStringLiteral("mouse only")));
    area.setFocus();
    EXPECT_TRUE(area.hasFocus());
}

} // namespace
