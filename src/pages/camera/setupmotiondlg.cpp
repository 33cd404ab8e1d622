/*
 * Runs the motion page for one camera at a time. m_Binder ties the mask checkboxes, move time,
 * sensitivity and the motion panel's five area rectangles to settings, and the current camera is
 * stored before another one is loaded. Pan/tilt tracking is offered only for cameras with a stored
 * pan/tilt device and while the number of tracking cameras is below its limit. Frames reach
 * AnalyseFrame, which rebuilds the detectors whenever the threshold, frame size or areas change
 * and plots the selected area's motion level on the strip chart.
 */
#include "pages/camera/setupmotiondlg.h"

#include "ui_setupmotiondlg.h"

#include "app/configapp.h"
#include "controls/colorref.h"
#include "controls/stripchartctrl.h"
#include "pages/camera/childcammotiondlg.h"
#include "pages/camera/childselcamera.h"
#include "pages/camera/copytodlg.h"
#include "setupwnd/livepreview.h"
#include "store/framebudget.h"
#include "store/settingcatalogue.h"

#include <QRegularExpressionValidator>

namespace {

// Each threshold level is worth 64 in the detector, e.g. level 5 gives 320.
constexpr int kThresholdStep = 64;
constexpr int kLowestLevel = 8;  // threshold level at "Low"

bool IsLocal()
{
    return GetConfigApp().m_nConfigType == 1;
}

} // namespace

CSetupMotionDlg::CSetupMotionDlg(CDlgConfigMain* owner)
    : CSetupPage(owner), ui(std::make_unique<Ui::CSetupMotionDlg>())
{
}

CSetupMotionDlg::~CSetupMotionDlg() = default;

void CSetupMotionDlg::OnInitDialog()
{
    CConfigApp& app = GetConfigApp();
    ui->setupUi(this);
    m_nCurrentCamera = 0;

    // The motion panel must exist before Preview() is used below, since Preview() returns the
    // panel's preview.
    m_pMotion = new CChildCamMotionDlg(this, ui->motionFrame);
    m_pSelCamera = new CChildSelCamera;
    m_pSelCamera->CreateInLayout(this, ui->selCameraFrame);
    // The dialog's camera is chosen as if the operator had pressed its button.
    Preview()->SetCameraChooser([this](int camera) { m_pSelCamera->SetCamera(camera); });

    m_pGraph = ui->motionGraph;
    m_pGraph->SetRange(0.0, 5.0, 0);
    m_pGraph->SetYUnits(QStringLiteral("Motion"));
    m_pGraph->SetXUnits(QString());
    m_pGraph->SetBackgroundColor(ColorFromRef(0xFF0000));
    m_pGraph->SetGridColor(ColorFromRef(0xFFC0C0));
    m_pGraph->SetPlotColor(ColorFromRef(0xFFFFFF));
    // Digits only; an empty box is still accepted and handled when saving.
    ui->moveTimeEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));

    // Drawing the areas is mouse-only; the help says so to the eye and to screen readers.
    const QString help = GetLangText("G020001") + u'\n' + GetLangText("G020002");
    m_pMotion->setToolTip(help);
    m_pMotion->setAccessibleDescription(help);
    BindSettings();
    LoadCamera(0);
    if (IsLocal()) {
        m_Sound.Init();
    } else {
        // The alarm sound is chosen on the recorder itself; a remote run keeps
        // out of this PC's base folder.
        ui->waveCheck->setEnabled(false);
        ui->loadWaveButton->setEnabled(false);
        ui->playButton->setEnabled(false);
    }
    if (app.m_HwInfo.boardModel == BoardModel::kIpServer)
        ui->controlCheck->setEnabled(false);

    connect(m_pSelCamera, &CChildSelCamera::cameraSelected, this, &CSetupMotionDlg::OnCameraSelected);
    connect(ui->trackingCheck, &QCheckBox::clicked, this, &CSetupMotionDlg::OnTrackingClicked);
    connect(ui->clearButton, &QPushButton::clicked, this, &CSetupMotionDlg::OnClearArea);
    connect(ui->fullButton, &QPushButton::clicked, this, &CSetupMotionDlg::OnFullArea);
    connect(ui->copyButton, &QPushButton::clicked, this, &CSetupMotionDlg::OnCopyTo);
    connect(ui->loadWaveButton, &QPushButton::clicked, this, &CSetupMotionDlg::OnLoadWave);
    connect(ui->playButton, &QPushButton::clicked, this, &CSetupMotionDlg::OnPlay);
}

