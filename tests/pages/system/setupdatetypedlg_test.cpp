/*
 * Tests the date-format dialog, which lists nine date patterns, previews the chosen pattern on a
 * date, and on OK stores the chosen row under 700003. Most tests pass 4 December 2009 to the
 * constructor so every preview is known. Built without a date, the dialog takes the application's
 * today, which FixedClock pins. The checks cover the stored row being preselected, stored rows
 * outside the list, the list's reaction to focus, and Cancel leaving the store untouched.
 */
#include "fixedclock.h"
#include "scriptedprompter.h"
#include "settingsfixture.h"

#include "app/configapp.h"
#include "pages/system/setupdatetypedlg.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class DatetypeDlgTest : public SettingsFixture
{
protected:
    void Open()
    {
        // Day and month both take two digits and differ, so each preview shows which part went
        // where: dd-MM gives 04-12, while MM-dd gives 12-04.
        dlg = std::make_unique<CSetupDatetypeDlg>(nullptr, QDate(2009, 12, 4));
        dlg->show();
    }
    QListWidget* List() const { return dlg->findChild<QListWidget*>("typeList"); }
    QString Preview() const { return dlg->findChild<QLineEdit*>("previewEdit")->text(); }
    void Press(const char* name) const
    {
        QTest::mouseClick(dlg->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    void Choose(int row) const
    {
        QListWidget* list = List();
        // The click lands at the row's centre in the viewport, so the choice goes through the
        // list's own mouse handling, as a user's would.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    std::unique_ptr<CSetupDatetypeDlg> dlg;
};

TEST_F(DatetypeDlgTest, ListAndCaptions)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Date type setup");
    QStringList patterns;
    for (int i = 0; i < List()->count(); ++i)
        patterns << List()->item(i)->text();
    EXPECT_EQ(patterns, QStringList({"yyyy-MM-dd", "dd-MM-yyyy", "MM-dd-yyyy", "yyyy/MM/dd", "dd/MM/yyyy",
                                     "MM/dd/yyyy", "yyyy.MM.dd", "dd.MM.yyyy", "MM.dd.yyyy"}));
    // Nothing stored: the first pattern.
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(Preview(), "2009-12-04");
}

TEST_F(DatetypeDlgTest, WithoutADateThePreviewShowsTheApplicationsToday)
{
    // The clock is created before the dialog, so the constructor reads 9 July 2031 as today and
    // the preview shows 2031-07-09.
    const FixedClock clock(QDate(2031, 7, 9));
    dlg = std::make_unique<CSetupDatetypeDlg>();
    dlg->show();
    EXPECT_EQ(Preview(), "2031-07-09");
}

TEST_F(DatetypeDlgTest, PreviewOfEachPatternAndOkStoresIt)
{
    const char* const previews[] = {"2009-12-04", "04-12-2009", "12-04-2009", "2009/12/04", "04/12/2009",
                                    "12/04/2009", "2009.12.04", "04.12.2009", "12.04.2009"};
    // A fresh dialog is opened each pass, and OK stores the row index as text: row 5 stores "5".
    for (int type = 0; type < CSetupDatetypeDlg::kTypeCount; ++type) {
        SCOPED_TRACE(type);
        Open();
        Choose(type);
        EXPECT_EQ(List()->currentRow(), type);
        EXPECT_EQ(Preview(), previews[type]);
        Press("okButton");
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(Value("700003"), QString::number(type));
    }
}

TEST_F(DatetypeDlgTest, StoredTypeIsChosen)
{
    struct Case {
        QString stored;
        int row;  // -1: none
        QString preview;
    } cases[] = {
        {"4", 4, "04/12/2009"},
        {"8", 8, "12.04.2009"},
        // Outside the list: no entry, and the preview of the first form.
        {"12", -1, "2009-12-04"},
        {"-1", -1, "2009-12-04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Preset("700003", 0, c.stored);
        Open();
        EXPECT_EQ(List()->currentRow(), c.row);
        EXPECT_EQ(Preview(), c.preview);
        // OK with no entry chosen keeps what is stored, never "-1" for a number that was not.
        Press("okButton");
        EXPECT_EQ(Stored("700003"), c.stored);
    }
}

TEST_F(DatetypeDlgTest, ListTakingTheFocusChoosesNothing)
{
    // The list makes its first row current as it takes the focus in a shown window.
    Preset("700003", 0, "9");
    Open();
    // The window must be shown and exposed before it can be activated and hand focus to the list.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->activateWindow();
    List()->setFocus(Qt::TabFocusReason);
    // Delivers the pending focus events, so the list's reaction happens before the checks.
    QCoreApplication::processEvents();
    ASSERT_TRUE(List()->hasFocus());
    EXPECT_EQ(Preview(), "2009-12-04");
    Press("okButton");
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Stored("700003"), "9");
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

TEST_F(DatetypeDlgTest, CancelStoresNothing)
{
    Preset("700003", 0, "2");
    Open();
    // Row 7 is dd.MM.yyyy and previews as 04.12.2009, but Cancel must keep the stored 2.
    Choose(7);
    EXPECT_EQ(Preview(), "04.12.2009");
    Press("cancelButton");
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(Stored("700003"), "2");
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

} // namespace
