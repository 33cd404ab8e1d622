#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/setuppage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CChildDialog;
class CChildLinkControlDlg;
class CChildLinkSensorDlg;
class CChildPantiltDlg;
class CChildSelCamera;
class CLivePreview;
class QSlider;
namespace Ui { class CSetupCameraDlg; }

// One camera at a time: picture adjustment (shown live by the recorder while a
// slider moves), on-screen title with its colour and font, full-screen popup,
// links to sensors and controls, and the pan/tilt device. Edits stay in the
// controls until another camera is chosen, the dialog applies or closes, or
// every camera is given the defaults.
class CSetupCameraDlg : public CSetupPage
{
    Q_OBJECT

public:
    explicit CSetupCameraDlg(CDlgConfigMain* owner);
    ~CSetupCameraDlg() override;

    // Stores the current camera's values.
    bool SaveCameraData();

    void StoreSettings(bool withFiles) override;
    void ReloadSettings() override;
    CLivePreview* Preview() const override;
    void LeavePage() override;

    // WM_CAMERA_SELECTED from the selector: stores the current camera, then loads camera.
    void OnCameraSelected(int camera);

protected:
    void OnInitDialog() override;

private:
    void PlacePanel(CChildDialog* panel, QWidget* frame);
    void FillFontList();
    void SelectFont(const QString& family);
    void SetColor(uint32_t colorRef);
    void OnColorButton();

    void BindSettings();
    void LoadCamera(int camera);

    void SetDefaults(bool initial);
    void OnDefaultCamera();
    void OnDefaultAllCameras();
    void OnCopyTo();
    void OnSliderScrolled(QSlider* slider, uintptr_t command);
    void SendAdjustment(QSlider* slider, uintptr_t command);

    std::unique_ptr<Ui::CSetupCameraDlg> ui;
    CChildSelCamera* m_pSelCamera = nullptr;
    CLivePreview* m_pPreview = nullptr;
    CChildLinkSensorDlg* m_pLinkSensor = nullptr;
    CChildLinkControlDlg* m_pLinkControl = nullptr;
    CChildPantiltDlg* m_pPantilt = nullptr;
    CSettingsBinder m_Binder;
    int m_nCurrentCamera = 0;
    uint32_t m_nColor = 0xFFFFFF;  // 0x00BBGGRR
};
