/*
 * Runs the recording frame page. The grid's per-camera columns are tied to stored settings through
 * m_Columns, and the switching interval through m_Binder; both are bound in OnInitDialog once the
 * form exists. Each row edit goes through OnGridRowChanged, which checks the new rate against the
 * boards' budgets, puts a refused rate back, writes the row straight to the database and refreshes
 * the disk-time estimate and every camera's largest rate. Other buttons reload previous values,
 * apply defaults, switch the video standard or open the sub-dialogs. StoreSettings writes only the
 * switching interval, because rows are stored as they change.
 */
#include "pages/camera/setupframedlg.h"

#include "ui_setupframedlg.h"

#include "app/configapp.h"
#include "pages/camera/copytodlg.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/setupintensivedlg.h"
#include "pages/camera/setupregulardlg.h"
#include "pages/camera/setupsyncronizerecdlg.h"
#include "pages/events/setupvideolossdlg.h"
#include "pages/system/setuptvoutdlg.h"
#include "pages/users/setupautodeletedlg.h"
#include "platform/gui/prompter.h"
#include "platform/volumes.h"
#include "setupwnd/livepreview.h"
#include "store/framebudget.h"
#include "store/settingcatalogue.h"

#include <QPalette>

#include <algorithm>

namespace {

using Grid = CGridFrameSetup;

QString Read(const SettingRow& setting, int index)
{
    return ReadSetting(GetConfigApp().m_ConfigDB, setting, index);
}

bool isLocal()
{
    return GetConfigApp().m_nConfigType == 1;
}

} // namespace

// Example: one camera at rate 10 whose frame cost is 100 gives perHour 60000; with 5274 MB,
// minutes = 5400576 / 60000 = 90, hours 1.5 and days 0.0625, so the hours text is used with "5" GB
// (5274 / 1024).
QString RecordingEstimateText(std::span<const FrameCamera> cameras, quint64 totalMegabytes)
{
    // Frames-cost units written per hour by all cameras together.
    quint64 perHour = 0;
    // A negative rate is clamped to 0, so it adds nothing instead of wrapping the unsigned sum.
    for (const FrameCamera& camera : cameras)
        perHour += quint64(std::max(camera.rate, 0)) * quint64(RecordingFrameCost(camera.resolution, camera.quality)) * 60;
    const quint64 gigabytes = totalMegabytes / 1024;
    const CConfigApp& app = GetConfigApp();
    // Also keeps the division below from dividing by zero when every camera's rate is 0; only the
    // disk size is shown then.
    if (perHour == 0)
        return QStringLiteral("%1  [%2 GB]").arg(GetLangText("F010012"), QString::number(gigabytes));

    // 64 bits: the product passes 2^32 above 4 TiB of data disks.
    const quint64 minutes = totalMegabytes * 1024 / perHour;
    const double hours = double(minutes) / 60.0;
    const double days = hours / 24.0;
    if (days >= 1.0)
        return app.FormatLangText(QStringLiteral("F010009"), "sd", {QString::number(days, 'f', 1), gigabytes});
    return app.FormatLangText(QStringLiteral("F010010"), "sd", {QString::number(hours, 'f', 1), gigabytes});
}

CSetupFrameDlg::CSetupFrameDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CSetupFrameDlg>())
{
}

CSetupFrameDlg::~CSetupFrameDlg() = default;

CGridFrameSetup* CSetupFrameDlg::Grid() const
{
    return ui->frameGrid;
}

