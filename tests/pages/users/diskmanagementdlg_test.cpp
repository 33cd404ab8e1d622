/*
 * Tests the disk management dialog against fake volumes, a fake disk preparer and a scripted
 * prompter that records each message box and hands back scripted answers. Reset builds seven
 * drives C: to I: of mixed kinds, makes D: and I: the data disks, clears the backup mask and makes
 * D: the recording drive. Each test opens the dialog, clicks rows of the installed or data list or
 * presses buttons. It then compares list rows, labels, the prompter's boxes, what the preparer
 * formatted or emptied, and the data mask written back to the config app.
 */
#include "basefixture.h"
#include "fakediskpreparer.h"
#include "fakevolumes.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "pages/users/diskmanagementdlg.h"
#include "pages/users/hddspacestatic.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Maps a drive letter to its bit in a drive mask, counting A: as bit 0: Bit('D') is 1 << 3 = 8 and
// Bit('I') is 1 << 8 = 256.
constexpr int Bit(char letter)
{
    return 1 << (letter - 'A');
}

// The raw pointers volumes and preparer point into the fakes handed over to SetVolumes and
// SetDiskPreparer, so they hold only until the next Reset or TearDown replaces them.
class DiskManagementDlgTest : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        // Every test starts from the same drives, preparer and masks that table-driven cases
        // restore with Reset.
        Reset();
    }
    // Fresh drives, preparer and masks, for each case of a table.
    void Reset()
    {
        // The dialog goes first, so no open dialog outlives the fakes replaced below.
        dlg.reset();
        prompter->boxes.clear();
        prompter->answers.clear();
        // The raw pointer is taken before the move so the test can still script and read the fake
        // after the fixture owns it.
        auto v = std::make_unique<FakeVolumes>();
        volumes = v.get();
        // The third argument shows as the drive's total in MByte; without SetSpace the dialog
        // shows half of it free, as C: with 100000 total and 50000 free in
        // ClickingADriveShowsItsSpace.
        volumes->AddDrive('C', IVolumes::DriveFixed, 100000);
        volumes->AddDrive('D', IVolumes::DriveFixed, 500000);
        volumes->AddDrive('E', IVolumes::DriveRemovable, 32000);
        volumes->AddDrive('F', IVolumes::DriveCdRom, 700);
        volumes->AddDrive('G', IVolumes::DriveRemote, 2000000);
        volumes->AddDrive('H', IVolumes::DriveNoRootDir, 0);
        volumes->AddDrive('I', IVolumes::DriveFixed, 250000);
        SetVolumes(std::move(v));
        auto p = std::make_unique<FakeDiskPreparer>();
        preparer = p.get();
        SetDiskPreparer(std::move(p));
        CConfigApp& app = GetConfigApp();
        // Data disks D: and I:, a mask of 8 | 256 = 264.
        app.m_nDataHddMask = Bit('D') | Bit('I');
        app.m_nBackupHddMask = 0;
        // The current drive counts from A: as 0, so 3 is D:, which the data list marks with
        // "[Recording]".
        app.m_nCurrentDrive = 3;
    }
    void TearDown() override
    {
        // Same order as in Reset: the dialog is destroyed while the fakes it may use still exist.
        dlg.reset();
        SetVolumes(nullptr);
        SetDiskPreparer(nullptr);
        BaseFixture::TearDown();
    }

    void Open()
    {
        dlg = std::make_unique<CDiskManagementDlg>();
        dlg->show();
        // A failed ASSERT in this helper only leaves Open; the calling test goes on with whatever
        // dialog there is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    template <typename T>
    T* Child(const char* name) const
    {
        // Widgets are found by objectName; a missing one is reported with its name and null is
        // returned.
        T* w = dlg->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTreeWidget* List(const char* name) const { return Child<QTreeWidget>(name); }
    // name, type text per row.
    static QStringList Rows(QTreeWidget* list)
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + u' ' + list->topLevelItem(i)->text(1);
        return rows;
    }
    void ClickDrive(const char* listName, const QString& drive)
    {
        QTreeWidget* list = List(listName);
        // Exactly one row must carry the drive name in column 0; the click lands on the centre of
        // that row's rectangle so the dialog reacts as to a user's click.
        const QList<QTreeWidgetItem*> found = list->findItems(drive, Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1) << drive.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    }
    void Press(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }
    QString Text(const char* label) const { return Child<QLabel>(label)->text(); }
    // The data mask as the dialog has written it back to the config app.
    int Mask() const { return GetConfigApp().m_nDataHddMask; }

    FakeVolumes* volumes = nullptr;
    FakeDiskPreparer* preparer = nullptr;
    std::unique_ptr<CDiskManagementDlg> dlg;
};

