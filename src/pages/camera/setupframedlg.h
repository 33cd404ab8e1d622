#pragma once

#include "entry/hwinfo.h"
#include "setupwnd/setuppage.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CChildCamDispDlg;
class CGridFrameSetup;
class IVolumes;
namespace Ui { class CSetupFrameDlg; }

// One camera as the frame-rate check and the recording-time estimate see it.
struct FrameCamera
{
    QString resolution;           // grid column 0
    int rate = 0;                 // frames per second, grid column 1
    int quality = 0;              // grid column 7
    bool inUse = true;            // "100017"
    int intensiveRate = 0;        // "100008"
    int intensiveResolution = 0;  // "100011"
};

// Resolution index of a picture-size text: 0, 1, 2, or -1 for none.
int FrameResolutionIndex(const QString& resolution);

// Highest rate camera may record at on the rate-limited board models;
// -1 on the others, which have no per-camera ceiling.
int MaxCameraFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera);

// Whether the capture boards can deliver rate frames per second to camera
// while every other camera records at its rate in cameras. On systems of two
// or more boards with no cameras-per-board figure, the board of a camera
// cannot be formed; only the whole-system budget is checked then.
bool CheckFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera, int rate);

// Total size, in MB, of the data disks D: to Z: in dataDiskMask that are present.
quint64 DataDiskMegabytes(const IVolumes& volumes, uint32_t dataDiskMask);

// What one frame of a picture size at a quality costs on disk, in units of
// the smallest picture at the plainest quality (0 for an unknown size).
int RecordingFrameCost(const QString& resolution, int quality);

// The text of the recording-time estimate for cameras on disks of totalMegabytes.
QString RecordingEstimateText(std::span<const FrameCamera> cameras, quint64 totalMegabytes);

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
    void SetPreviewCamera(int camera);
    int GetPreviewCamera() const { return m_nPreviewCamera; }

    void StoreSettings(bool withFiles) override;
    bool HasPreview() const override { return true; }
    void PlacePreview() override;
    void ShowPreview(bool show) override;
    void SelectCamera(int camera) override { SetPreviewCamera(camera); }
    int SelectedCamera() const override { return GetPreviewCamera(); }
    void PutPreviewFrame(const uint8_t* rgb, int camera, int width, int height) override;

    CGridFrameSetup* Grid() const;
    // The grid's rows as the frame-rate check and the estimate take them.
    std::vector<FrameCamera> Cameras() const;

protected:
    void OnInitDialog() override;

private:
    void LoadGrid();
    void StoreRow(int camera);
    void UpdateEstimate();
    void OnGridRowChanged(int camera);
    void OnCameraClicked(int camera);
    void OnPreviousSettings();
    void OnDefaultSettings();
    void OnVideoStandard(uint32_t standard);
    template <typename Dialog>
    void RunDialog();

    std::unique_ptr<Ui::CSetupFrameDlg> ui;
    CChildCamDispDlg* m_pPreview = nullptr;
    int m_nPreviewCamera = 0;
};