void CSetupFrameDlg::OnInitDialog()
{
    ui->setupUi(this);
    CConfigApp& app = GetConfigApp();

    m_pPreview = new CLivePreview(this, ui->previewFrame);
    // The line of a refused rate is kept when empty, so the grid never moves under the pointer.
    ui->rateMessage->setMinimumHeight(ui->rateMessage->fontMetrics().lineSpacing());
    QPalette warning = ui->rateMessage->palette();
    warning.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    ui->rateMessage->setPalette(warning);

    // A local run reads the standard from the registry, taking 2 (NTSC) when it is absent; a
    // remote run takes it from the recorder's hardware info.
    const bool ntsc = isLocal()
                          ? app.m_Reg.GetInt(QStringLiteral("SITEINFO"), QStringLiteral("VIDEOTYPE"), 2) == 2
                          : app.m_HwInfo.videoStandard == 2;
    if (!isLocal()) {
        // The remote recorder's video standard is set on the recorder itself.
        ui->ntscRadio->setEnabled(false);
        ui->palRadio->setEnabled(false);
        ui->tvoutButton->setEnabled(false);
    }
    (ntsc ? ui->ntscRadio : ui->palRadio)->setChecked(true);
    // Only the radio is forced to NTSC here; m_HwInfo.videoStandard keeps its value.
    if (app.m_HwInfo.boardModel == BoardModel::kIpServer) {
        ui->ntscRadio->setChecked(true);
        for (QWidget* w : {static_cast<QWidget*>(ui->ntscRadio), static_cast<QWidget*>(ui->palRadio),
                           static_cast<QWidget*>(ui->tvoutButton), static_cast<QWidget*>(ui->intensiveButton)})
            w->setEnabled(false);
    }

    CGridFrameSetup* grid = ui->frameGrid;
    grid->Setup();
    // Must follow setupUi and grid->Setup, because m_Columns is built over the grid that setupUi
    // creates.
    BindSettings();
    LoadGrid();

    connect(grid, &CGridFrameSetup::gridRowChanged, this, &CSetupFrameDlg::OnGridRowChanged);
    connect(grid, &CGridFrameSetup::cameraClicked, this, &CSetupFrameDlg::OnCameraClicked);
    connect(ui->previousButton, &QPushButton::clicked, this, &CSetupFrameDlg::OnPreviousSettings);
    connect(ui->defaultButton, &QPushButton::clicked, this, &CSetupFrameDlg::OnDefaultSettings);
    connect(ui->copyButton, &QPushButton::clicked, this, &CSetupFrameDlg::OnCopyTo);
    connect(ui->ntscRadio, &QRadioButton::clicked, this, [this] { OnVideoStandard(2); });
    connect(ui->palRadio, &QRadioButton::clicked, this, [this] { OnVideoStandard(1); });
    connect(ui->intensiveButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupIntensiveDlg>);
    connect(ui->regularButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupRegularDlg>);
    connect(ui->syncButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupSyncronizeRecDlg>);
    connect(ui->tvoutButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupTvoutDlg>);
    connect(ui->videolossButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupVideolossDlg>);
    connect(ui->autodeleteButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupAutoDeleteDlg>);
}

void CSetupFrameDlg::BindSettings()
{
    // In the order a row is stored. Only the time-shared models store the
    // "use" column; the IP model has it without storing it.
    m_Columns.emplace(ui->frameGrid);
    m_Columns->Bind(Setting::RecordingResolution, Grid::ColResolution)
        .Bind(Setting::RecordingFrameRate, Grid::ColRate)
        .Bind(Setting::PreAlarm, Grid::ColPreAlarm)
        .Bind(Setting::PostAlarm, Grid::ColPostAlarm)
        .Bind(Setting::AudioChannel, Grid::ColAudio)
        .Bind(Setting::AudioGain, Grid::ColAudioGain)
        .Bind(Setting::ImageQuality, Grid::ColQuality)
        .Bind(Setting::UseCamera, Grid::ColUseCamera);
    if (!BoardModel::IsTimeShared(GetConfigApp().m_HwInfo.boardModel))
        m_Columns->ReadOnly();

    // An empty box stands for the default.
    m_Binder.Bind(Setting::AutoSwitchingTime,
                  {[this](const QString& text) { ui->switchingEdit->setText(text); },
                   [this] {
                       const QString text = ui->switchingEdit->text();
                       return text.isEmpty() ? QLatin1String(Setting::AutoSwitchingTime.defaultValue) : text;
                   }});
}

template <typename Dialog>
void CSetupFrameDlg::RunDialog()
{
    Dialog dialog(this);
    dialog.Run();
}

// The slider column is not bound, so it is copied from the loaded rate column for each camera
// before the grid is repainted.
void CSetupFrameDlg::LoadGrid()
{
    CGridFrameSetup* grid = ui->frameGrid;
    m_Columns->Load();
    for (int camera = 0; camera < grid->CameraCount(); ++camera)
        grid->SetText(camera, Grid::ColRateSlider, grid->Text(camera, Grid::ColRate));
    grid->viewport()->update();
    m_Binder.Load(0);
    UpdateRateFigures();
}

