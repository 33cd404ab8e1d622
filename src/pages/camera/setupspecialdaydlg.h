#pragma once

#include "setupwnd/setuppage.h"
#include "store/specialdaystore.h"

#include <QByteArray>
#include <QString>
#include <memory>

class CGridScheduleSetup;
class CSpecialDayLink;
namespace Ui { class CSetupSpecialDayDlg; }

// Special days: dates on which the recorder follows a one-day plan of their
// own instead of the week schedule. The page lists them, picks a date, adds
// the plan on the grid for it or deletes the selected day, and shows a day's
// plan when it is selected. Additions and deletions are staged until the
// main dialog applies; a page closed without an apply discards them. In
// remote mode the plans are fetched from and sent to the recorder.
class CSetupSpecialDayDlg : public CSetupPage
{
    Q_OBJECT

public:
    explicit CSetupSpecialDayDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    // Discards what was staged and not applied.
    ~CSetupSpecialDayDlg() override;

    // Days added, changed or deleted and not yet applied.
    int CountSpecialDayChanges() const;
    // Carries out the staged changes; a day that failed stays pending and why names its file.
    bool SaveSpecialDayFiles(QString* why = nullptr);

    int CountPendingChanges() const override { return CountSpecialDayChanges(); }
    bool SavePendingFiles(QString* why) override { return SaveSpecialDayFiles(why); }
    void ReloadSettings() override;
    CSpecialDayStore* StagedSpecialDays() override { return m_pStore.get(); }

    CGridScheduleSetup* Grid() const;
    const QByteArray& Plan() const { return m_Plan; }
    const CSpecialDayStore& Store() const { return *m_pStore; }

protected:
    void OnInitDialog() override;

private:
    void FillList();
    void ShowSelectedDay();
    void SelectRow(int row);
    void TakeGrid();
    void OnMode(char letter);
    void OnAdd();
    void OnDelete();

    std::unique_ptr<Ui::CSetupSpecialDayDlg> ui;
    std::unique_ptr<CSpecialDayLink> m_pLink;
    std::unique_ptr<CSpecialDayStore> m_pStore;
    QByteArray m_Plan;  // the plan being edited
};
