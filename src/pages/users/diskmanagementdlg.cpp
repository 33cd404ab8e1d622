/*
 * Moves drives between an installed list and a data or backup list, preparing each drive first.
 * FillLists sorts drives C: to Z: into the lists by the application's masks. A click or keyboard
 * selection records the row, clears the other lists and shows the drive in the chart. The buttons
 * call AddDisk or RemoveDisk with the matching mask; these confirm, run Prepare through RunBusy on
 * a worker thread while a local event loop keeps painting, then rewrite the mask and refill the
 * lists. While busy, m_bBusy makes reject ignore closing.
 */
#include "pages/users/diskmanagementdlg.h"

#include "app/configapp.h"
#include "app/safeformat.h"
#include "pages/users/hddspacestatic.h"
#include "platform/gui/prompter.h"
#include "ui_diskmanagementdlg.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMouseEvent>
#include <QThread>

namespace {

constexpr int kFirstListed = 2;    // C:
constexpr int kFirstPrepared = 3;  // D:; A: to C: are never prepared
constexpr int kLastDrive = 25;     // Z:

// Maps a 0-based drive index to its letter: 0 is A, 3 is D, 25 is Z.
QChar Letter(int drive)
{
    return QChar(char16_t(u'A' + drive));
}

// Drive 3 gives "D:", the form shown in column 0 of the lists and compared against the selected
// name.
QString DriveName(int drive)
{
    return QStringLiteral("%1:").arg(Letter(drive));
}

bool IsPresent(int drive)
{
    return !Volumes().MountPoint(Letter(drive)).isEmpty();
}

// Only these three types have a preparation step in Prepare, and only they are checked for a
// refusal.
bool IsPreparable(IVolumes::DriveType type)
{
    return type == IVolumes::DriveRemovable || type == IVolumes::DriveFixed || type == IVolumes::DriveRemote;
}

// Compares folders after resolving links; canonicalFilePath is empty for a path that does not
// exist, so such a path is compared in its cleaned form.
bool SameFolder(const QString& a, const QString& b)
{
    const auto folder = [](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    return folder(a) == folder(b);
}

QMessageBox::StandardButton Box(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                QMessageBox::Icon icon = QMessageBox::Information)
{
    return GetConfigApp().Prompter().MessageBox(parent, text, GetLangText("B010009"), buttons, icon);
}

} // namespace

CDiskManagementDlg::CDiskManagementDlg(QWidget* parent)
    : CSubDialog(parent), ui(std::make_unique<Ui::CDiskManagementDlg>())
{
    SetupForm(*ui);
    m_pLists[Installed] = ui->installedList;
    m_pLists[Data] = ui->dataList;
    m_pLists[Backup] = ui->backupList;
    // Each viewport is filtered so that releases over empty space reach eventFilter; the captured
    // id lets one handler serve all three lists.
    for (int i = 0; i < ListCount; ++i) {
        QTreeWidget* list = m_pLists[i];
        list->setHeaderLabels({GetLangText("J020013"), GetLangText("J020014")});
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->viewport()->installEventFilter(this);
        const auto id = ListId(i);
        connect(list, &QTreeWidget::itemClicked, this, [this, id](QTreeWidgetItem* item) { OnListClicked(id, item); });
        // The keyboard selects as a click does.
        connect(list, &QTreeWidget::currentItemChanged, this, [this, id, list](QTreeWidgetItem* item) {
            if (item && list->hasFocus())
                OnListClicked(id, item);
        });
    }

    FillLists();
    // The row keeps its place, so the dialog does not grow while it works.
    for (QWidget* w : {static_cast<QWidget*>(ui->progressLabel), static_cast<QWidget*>(ui->progressBar)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    m_pChart = new CHddSpaceStatic(ui->chartFrame);
    m_pChart->setObjectName(QStringLiteral("hddSpaceStatic"));
    ui->chartFrame->layout()->addWidget(m_pChart);
    m_pChart->m_strCaption = GetLangText("J020016");
    m_pChart->SetDrive(2);
    ui->driveVolumeValue->setText(QStringLiteral("C:\\"));
    ui->ejectButton->setEnabled(Volumes().GetDriveType(u'C') == IVolumes::DriveRemovable && CurrentDrive() != 2);

    // A button acts only when its source list has a selection; OnListClicked resets the other
    // lists' indexes to -1, so only the buttons for the list last clicked find work.
    connect(ui->addButton, &QPushButton::clicked, this,
            [this] { if (m_nSelected[Installed] != -1) AddDisk(GetConfigApp().m_nDataHddMask, m_strSelected[Installed]); });
    connect(ui->removeButton, &QPushButton::clicked, this, [this] {
        if (m_nSelected[Data] != -1)
            RemoveDisk(GetConfigApp().m_nDataHddMask, m_strSelected[Data], m_nDataCount);
    });
    connect(ui->backupAddButton, &QPushButton::clicked, this, [this] {
        if (m_nSelected[Installed] != -1)
            AddDisk(GetConfigApp().m_nBackupHddMask, m_strSelected[Installed]);
    });
    connect(ui->backupRemoveButton, &QPushButton::clicked, this, [this] {
        if (m_nSelected[Backup] != -1)
            RemoveDisk(GetConfigApp().m_nBackupHddMask, m_strSelected[Backup], m_nBackupCount);
    });
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Without a formatter a local drive is still moved but gets no new file system (see Prepare),
    // so the operator is told once when the dialog opens.
    if (!DiskPreparer().CanFormat())
        GetConfigApp().Prompter().MessageBox(this, SafeFormat(GetLangText("V010044"), "s", {QStringLiteral("udisks2")}),
                                             GetLangText("B010009"), QMessageBox::Ok, QMessageBox::Information);
}

CDiskManagementDlg::~CDiskManagementDlg() = default;

int CDiskManagementDlg::CurrentDrive() const
{
    const int current = GetConfigApp().m_nCurrentDrive;
    // A stored index of C: or below is read as D:; 0 and 2 both yield 3.
    return current <= 2 ? 3 : current;
}

QString CDiskManagementDlg::TypeText(IVolumes::DriveType type) const
{
    switch (type) {
    case IVolumes::DriveRemovable: return GetLangText("J020015");
    case IVolumes::DriveRemote: return GetLangText("J020017");
    case IVolumes::DriveRamDisk: return QStringLiteral("Ram disk");
    // A letter whose folder is gone says so; it cannot be prepared.
    case IVolumes::DriveNoRootDir: return GetLangText("J020018");
    default: return GetLangText("J020016");
    }
}

void CDiskManagementDlg::FillLists()
{
    // All lists are cleared and hidden; only the installed and data lists are shown again at the
    // end, so the backup list stays hidden while its count is still kept.
    for (QTreeWidget* list : m_pLists) {
        list->clear();
        list->hide();
    }
    m_nDataCount = 0;
    m_nBackupCount = 0;

    const auto& app = GetConfigApp();
    // Starts at C:, so the system drive is listed; AddDisk and RemoveDisk start at D:, so it is
    // never moved. Optical drives are left out.
    for (int d = kFirstListed; d <= kLastDrive; ++d) {
        if (!IsPresent(d))
            continue;
        const IVolumes::DriveType type = Volumes().GetDriveType(Letter(d));
        if (type == IVolumes::DriveCdRom)
            continue;
        QString text = TypeText(type);
        const uint32_t bit = 1u << d;
        QTreeWidget* list = m_pLists[Installed];
        // The data mask is checked first, so a bit in both masks lists the drive as data; a bit in
        // neither leaves it installed. The counts feed RemoveDisk's minimum check.
        if (uint32_t(app.m_nDataHddMask) & bit) {
            list = m_pLists[Data];
            // Only the current data drive gets the "J010001" tag in brackets after its type text.
            if (d == CurrentDrive())
                text = QStringLiteral("%1[%2]").arg(text, GetLangText("J010001"));
            ++m_nDataCount;
        } else if (uint32_t(app.m_nBackupHddMask) & bit) {
            list = m_pLists[Backup];
            ++m_nBackupCount;
        }
        new QTreeWidgetItem(list, {DriveName(d), text});
    }

    m_pLists[Installed]->show();
    m_pLists[Data]->show();
    ui->ejectButton->setEnabled(false);
}

void CDiskManagementDlg::SetColumnWidths()
{
    for (int i = 0; i < ListCount; ++i) {
        const int w = m_pLists[i]->viewport()->width();
        // The backup list splits its viewport 30/70, the others 40/60; a 200-pixel viewport gives
        // 80 and 120.
        const int first = i == Backup ? 3 : 4;
        m_pLists[i]->setColumnWidth(0, int(first * w / 10.0));
        m_pLists[i]->setColumnWidth(1, int((10 - first) * w / 10.0));
    }
}

void CDiskManagementDlg::showEvent(QShowEvent* event)
{
    CSubDialog::showEvent(event);
    SetColumnWidths();
}

bool CDiskManagementDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only a release over a viewport with no item under the pointer turns eject off; the event
    // still goes on to the base filter.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QTreeWidget* list : m_pLists) {
            // A click on no item leaves the status as it was.
            if (watched == list->viewport() && !list->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
                ui->ejectButton->setEnabled(false);
        }
    }
    return CSubDialog::eventFilter(watched, event);
}

void CDiskManagementDlg::OnListClicked(ListId id, QTreeWidgetItem* item)
{
    if (!item) {
        ui->ejectButton->setEnabled(false);
        return;
    }
    // Only one list may hold a selection: the others lose their index, name and highlight.
    for (int i = 0; i < ListCount; ++i) {
        if (i == id)
            continue;
        m_nSelected[i] = -1;
        m_strSelected[i].clear();
        m_pLists[i]->clearSelection();
    }
    m_nSelected[id] = m_pLists[id]->indexOfTopLevelItem(item);
    m_strSelected[id] = item->text(0);
    m_strTypeText = item->text(1);

    int drive = 0;
    // Finds the index whose name matches the row, e.g. "E:" gives 4; a name matching no letter
    // leaves drive 0.
    for (int d = 0; d <= kLastDrive; ++d) {
        if (DriveName(d) == m_strSelected[id])
            drive = d;
    }
    ShowStatus(drive, m_strSelected[id]);
}

void CDiskManagementDlg::ShowStatus(int drive, const QString& name)
{
    m_pChart->m_strCaption = m_strTypeText;
    m_pChart->SetDrive(drive);
    m_pChart->show();
    ui->totalValue->setText(QStringLiteral("  ") + m_pChart->TotalText());
    ui->freeValue->setText(QStringLiteral("  ") + m_pChart->FreeText());
    ui->ejectButton->setEnabled(Volumes().GetDriveType(Letter(drive)) == IVolumes::DriveRemovable
                                && drive != CurrentDrive());
    ui->driveVolumeValue->setText(name + u'\\');
}

bool CDiskManagementDlg::IsRefused(int drive) const
{
    // A non-empty refusal text from the preparer, given the mount point and the base folder, means
    // the drive is not prepared.
    return !DiskPreparer().Refusal(Volumes().MountPoint(Letter(drive)), GetConfigApp().m_strBaseDir).isEmpty();
}

bool CDiskManagementDlg::Confirm(int drive)
{
    const QString text = SafeFormat(GetLangText("V010004"), "c", {QVariant::fromValue(Letter(drive))});
    // Any answer other than Yes counts as No.
    return Box(this, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CDiskManagementDlg::AddDisk(int& mask, const QString& selected)
{
    // Starts from the current mask, so the mask is written back and the lists refilled only when a
    // bit was added.
    uint32_t added = uint32_t(mask);
    for (int d = kFirstPrepared; d <= kLastDrive; ++d) {
        if (!IsPresent(d) || DriveName(d) != selected)
            continue;
        const IVolumes::DriveType type = Volumes().GetDriveType(Letter(d));
        // A refused drive is reported with "V010045" and left where it was, without asking.
        if (IsPreparable(type) && IsRefused(d)) {
            Box(this, SafeFormat(GetLangText("V010045"), "c", {QVariant::fromValue(Letter(d))}));
            continue;
        }
        if (!Confirm(d))
            continue;
        // The drive serves even when preparing it failed; the operator was told.
        if (Prepare(d, type))
            added |= 1u << d;
    }
    if (added != uint32_t(mask)) {
        mask = int(added);
        FillLists();
    }
}

void CDiskManagementDlg::RemoveDisk(int& mask, const QString& selected, int listed)
{
    // keep gathers every present drive but the selected one; ANDing it into the mask clears the
    // selected bit.
    uint32_t keep = 0;
    bool removed = false;
    for (int d = kFirstPrepared; d <= kLastDrive; ++d) {
        if (!IsPresent(d))
            continue;
        if (DriveName(d) != selected) {
            keep |= 1u << d;
            continue;
        }
        // The current recording drive cannot be removed; returning at once leaves the mask
        // untouched.
        if (d == CurrentDrive()) {
            Box(this, GetLangText("V010006"));
            return;
        }
        // listed counts the drives in mask's list: with 3 the removal goes ahead and 2 remain;
        // with 2 or fewer it is refused.
        if (listed <= 2) {
            Box(this, GetLangText("V010005"));
            return;
        }
        const IVolumes::DriveType type = Volumes().GetDriveType(Letter(d));
        // A system drive is only taken off the list, never prepared.
        if (IsPreparable(type) && IsRefused(d))
            removed = true;
        else if (!Confirm(d))
            removed = true;
        else if (Prepare(d, type))
            removed = true;
    }
    if (removed) {
        mask = int(uint32_t(mask) & keep);
        FillLists();
    }
}

bool CDiskManagementDlg::Prepare(int drive, IVolumes::DriveType type)
{
    // Read before the work starts, since formatting may unmount the drive and mount it elsewhere.
    const QString mountPoint = Volumes().MountPoint(Letter(drive));
    const QString baseDir = GetConfigApp().m_strBaseDir;
    IDiskPreparer& preparer = DiskPreparer();
    switch (type) {
    // The result of emptying is ignored and true returned, so a confirmed network drive is always
    // moved.
    case IVolumes::DriveRemote:
        // Whatever could not be removed stays; the drive serves all the same.
        RunBusy([&](const IDiskPreparer::Progress& progress) { return preparer.Empty(mountPoint, baseDir, progress); });
        ShowPrepared(drive);
        return true;
    case IVolumes::DriveRemovable:
    case IVolumes::DriveFixed:
        // Without a formatter the drive is still moved, unformatted, and nothing is reported.
        if (preparer.CanFormat()) {
            const IDiskPreparer::Result result = RunBusy(
                [&](const IDiskPreparer::Progress& progress) { return preparer.Format(mountPoint, baseDir, progress); });
            ShowPrepared(drive);
            ReportFormat(drive, mountPoint, result);
        }
        return true;
    // Other types have no preparation, so AddDisk does not add them.
    default:
        return false;
    }
}

void CDiskManagementDlg::ShowPrepared(int drive)
{
    // Its figures changed with it, or it is no longer mounted at its folder.
    m_strTypeText = TypeText(Volumes().GetDriveType(Letter(drive)));
    // The type is read afresh rather than taken from the row, then ShowStatus refreshes the chart,
    // figures and eject state.
    ShowStatus(drive, DriveName(drive));
}

void CDiskManagementDlg::ReportFormat(int drive, const QString& mountPoint, const IDiskPreparer::Result& result)
{
    using Result = IDiskPreparer::Result;
    // The first line says success or failure; a failure kind adds one line, with why filling the
    // placeholder where the kind carries text.
    QStringList lines = {GetLangText(result.ok ? "J020022" : "J020023")};
    switch (result.failure) {
    case Result::None: break;
    case Result::Refused: lines << SafeFormat(GetLangText("V010045"), "c", {QVariant::fromValue(Letter(drive))}); break;
    case Result::NotLocal: lines << GetLangText("J020033"); break;
    case Result::UnknownDevice: lines << SafeFormat(GetLangText("J020032"), "s", {result.why}); break;
    case Result::NoFormatter: lines << GetLangText("J020031"); break;
    // The disk service's or the program's own words, as polkit or udisks2 gave them.
    case Result::Said: lines << SafeFormat(GetLangText("J020029"), "s", {result.why}); break;
    }
    // The disk service mounts where it chooses unless fstab names the folder.
    if (!result.mountedAt.isEmpty() && !SameFolder(result.mountedAt, mountPoint))
        lines << SafeFormat(GetLangText("J020030"), "s", {result.mountedAt});
    // A disk left unprepared must not read like the news that it is ready.
    Box(this, lines.join(u'\n'), QMessageBox::Ok, result.ok ? QMessageBox::Information : QMessageBox::Warning);
}

void CDiskManagementDlg::reject()
{
    // The close button is connected here as well, so while a preparation runs every way of closing
    // is ignored.
    if (!m_bBusy)
        CSubDialog::reject();
}

void CDiskManagementDlg::ShowStep(IDiskPreparer::Step step)
{
    const char* key = "J020028";
    switch (step) {
    case IDiskPreparer::Step::Unmounting: key = "J020025"; break;
    case IDiskPreparer::Step::Formatting: key = "J020026"; break;
    case IDiskPreparer::Step::Mounting: key = "J020027"; break;
    case IDiskPreparer::Step::Emptying: key = "J020028"; break;
    }
    ui->progressLabel->setText(GetLangText(key));
    ui->progressBar->setAccessibleName(GetLangText(key));
}

void CDiskManagementDlg::SetBusy(bool busy)
{
    // Saved before the controls are disabled, since disabling the focused widget moves the focus;
    // QPointer turns null if that widget is destroyed meanwhile.
    if (busy)
        m_pFocusBefore = focusWidget();
    m_bBusy = busy;
    for (QTreeWidget* list : m_pLists)
        list->setEnabled(!busy);
    // Every push button is switched, so leaving busy enables all of them whatever their state
    // before; RunBusy puts eject back afterwards.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(!busy);
    if (!busy)
        ui->progressLabel->clear();
    ui->progressLabel->setVisible(busy);
    ui->progressBar->setVisible(busy);
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
        if (m_pFocusBefore)
            m_pFocusBefore->setFocus();
    }
}

IDiskPreparer::Result CDiskManagementDlg::RunBusy(const Work& work)
{
    const bool ejectable = ui->ejectButton->isEnabled();
    SetBusy(true);
    // Steps come from the worker; they are shown here, in order, before it ends.
    const IDiskPreparer::Progress progress = [this](IDiskPreparer::Step step) {
        // The callback runs on the worker thread, so each step is posted to this object's thread
        // and shown there.
        QMetaObject::invokeMethod(this, [this, step] { ShowStep(step); }, Qt::QueuedConnection);
    };
    IDiskPreparer::Result result;
    QEventLoop loop;
    // result, work and progress are captured by reference; this frame does not return before the
    // thread has finished, so they outlive it.
    std::unique_ptr<QThread> worker(QThread::create([&result, &work, &progress] { result = work(progress); }));
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The local loop keeps the dialog painting and handling queued steps until the thread's
    // finished signal quits it.
    loop.exec();
    // The thread has fully exited before result is read and the QThread destroyed.
    worker->wait();
    SetBusy(false);
    ui->ejectButton->setEnabled(ejectable);
    return result;
}