// Indexes outside the grid's cameras are ignored.
void CSetupFrameDlg::StoreRow(int camera)
{
    const CGridFrameSetup* grid = ui->frameGrid;
    if (camera < 0 || camera >= grid->CameraCount())
        return;
    m_Columns->Store(camera);
    // Any other text is recorded at the defaults, the smallest NTSC size.
    const PictureSize* size = FindPictureSize(grid->Text(camera, Grid::ColResolution));
    SaveSetting(Setting::ImageWidth, camera,
                QLatin1String(size ? size->width : Setting::ImageWidth.defaultValue));
    SaveSetting(Setting::ImageHeight, camera,
                QLatin1String(size ? size->height : Setting::ImageHeight.defaultValue));
}

// Resolution, rate and quality come from the grid and so include unsaved edits; "use" and the
// intensive values come from the database.
std::vector<FrameCamera> CSetupFrameDlg::Cameras() const
{
    const CGridFrameSetup* grid = ui->frameGrid;
    std::vector<FrameCamera> cameras(std::size_t(grid->CameraCount()));
    for (int i = 0; i < grid->CameraCount(); ++i) {
        FrameCamera& c = cameras[std::size_t(i)];
        c.resolution = grid->Text(i, CGridFrameSetup::ColResolution);
        c.rate = grid->Number(i, CGridFrameSetup::ColRate);
        c.quality = grid->Number(i, CGridFrameSetup::ColQuality);
        // Any stored text other than "0", an empty one included, counts as in use.
        c.inUse = Read(Setting::UseCamera, i) != QLatin1String("0");
        c.intensiveRate = LeadingNumber(Read(Setting::IntensiveFrameRate, i));
        c.intensiveResolution = LeadingNumber(Read(Setting::IntensiveResolution, i));
    }
    return cameras;
}

void CSetupFrameDlg::UpdateRateFigures()
{
    const CConfigApp& app = GetConfigApp();
    const std::vector<FrameCamera> cameras = Cameras();
    // The data disks are chosen by the bits of m_nDataHddMask.
    const quint64 megabytes = DataDiskMegabytes(Volumes(), static_cast<uint32_t>(app.m_nDataHddMask));
    ui->estimateStatic->setText(RecordingEstimateText(cameras, megabytes));
    CGridFrameSetup* grid = ui->frameGrid;
    for (int camera = 0; camera < grid->CameraCount(); ++camera)
        grid->SetLargestRate(camera, LargestFrameRate(app.m_HwInfo, cameras, camera, grid->RateCeiling()));
}

// Camera and board numbers are shown 1-based. With Limit::None the switch breaks out and the text
// is empty.
QString FrameRateRefusalText(int camera, int rate, const FrameRateVerdict& verdict)
{
    const CConfigApp& app = GetConfigApp();
    using Limit = FrameRateVerdict::Limit;
    switch (verdict.limit) {
    case Limit::None:
        break;
    case Limit::Camera:
        return app.FormatLangText(QStringLiteral("F010027"), "ddd", {rate, camera + 1, verdict.total});
    case Limit::Board:
        return app.FormatLangText(QStringLiteral("F010028"), "ddddd",
                                  {rate, camera + 1, verdict.board + 1, verdict.used, verdict.total});
    case Limit::System:
        return app.FormatLangText(QStringLiteral("F010029"), "dddd", {rate, camera + 1, verdict.used, verdict.total});
    }
    return {};
}

void CSetupFrameDlg::ShowRefusal(int camera, int rate, const FrameRateVerdict& verdict)
{
    ui->rateMessage->setText(FrameRateRefusalText(camera, rate, verdict));
}

void CSetupFrameDlg::OnGridRowChanged(int camera)
{
    CGridFrameSetup* grid = ui->frameGrid;
    const int rate = grid->Number(camera, CGridFrameSetup::ColRate);
    const FrameRateVerdict verdict = JudgeFrameRate(GetConfigApp().m_HwInfo, Cameras(), camera, rate);
    // The verdict is reached with Cameras(), which already holds the new rate from the grid.
    if (!verdict.Accepted()) {
        // The rate, and a picture size or "use" change that came with it, go
        // back to what is stored, so the grid never shows a load the boards
        // cannot take; the page says which budget it would exceed. The
        // row's other edits are kept.
        const QString stored = QString::number(LeadingNumber(Read(Setting::RecordingFrameRate, camera)));
        grid->SetText(camera, Grid::ColRate, stored);
        grid->SetText(camera, Grid::ColRateSlider, stored);
        m_Columns->Load(camera, SettingPick::Only({Setting::RecordingResolution, Setting::UseCamera}));
    }
    // Called for accepted rates too, so the empty text clears an earlier refusal.
    ShowRefusal(camera, rate, verdict);
    // Stored after any reverting, so the database gets the rate that the grid now shows.
    StoreRow(camera);
    UpdateRateFigures();
}

