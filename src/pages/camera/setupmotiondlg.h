#pragma once

#include "app/alarmsound.h"
#include "controls/motionareactrl.h"
#include "motion/imgmotiondetect.h"
#include "setupwnd/settingsbinder.h"
#include "setupwnd/setuppage.h"

#include <QSize>
#include <array>
#include <memory>

class CChildCamMotionDlg;
class CChildSelCamera;
class CLivePreview;
class CStripChartCtrl;
namespace Ui { class CSetupMotionDlg; }

// Where and how sensitively the recorder looks for motion on each camera, and
// what it does on motion: up to five areas drawn on the live picture, the
// sensitivity, the reactions and the alarm sound. While the page shows a
// camera it measures motion on that camera's live frames the way the
// recorder does and plots the level, so the operator can choose the
// sensitivity by eye. Edits stay in the controls until another camera is
// chosen, the page is left, or the dialog applies or closes.
class CSetupMotionDlg : public CSetupPage
{
    Q_OBJECT

public:
    // Bits of the motion mask, one per reaction.
    enum Option : int {
        UseBeep = 0x01, LinkControl = 0x02, HideArea = 0x04, HideIndicator = 0x08,
        LinkEmail = 0x10, UseWave = 0x20, UseTracking = 0x40,
    };
    static constexpr int kMaxTrackingCameras = 4;
    static constexpr int kMinMoveTime = 3;

    explicit CSetupMotionDlg(CDlgConfigMain* owner);
    ~CSetupMotionDlg() override;

    // Stores the current camera's values.
    bool SaveMotionData();
    // Local apply: puts a newly chosen alarm sound in the recorder's place.
    bool SaveMotionWave();

    void StoreSettings(bool withFiles) override;
    void ReloadSettings() override;
    bool HasNewSoundFile() const override;
    CAlarmSound* StagedSound() override { return &m_Sound; }
    CLivePreview* Preview() const override;
    bool TakesMotionFrames() const override;
    // Measures the frame in the selected area and plots the level.
    void AnalyseFrame(const uint8_t* frame, int width, int height, int format) override;
    void LeavePage() override;

    // WM_CAMERA_SELECTED from the selector: stores the current camera, then shows and loads camera.
    void OnCameraSelected(int camera);
    int CurrentCamera() const { return m_nCurrentCamera; }

    // 8 at "Low" to 4 at "High"; a detector's threshold is 64 times it.
    int ThresholdLevel() const;

protected:
    void OnInitDialog() override;

private:
    void BindSettings();
    void FollowVideoStandard();
    void LoadCamera(int camera);
    int TrackingCameras() const;
    void OnTrackingClicked(bool checked);
    void ApplyPanTilt();
    void OnClearArea();
    void OnFullArea();
    void OnCopyTo();
    void OnLoadWave();
    void OnPlay();

    bool NeedsSetup(int width, int height) const;
    void SetUpDetectors(int width, int height);

    std::unique_ptr<Ui::CSetupMotionDlg> ui;
    CChildSelCamera* m_pSelCamera = nullptr;
    CChildCamMotionDlg* m_pMotion = nullptr;
    CStripChartCtrl* m_pGraph = nullptr;
    CSettingsBinder m_Binder;
    CAlarmSound m_Sound{QStringLiteral("Motion.wav")};
    int m_nCurrentCamera = 0;

    // What the detectors were last set up with; a level of 0 means never.
    std::array<CImgMotionDetect, CMotionAreaCtrl::kRects> m_Detectors;
    std::array<CMotionAreaCtrl::Rect, CMotionAreaCtrl::kRects> m_SetupRects{};
    int m_nSetupLevel = 0;
    int m_nSetupCamera = -1;
    QSize m_SetupSize;
};