TEST_F(DiskManagementDlgTest, ListsDrivesByKindAndMarksTheRecordingDrive)
{
    // A current drive of A: to C: stands for D:.
    for (int current : {0, 2, 3}) {
        GetConfigApp().m_nCurrentDrive = current;
        Open();
        // F:, the CD-ROM, is not listed, and D: and I: appear only among the data disks, not among
        // the installed ones.
        EXPECT_EQ(Rows(List("installedList")),
                  QStringList({"C: Fixed disk", "E: Removable disk", "G: Network drive", "H: Not mounted"}));
        EXPECT_EQ(Rows(List("dataList")), QStringList({"D: Fixed disk[Recording]", "I: Fixed disk"}));
        // With a backup mask of zero, the backup list and its buttons stay hidden.
        EXPECT_FALSE(List("backupList")->isVisible());
        EXPECT_FALSE(Child<QPushButton>("connectButton")->isVisible());
        EXPECT_FALSE(Child<QPushButton>("backupAddButton")->isVisible());
        // Before any click the volume label already shows C:\.
        EXPECT_EQ(Text("driveVolumeValue"), "C:\\");
        EXPECT_TRUE(prompter->boxes.isEmpty());
    }
}

// The space shown follows the clicked row in either list, and eject is offered only for a
// removable drive that is not recording.
TEST_F(DiskManagementDlgTest, ClickingADriveShowsItsSpace)
{
    // Both figures are bytes: 32000 << 20 is 32000 MiB, shown as "32000 MByte".
    volumes->SetSpace('E', quint64(32000) << 20, quint64(8000) << 20);
    GetConfigApp().m_nCurrentDrive = 4;  // E: records, but is no data disk here
    Open();
    struct Case { const char* list; const char* drive; const char* total; const char* free; bool eject; };
    // E: is removable yet gets no eject, since current drive 4 makes it the recording drive.
    const Case cases[] = {
        {"installedList", "E:", "   32000 MByte", "   8000 MByte", false},
        {"installedList", "C:", "   100000 MByte", "   50000 MByte", false},
        {"dataList", "I:", "   250000 MByte", "   125000 MByte", false},
    };
    for (const Case& c : cases) {
        ClickDrive(c.list, c.drive);
        EXPECT_EQ(Text("totalValue"), c.total) << c.drive;
        EXPECT_EQ(Text("freeValue"), c.free) << c.drive;
        EXPECT_EQ(Text("driveVolumeValue"), QString(c.drive) + "\\");
        EXPECT_EQ(Child<QPushButton>("ejectButton")->isEnabled(), c.eject) << c.drive;
    }
    // The current drive is changed after Open; the next click on E: sees D: as the recording drive
    // and so enables eject.
    GetConfigApp().m_nCurrentDrive = 3;
    ClickDrive("installedList", "E:");
    EXPECT_TRUE(Child<QPushButton>("ejectButton")->isEnabled()) << "a removable drive that does not record";
    // The chart's caption is the type text of the clicked drive.
    EXPECT_EQ(dlg->Chart()->m_strCaption, "Removable disk");

    // Empty space: no eject, the status stays.
    QTreeWidget* list = List("installedList");
    // Relies on the rows ending above this point, 5 px above the viewport's bottom, so the click
    // hits no item.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 5));
    EXPECT_FALSE(Child<QPushButton>("ejectButton")->isEnabled());
    EXPECT_EQ(Text("driveVolumeValue"), "E:\\");
    EXPECT_EQ(Text("totalValue"), "   32000 MByte");
}

