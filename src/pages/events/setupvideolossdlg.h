#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/subdialog.h"

#include <memory>

namespace Ui { class CSetupVideolossDlg; }

// What the recorder does when a camera loses its signal: switch a control
// output, sound the beeper, at once or after a delay and for a time.
// Apply keeps the dialog open; Close ends it without storing.
class CSetupVideolossDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupVideolossDlg(QWidget* parent = nullptr);
    ~CSetupVideolossDlg() override;

private:
    void OnInitDialog();
    void OnApply() override;
    // 0 transparent, 1 delayed.
    void SetActivation(int activation);

    std::unique_ptr<Ui::CSetupVideolossDlg> ui;
    CSettingsBinder m_Binder;
};
