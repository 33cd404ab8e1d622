#pragma once

#include "setupwnd/childdialog.h"
#include "setupwnd/settingsbinder.h"

#include <memory>

class QComboBox;
namespace Ui { class CChildPantiltDlg; }

// The pan/tilt device of one camera: model, serial port, baud rate, parity,
// device ID and communication type. The models and their usual connection
// come from the recorder's "Pantilt.dat" in the base folder, which is only read.
class CChildPantiltDlg : public CChildDialog
{
    Q_OBJECT

public:
    CChildPantiltDlg();
    ~CChildPantiltDlg() override;

    void LoadPtz(int camera);
    void SavePtz(int camera) const;
    // Every list back to its empty entry.
    void ResetPtz();

    // WM_CAMERA_SELECTED: the camera whose ID a newly chosen model gets.
    void OnCameraSelected(int camera);
    int Camera() const { return m_nCamera; }

protected:
    bool OnInitDialog() override;

private:
    void FillLists();
    void OnDeviceChosen();
    void OnCommChosen();
    QString PantiltFile() const;

    std::unique_ptr<Ui::CChildPantiltDlg> ui;
    CSettingsBinder m_Binder;
    int m_nCamera = 0;
};
