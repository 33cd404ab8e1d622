#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/setuppage.h"

#include <memory>

namespace Ui { class CSetupSystemDlg; }

// The system page: the site's name and location, the recorder program's
// version, and the buttons of the system dialogs (date type, e-mail,
// notification), the desktop's date-and-time settings, the printer set-up,
// copying the configuration to or from a file, and the request to upgrade
// the recorder program.
class CSetupSystemDlg : public CSetupPage
{
    Q_OBJECT

public:
    // The recorder program, in the base folder; its version file lies beside it.
    static constexpr char kRecorderProgram[] = "DVR";

    explicit CSetupSystemDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CSetupSystemDlg() override;

    // Writes the site texts as typed.
    bool SaveSystemData();
    void StoreSettings(bool withFiles) override;
    void ReloadSettings() override;

protected:
    void OnInitDialog() override;

private:
    void LoadVersion();
    void LayoutForMode();
    void OnDateTime();
    void OnPrintSetup();
    void OnUpgrade();
    template <typename Dialog>
    void RunDialog();

    std::unique_ptr<Ui::CSetupSystemDlg> ui;
    CSettingsBinder m_Binder;
};