// Pressing add asks first; the kind of drive decides what the preparer does, and its result
// decides the mask and the box that follows.
TEST_F(DiskManagementDlgTest, AddingAsksThenPreparesByKind)
{
    using Result = IDiskPreparer::Result;
    struct Case {
        const char* drive;
        QMessageBox::StandardButton answer;
        Result result;
        QStringList formatted, emptied;
        int mask;
        QStringList texts;  // every box after the question
    };
    const QString question = "All data on drive %1: will be erased. Do you want to continue?";
    const int before = Bit('D') | Bit('I');
    // Result fields in order: ok, a failure kind, the failure's text, and the path the drive ended
    // up mounted at.
    const Result done = {true, Result::None, {}, "/media/E"};
    // Removable E: is formatted and network G: only emptied, both without a further box for G:;
    // unmounted H: is asked about yet left out of the mask. Every failed format still adds E: with
    // a warning.
    const Case cases[] = {
        {"E:", QMessageBox::No, done, {}, {}, before, {}},
        {"E:", QMessageBox::Yes, done, {"/media/E"}, {}, before | Bit('E'), {"The drive has been prepared."}},
        // The disk service mounted it elsewhere: the operator learns where.
        {"E:", QMessageBox::Yes, {true, Result::None, {}, "/media/op/DVRDATA"}, {"/media/E"}, {}, before | Bit('E'),
         {"The drive has been prepared.\nThe drive is now mounted at /media/op/DVRDATA."}},
        // The drive serves even when its format failed; polkit's refusal is said in the service's words.
        {"E:", QMessageBox::Yes, {false, Result::None, {}, {}}, {"/media/E"}, {}, before | Bit('E'),
         {"The drive could not be formatted."}},
        {"E:", QMessageBox::Yes, {false, Result::Said, "Not authorized to perform operation", {}}, {"/media/E"}, {},
         before | Bit('E'), {"The drive could not be formatted.\nReason: Not authorized to perform operation"}},
        {"E:", QMessageBox::Yes, {false, Result::UnknownDevice, "/dev/sdx1", {}}, {"/media/E"}, {}, before | Bit('E'),
         {"The drive could not be formatted.\nThe disk service does not know the device /dev/sdx1."}},
        {"E:", QMessageBox::Yes, {false, Result::NoFormatter, {}, {}}, {"/media/E"}, {}, before | Bit('E'),
         {"The drive could not be formatted.\nThe disk service (udisks2) is not running; without it only root can "
          "format drives."}},
        {"G:", QMessageBox::Yes, done, {}, {"/media/G"}, before | Bit('G'), {}},
        {"H:", QMessageBox::Yes, done, {}, {}, before, {}},
    };
    for (const Case& c : cases) {
        // Reset per case so the mask and the preparer's records start fresh.
        Reset();
        preparer->answer = c.result;
        Open();
        ClickDrive("installedList", c.drive);
        // The scripted answer goes to the question box.
        prompter->answers = {c.answer};
        Press("addButton");
        ASSERT_FALSE(prompter->boxes.isEmpty()) << c.drive;
        // The question is always box 0 and names the drive by its letter alone.
        EXPECT_EQ(prompter->boxes[0].text, question.arg(c.drive[0]));
        EXPECT_EQ(prompter->boxes[0].caption, "Disk management");
        // Boxes after the question are the result messages, none when the answer was No.
        EXPECT_EQ(prompter->Texts().mid(1), c.texts) << c.drive;
        if (!c.texts.isEmpty()) {
            // The last box warns on a failed result and informs on success.
            EXPECT_EQ(prompter->boxes.constLast().icon, c.result.ok ? QMessageBox::Information : QMessageBox::Warning)
                << c.texts.constLast().toStdString();
        }
        EXPECT_EQ(preparer->formatted, c.formatted) << c.drive;
        EXPECT_EQ(preparer->emptied, c.emptied) << c.drive;
        EXPECT_EQ(Mask(), c.mask) << c.drive;
        // The drive shows in the data list exactly when the mask gained it.
        EXPECT_EQ(List("dataList")->findItems(c.drive, Qt::MatchExactly).size(), c.mask != before ? 1 : 0);
    }
}

