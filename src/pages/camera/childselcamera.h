#pragma once

#include "setupwnd/childdialog.h"
#include "setupwnd/xskinbutton.h"

#include <array>

// One button per camera, sixteen at a time: "<" and ">" step through groups
// of sixteen cameras when the recorder has more.
class CChildSelCamera : public CChildDialog
{
    Q_OBJECT

public:
    static constexpr int kButtons = 16;

    CChildSelCamera();
    ~CChildSelCamera() override;

    // Shows the group of camera index and selects it as if its button had
    // been pressed. An index the recorder does not have is ignored.
    void SetCamera(int index);

    int Group() const { return m_nGroup; }
    CxSkinButton* CameraButton(int position) const { return m_pCamButtons.at(position); }
    CxSkinButton* PrevButton() { return &m_btnPrev; }
    CxSkinButton* NextButton() { return &m_btnNext; }

signals:
    // WM_CAMERA_SELECTED
    void cameraSelected(int camera);

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitCaptions();
    void OnCameraButton(int position);
    void OnGroupStep(int step);
    void ShowGroup();
    int GroupCount() const;

    std::array<CxSkinButton*, kButtons> m_pCamButtons{};
    CxSkinButton m_btnPrev;
    CxSkinButton m_btnNext;
    int m_nGroup = 0;
    int m_nButtonsInUse = 0;
};
