/*
 * Runs the schedule and special-day pages inside CDlgConfigMain, built from only those two entries
 * of the default page table, against a fake host and a scripted prompter. Each test acts on a
 * page, calls OnApply, and then checks the files under the settings base, the commands the host
 * received and the prompts shown. SetUp clears the host's log after the dialog opens, so only what
 * later steps send is counted. TearDown destroys the dialog before unhooking the host from the
 * app.
 */
#include "fakehost.h"
#include "griddriver.h"
#include "scriptedprompter.h"
#include "settingsfixture.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "entry/pagetable.h"
#include "pages/camera/gridschedulesetup.h"
#include "pages/camera/setupscheduledlg.h"
#include "pages/camera/setupspecialdaydlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "store/scheduletable.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// The schedule and special-day pages as the main dialog runs them, taken
// from the library's page table.
class ScheduleInMainDialogTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        CConfigApp& app = GetConfigApp();
        // The app reaches the fake host through this pointer, so it is cleared again in TearDown
        // before the fixture, and the host with it, goes away.
        app.m_pDvrWnd = &host;
        app.m_HwInfo.cameraCount = 16;
        app.m_HwInfo.videoStandard = 2;
        CDlgConfigMain::PageFactories all = DefaultPageFactories();
        CDlgConfigMain::PageFactories factories;
        // A page missing from the table fails the setup instead of the test body.
        for (int index : {CDlgConfigMain::PageSchedule, CDlgConfigMain::PageSpecialDay}) {
            ASSERT_TRUE(all.count(index)) << index;
            factories[index] = all[index];
        }
        dialog = std::make_unique<CDlgConfigMain>(nullptr, factories);
        dialog->show();
        dialog->ShowPage(CDlgConfigMain::PageSchedule);
        schedule = qobject_cast<CSetupScheduleDlg*>(dialog->Page(CDlgConfigMain::PageSchedule));
        ASSERT_TRUE(schedule);
        host.messages.clear();
    }

    void TearDown() override
    {
        dialog.reset();
        GetConfigApp().m_pDvrWnd = nullptr;
        SettingsFixture::TearDown();
    }

    FakeHost host;
    std::unique_ptr<CDlgConfigMain> dialog;
    CSetupScheduleDlg* schedule = nullptr;
};

TEST_F(ScheduleInMainDialogTest, WithoutAFileNothingChangesAndNothingIsWritten)
{
    dialog->ShowPage(CDlgConfigMain::PageSpecialDay);
    // Merely showing the other page stages nothing on the schedule page.
    EXPECT_EQ(schedule->CountPendingChanges(), 0);
    dialog->OnApply();
    EXPECT_FALSE(QFile::exists(PathInBase("config/Schedule.dat")));
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 10).isEmpty());
    EXPECT_TRUE(prompter->Texts().isEmpty());
}

TEST_F(ScheduleInMainDialogTest, OneHourOfMondayIsTheOneChangeApplied)
{
    GridDriver drive(schedule->Grid(), GridDriver::BodyCells);
    // With multi-select off, a day box shows only its own day, so this switches the grid to Monday
    // and the stamped cell is Monday's.
    QTest::mouseClick(schedule->findChild<QCheckBox*>("monCheck"), Qt::LeftButton);
    drive.Click(0, 0);
    QTest::mouseClick(schedule->findChild<QPushButton*>("continuousButton"), Qt::LeftButton);
    EXPECT_EQ(schedule->CountPendingChanges(), 1);

    dialog->OnApply();
    // Without a file every cell starts as motion ('M'), so the written week is all 'M' except
    // camera 0, hour 0 of day 1, Monday.
    QByteArray expected(CScheduleTable::kSize, 'M');
    expected[CScheduleTable::Offset(1, 0, 0)] = 'C';
    EXPECT_EQ(ReadFile("config/Schedule.dat"), expected);
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 10).size(), 1);
    // The single prompt after the write is the S010002 language text.
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
    EXPECT_EQ(schedule->CountPendingChanges(), 0);
}

TEST_F(ScheduleInMainDialogTest, AnAddedSpecialDayIsStoredOnApply)
{
    dialog->ShowPage(CDlgConfigMain::PageSpecialDay);
    auto* special = qobject_cast<CSetupSpecialDayDlg*>(dialog->Page(CDlgConfigMain::PageSpecialDay));
    ASSERT_TRUE(special);
    special->findChild<QDateEdit*>("datePicker")->setDate(QDate(2026, 12, 25));
    QTest::mouseClick(special->findChild<QPushButton*>("addButton"), Qt::LeftButton);
    EXPECT_EQ(special->CountPendingChanges(), 1);

    dialog->OnApply();
    // A new special day is stored as a whole plan of 'C' bytes under its date, and no temporary
    // file is left behind.
    EXPECT_EQ(ReadFile("Specialday/2026-12-25.ss"), QByteArray(CSpecialDayStore::kPlanSize, 'C'));
    EXPECT_FALSE(QFile::exists(PathInBase("Specialday/2026-12-25.tmp")));
    EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 10).size(), 1);
    EXPECT_EQ(special->CountPendingChanges(), 0);
    EXPECT_FALSE(QFile::exists(PathInBase("config/Schedule.dat"))) << "the week was not touched";
}

// Every control of both pages has a name for assistive technology and is
// reached with Tab; the grid's cells are reached through the view.
TEST_F(ScheduleInMainDialogTest, EveryControlHasANameAndIsReachedByKeyboard)
{
    dialog->ShowPage(CDlgConfigMain::PageSpecialDay);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    for (int index : {CDlgConfigMain::PageSchedule, CDlgConfigMain::PageSpecialDay}) {
        dialog->ShowPage(index);
        CSetupPage* page = dialog->Page(index);
        std::set<QWidget*> controls;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            const bool interactive = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w)
                                     || qobject_cast<QAbstractSpinBox*>(w);
            if (!interactive || !w->isVisible() || w->parentWidget()->inherits("QTableView"))
                continue;  // the table's corner belongs to the grid
            controls.insert(w);
            const QString name = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
            EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
        }
        // At least eight controls must be found, so a page whose widgets were not picked up cannot
        // pass with an empty set.
        ASSERT_GE(controls.size(), 8u);

        // Tab from the first control around the page's chain.
        std::set<QWidget*> reached;
        // Starting from the control with the smallest object name makes the walk the same on every
        // run.
        QWidget* first = *std::min_element(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
            return a->objectName() < b->objectName();
        });
        first->setFocus(Qt::TabFocusReason);
        // Sixty Tab presses bound the walk. Focus that lands inside a control, such as a spin
        // box's line edit, is credited to that control by walking up the parents.
        for (int step = 0; step < 60; ++step) {
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
                if (controls.count(w)) {
                    reached.insert(w);
                    break;
                }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* w : controls)
            EXPECT_TRUE(reached.count(w)) << w->objectName().toStdString() << " not reached with Tab";

        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(
            index == CDlgConfigMain::PageSchedule ? static_cast<QWidget*>(schedule->Grid())
                                                  : page->findChild<QWidget*>("planGrid"));
        ASSERT_TRUE(table && table->tableInterface());
        // The accessible table covers only the body, 16 cameras by 24 hours without the heading
        // row and column, and each cell's name is one character long.
        EXPECT_EQ(table->tableInterface()->rowCount(), 16);
        EXPECT_EQ(table->tableInterface()->columnCount(), 24);
        QAccessibleInterface* cell = table->tableInterface()->cellAt(0, 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name).size(), 1);
    }
}

} // namespace
