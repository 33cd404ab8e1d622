/*
 * Tests how the setup window tracks staged changes across its real pages. Values are put in force
 * with Preset or staged with Stage, and the tests then check that each page shows the store again
 * after ReloadSettings or DropChange. The review and import dialogs are driven through the
 * fixture's prompter: a queued handler receives each opened CPendingChangesDlg, reads its table,
 * presses its buttons and returns an int that becomes the dialog's result. The changes button's
 * caption carries the pending count, so tests read it after UpdateChangeCount, a drop or OnApply.
 */
#include "camerapagefixture.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "entry/pagetable.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/gridschedulesetup.h"
#include "pages/events/gridcontrolsetup.h"
#include "pages/events/gridsensorsetup.h"
#include "pages/users/griduserlist.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/pendingchangesdlg.h"
#include "setupwnd/setuppage.h"
#include "store/scheduletable.h"
#include "store/settingcatalogue.h"
#include "store/specialdaystore.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

using Kind = PendingChange::Kind;
using Main = CDlgConfigMain;

// User-database keys taken from the catalogue rows, so tests that read or write a user's password
// or group need not spell the codes.
const QString kPassword = QString::fromLatin1(Setting::UserPassword.code);
const QString kGroup = QString::fromLatin1(Setting::UserGroup.code);

// Names one catalogue setting at one index, which is how DropChange and ConfirmImport tell setting
// changes apart; before and after stay empty unless the caller fills them.
PendingChange SettingChange(const SettingRow& row, int index)
{
    PendingChange change;
    change.code = QLatin1String(row.code);
    change.index = index;
    return change;
}

// Collects one row's cell texts left to right, so a review row compares as a list such as
// {"System", "Site name", "", "Depot", "Store"}; every cell must hold an item.
QStringList RowOf(const QTableWidget* table, int row)
{
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        cells << table->item(row, column)->text();
    return cells;
}

// The setup window with every real page, over a recorder of 16 cameras,
// sensors and controls.
class PendingChangesTest : public CameraPageFixture
{
public:
    void SetUp() override
    {
        CameraPageFixture::SetUp();
        // Set here, before any test calls Open, so every page the dialog builds sees this hardware
        // info.
        GetConfigApp().m_HwInfo.videoStandard = 2;
    }
    void TearDown() override
    {
        // The dialog and its pages are destroyed before the fixture's own teardown runs.
        dialog.reset();
        CameraPageFixture::TearDown();
    }

    Main& Open()
    {
        // Each call builds a fresh dialog from the default page factories; assigning to the
        // unique_ptr destroys any dialog opened before.
        dialog = std::make_unique<Main>(nullptr, DefaultPageFactories());
        dialog->show();
        return *dialog;
    }
    template <typename T>
    T* Child(int page, const char* name = nullptr) const
    {
        // Without a name this returns the first child of type T under that page; the result is
        // null if none matches.
        return dialog->Page(page)->findChild<T*>(name ? QString::fromLatin1(name) : QString());
    }
    // Found by object name; its text is the only place the tests read the pending count from.
    QPushButton* ChangesButton() const { return dialog->findChild<QPushButton*>(QStringLiteral("changesButton")); }

    std::unique_ptr<Main> dialog;
};