void CSetupMotionDlg::BindSettings()
{
    // In the order a camera is stored.
    m_Binder
        .Bind(Setting::MotionMask, CheckMask({{ui->beepCheck, UseBeep},
                                              {ui->controlCheck, LinkControl},
                                              {ui->hideAreaCheck, HideArea},
                                              {ui->hideIndicatorCheck, HideIndicator},
                                              {ui->emailCheck, LinkEmail},
                                              {ui->waveCheck, UseWave},
                                              {ui->trackingCheck, UseTracking}},
                                             MaskText::Decimal))
        .Bind(Setting::MotionTrackingMoveTime, ui->moveTimeEdit)
        .Bind(Setting::MotionSensitivity, ui->sensitivitySlider);
    const SettingRow* const rects[CMotionAreaCtrl::kRects] = {
        &Setting::MotionRect1, &Setting::MotionRect2, &Setting::MotionRect3, &Setting::MotionRect4,
        &Setting::MotionRect5,
    };
    // The panel's setter ignores empty text, so a rectangle the camera has none stored for keeps
    // its current shape.
    for (int i = 0; i < CMotionAreaCtrl::kRects; ++i) {
        // An empty text leaves the rectangle the panel keeps for the camera.
        m_Binder.Bind(*rects[i], {[this, i](const QString& text) {
                                      if (!text.isEmpty())
                                          m_pMotion->SetRectText(i, text);
                                  },
                                  [this, i] { return m_pMotion->RectText(i); }});
    }
}

void CSetupMotionDlg::FollowVideoStandard()
{
    // The recording frame page may have switched it since.
    m_pMotion->SetPictureHeight(GetConfigApp().m_HwInfo.videoStandard == 2 ? 480 : 576);
}

void CSetupMotionDlg::LoadCamera(int camera)
{
    FollowVideoStandard();
    m_Binder.Load(camera);
    // The box stays usable for a camera that already tracks, or while fewer than
    // kMaxTrackingCameras cameras track according to the stored values.
    const bool tracking = ui->trackingCheck->isChecked();
    ui->trackingCheck->setEnabled(tracking || TrackingCameras() < kMaxTrackingCameras);
    m_pMotion->SetLocked(tracking);
    // May then clear and disable tracking when the camera has no pan/tilt device.
    ApplyPanTilt();
    m_pMotion->SelectFirstDrawn();
}

int CSetupMotionDlg::TrackingCameras() const
{
    CConfigApp& app = GetConfigApp();
    int count = 0;
    for (int camera = 0; camera < static_cast<int>(app.m_HwInfo.cameraCount); ++camera)
        if (SignedLeadingNumber(ReadSetting(app.m_ConfigDB, Setting::MotionMask, camera)) & UseTracking)
            ++count;
    return count;
}

void CSetupMotionDlg::OnTrackingClicked(bool checked)
{
    m_pMotion->SetLocked(checked);
    // A camera that follows motion with its pan/tilt head has no fixed areas.
    if (checked)
        m_pMotion->ClearAll();
    ApplyPanTilt();
}

void CSetupMotionDlg::ApplyPanTilt()
{
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    QWidget* const moveTime[] = {ui->presetLabel, ui->moveTimeEdit, ui->secondLabel};
    const std::optional<QString> device = StoredSetting(db, Setting::PtzDevice, m_nCurrentCamera);
    bool enabled = false;
    bool notes = false;
    // With no device stored, or an empty one, tracking is turned off and the areas are unlocked.
    if (!device || device->isEmpty()) {
        ui->trackingCheck->setChecked(false);
        ui->trackingCheck->setEnabled(false);
        m_pMotion->SetLocked(false);
    } else {
        enabled = ui->trackingCheck->isChecked();
        // The notes show only while tracking over a device whose stored communication type is
        // "RS485".
        notes = enabled && StoredSetting(db, Setting::PtzCommType, m_nCurrentCamera) == QStringLiteral("RS485");
    }
    for (QWidget* w : moveTime)
        w->setEnabled(enabled);
    ui->noteLabel1->setVisible(notes);
    ui->noteLabel2->setVisible(notes);
}

bool CSetupMotionDlg::SaveMotionData()
{
    QLineEdit* moveTime = ui->moveTimeEdit;
    // While tracking, a move time below kMinMoveTime, an empty box included, is raised to it
    // before storing.
    if (ui->trackingCheck->isChecked() && LeadingNumber(moveTime->text()) < kMinMoveTime)
        moveTime->setText(QString::number(kMinMoveTime));
    FollowVideoStandard();
    m_Binder.Store(m_nCurrentCamera);
    // Always returns true.
    return true;
}

bool CSetupMotionDlg::SaveMotionWave()
{
    return m_Sound.CopyToRecorder();
}

void CSetupMotionDlg::ReloadSettings()
{
    LoadCamera(m_nCurrentCamera);
}

