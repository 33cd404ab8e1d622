#pragma once

#include "store/framebudget.h"
#include "setupwnd/settingcolumns.h"
#include "setupwnd/settingsbinder.h"
#include "setupwnd/setuppage.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CGridFrameSetup;
class CLivePreview;
class IVolumes;
namespace Ui { class CSetupFrameDlg; }

// The text of the recording-time estimate for cameras on disks of totalMegabytes.
QString RecordingEstimateText(std::span<const FrameCamera> cameras, quint64 totalMegabytes);
// Why rate for camera (0-based) is refused, naming the budget it would exceed; empty when accepted.
QString FrameRateRefusalText(int camera, int rate, const FrameRateVerdict& verdict);

// The recording frame page: per-camera resolution, frame rate, alarm
// recording, audio and quality in a grid, checked against the capture boards'
// frame budgets, with an estimate of how long the data disks hold the
// recordings, the video standard, the automatic switching interval and the
// buttons of the recording, TV-out, video-loss and auto-delete dialogs.
class CSetupFrameDlg : public CSetupPage
{
    Q_OBJECT

public:
    explicit CSetupFrameDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CSetupFrameDlg() override;

    // Writes the automatic switching interval ("3" when the box is empty).
    bool SaveSwitchingTime();

    void StoreSettings(bool withFiles) override;
    void ReloadSettings() override;
    CLivePreview* Preview() const override;

    CGridFrameSetup* Grid() const;
    // The grid's rows as the frame-rate check and the estimate take them.
    std::vector<FrameCamera> Cameras() const;

protected:
    void OnInitDialog() override;

private:
    void BindSettings();
    void LoadGrid();
    void StoreRow(int camera);
    // The estimate and each camera's largest rate follow the grid's rates.
    void UpdateRateFigures();
    void ShowRefusal(int camera, int rate, const FrameRateVerdict& verdict);
    void OnGridRowChanged(int camera);
    void OnCameraClicked(int camera);
    // The camera of the grid's current row, else the one the preview shows.
    int ShownCamera() const;
    void OnCopyTo();
    void OnPreviousSettings();
    void OnDefaultSettings();
    void OnVideoStandard(uint32_t standard);
    template <typename Dialog>
    void RunDialog();

    std::unique_ptr<Ui::CSetupFrameDlg> ui;
    std::optional<CSettingColumns> m_Columns;  // over the grid, once it exists
    CSettingsBinder m_Binder;                  // the switching interval
    CLivePreview* m_pPreview = nullptr;
};
