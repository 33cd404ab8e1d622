/*
 * Checks the sensor and control link panels, which show toggle buttons for the recorder's inputs
 * or outputs along with a from/to time pair. Visible and On turn a panel's buttons into 1-based
 * numbers: the buttons shown, and the buttons toggled on. Tests compare these numbers with Range
 * lists. Each test sets the hardware counts it needs before MakePanel builds the panel.
 */
#include "camerapagefixture.h"

#include "pages/camera/childlinkcontroldlg.h"
#include "pages/camera/childlinksensordlg.h"
#include "setupwnd/xskinbutton.h"

#include <QLabel>
#include <QTest>
#include <QTimeEdit>

namespace {

class ChildLinkTest : public CameraPageFixture
{
protected:
    template <typename Panel>
    static QList<int> Visible(Panel* panel)
    {
        QList<int> numbers;
        // kButtons is the panel's fixed button count, and each number is k + 1, so button index 0
        // is reported as 1.
        for (int k = 0; k < Panel::kButtons; ++k)
            if (panel->Button(k)->isVisibleTo(panel))
                numbers << k + 1;
        return numbers;
    }

    template <typename Panel>
    static QList<int> On(Panel* panel)
    {
        QList<int> numbers;
        for (int k = 0; k < Panel::kButtons; ++k)
            if (panel->Button(k)->GetEnable())
                numbers << k + 1;
        return numbers;
    }

    static QList<int> Range(int first, int last)
    {
        QList<int> numbers;
        for (int n = first; n <= last; ++n)
            numbers << n;
        return numbers;
    }
};

TEST_F(ChildLinkTest, SensorMaskCountsOnlyTheRecordersInputs)
{
    GetConfigApp().m_HwInfo.sensorCount = 4;
    auto* panel = MakePanel<CChildLinkSensorDlg>();
    EXPECT_EQ(Visible(panel), Range(1, 4));

    // 5 is binary 101, which turns on inputs 1 and 3.
    panel->SetMask(5);
    EXPECT_EQ(On(panel), (QList<int>{1, 3}));
    EXPECT_EQ(panel->GetMask(), 5u);

    // Bits of inputs the recorder does not have are neither shown nor kept.
    panel->SetMask(0xFFFF);
    EXPECT_EQ(On(panel), Range(1, 4));
    EXPECT_EQ(panel->GetMask(), 0xFu);
}

TEST_F(ChildLinkTest, ButtonsToggleTheirBit)
{
    auto* panel = MakePanel<CChildLinkSensorDlg>();
    panel->SetMask(0);
    // Index 1 is bit 1 (value 2) and index 15 is bit 15 (0x8000), which together make 0x8002.
    QTest::mouseClick(panel->Button(1), Qt::LeftButton);
    QTest::mouseClick(panel->Button(15), Qt::LeftButton);
    EXPECT_EQ(panel->GetMask(), 0x8002u);
    // A second click clears bit 1 again, leaving 0x8000.
    QTest::mouseClick(panel->Button(1), Qt::LeftButton);
    EXPECT_EQ(panel->GetMask(), 0x8000u);
}

TEST_F(ChildLinkTest, ControlMaskCountsTheControlOutputsNotTheSensorInputs)
{
    GetConfigApp().m_HwInfo.sensorCount = 4;
    GetConfigApp().m_HwInfo.controlCount = 8;
    auto* panel = MakePanel<CChildLinkControlDlg>();
    EXPECT_EQ(Visible(panel), Range(1, 8));

    panel->SetMask(0x1C0);  // outputs 7, 8 and a ninth the recorder lacks
    EXPECT_EQ(On(panel), (QList<int>{7, 8}));
    // 0x1C0 without the ninth bit (0x100) is 0xC0.
    EXPECT_EQ(panel->GetMask(), 0xC0u);

    // Index 5 is bit 5 (0x20), so the mask becomes 0xE0.
    QTest::mouseClick(panel->Button(5), Qt::LeftButton);
    EXPECT_EQ(panel->GetMask(), 0xE0u);
}

TEST_F(ChildLinkTest, SmallRecordersAndTheModelWithoutLinksHideButtons)
{
    // The buttons shown follow the camera count even though the fixture has 16 sensors and 16
    // controls. Model 0x51204 hides every button and disables both times.
    struct Case { uint32_t cameras; uint32_t model; QList<int> visible; bool timesEnabled; } cases[] = {
        {4, 0, Range(1, 4), true},
        {8, 0, Range(1, 8), true},
        {16, 0, Range(1, 16), true},
        {16, 0x51204, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras);
        SCOPED_TRACE(c.model);
        GetConfigApp().m_HwInfo.cameraCount = c.cameras;
        GetConfigApp().m_HwInfo.boardModel = c.model;
        auto* sensor = MakePanel<CChildLinkSensorDlg>();
        EXPECT_EQ(Visible(sensor), c.visible);
        EXPECT_EQ(sensor->findChild<QTimeEdit*>("fromTime")->isEnabled(), c.timesEnabled);
        EXPECT_EQ(sensor->findChild<QTimeEdit*>("toTime")->isEnabled(), c.timesEnabled);
        // A hidden button still carries its stored bit back.
        sensor->SetMask(0x8001);
        EXPECT_EQ(sensor->GetMask(), 0x8001u);

        auto* control = MakePanel<CChildLinkControlDlg>();
        EXPECT_EQ(Visible(control), c.visible);
    }
}

TEST_F(ChildLinkTest, WorkingTimesShowHoursAndMinutesAndGiveMinutesBack)
{
    auto* panel = MakePanel<CChildLinkSensorDlg>();
    auto* from = panel->findChild<QTimeEdit*>("fromTime");
    auto* to = panel->findChild<QTimeEdit*>("toTime");
    struct Case { int from; int to; QString fromText; QString toText; } cases[] = {
        {0, 1439, "00:00", "23:59"},
        {1200, 360, "20:00", "06:00"},  // a period across midnight is kept as it is
        {61, 61, "01:01", "01:01"},
        {5000, 1439, "23:59", "23:59"}, // past the end of the day: the day's last minute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        panel->SetFromTime(c.from);
        panel->SetToTime(c.to);
        EXPECT_EQ(from->text(), c.fromText);
        EXPECT_EQ(to->text(), c.toText);
        // The from time comes back capped at 1439, while the to time comes back as it was set.
        const QString fromBack = QString::number(std::min(c.from, 1439));
        EXPECT_EQ(panel->GetTimes(), std::make_pair(fromBack, QString::number(c.to)));
    }
    EXPECT_EQ(from->displayFormat(), QStringLiteral("HH:mm"));
    EXPECT_EQ(panel->findChild<QLabel*>()->text(), GetLangText("H010012"));
}

TEST_F(ChildLinkTest, TypedTimesAreReadBack)
{
    auto* panel = MakePanel<CChildLinkSensorDlg>();
    auto* to = panel->findChild<QTimeEdit*>("toTime");
    panel->SetToTime(0);
    to->setCurrentSection(QDateTimeEdit::HourSection);
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(to, Qt::Key_Up);
    to->setCurrentSection(QDateTimeEdit::MinuteSection);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(to, Qt::Key_Up);
    EXPECT_EQ(to->text(), QStringLiteral("07:03"));
    // Seven hour steps and three minute steps from 00:00 give 07:03, which reads back as 7 * 60 +
    // 3 = 423 minutes.
    EXPECT_EQ(panel->GetTimes().second, QStringLiteral("423"));
}

} // namespace