// The steps the preparer reports show one by one in a progress label and bar, and while the work
// runs the dialog keeps painting but refuses to close or be used.
TEST_F(DiskManagementDlgTest, ShowsEachStepWhileItWorksAndCannotBeClosedMeanwhile)
{
    using Step = IDiskPreparer::Step;
    struct Case { const char* drive; QList<Step> steps; QStringList shown; };
    const Case cases[] = {
        {"E:", {Step::Unmounting, Step::Formatting, Step::Mounting},
         {"Unmounting the drive...", "Formatting the drive...", "Mounting the drive..."}},
        {"G:", {Step::Emptying}, {"Emptying the drive..."}},
    };
    for (const Case& c : cases) {
        Reset();
        Open();
        // Each step waits until the dialog has shown it, so what is seen is
        // what the dialog does while the work runs.
        QSemaphore seen;
        // tryAcquire blocks the thread that runs during; only the timer below releases it, so the
        // test passes only if the dialog's event loop keeps running while the work runs. A failed
        // ASSERT ends just this callback.
        preparer->during = [&](const IDiskPreparer::Progress& progress) {
            for (Step step : c.steps) {
                progress(step);
                ASSERT_TRUE(seen.tryAcquire(1, 10000)) << "the step was not shown";
            }
        };
        QStringList shown;
        bool everyControlOff = true;
        bool stayed = true;
        QLabel* label = Child<QLabel>("progressLabel");
        QProgressBar* bar = Child<QProgressBar>("progressBar");
        auto watch = std::make_unique<QTimer>();
        watch->setInterval(5);
        // The dialog is the context object, so the lambda runs on the GUI thread every 5 ms.
        QObject::connect(watch.get(), &QTimer::timeout, dlg.get(), [&] {
            // Empty and unchanged label texts are skipped so each step is recorded once.
            if (label->text().isEmpty() || (!shown.isEmpty() && shown.last() == label->text()))
                return;
            shown << label->text();
            // The bar's accessible name follows the label, so an assistive reader hears the step
            // too.
            EXPECT_EQ(bar->accessibleName(), label->text());
            EXPECT_TRUE(bar->isVisible());
            for (QWidget* w : dlg->findChildren<QWidget*>()) {
                if ((qobject_cast<QPushButton*>(w) || qobject_cast<QTreeWidget*>(w)) && w->isEnabled())
                    everyControlOff = false;
            }
            // Both ways of closing are tried; stayed records whether the dialog was still visible
            // afterwards.
            dlg->reject();
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
            stayed = stayed && dlg->isVisible();
            // It still paints: a picture of it can be taken.
            EXPECT_FALSE(dlg->grab().isNull());
            seen.release();
        });
        watch->start();
        ClickDrive("installedList", c.drive);
        prompter->answers = {QMessageBox::Yes};
        Press("addButton");
        // Destroying the timer stops its callbacks before the checks read shown, everyControlOff
        // and stayed.
        watch.reset();
        EXPECT_EQ(shown, c.shown) << c.drive;
        EXPECT_TRUE(everyControlOff) << c.drive;
        EXPECT_TRUE(stayed) << c.drive;
        // Afterwards the row is blank and the controls work again.
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(label->text().isEmpty());
        EXPECT_TRUE(Child<QPushButton>("closeButton")->isEnabled());
        EXPECT_TRUE(List("installedList")->isEnabled());
        EXPECT_TRUE(dlg->isVisible());
    }
}

