#pragma once

#include "setupwnd/setuppage.h"
#include "store/scheduletable.h"

#include <QString>
#include <memory>

class CGridScheduleSetup;
class QCheckBox;
namespace Ui { class CSetupScheduleDlg; }

// The week's recording schedule: the cameras-by-hours grid of one day (or of
// several days edited together), the day boxes, "Select All", "Multi select"
// and the six mode buttons. The page keeps the whole week in
// "config/Schedule.dat" itself, not in the settings store; the main dialog
// asks it for the changes and has it write the file on apply.
class CSetupScheduleDlg : public CSetupPage
{
    Q_OBJECT

public:
    explicit CSetupScheduleDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CSetupScheduleDlg() override;

    // Bytes of the week, over the recorder's cameras, that differ from the file.
    int CountScheduleChanges() const;
    // Writes the week; on failure the changes stay and why names the file and the reason.
    bool SaveScheduleFile(QString* why = nullptr);

    int CountPendingChanges() const override { return CountScheduleChanges(); }
    bool SavePendingFiles(QString* why) override { return SaveScheduleFile(why); }
    CScheduleTable* StagedSchedule() override { return &m_Table; }
    void ReloadSettings() override;

    CGridScheduleSetup* Grid() const;
    const CScheduleTable& Table() const { return m_Table; }
    // The day shown (0 = Sunday), or -1 before the page has one.
    int ShownDay() const { return m_nShownDay; }

protected:
    void OnInitDialog() override;

private:
    QCheckBox* DayBox(int day) const;
    void ShowDay(int day);
    void ShowToday();
    void OnDayClicked(int day);
    void OnSelectAll(bool ticked);
    void OnMode(char letter);

    std::unique_ptr<Ui::CSetupScheduleDlg> ui;
    CScheduleTable m_Table;
    int m_nShownDay = -1;
};