void CSetupMotionDlg::StoreSettings(bool withFiles)
{
    SaveMotionData();
    if (withFiles)
        SaveMotionWave();
}

bool CSetupMotionDlg::HasNewSoundFile() const
{
    return m_Sound.HasNewSoundFile();
}

CLivePreview* CSetupMotionDlg::Preview() const
{
    return m_pMotion ? m_pMotion->Preview() : nullptr;
}

void CSetupMotionDlg::LeavePage()
{
    SaveMotionData();
}

void CSetupMotionDlg::OnCameraSelected(int camera)
{
    // Stored before m_nCurrentCamera changes, so the edits go to the camera they were made for.
    SaveMotionData();
    m_nCurrentCamera = camera;
    GetConfigApp().m_nCurCamera = camera;
    m_pMotion->ShowCamera(camera);
    // The last frames measured were another camera's.
    m_nSetupLevel = 0;
    LoadCamera(camera);
}

void CSetupMotionDlg::OnClearArea()
{
    m_pMotion->ClearAll();
}

void CSetupMotionDlg::OnFullArea()
{
    m_pMotion->SetFullArea();
}

void CSetupMotionDlg::OnCopyTo()
{
    static constexpr CopyGroup kGroups[] = {CopyGroup::MotionAreas};
    CCopyToDlg::Offer(this, Owner(), CCopyToDlg::Items::Cameras, m_nCurrentCamera, kGroups);
}

void CSetupMotionDlg::OnLoadWave()
{
    m_Sound.Load(this, GetLangText("G010027"));
}

void CSetupMotionDlg::OnPlay()
{
    if (ui->waveCheck->isChecked())
        m_Sound.Play();
}

int CSetupMotionDlg::ThresholdLevel() const
{
    // Example: slider value 3 gives level 5; the higher the slider, the lower the level.
    return kLowestLevel - ui->sensitivitySlider->value();
}

bool CSetupMotionDlg::TakesMotionFrames() const
{
    return true;
}

bool CSetupMotionDlg::NeedsSetup(int width, int height) const
{
    // A level of 0 means no setup yet; otherwise the detectors are rebuilt when the level, the
    // frame size or any drawn rectangle differs from the last setup.
    if (m_nSetupLevel == 0 || m_nSetupLevel != ThresholdLevel() || m_SetupSize != QSize(width, height))
        return true;
    for (int i = 0; i < CMotionAreaCtrl::kRects; ++i)
        if (m_pMotion->PictureRectangle(i) != m_SetupRects[std::size_t(i)])
            return true;
    return false;
}

void CSetupMotionDlg::SetUpDetectors(int width, int height)
{
    const int level = ThresholdLevel();
    bool any = false;
    for (int i = 0; i < CMotionAreaCtrl::kRects; ++i) {
        CMotionAreaCtrl::Rect r = m_pMotion->PictureRectangle(i);
        m_SetupRects[std::size_t(i)] = r;
        if (r.IsEmpty())
            continue;
        // Areas are drawn on a full-size picture; CIF and half-height frames have half its lines or columns.
        if (width == 352) {
            r.left /= 2;
            r.right /= 2;
        }
        if (height == 240 || height == 288) {
            r.top /= 2;
            r.bottom /= 2;
        }
        m_Detectors[std::size_t(i)].Setup(r.left, r.top, r.right, r.bottom, width, height, level * kThresholdStep);
        any = true;
    }
    // With nothing drawn, detector 0 watches the whole frame, one pixel in from each edge.
    if (!any)
        m_Detectors[0].Setup(1, 1, width - 1, height - 1, width, height, level * kThresholdStep);
    m_nSetupLevel = level;
    m_SetupSize = QSize(width, height);
}

void CSetupMotionDlg::AnalyseFrame(const uint8_t* frame, int width, int height, int format)
{
    if (!frame || width <= 0 || height <= 0 || !m_pGraph)
        return;
    if (NeedsSetup(width, height)) {
        m_pGraph->Reset();
        SetUpDetectors(width, height);
    }
    int index = m_pMotion->SelectedIndex();
    // Without any area drawn the whole picture is watched.
    if (index < 0 && m_SetupRects == decltype(m_SetupRects){})
        index = 0;
    int level = 0;
    if (index >= 0 && (format == CImgMotionDetect::Packed422 || format == CImgMotionDetect::Planar)) {
        CImgMotionDetect& detector = m_Detectors[std::size_t(index)];
        if (detector.IsSetUp() && detector.Measure(frame, static_cast<CImgMotionDetect::Layout>(format)))
            level = detector.Level();
    }
    // A level of 0 is plotted when no area applies, the format is neither of the two handled ones
    // or measuring fails, so the chart keeps moving.
    m_pGraph->AppendPoint(level);
}