void CSetupFrameDlg::OnCameraClicked(int camera)
{
    CConfigApp& app = GetConfigApp();
    // Without the recorder window nothing changes, not even the current camera.
    if (!app.m_pDvrWnd)
        return;
    app.m_nCurCamera = camera;
    // The preview follows, so that frames of the chosen camera reach it.
    m_pPreview->ShowCamera(camera);
}

int CSetupFrameDlg::ShownCamera() const
{
    const CGridFrameSetup* grid = ui->frameGrid;
    // Grid rows include the fixed header rows, which are subtracted to get the camera index.
    const int row = grid->GetCurrentCell().row - grid->GetFixedRowCount();
    if (row >= 0 && row < grid->CameraCount())
        return row;
    return GetConfigApp().m_nCurCamera;
}

void CSetupFrameDlg::OnCopyTo()
{
    static constexpr CopyGroup kGroups[] = {CopyGroup::RecordingRates};
    // An old refusal is cleared, since copying changes other cameras' rates.
    ui->rateMessage->clear();
    CCopyToDlg::Offer(this, Owner(), CCopyToDlg::Items::Cameras, ShownCamera(), kGroups);
}

void CSetupFrameDlg::OnPreviousSettings()
{
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    // Every camera and every stored column are written back through the database, then the grid
    // reloads what it now holds.
    for (int camera = 0; camera < m_Columns->Count(); ++camera)
        for (const SettingRow* setting : m_Columns->StoredSettings())
            db.SaveFrameCfgDataFromModData(QLatin1String(setting->code), camera);
    for (const SettingRow* setting : m_Binder.StoredSettings())
        db.SaveFrameCfgDataFromModData(QLatin1String(setting->code), 0);
    LoadGrid();
}

void CSetupFrameDlg::OnDefaultSettings()
{
    CGridFrameSetup* grid = ui->frameGrid;
    const tagHwInfo& hw = GetConfigApp().m_HwInfo;
    const QString rate = QString::number(hw.defaultFrameRate);
    for (int camera = 0; camera < grid->CameraCount(); ++camera) {
        grid->SetText(camera, Grid::ColResolution,
                      hw.videoStandard == 2 ? QStringLiteral("360X240") : QStringLiteral("360X288"));
        grid->SetText(camera, Grid::ColRate, rate);
        grid->SetText(camera, Grid::ColRateSlider, rate);
        // The columns other than resolution and rate show their defaults; each row is stored at
        // once, so this writes to the database before the page applies.
        m_Columns->ShowDefaults(camera, SettingPick::Except({Setting::RecordingResolution, Setting::RecordingFrameRate}));
        StoreRow(camera);
    }
    grid->viewport()->update();
    UpdateRateFigures();
}

void CSetupFrameDlg::OnVideoStandard(uint32_t standard)
{
    tagHwInfo& hw = GetConfigApp().m_HwInfo;
    // Choosing the standard already in force must not wipe the grid.
    if (hw.videoStandard == standard)
        return;
    hw.videoStandard = standard;
    CGridFrameSetup* grid = ui->frameGrid;
    // The grid is rebuilt for the new standard, then every row is stored so the saved width and
    // height follow it.
    grid->Setup();
    for (int camera = 0; camera < grid->CameraCount(); ++camera)
        StoreRow(camera);
    UpdateRateFigures();
}

bool CSetupFrameDlg::SaveSwitchingTime()
{
    m_Binder.Store(0);
    // Always returns true.
    return true;
}

void CSetupFrameDlg::ReloadSettings()
{
    LoadGrid();
}

void CSetupFrameDlg::StoreSettings(bool)
{
    // withFiles is ignored; there are no files on this page.
    SaveSwitchingTime();
}

CLivePreview* CSetupFrameDlg::Preview() const
{
    return m_pPreview;
}
