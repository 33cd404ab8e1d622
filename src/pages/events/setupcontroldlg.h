#pragma once

#include "setupwnd/settingcolumns.h"
#include "setupwnd/setuppage.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

class CGridControlSetup;
namespace Ui { class CSetupControlDlg; }

// The control output page: for every relay whether it is used, its position
// text, its dwell time and the daily times it switches on and off by itself
// (stored as minutes since midnight).
class CSetupControlDlg : public CSetupPage
{
    Q_OBJECT

public:
    explicit CSetupControlDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CSetupControlDlg() override;

    // Writes every row into the staged settings.
    bool SaveControlData();

    void StoreSettings(bool withFiles) override;
    void ReloadSettings() override;

    CGridControlSetup* Grid() const;

protected:
    void OnInitDialog() override;

private:
    // The on and off times of an output: one setting over two cells each.
    CSettingsBinder TimeBinder(int output) const;
    void LoadRows();
    void OnReset();

    std::unique_ptr<Ui::CSetupControlDlg> ui;
    std::optional<CSettingColumns> m_Columns;  // over the grid, once it exists
    // What loading showed of each time, by output and hour column.
    mutable std::map<std::pair<int, int>, LoadedShown> m_LoadedTimes;
};