// After a change is unstaged, or one is staged from outside the page, the
// page shows what the store holds, without being made again.
TEST_F(PendingChangesTest, EveryPageShowsTheStoreAgain)
{
    using Shown = std::function<QString(PendingChangesTest&)>;
    // One page and one setting: the value put in force, the value staged over it, and a reader for
    // what the page shows.
    struct Case
    {
        int page;
        // Refers to the catalogue row itself, so its code and name come from the catalogue.
        const SettingRow& row;
        int index;
        const char* inForce;
        const char* staged;
        Shown shown;
    };
    const Case cases[] = {
        {Main::PageCamera, Setting::CameraPosition, 0, "Gate", "Yard",
         [](PendingChangesTest& t) { return t.Child<QLineEdit>(Main::PageCamera, "titleEdit")->text(); }},
        {Main::PageFrame, Setting::PostAlarm, 3, "5", "9",
         [](PendingChangesTest& t) { return t.Child<CGridFrameSetup>(Main::PageFrame)->Text(3, CGridFrameSetup::ColPostAlarm); }},
        {Main::PageMotion, Setting::MotionTrackingMoveTime, 0, "70", "90",
         [](PendingChangesTest& t) { return t.Child<QLineEdit>(Main::PageMotion, "moveTimeEdit")->text(); }},
        {Main::PageSensor, Setting::SensorPosition, 2, "Door", "Window",
         [](PendingChangesTest& t) { return t.Child<CGridSensorSetup>(Main::PageSensor)->Text(2, CGridSensorSetup::ColPosition); }},
        {Main::PageControl, Setting::ControlPosition, 1, "Siren", "Lamp",
         [](PendingChangesTest& t) { return t.Child<CGridControlSetup>(Main::PageControl)->Text(1, CGridControlSetup::ColPosition); }},
        {Main::PageSystem, Setting::SiteName, 0, "Depot", "Store",
         [](PendingChangesTest& t) { return t.Child<QLineEdit>(Main::PageSystem, "siteNameEdit")->text(); }},
        {Main::PageNetwork, Setting::RemotePort, 0, "7001", "7002",
         [](PendingChangesTest& t) { return t.Child<QLineEdit>(Main::PageNetwork, "remotePortEdit")->text(); }},
    };
    // Every case runs the same steps: preset, open, stage, reload, drop, then tear the dialog
    // down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.name);
        // Preset comes before Open so the page reads the in-force value when it is built.
        Preset(c.row.code, c.index, QString::fromLatin1(c.inForce));
        Main& dlg = Open();
        dlg.ShowPage(c.page);
        // An assertion, because every later check is measured against this first value.
        ASSERT_EQ(c.shown(*this), QLatin1String(c.inForce));
        // Another edit pending elsewhere stays through both steps.
        Stage(Setting::SiteLocation.code, 0, QStringLiteral("North"));

        // Staged from outside the page, so the page shows the old value until ReloadSettings is
        // called.
        Stage(c.row.code, c.index, QString::fromLatin1(c.staged));
        dlg.Page(c.page)->ReloadSettings();
        EXPECT_EQ(c.shown(*this), QLatin1String(c.staged));

        // The change is found by code and index alone; true means a staged change was removed, and
        // the page must redraw without another reload.
        ASSERT_TRUE(dlg.DropChange(SettingChange(c.row, c.index)));
        EXPECT_EQ(c.shown(*this), QLatin1String(c.inForce));
        // The page holds no edit that would stage the dropped value again.
        for (const PendingChange& left : dlg.PendingChanges(true))
            EXPECT_NE(left.code, QLatin1String(c.row.code));
        // The unrelated SiteLocation stage survives, so DropChange removes only the change it
        // names.
        EXPECT_EQ(Stored(Setting::SiteLocation.code), "North");
        // Destroying the dialog and clearing modified data gives the next case an empty store and
        // freshly built pages.
        dialog.reset();
        GetConfigApp().m_ConfigDB.ResetModData();
    }
}

