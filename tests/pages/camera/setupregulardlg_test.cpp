/*
 * Drives the regular-interval dialog through its combo boxes and buttons, found by object name.
 * One test checks the interval entries against their seconds, one checks which interval each
 * camera shows from values staged under key 100013 before opening, and one checks what apply,
 * apply-all and reset-all write per camera index. Every test sets four cameras before the dialog
 * exists, so the camera list has four entries.
 */
#include "settingsfixture.h"

#include "app/configapp.h"
#include "pages/camera/setupregulardlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class RegularDlgTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Set before any test calls Open; IntervalEntries expects exactly four camera entries, the
        // last reading "04".
        GetConfigApp().m_HwInfo.cameraCount = 4;
    }

    void Open()
    {
        dlg = std::make_unique<CSetupRegularDlg>();
        dlg->show();
    }

    // Each lookup searches the dialog's children anew, so these helpers work only after Open.
    QComboBox* List(const char* name) const { return dlg->findChild<QComboBox*>(name); }
    void Press(const char* name) const { QTest::mouseClick(dlg->findChild<QPushButton*>(name), Qt::LeftButton); }
    void Choose(const char* list, const QString& text) const
    {
        const int entry = List(list)->findText(text);
        // ASSERT_GE in a void helper returns from the helper only, so the calling test carries on
        // after a missing entry and fails at its own checks.
        ASSERT_GE(entry, 0) << text.toStdString();
        List(list)->setCurrentIndex(entry);
    }


    std::unique_ptr<CSetupRegularDlg> dlg;
};

TEST_F(RegularDlgTest, IntervalEntries)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Regular interval setup");
    QComboBox* interval = List("intervalCombo");
    // 27 entries: twelve 5-second steps (00 to 55 Sec), nine minute steps (01 to 09 Min), then six
    // 10-minute steps (10 to 60 Min): 12 + 9 + 6 = 27.
    ASSERT_EQ(interval->count(), 27);
    struct Case
    {
        int entry;
        const char* text;
        int seconds;
    };
    // Entries 11 and 12 mark the switch from seconds to minutes, and entries 20 and 21 the switch
    // to 10-minute steps; e.g. entry 22 is 20 Min, 20 × 60 = 1200 seconds.
    const Case cases[] = {{0, "00 Sec", 0},    {1, "05 Sec", 5},     {11, "55 Sec", 55},  {12, "01 Min", 60},
                          {20, "09 Min", 540}, {21, "10 Min", 600},  {22, "20 Min", 1200}, {26, "60 Min", 3600}};
    for (const Case& c : cases) {
        EXPECT_EQ(interval->itemText(c.entry), c.text);
        EXPECT_EQ(CSetupRegularDlg::IntervalSeconds(c.entry), c.seconds) << c.text;
    }
    EXPECT_EQ(List("cameraCombo")->count(), 4);
    EXPECT_EQ(List("cameraCombo")->itemText(3), "04");
}

TEST_F(RegularDlgTest, LoadingSelectsTheStoredInterval)
{
    Stage("100013", 0, "0");
    Stage("100013", 1, "1200");
    // 100 seconds lies 40 from 01 Min (60) and 20 from 02 Min (120), so camera 03 is expected to
    // show 02 Min.
    Stage("100013", 2, "100");  // no entry has it: the nearest
    Open();
    struct Case
    {
        const char* camera;
        const char* shown;
    };
    const Case cases[] = {{"01", "00 Sec"}, {"02", "20 Min"}, {"03", "02 Min"}, {"04", "10 Min"} /* never stored */};
    for (const Case& c : cases) {
        Choose("cameraCombo", c.camera);
        EXPECT_EQ(List("intervalCombo")->currentText(), c.shown) << "camera " << c.camera;
    }
    // Camera 04 shows 10 Min, yet index 3 still holds nothing, so showing that choice wrote no
    // value.
    EXPECT_EQ(Stored("100013", 3), kNone) << "loading stores nothing";
}

TEST_F(RegularDlgTest, ApplyApplyAllAndResetAll)
{
    Open();
    Choose("cameraCombo", "02");
    Choose("intervalCombo", "45 Sec");
    // Camera "02" is index 1; apply writes only that index and keeps the dialog open.
    Press("applyButton");
    EXPECT_EQ(Value("100013", 1), "45");
    EXPECT_EQ(Stored("100013", 0), kNone);
    EXPECT_TRUE(dlg->isVisible());

    Choose("intervalCombo", "20 Min");
    Press("applyAllButton");
    for (int camera = 0; camera < 4; ++camera)
        EXPECT_EQ(Value("100013", camera), "1200") << camera;

    // Reset-all writes "0" for every camera and moves the shown entry back to 00 Sec.
    Press("resetAllButton");
    EXPECT_EQ(List("intervalCombo")->currentText(), "00 Sec");
    for (int camera = 0; camera < 4; ++camera)
        EXPECT_EQ(Value("100013", camera), "0") << camera;

    Press("closeButton");
    EXPECT_FALSE(dlg->isVisible());
}

} // namespace