// After preparing, the dialog reads the drive's space again instead of keeping the figures shown
// before.
TEST_F(DiskManagementDlgTest, ThePreparedDrivesFiguresAreShownAfterwards)
{
    for (const char* drive : {"E:", "G:"}) {
        Reset();
        volumes->SetSpace(drive[0], quint64(32000) << 20, quint64(8000) << 20);
        Open();
        ClickDrive("installedList", drive);
        ASSERT_EQ(Text("freeValue"), "   8000 MByte");
        // As the preparation leaves it.
        volumes->SetSpace(drive[0], quint64(32000) << 20, quint64(31000) << 20);
        prompter->answers = {QMessageBox::Yes};
        Press("addButton");
        // The same drive stays selected after the preparation.
        EXPECT_EQ(Text("driveVolumeValue"), QString(drive) + "\\");
        EXPECT_EQ(Text("freeValue"), "   31000 MByte") << drive;
    }
}

// A drive the preparer refuses is dropped from the data disks without a question and is never
// offered for formatting.
TEST_F(DiskManagementDlgTest, TheSystemDiskIsNeverOffered)
{
    // The fake preparer refuses the mount path /media/E, which the dialog takes as the system
    // disk.
    preparer->refused = {"/media/E"};
    GetConfigApp().m_nDataHddMask |= Bit('E');
    Open();
    ClickDrive("dataList", "E:");
    // Removing a refused drive skips the question and formats nothing.
    Press("removeButton");
    EXPECT_TRUE(prompter->boxes.isEmpty()) << "taken off the data disks without a question";
    EXPECT_EQ(Mask(), Bit('D') | Bit('I'));

    ClickDrive("installedList", "E:");
    Press("addButton");
    EXPECT_EQ(prompter->Texts(), QStringList({"Drive E: holds the system and is never prepared."}));
    EXPECT_TRUE(preparer->formatted.isEmpty());
    EXPECT_EQ(Mask(), Bit('D') | Bit('I'));

    // C: never matches at all.
    ClickDrive("installedList", "C:");
    Press("addButton");
    // Still only the earlier system-disk message: C: gets no box at all and the mask stays 264.
    EXPECT_EQ(prompter->boxes.size(), 1);
    EXPECT_EQ(Mask(), Bit('D') | Bit('I'));
}

// Two removals are refused, each with its own message, and nothing is formatted.
TEST_F(DiskManagementDlgTest, RemovingKeepsTheRecordingDriveAndTwoDisks)
{
    GetConfigApp().m_nDataHddMask = Bit('D') | Bit('I');
    Open();
    // D: is the recording drive, since the fixture's current drive is 3.
    ClickDrive("dataList", "D:");
    Press("removeButton");
    // Removing I: would leave D: as the only data disk.
    ClickDrive("dataList", "I:");
    Press("removeButton");
    EXPECT_EQ(prompter->Texts(), QStringList({"The current recording drive cannot be removed.",
                                              "At least two data disks must remain."}));
    EXPECT_EQ(Mask(), Bit('D') | Bit('I'));
    EXPECT_TRUE(preparer->formatted.isEmpty());
}