// Schedules, special days and users are kept in their own stores rather than as setting rows; each
// is staged from outside, reloaded, then dropped.
TEST_F(PendingChangesTest, FilePagesAndUsersShowTheStoreAgain)
{
    CUserDatabase& users = GetConfigApp().m_UserDB;
    users.SaveModData(kGroup, QStringLiteral("ann"), QStringLiteral("0"));
    // Applying puts "ann" in force, so the user page starts with one user.
    ASSERT_TRUE(users.AppayAll());
    // One stored special-day plan of the full plan size, present before the dialog opens.
    WriteFile(QStringLiteral("Specialday/2026-05-01.ss"), QByteArray(CSpecialDayStore::kPlanSize, 'M'));
    Main& dlg = Open();
    // Showing each page once builds and loads it before the staged stores are touched.
    for (int page : {Main::PageSchedule, Main::PageSpecialDay, Main::PageUser})
        dlg.ShowPage(page);

    CScheduleTable* table = dlg.Page(Main::PageSchedule)->StagedSchedule();
    auto* scheduleGrid = Child<CGridScheduleSetup>(Main::PageSchedule);
    // Kept so the grid can be compared after every day's change has been dropped.
    const QByteArray before = scheduleGrid->Letters();
    // Writes 'N' at position 0, 0 of every day, which appears as the grid's first letter.
    for (int d = 0; d < CScheduleTable::kDays; ++d)
        table->Set(d, 0, 0, 'N');
    dlg.Page(Main::PageSchedule)->ReloadSettings();
    EXPECT_EQ(scheduleGrid->Letters().at(0), 'N');
    // Schedule changes are dropped one day at a time, with the day as the index; only after all
    // kDays drops does the grid match the letters taken before.
    for (int d = 0; d < CScheduleTable::kDays; ++d) {
        PendingChange change;
        change.kind = Kind::ScheduleDay;
        change.index = d;
        dlg.DropChange(change);
    }
    EXPECT_EQ(scheduleGrid->Letters(), before);

    CSpecialDayStore* days = dlg.Page(Main::PageSpecialDay)->StagedSpecialDays();
    auto* dayList = Child<QListWidget>(Main::PageSpecialDay, "dayList");
    // Staging a new day and marking the stored one deleted leaves the list with just the new day.
    ASSERT_TRUE(days->Stage(QStringLiteral("2026-06-01"), QByteArray(CSpecialDayStore::kPlanSize, 'C')));
    ASSERT_TRUE(days->MarkDeleted(QStringLiteral("2026-05-01")));
    dlg.Page(Main::PageSpecialDay)->ReloadSettings();
    ASSERT_EQ(dayList->count(), 1);
    EXPECT_EQ(dayList->item(0)->text(), "2026-06-01");
    PendingChange deleted;
    deleted.kind = Kind::SpecialDayDeleted;
    deleted.key = QStringLiteral("2026-05-01");
    // A day deletion is found by its key; dropping it brings the stored day back, listed first.
    ASSERT_TRUE(dlg.DropChange(deleted));
    ASSERT_EQ(dayList->count(), 2);
    EXPECT_EQ(dayList->item(0)->text(), "2026-05-01");

    auto* userGrid = Child<CGridUserlist>(Main::PageUser);
    // Staged without applying, so the reloaded page shows two users, and dropping the addition by
    // its key leaves one.
    users.SaveModData(kGroup, QStringLiteral("ben"), QStringLiteral("1"));
    dlg.Page(Main::PageUser)->ReloadSettings();
    EXPECT_EQ(userGrid->UserCount(), 2);
    PendingChange added;
    added.kind = Kind::UserAdded;
    added.key = QStringLiteral("ben");
    ASSERT_TRUE(dlg.DropChange(added));
    EXPECT_EQ(userGrid->UserCount(), 1);
}

