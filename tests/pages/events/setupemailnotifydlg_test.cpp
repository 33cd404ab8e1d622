/*
 * Checks the e-mail notification dialog against the settings store. Each test presets the values
 * under "700010" (the event mask of six checkboxes) and "700011" (the interval in minutes), then
 * opens a dialog. It checks what the controls show, drives them with mouse or keyboard, and reads
 * back what OK or Cancel left in the store. All helpers look up the dialog's children by object
 * name, so Open must run first.
 */
#include "settingsfixture.h"

#include "app/configapp.h"
#include "pages/events/setupemailnotifydlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class EmailNotifyDlgTest : public SettingsFixture
{
protected:
    void Open()
    {
        // Assigning a new dialog destroys the previous one, so each pass through a case table
        // starts from freshly loaded settings.
        dlg = std::make_unique<CSetupEmailNotifyDlg>();
        dlg->show();
    }
    QCheckBox* Box(const char* name) const { return dlg->findChild<QCheckBox*>(name); }
    QComboBox* Intervals() const { return dlg->findChild<QComboBox*>("intervalCombo"); }
    void Press(const char* name) const
    {
        QTest::mouseClick(dlg->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // As the operator does: the keyboard moves the choice in the closed list.
    void Choose(int entry) const
    {
        Intervals()->setFocus();
        // Steps one key click at a time until the index matches; going from entry 5 to entry 2
        // takes three Up presses.
        while (Intervals()->currentIndex() < entry)
            QTest::keyClick(Intervals(), Qt::Key_Down);
        while (Intervals()->currentIndex() > entry)
            QTest::keyClick(Intervals(), Qt::Key_Up);
    }

    std::unique_ptr<CSetupEmailNotifyDlg> dlg;
};

// Array position equals bit number in the stored hexadecimal mask: "0025" is 0x25 = binary 100101,
// so bits 0, 2 and 5 tick sensor, login and shutdown, matching the row {1,0,1,0,0,1}.
const char* const kBoxes[] = {"sensorCheck", "videoLossCheck", "loginCheck", "hddCheck", "relayCheck", "shutdownCheck"};

TEST_F(EmailNotifyDlgTest, ListAndCaptions)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "E-Mail notification setup");
    QStringList entries;
    for (int i = 0; i < Intervals()->count(); ++i)
        entries << Intervals()->itemText(i);
    EXPECT_EQ(entries, QStringList({"10 Min", "20 Min", "30 Min", "40 Min", "50 Min", "01 Hour", "02 Hour",
                                    "03 Hour", "04 Hour", "05 Hour", "06 Hour", "07 Hour", "08 Hour", "09 Hour",
                                    "10 Hour"}));
    EXPECT_EQ(Box("sensorCheck")->text(), "Sensor alarm");
    EXPECT_EQ(Box("shutdownCheck")->text(), "DVR shutdown");
}

TEST_F(EmailNotifyDlgTest, EventMask)
{
    struct Case {
        const char* name;
        QString stored;  // kNone: nothing stored
        bool ticked[6];
        const char* tick;  // clicked before OK, or null
        QString saved;
    } cases[] = {
        {"nothing stored", kNone, {0, 0, 0, 0, 0, 0}, nullptr, "0000"},
        {"0025 kept", "0025", {1, 0, 1, 0, 0, 1}, nullptr, "0025"},
        {"upper-case digits", "003F", {1, 1, 1, 1, 1, 1}, "hddCheck", "0037"},
        {"relay added", "0001", {1, 0, 0, 0, 0, 0}, "relayCheck", "0011"},
        {"not hexadecimal", "zz", {0, 0, 0, 0, 0, 0}, "videoLossCheck", "0002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only cases with a stored value preset one, so the first case sees the dialog's defaults.
        if (c.stored != kNone)
            Preset("700010", 0, c.stored);
        Open();
        for (int bit = 0; bit < 6; ++bit)
            EXPECT_EQ(Box(kBoxes[bit])->isChecked(), c.ticked[bit]) << kBoxes[bit];
        if (c.tick)
            QTest::mouseClick(Box(c.tick), Qt::LeftButton);
        Press("okButton");
        EXPECT_EQ(Stored("700010"), c.saved);
    }
}

TEST_F(EmailNotifyDlgTest, IntervalRoundTrip)
{
    struct Case {
        const char* name;
        QString stored;
        QString shown;
        int choose;  // entry chosen before OK, -1: none
        QString saved;
    } cases[] = {
        {"nothing stored", kNone, "10 Min", -1, "10"},
        {"two hours, then 30 minutes", "120", "02 Hour", 2, "30"},
        {"50 minutes kept", "50", "50 Min", -1, "50"},
        {"ten hours", "600", "10 Hour", -1, "600"},
        {"one hour chosen", "20", "20 Min", 5, "60"},
        // No entry fits: the first is shown, the stored number kept.
        {"15 kept", "15", "10 Min", -1, "15"},
        {"90 kept", "90", "10 Min", -1, "90"},
        {"0 shows as 10", "0", "10 Min", -1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored != kNone)
            Preset("700011", 0, c.stored);
        Open();
        EXPECT_EQ(Intervals()->currentText(), c.shown);
        // Without a choice, OK keeps the stored number even when no entry matches it ("15", "90",
        // "0"). With a choice, the entry's minutes are stored: entry 2 gives "30", entry 5 ("01
        // Hour") gives "60".
        if (c.choose >= 0)
            Choose(c.choose);
        Press("okButton");
        EXPECT_EQ(Stored("700011"), c.saved);
    }
}

TEST_F(EmailNotifyDlgTest, CancelStoresNothing)
{
    Preset("700011", 0, "120");
    Open();
    QTest::mouseClick(Box("loginCheck"), Qt::LeftButton);
    Choose(0);
    Press("cancelButton");
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // The checkbox click and Choose(0) both changed the controls, so a zero change count shows
    // that Cancel dropped both.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

} // namespace