// Removal drops the drive from the mask whatever the answer; only Yes also formats it.
TEST_F(DiskManagementDlgTest, RemovingAfterNoOrYes)
{
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        Reset();
        // Bits of B: and of drives that are not there go with the removal.
        GetConfigApp().m_nDataHddMask = Bit('B') | Bit('D') | Bit('E') | Bit('I') | Bit('Q');
        Open();
        ClickDrive("dataList", "E:");
        prompter->answers = {answer};
        Press("removeButton");
        // Bit('B') is 2 and Bit('Q') is 1 << 16 = 65536; of 2 | 8 | 16 | 256 | 65536 only 8 | 256
        // = 264 remains.
        EXPECT_EQ(Mask(), Bit('D') | Bit('I'));
        EXPECT_EQ(preparer->formatted, answer == QMessageBox::Yes ? QStringList{"/media/E"} : QStringList{});
        EXPECT_EQ(Rows(List("dataList")), QStringList({"D: Fixed disk[Recording]", "I: Fixed disk"}));
        // The removed drive is back among the installed drives.
        EXPECT_EQ(List("installedList")->findItems("E:", Qt::MatchExactly).size(), 1);
    }
}

// When the preparer cannot format, the dialog says so on opening and adds a drive without
// formatting it.
TEST_F(DiskManagementDlgTest, WithoutAFormatterTheDriveStillServes)
{
    preparer->canFormat = false;
    Open();
    EXPECT_EQ(prompter->Texts(), QStringList({"udisks2 could not be loaded. Drives cannot be formatted."}));
    ClickDrive("installedList", "E:");
    prompter->answers = {QMessageBox::Yes};
    Press("addButton");
    // Box 1 is the opening warning and box 2 the question; no result box follows.
    EXPECT_EQ(prompter->boxes.size(), 2) << "the question, and no result";
    EXPECT_TRUE(preparer->formatted.isEmpty());
    EXPECT_EQ(Mask(), Bit('D') | Bit('E') | Bit('I'));

    // The selection outlives the refill: ">>" asks about E: again.
    prompter->answers = {QMessageBox::No};
    Press("addButton");
    ASSERT_EQ(prompter->boxes.size(), 3);
    // Box 2 is the second question, about E: again.
    EXPECT_TRUE(prompter->boxes[2].text.contains("E:"));
}

// Every visible, focusable button or item view has a name for assistive tools and takes Tab focus.
TEST_F(DiskManagementDlgTest, EveryControlHasANameAndTakesFocus)
{
    Open();
    for (QWidget* w : dlg->findChildren<QWidget*>()) {
        // Labels and hidden or unfocusable widgets are skipped; of the rest, only buttons and item
        // views are checked.
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || qobject_cast<QLabel*>(w))
            continue;
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QAbstractItemView*>(w))
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(w);
        // A button with no accessible name is named by its text.
        const QString name = button && button->accessibleName().isEmpty() ? button->text() : w->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
    }
    EXPECT_EQ(List("installedList")->accessibleName(), "Installed drives");
    EXPECT_EQ(Child<QPushButton>("addButton")->accessibleName(), "Make data disk");

    // The keyboard selects a drive as a click does.
    QTreeWidget* list = List("installedList");
    list->setFocus();
    // Two Down keys select a row, and the totals fill as on a click.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_FALSE(Text("totalValue").isEmpty());
}

// The chart's two bar shares are drawn in their colours inside the dialog.
TEST_F(DiskManagementDlgTest, Picture)
{
    volumes->SetSpace('I', quint64(250000) << 20, quint64(60000) << 20);
    Open();
    ClickDrive("dataList", "I:");
    const QImage image = dlg->grab().toImage();
    // The picture is only written out to be looked at; nothing reads it back.
    image.save("/tmp/diskmanagementdlg.png");
    // The bar's used share is blue, its free share magenta.
    const CHddSpaceStatic* chart = dlg->Chart();
    // The grab is in dialog coordinates, so the chart's boxes are shifted by the chart's origin
    // within the dialog.
    const QPoint origin = chart->mapTo(dlg.get(), QPoint());
    EXPECT_EQ(image.pixelColor(origin + chart->UsedBox().center()), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(origin + chart->FreeBox().center()), QColor(255, 0, 255));
}

} // namespace