// The review after edits on several pages: one row per change, values as
// stored, a password only as changed; a dropped change leaves the store and
// the page, the others stay, and the count on the button follows.
TEST_F(PendingChangesTest, TheReviewListsEveryPagesChangesAndDropsTheChosenOne)
{
    // Two users in force, each with a group and a password, so the review can show a removal and a
    // password change.
    CUserDatabase& users = GetConfigApp().m_UserDB;
    for (const char* id : {"ann", "bob"}) {
        users.SaveModData(kGroup, QLatin1String(id), QStringLiteral("1"));
        users.SaveModData(kPassword, QLatin1String(id), QStringLiteral("pw"));
    }
    ASSERT_TRUE(users.AppayAll());
    // In force beforehand, so the site name's row has "Depot" as its before value.
    Preset(Setting::SiteName.code, 0, QStringLiteral("Depot"));
    WriteFile(QStringLiteral("Specialday/2026-05-01.ss"), QByteArray(CSpecialDayStore::kPlanSize, 'M'));
    Main& dlg = Open();
    // With nothing staged the caption carries no count.
    EXPECT_EQ(ChangesButton()->text(), QString::fromUtf8("Changes\u2026"));

    // Edits as the operator makes them: in the controls, flushed by the count.
    Child<QLineEdit>(Main::PageCamera, "titleEdit")->setText(QStringLiteral("Gate"));
    dlg.ShowPage(Main::PageSensor);
    // Row 1 of the sensor grid is sensor 2, whose stored type the review shows as "NO".
    Child<CGridSensorSetup>(Main::PageSensor)->SetBodyText(1, CGridSensorSetup::ColType, QStringLiteral("NC"));
    dlg.ShowPage(Main::PageSystem);
    Child<QLineEdit>(Main::PageSystem, "siteNameEdit")->setText(QStringLiteral("Store"));
    dlg.ShowPage(Main::PageSchedule);
    // The review names day 2 as "Tue" and counts this one changed letter as "1 hours changed".
    dlg.Page(Main::PageSchedule)->StagedSchedule()->Set(2, 0, 5, 'N');
    dlg.ShowPage(Main::PageSpecialDay);
    CSpecialDayStore* days = dlg.Page(Main::PageSpecialDay)->StagedSpecialDays();
    ASSERT_TRUE(days->Stage(QStringLiteral("2026-06-01"), QByteArray(CSpecialDayStore::kPlanSize, 'C')));
    ASSERT_TRUE(days->MarkDeleted(QStringLiteral("2026-05-01")));
    dlg.ShowPage(Main::PageUser);
    users.SaveModData(kGroup, QStringLiteral("cat"), QStringLiteral("0"));
    users.SaveModData(kPassword, QStringLiteral("ann"), QStringLiteral("new secret"));
    ASSERT_TRUE(users.DeleteUser(QStringLiteral("bob")));
    // The stored password value is read back so every review row can be checked not to contain it.
    const QString hash = users.GetModData(kPassword, QStringLiteral("ann"));
    // Counting flushes the text typed into the camera title and site name into the store; nine
    // changes in all, one per expected row.
    dlg.UpdateChangeCount();
    EXPECT_EQ(ChangesButton()->text(), QString::fromUtf8("Changes (9)\u2026"));

    // Columns are page, setting, item, before and after; rows come in this page order.
    const QList<QStringList> expected = {
        {"Camera", "Camera position", "Cam 1", "", "Gate"},
        {"Sensor", "Sensor type", "Sensor 2", "NO", "NC"},
        {"System", "Site name", "", "Depot", "Store"},
        {"Schedule", "Recording schedule", "Tue", "", "1 hours changed"},
        {"Special day", "Special day plan", "2026-05-01", "Stored plan", "(deleted)"},
        {"Special day", "Special day plan", "2026-06-01", "(none)", "New plan"},
        {"User", "User", "cat", "(none)", "(added)"},
        {"User", "password", "ann", "", "(changed)"},
        {"User", "User", "bob", "bob", "(removed)"},
    };
    bool ran = false;
    // Queued before the click: when the review opens, this handler gets it, and the int it returns
    // stands as the dialog's result.
    prompter->dialogHandlers.push_back([&](QDialog* opened) {
        ran = true;
        auto* review = qobject_cast<CPendingChangesDlg*>(opened);
        EXPECT_NE(review, nullptr);
        // Returns at once if the opened dialog is of another type, so nothing is read through a
        // null pointer.
        if (!review)
            return int(QDialog::Rejected);
        QTableWidget* table = review->Table();
        QList<QStringList> rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows << RowOf(table, row);
        EXPECT_EQ(rows, expected);
        for (const QStringList& row : rows)
            EXPECT_FALSE(row.join(u'|').contains(hash)) << row.join(u'|').toStdString();
        // The stage button belongs to the import preview; in the review it stays hidden.
        EXPECT_FALSE(review->findChild<QPushButton*>(QStringLiteral("stageButton"))->isVisible());

        // Drop the site name with the keyboard: select its row, press Delete.
        int site = -1;
        // Found by its setting column, not by a fixed row number, so the row order can change
        // without breaking the test.
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 1)->text() == QLatin1String("Site name"))
                site = row;
        EXPECT_GE(site, 0);
        // The drop acts on the selected row, so the table gets focus and a selection before Delete
        // is pressed.
        table->setFocus();
        table->selectRow(site);
        QTest::keyClick(table, Qt::Key_Delete);
        EXPECT_EQ(table->rowCount(), int(expected.size()) - 1);
        // The dialog counts what was dropped while it was open.
        EXPECT_EQ(review->DroppedCount(), 1);
        QTest::mouseClick(review->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
        return review->result();
    });
    QTest::mouseClick(ChangesButton(), Qt::LeftButton);
    ASSERT_TRUE(ran);
    // Dropping restores both the store and the page's edit to "Depot", while the camera title
    // stays staged.
    EXPECT_EQ(Stored(Setting::SiteName.code), "Depot");
    EXPECT_EQ(Child<QLineEdit>(Main::PageSystem, "siteNameEdit")->text(), "Depot");
    EXPECT_EQ(Stored(Setting::CameraPosition.code), "Gate");
    EXPECT_EQ(ChangesButton()->text(), QString::fromUtf8("Changes (8)\u2026"));

    // Apply takes the rest; nothing is left to count.
    dlg.OnApply();
    EXPECT_EQ(ChangesButton()->text(), QString::fromUtf8("Changes\u2026"));
    EXPECT_EQ(Stored(Setting::SensorType.code, 1), "NC");
}

