/*
 * Drives the video loss dialog through its named child widgets on a recorder set up with 16
 * sensors and 4 control outputs. The tests check the choice lists, how stored settings are loaded
 * into the widgets, and what Apply and Close leave in the store. Any staging comes before Open,
 * because the checks expect a freshly built dialog to show the staged values. The fixture's
 * unique_ptr owns the dialog until the next Open or the end of the test.
 */
#include "settingsfixture.h"

#include "app/configapp.h"
#include "pages/events/setupvideolossdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

class VideolossDlgTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        // The two counts differ, 16 against 4, so ListsAndNothingStored can tell whether the
        // control list is sized by control outputs or by sensors.
        hw.sensorCount = 16;
        hw.controlCount = 4;
    }

    void Open()
    {
        // Any earlier dialog is replaced, so a loop that reopens gets a dialog built from the
        // values staged just before it.
        dlg = std::make_unique<CSetupVideolossDlg>();
        dlg->show();
    }

    template <typename T>
    T* Child(const char* name) const
    {
        // findChild searches all descendants by object name and returns nullptr when no widget of
        // type T has that name.
        return dlg->findChild<T*>(name);
    }
    QComboBox* List(const char* name) const { return Child<QComboBox>(name); }
    // A real mouse click emits clicked as it would for a user, which setChecked does not.
    void Press(const char* name) const { QTest::mouseClick(Child<QAbstractButton>(name), Qt::LeftButton); }

    std::unique_ptr<CSetupVideolossDlg> dlg;
};

// With nothing staged the dialog shows its defaults. Seconds run from 05 to 30, which gives 26
// entries. Transparent is the chosen radio, so the three delay widgets start disabled.
TEST_F(VideolossDlgTest, ListsAndNothingStored)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Video loss setup");
    QComboBox* controls = List("controlCombo");
    ASSERT_EQ(controls->count(), 4) << "one entry per control output, not per sensor";
    EXPECT_EQ(controls->itemText(0), "1");
    EXPECT_EQ(controls->itemText(3), "4");
    EXPECT_EQ(List("secondsCombo")->count(), 26);
    EXPECT_EQ(List("secondsCombo")->itemText(0), "05");
    EXPECT_EQ(List("secondsCombo")->itemText(25), "30");
    EXPECT_EQ(List("minutesCombo")->count(), 30);

    EXPECT_EQ(controls->currentText(), "1");
    EXPECT_EQ(List("secondsCombo")->currentText(), "05");
    EXPECT_EQ(List("minutesCombo")->currentText(), "01");
    EXPECT_FALSE(Child<QCheckBox>("linkCheck")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("beepCheck")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>("transparentRadio")->isChecked());
    EXPECT_FALSE(List("secondsCombo")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>("timedCheck")->isEnabled());
    EXPECT_FALSE(List("minutesCombo")->isEnabled());
}

TEST_F(VideolossDlgTest, LoadsStoredValues)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> stored;
        const char* control;
        const char* seconds;
        const char* minutes;
        bool link;
        bool delayed;
    };
    // The cases show what each stored value does. Case two shows 7 also picks the delayed radio.
    // Case three shows only exactly 1 ticks link, and the non-numeric seconds "zz" falls back to
    // 05. Case four shows a control number past the four outputs falls back to 1.
    const Case cases[] = {
        {"delayed, 10 seconds", {{"700020", "1"}, {"700021", "10"}, {"700018", "3"}, {"700017", "1"}},
         "3", "10", "01", true, true},
        {"any non-zero activation is delayed", {{"700020", "7"}, {"700023", "2"}}, "1", "05", "20", false, true},
        {"only the integer 1 ticks", {{"700017", "2"}, {"700021", "zz"}}, "1", "05", "01", false, false},
        {"a control output the recorder lacks", {{"700018", "9"}}, "1", "05", "01", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first clears the staging area with AppayCancel, so values from the previous
        // case cannot reach the next dialog.
        GetConfigApp().m_ConfigDB.AppayCancel();
        for (const auto& [code, value] : c.stored)
            Stage(code, 0, value);
        Open();
        EXPECT_EQ(List("controlCombo")->currentText(), c.control);
        EXPECT_EQ(List("secondsCombo")->currentText(), c.seconds);
        EXPECT_EQ(List("minutesCombo")->currentText(), c.minutes);
        EXPECT_EQ(Child<QCheckBox>("linkCheck")->isChecked(), c.link);
        EXPECT_EQ(Child<QRadioButton>("delayedRadio")->isChecked(), c.delayed);
        // In every case the delay widgets follow the delayed radio: they are enabled exactly when
        // it is checked.
        EXPECT_EQ(List("secondsCombo")->isEnabled(), c.delayed);
        EXPECT_EQ(Child<QCheckBox>("timedCheck")->isEnabled(), c.delayed);
        EXPECT_EQ(List("minutesCombo")->isEnabled(), c.delayed);
    }
}

TEST_F(VideolossDlgTest, TransparentThenApplyStoresEverything)
{
    Stage("700020", 0, "1");
    Stage("700021", 0, "10");
    Open();
    Press("transparentRadio");
    EXPECT_FALSE(List("secondsCombo")->isEnabled());
    EXPECT_FALSE(List("minutesCombo")->isEnabled());
    Child<QCheckBox>("beepCheck")->setChecked(true);
    List("controlCombo")->setCurrentIndex(2);
    Press("applyButton");
    EXPECT_TRUE(dlg->isVisible()) << "Apply keeps the dialog open";

    // The expected store after Apply. Seconds keep the loaded 10 even though their widget is
    // disabled. Control index 2 is stored as its text "3". Minutes are stored as "01", the default
    // entry's text, with its leading zero.
    const std::pair<const char*, const char*> stored[] = {
        {"700017", "0"}, {"700019", "1"}, {"700020", "0"}, {"700022", "0"},
        {"700018", "3"}, {"700021", "10"}, {"700023", "01"},
    };
    for (const auto& [code, value] : stored)
        EXPECT_EQ(Value(code), value) << code;

    // Twice without changes: the same values again.
    Press("applyButton");
    for (const auto& [code, value] : stored)
        EXPECT_EQ(Value(code), value) << code;
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(VideolossDlgTest, CloseStoresNothing)
{
    Open();
    Press("delayedRadio");
    EXPECT_TRUE(List("minutesCombo")->isEnabled());
    Child<QCheckBox>("linkCheck")->setChecked(true);
    Press("closeButton");
    EXPECT_FALSE(dlg->isVisible());
    // A count of 0 shows that the radio and checkbox changes were never staged before the dialog
    // closed.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

} // namespace
