#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/subdialog.h"

#include <memory>

namespace Ui { class CSetupRegularDlg; }

// Regular-interval recording: the interval at which each camera records.
class CSetupRegularDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupRegularDlg(QWidget* parent = nullptr);
    ~CSetupRegularDlg() override;

    // Seconds that an "Interval time" entry stands for.
    static int IntervalSeconds(int entry);

private:
    void OnInitDialog();
    void LoadCamera(int camera);
    void OnApply() override;
    void OnApplyAll();
    void OnResetAll();

    std::unique_ptr<Ui::CSetupRegularDlg> ui;
    CSettingsBinder m_Binder;
};