// Values read as the pages show them: a check box as On or Off, whether a
// camera is used as Yes or No, a camera's motion areas by their number,
// rights by their names, hidden cameras by camera, a group by its caption.
// The import preview reads them the same way.
TEST_F(PendingChangesTest, ValuesReadAsThePagesShowThem)
{
    // One area text used for several motion-area settings; two are in force for camera 2 (index
    // 1), so a third staged makes "2 areas" become "3 areas".
    const QString area = QStringLiteral("100062436272050031218136");
    Preset(Setting::MotionRect1.code, 1, area);
    Preset(Setting::MotionRect2.code, 1, area);
    CUserDatabase& users = GetConfigApp().m_UserDB;
    users.SaveModData(kGroup, QStringLiteral("guard"), QStringLiteral("Users"));
    users.SaveModData(Setting::UserPermission.code, QStringLiteral("guard"), QStringLiteral("0003"));
    ASSERT_TRUE(users.AppayAll());
    Open();  // its camera page drops what was staged before
    // Staged after Open, so they are still pending when the review opens.
    Stage(Setting::SmtpRequireTls.code, 0, QStringLiteral("0"));
    // Index 2 is the third camera, shown as "Cam 3".
    Stage(Setting::UseCamera.code, 2, QStringLiteral("0"));
    Stage(Setting::MotionRect3.code, 1, area);
    // These overwrite the applied group and permissions, and add a hidden-camera mask that had no
    // stored value.
    users.SaveModData(kGroup, QStringLiteral("guard"), QStringLiteral("Administrators"));
    users.SaveModData(Setting::UserPermission.code, QStringLiteral("guard"), QStringLiteral("0091"));
    users.SaveModData(Setting::HiddenCameraMask.code, QStringLiteral("guard"), QStringLiteral("0012000000000000"));

    const QList<QStringList> expected = {
        {"Recording", "Use camera", "Cam 3", "Yes", "No"},
        {"Motion", "Motion areas", "Cam 2", "2 areas", "3 areas"},
        {"System", "SMTP require TLS", "", "On", "Off"},
        {"User", "user group", "guard", "User", "Administrator"},
        {"User", "permission", "guard", "Search, Only search today", "Search, Pan/Tilt, Access to log"},
        {"User", "Hidden cammask", "guard", "", "Cam 2, Cam 5"},
    };
    bool ran = false;
    prompter->dialogHandlers.push_back([&](QDialog* opened) {
        ran = true;
        QTableWidget* table = qobject_cast<CPendingChangesDlg*>(opened)->Table();
        QList<QStringList> rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows << RowOf(table, row);
        // Rows are checked by membership and count, so the test does not depend on their order.
        for (const QStringList& row : expected)
            EXPECT_TRUE(rows.contains(row)) << row.join(u'|').toStdString();
        EXPECT_EQ(rows.size(), expected.size());
        // The camera's areas drop as one.
        const int areas = int(rows.indexOf(expected[1]));
        EXPECT_GE(areas, 0);
        table->selectRow(areas);
        QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("dropButton")), Qt::LeftButton);
        EXPECT_EQ(table->rowCount(), int(expected.size()) - 1);
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(ChangesButton(), Qt::LeftButton);
    ASSERT_TRUE(ran);
    // The staged third area is gone, so nothing is staged for it any more.
    EXPECT_EQ(Stored(Setting::MotionRect3.code, 1), kNone);

    // An import preview built by hand. The area change has no before value, yet its row still
    // reads "2 areas", the areas camera 2 holds in force.
    PendingChange tls = SettingChange(Setting::SmtpRequireTls, 0);
    tls.before = QStringLiteral("1");
    tls.after = QStringLiteral("0");
    PendingChange areaChange = SettingChange(Setting::MotionRect4, 1);
    areaChange.after = area;
    prompter->dialogHandlers.push_back([&](QDialog* opened) {
        const QTableWidget* table = qobject_cast<CPendingChangesDlg*>(opened)->Table();
        EXPECT_EQ(table->rowCount(), 2);
        EXPECT_EQ(RowOf(table, 0).mid(1), (QStringList{"SMTP require TLS", "", "On", "Off"}));
        EXPECT_EQ(RowOf(table, 1).mid(1), (QStringList{"Motion areas", "Cam 2", "2 areas", "3 areas"}));
        return int(QDialog::Rejected);
    });
    // The handler rejects, so ConfirmImport reports that nothing is to be staged.
    EXPECT_FALSE(CPendingChangesDlg::ConfirmImport(nullptr, {tls, areaChange}, {}));
}

