#pragma once

#include "platform/diskpreparer.h"
#include "platform/volumes.h"
#include "setupwnd/subdialog.h"

#include <QPointer>
#include <functional>
#include <memory>

class CHddSpaceStatic;
class QTreeWidget;
class QTreeWidgetItem;
namespace Ui { class CDiskManagementDlg; }

// Which drives hold recordings: the installed drives and the data disks side
// by side; ">>" makes a drive a data disk, "<<" an ordinary drive again, each
// after preparing it (a local drive gets a new file system, a network drive
// is emptied). Only the data-disk mask of the application object changes;
// the main dialog stores it on apply. The system's own disk is never prepared.
// While a drive is prepared the dialog shows the step under way and keeps
// painting, with every control off, and cannot be closed.
class CDiskManagementDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CDiskManagementDlg(QWidget* parent = nullptr);
    ~CDiskManagementDlg() override;

    CHddSpaceStatic* Chart() const { return m_pChart; }

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum ListId { Installed, Data, Backup, ListCount };

    void FillLists();
    void SetColumnWidths();
    void OnListClicked(ListId list, QTreeWidgetItem* item);
    void ShowStatus(int drive, const QString& name);

    // ">>" and "<<" on one mask: from the installed list to mask's list and back.
    void AddDisk(int& mask, const QString& selected);
    void RemoveDisk(int& mask, const QString& selected, int listed);

    using Work = std::function<IDiskPreparer::Result(const IDiskPreparer::Progress&)>;

    // Makes drive d's file system anew or empties it, by its type; false
    // when its type has neither. A local drive's result is reported.
    bool Prepare(int drive, IVolumes::DriveType type);
    void ShowPrepared(int drive);
    void ReportFormat(int drive, const QString& mountPoint, const IDiskPreparer::Result& result);
    // Runs work off this thread while the dialog waits, busy but painting.
    IDiskPreparer::Result RunBusy(const Work& work);
    void SetBusy(bool busy);
    void ShowStep(IDiskPreparer::Step step);
    // Asks "V010004" about drive d; a system drive is never offered and counts as No.
    bool Confirm(int drive);
    bool IsRefused(int drive) const;
    int CurrentDrive() const;
    QString TypeText(IVolumes::DriveType type) const;

    std::unique_ptr<Ui::CDiskManagementDlg> ui;
    CHddSpaceStatic* m_pChart = nullptr;
    QTreeWidget* m_pLists[ListCount] = {};
    int m_nSelected[ListCount] = {-1, -1, -1};
    QString m_strSelected[ListCount];
    QString m_strTypeText;
    int m_nDataCount = 0;
    int m_nBackupCount = 0;
    bool m_bBusy = false;
    QPointer<QWidget> m_pFocusBefore;  // gets the focus back after a preparation
};
