#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/subdialog.h"

#include <memory>

namespace Ui { class CSetupIntensiveDlg; }

// Intensive recording of one camera: for how long, at which rate, picture
// size and quality it records after a motion or sensor event, and which
// events start it. Apply keeps the dialog open.
class CSetupIntensiveDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupIntensiveDlg(QWidget* parent = nullptr);
    ~CSetupIntensiveDlg() override;

    // Seconds that a "Recording time" entry stands for.
    static int RecordingSeconds(int entry);

private:
    void OnInitDialog();
    void LoadCamera(int camera);
    // Stores camera with the dialog's selections.
    void StoreCamera(int camera);
    void OnApply() override;
    void OnReset();
    // The resolution entry of a camera's own picture size (time-shared boards).
    static int NormalResolutionEntry(int camera);

    std::unique_ptr<Ui::CSetupIntensiveDlg> ui;
    CSettingsBinder m_Binder;
};