// The count follows the operator's edits inside a page after a short pause.
TEST_F(PendingChangesTest, TheCountFollowsEditsInsideAPage)
{
    Open();
    QLineEdit* title = Child<QLineEdit>(Main::PageCamera, "titleEdit");
    title->setFocus();
    // Typed key by key, as an operator would, so the count must come from the page noticing its
    // own edit.
    QTest::keyClicks(title, QStringLiteral("Gate"));
    // QTRY_COMPARE keeps processing events until the caption matches or its timeout runs out,
    // which gives a delayed update time to land.
    QTRY_COMPARE(ChangesButton()->text(), QString::fromUtf8("Changes (1)\u2026"));
}

// The preview shows one change and the notes, hides the drop button, and ConfirmImport returns
// true only when the stage button is pressed.
TEST_F(PendingChangesTest, TheImportPreviewShowsNotesAndAsksWhetherToStage)
{
    PendingChange site = SettingChange(Setting::SiteName, 0);
    site.before = QStringLiteral("Depot");
    site.after = QStringLiteral("Store");
    const QStringList notes = {QStringLiteral("Cam 17 skipped: this recorder has 16 cameras")};
    for (const char* button : {"stageButton", "closeButton"}) {
        SCOPED_TRACE(button);
        // The handler captures button by reference; it runs during the ConfirmImport call in the
        // same iteration, while button still holds that iteration's name.
        prompter->dialogHandlers.push_back([&](QDialog* opened) {
            auto* preview = qobject_cast<CPendingChangesDlg*>(opened);
            EXPECT_EQ(preview->Table()->rowCount(), 1);
            EXPECT_EQ(RowOf(preview->Table(), 0).mid(1), (QStringList{"Site name", "", "Depot", "Store"}));
            EXPECT_FALSE(preview->findChild<QPushButton*>(QStringLiteral("dropButton"))->isVisible());
            // Notes are shown one per line in the dialog's plain text box.
            EXPECT_EQ(preview->findChild<QPlainTextEdit*>()->toPlainText(), notes.join(u'\n'));
            QTest::mouseClick(preview->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
            return preview->result();
        });
        EXPECT_EQ(CPendingChangesDlg::ConfirmImport(nullptr, {site}, notes), QLatin1String(button) == "stageButton");
    }
}

} // namespace
