#include "pages/camera/setupframedlg.h"

#include "ui_setupframedlg.h"

#include "entry/configapp.h"
#include "entry/hostmessage.h"
#include "entry/remotesession.h"
#include "pages/camera/childcamdispdlg.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/setupintensivedlg.h"
#include "pages/camera/setupregulardlg.h"
#include "pages/camera/setupsyncronizerecdlg.h"
#include "pages/events/setupvideolossdlg.h"
#include "pages/system/setuptvoutdlg.h"
#include "pages/users/setupautodeletedlg.h"
#include "platform/gui/prompter.h"
#include "platform/volumes.h"
#include "store/settingcatalogue.h"

#include <algorithm>

namespace {

using Grid = CGridFrameSetup;

const SettingRow& Setting(const char* code)
{
    const SettingRow* row = FindSettingRow(code);
    Q_ASSERT(row);
    return *row;
}

// The recording settings of the grid, by grid column.
struct ColumnSetting
{
    Grid::Column column;
    const char* code;
};
// In the order a row is stored.
const ColumnSetting kRowSettings[] = {
    {Grid::ColResolution, "100001"}, {Grid::ColRate, "100002"},   {Grid::ColPreAlarm, "100006"},
    {Grid::ColPostAlarm, "100007"},  {Grid::ColAudio, "100003"},  {Grid::ColAudioGain, "100004"},
    {Grid::ColQuality, "100005"},
};
const char* const kResolution = "100001";
const char* const kRate = "100002";
const char* const kUseCamera = "100017";
const char* const kImageWidth = "100015";
const char* const kImageHeight = "100016";
const char* const kSwitchingTime = "100018";
const char* const kIntensiveRate = "100008";
const char* const kIntensiveResolution = "100011";

QString Read(const char* code, int index)
{
    return ReadSetting(GetConfigApp().m_ConfigDB, Setting(code), index);
}

void Store(const char* code, int index, const QString& value)
{
    const SettingRow& row = Setting(code);
    GetConfigApp().SaveSetting(QString::fromLatin1(row.code), index, value, QString::fromLatin1(row.defaultValue));
}

bool isLocal()
{
    return GetConfigApp().m_nConfigType == 1;
}

// Frames a camera costs: by picture size (generic) and as the time-shared
// boards count them.
qint64 genericWeight(int resolutionIndex)
{
    switch (resolutionIndex) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 0;
    }
}

qint64 countingWeight(int resolutionIndex)
{
    switch (resolutionIndex) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    default: return 0;
    }
}

qint64 cameraLoad(const FrameCamera& camera, int rate, bool timeShared)
{
    const int resolution = FrameResolutionIndex(camera.resolution);
    const int intensiveResolution = camera.intensiveResolution;
    const qint64 normal = rate * genericWeight(resolution);
    const qint64 intensive = qint64(camera.intensiveRate) * genericWeight(intensiveResolution);
    if (intensive > 0 && normal < intensive)
        return timeShared ? camera.intensiveRate * countingWeight(intensiveResolution) : intensive;
    return timeShared ? rate * countingWeight(resolution) : normal;
}

qint64 systemBudget(const tagHwInfo& hw)
{
    const bool ntsc = hw.videoStandard == 2;
    switch (hw.boardModel) {
    case 0x10412: case 0x10812: case 0x11204: case 0x11208: case 0x11216:
        return ntsc ? 120 : 100;
    case 0x10824:
        return ntsc ? 240 : 200;
    case 0x11612: case 0x21612: case 0x31612:
        return qint64(ntsc ? 120 : 100) * (hw.boardCount > 1 ? hw.boardCount : 1);
    case 0x11624: case 0x21624:
        return qint64(ntsc ? 240 : 200) * (hw.boardCount >= 2 ? 2 : 1);
    case 0x11648: case 0x12472: case 0x13296: case 0x21648:
        return ntsc ? 480 : 400;
    case 0x13004:
        return ntsc ? 30 : 25;
    case BoardModel::kIpServer:
        return hw.maxFrameRate;
    default:
        return 0;
    }
}

// Bytes a frame takes on disk, relative to the smallest picture at the plainest quality.
double qualityFactor(int quality)
{
    static const double kFactors[] = {1.5, 1.7, 2.0, 2.5, 3.0, 3.0};
    return quality >= 0 && quality <= 5 ? kFactors[quality] : 1.0;
}

// The picture sizes of both video standards and what the recorder derives from them.
struct PictureSize
{
    const char* text;
    int index;
    const char* width;
    const char* height;
};
const PictureSize kPictureSizes[] = {
    {"360X240", 0, "352", "240"}, {"720X240", 1, "704", "240"}, {"720X480", 2, "704", "480"},
    {"360X288", 0, "352", "288"}, {"720X288", 1, "704", "288"}, {"720X576", 2, "704", "576"},
};

const PictureSize* findPictureSize(const QString& text)
{
    for (const PictureSize& size : kPictureSizes)
        if (text == QLatin1String(size.text))
            return &size;
    return nullptr;
}

} // namespace

int FrameResolutionIndex(const QString& resolution)
{
    const PictureSize* size = findPictureSize(resolution);
    return size ? size->index : -1;
}

int MaxCameraFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera)
{
    if (hw.boardModel == BoardModel::kIpServer)
        return hw.videoStandard == 2 ? 30 : 25;
    if (!BoardModel::IsTimeShared(hw.boardModel))
        return -1;
    // Cameras that share a capture chip share its frames.
    const bool allShare = hw.boardModel == 0x13004;
    int group = 0;
    const std::size_t last = std::min<std::size_t>(hw.camerasPerBoard, cameras.size());
    for (std::size_t j = 0; j < last; ++j) {
        if (!cameras[j].inUse || (!allShare && int(j % 4) != camera % 4))
            continue;
        const int resolution = FrameResolutionIndex(cameras[j].resolution);
        group += resolution == 2 ? 2 : (resolution >= 0 ? 1 : 0);
    }
    if (group == 0)
        group = 1;
    return hw.videoStandard == 1 ? std::min(25 / group + 1, 25) : std::min(30 / group + 1, 30);
}

bool CheckFrameRate(const tagHwInfo& hw, std::span<const FrameCamera> cameras, int camera, int rate)
{
    if (camera < 0 || std::size_t(camera) >= cameras.size())
        return false;
    if (BoardModel::IsRateLimited(hw.boardModel) && rate > MaxCameraFrameRate(hw, cameras, camera))
        return false;

    const bool timeShared = BoardModel::IsTimeShared(hw.boardModel);
    const auto load = [&](std::size_t i) {
        return cameraLoad(cameras[i], int(i) == camera ? rate : cameras[i].rate, timeShared);
    };
    qint64 total = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i)
        total += load(i);
    const qint64 budget = systemBudget(hw);

    if (hw.boardCount >= 2) {
        if (hw.camerasPerBoard > 0) {
            const std::size_t perBoard = hw.camerasPerBoard;
            const std::size_t board = std::size_t(camera) / perBoard;
            if (board > 3)
                return false;
            qint64 boardLoad = 0;
            for (std::size_t i = board * perBoard; i < (board + 1) * perBoard && i < cameras.size(); ++i)
                boardLoad += load(i);
            if (hw.frameBudget < boardLoad)
                return false;
        }
        return total <= budget;
    }
    return total <= hw.maxFrameRate && total <= budget;
}

quint64 DataDiskMegabytes(const IVolumes& volumes, uint32_t dataDiskMask)
{
    quint64 megabytes = 0;
    for (int drive = 'D' - 'A'; drive <= 'Z' - 'A'; ++drive) {
        if (!(dataDiskMask & (1u << drive)))
            continue;
        const QChar letter(u'A' + drive);
        const IVolumes::DriveType type = volumes.GetDriveType(letter);
        if (type == IVolumes::DriveNoRootDir || type == IVolumes::DriveCdRom)
            continue;
        IVolumes::Space space;
        if (volumes.GetDiskSpace(letter, space))
            megabytes += space.totalBytes >> 20;
    }
    return megabytes;
}

int RecordingFrameCost(const QString& resolution, int quality)
{
    // The picture multiplier is the generic weight of the size.
    return int(qualityFactor(quality) * double(genericWeight(FrameResolutionIndex(resolution))));
}

QString RecordingEstimateText(std::span<const FrameCamera> cameras, quint64 totalMegabytes)
{
    // Frames-cost units written per hour by all cameras together.
    quint64 perHour = 0;
    for (const FrameCamera& camera : cameras)
        perHour += quint64(std::max(camera.rate, 0)) * quint64(RecordingFrameCost(camera.resolution, camera.quality)) * 60;
    const quint64 gigabytes = totalMegabytes / 1024;
    const CConfigApp& app = GetConfigApp();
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

    m_pPreview = new CChildCamDispDlg;
    if (m_pPreview->CreateGenericChildDialog(this, ui->previewFrame)) {
        // The panel takes its placeholder's place in the layout, so it follows every resize.
        m_pPreview->setFixedSize(ui->previewFrame->minimumSize());
        delete ui->topLayout->replaceWidget(ui->previewFrame, m_pPreview);
    }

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
    if (app.m_HwInfo.boardModel == BoardModel::kIpServer) {
        ui->ntscRadio->setChecked(true);
        for (QWidget* w : {static_cast<QWidget*>(ui->ntscRadio), static_cast<QWidget*>(ui->palRadio),
                           static_cast<QWidget*>(ui->tvoutButton), static_cast<QWidget*>(ui->intensiveButton)})
            w->setEnabled(false);
    }

    ui->previousButton->setText(GetLangText("F010001"));
    ui->defaultButton->setText(GetLangText("F010002"));
    ui->intensiveButton->setText(GetLangText("F010003"));
    ui->regularButton->setText(GetLangText("F010004"));
    ui->syncButton->setText(GetLangText("F010005"));
    ui->estimateGroup->setTitle(GetLangText("F010011"));
    ui->switchingLabel->setText(GetLangText("F010023"));
    ui->videoFormatGroup->setTitle(GetLangText("F010024"));
    ui->tvoutButton->setText(GetLangText("F010025"));
    ui->videolossButton->setText(GetLangText("F010026"));

    CGridFrameSetup* grid = ui->frameGrid;
    grid->Setup();
    LoadGrid();

    connect(grid, &CGridFrameSetup::gridRowChanged, this, &CSetupFrameDlg::OnGridRowChanged);
    connect(grid, &CGridFrameSetup::cameraClicked, this, &CSetupFrameDlg::OnCameraClicked);
    connect(ui->previousButton, &QPushButton::clicked, this, &CSetupFrameDlg::OnPreviousSettings);
    connect(ui->defaultButton, &QPushButton::clicked, this, &CSetupFrameDlg::OnDefaultSettings);
    connect(ui->ntscRadio, &QRadioButton::clicked, this, [this] { OnVideoStandard(2); });
    connect(ui->palRadio, &QRadioButton::clicked, this, [this] { OnVideoStandard(1); });
    connect(ui->intensiveButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupIntensiveDlg>);
    connect(ui->regularButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupRegularDlg>);
    connect(ui->syncButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupSyncronizeRecDlg>);
    connect(ui->tvoutButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupTvoutDlg>);
    connect(ui->videolossButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupVideolossDlg>);
    connect(ui->autodeleteButton, &QPushButton::clicked, this, &CSetupFrameDlg::RunDialog<CSetupAutoDeleteDlg>);
}

template <typename Dialog>
void CSetupFrameDlg::RunDialog()
{
    Dialog dialog(this);
    GetConfigApp().Prompter().ExecDialog(&dialog);
}

void CSetupFrameDlg::LoadGrid()
{
    CGridFrameSetup* grid = ui->frameGrid;
    const bool useColumn = grid->CameraColumns() > CGridFrameSetup::ColUseCamera;
    for (int camera = 0; camera < grid->CameraCount(); ++camera) {
        for (const ColumnSetting& s : kRowSettings)
            grid->SetText(camera, s.column, Read(s.code, camera));
        grid->SetText(camera, CGridFrameSetup::ColRateSlider, grid->Text(camera, CGridFrameSetup::ColRate));
        if (useColumn)
            grid->SetText(camera, CGridFrameSetup::ColUseCamera, Read(kUseCamera, camera));
    }
    grid->viewport()->update();
    ui->switchingEdit->setText(Read(kSwitchingTime, 0));
    UpdateEstimate();
}

void CSetupFrameDlg::StoreRow(int camera)
{
    const CGridFrameSetup* grid = ui->frameGrid;
    if (camera < 0 || camera >= grid->CameraCount())
        return;
    for (const ColumnSetting& s : kRowSettings)
        Store(s.code, camera, grid->Text(camera, s.column));
    if (BoardModel::IsTimeShared(GetConfigApp().m_HwInfo.boardModel))
        Store(kUseCamera, camera, grid->Text(camera, CGridFrameSetup::ColUseCamera));

    // Any other text is recorded at the smallest NTSC size.
    const PictureSize* size = findPictureSize(grid->Text(camera, CGridFrameSetup::ColResolution));
    Store(kImageWidth, camera, QString::fromLatin1(size ? size->width : "352"));
    Store(kImageHeight, camera, QString::fromLatin1(size ? size->height : "240"));
}

std::vector<FrameCamera> CSetupFrameDlg::Cameras() const
{
    const CGridFrameSetup* grid = ui->frameGrid;
    std::vector<FrameCamera> cameras(std::size_t(grid->CameraCount()));
    for (int i = 0; i < grid->CameraCount(); ++i) {
        FrameCamera& c = cameras[std::size_t(i)];
        c.resolution = grid->Text(i, CGridFrameSetup::ColResolution);
        c.rate = grid->Number(i, CGridFrameSetup::ColRate);
        c.quality = grid->Number(i, CGridFrameSetup::ColQuality);
        c.inUse = Read(kUseCamera, i) != QLatin1String("0");
        c.intensiveRate = LeadingNumber(Read(kIntensiveRate, i));
        c.intensiveResolution = LeadingNumber(Read(kIntensiveResolution, i));
    }
    return cameras;
}

void CSetupFrameDlg::UpdateEstimate()
{
    const CConfigApp& app = GetConfigApp();
    const quint64 megabytes = DataDiskMegabytes(Volumes(), static_cast<uint32_t>(app.m_nDataHddMask));
    ui->estimateStatic->setText(RecordingEstimateText(Cameras(), megabytes));
}

void CSetupFrameDlg::OnGridRowChanged(int camera)
{
    CGridFrameSetup* grid = ui->frameGrid;
    const int rate = grid->Number(camera, CGridFrameSetup::ColRate);
    if (!CheckFrameRate(GetConfigApp().m_HwInfo, Cameras(), camera, rate)) {
        // Refused without a word: the rate, and a picture size or "use"
        // change that came with it, go back to what is stored, so the grid
        // never shows a load the boards cannot take. The row's other edits
        // are kept.
        const QString stored = QString::number(LeadingNumber(Read(kRate, camera)));
        grid->SetText(camera, CGridFrameSetup::ColRate, stored);
        grid->SetText(camera, CGridFrameSetup::ColRateSlider, stored);
        grid->SetText(camera, CGridFrameSetup::ColResolution, Read(kResolution, camera));
        if (grid->CameraColumns() > CGridFrameSetup::ColUseCamera)
            grid->SetText(camera, CGridFrameSetup::ColUseCamera, Read(kUseCamera, camera));
    }
    StoreRow(camera);
    UpdateEstimate();
}

void CSetupFrameDlg::OnCameraClicked(int camera)
{
    CConfigApp& app = GetConfigApp();
    if (!app.m_pDvrWnd)
        return;
    app.m_nCurCamera = camera;
    // The preview follows, so that frames of the chosen camera reach it.
    SetPreviewCamera(camera);
}

void CSetupFrameDlg::OnPreviousSettings()
{
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    const bool timeShared = BoardModel::IsTimeShared(GetConfigApp().m_HwInfo.boardModel);
    for (int camera = 0; camera < ui->frameGrid->CameraCount(); ++camera) {
        for (const ColumnSetting& s : kRowSettings)
            db.SaveFrameCfgDataFromModData(QString::fromLatin1(s.code), camera);
        if (timeShared)
            db.SaveFrameCfgDataFromModData(QString::fromLatin1(kUseCamera), camera);
    }
    db.SaveFrameCfgDataFromModData(QString::fromLatin1(kSwitchingTime), 0);
    LoadGrid();
}

void CSetupFrameDlg::OnDefaultSettings()
{
    CGridFrameSetup* grid = ui->frameGrid;
    const tagHwInfo& hw = GetConfigApp().m_HwInfo;
    const QString rate = QString::number(hw.defaultFrameRate);
    for (int camera = 0; camera < grid->CameraCount(); ++camera) {
        grid->SetText(camera, CGridFrameSetup::ColResolution,
                      hw.videoStandard == 2 ? QStringLiteral("360X240") : QStringLiteral("360X288"));
        grid->SetText(camera, CGridFrameSetup::ColRate, rate);
        grid->SetText(camera, CGridFrameSetup::ColRateSlider, rate);
        for (const ColumnSetting& s : kRowSettings)
            if (s.column >= CGridFrameSetup::ColPreAlarm)
                grid->SetText(camera, s.column, QString::fromLatin1(Setting(s.code).defaultValue));
        if (BoardModel::IsTimeShared(hw.boardModel))
            grid->SetText(camera, CGridFrameSetup::ColUseCamera, QStringLiteral("1"));
        StoreRow(camera);
    }
    grid->viewport()->update();
    UpdateEstimate();
}

void CSetupFrameDlg::OnVideoStandard(uint32_t standard)
{
    tagHwInfo& hw = GetConfigApp().m_HwInfo;
    // Choosing the standard already in force must not wipe the grid.
    if (hw.videoStandard == standard)
        return;
    hw.videoStandard = standard;
    CGridFrameSetup* grid = ui->frameGrid;
    grid->Setup();
    for (int camera = 0; camera < grid->CameraCount(); ++camera)
        StoreRow(camera);
    UpdateEstimate();
}

bool CSetupFrameDlg::SaveSwitchingTime()
{
    const QString text = ui->switchingEdit->text();
    Store(kSwitchingTime, 0, text.isEmpty() ? QStringLiteral("3") : text);
    return true;
}

void CSetupFrameDlg::StoreSettings(bool)
{
    SaveSwitchingTime();
}

void CSetupFrameDlg::SetPreviewCamera(int camera)
{
    // The last picture of another camera must not stand for this one.
    if (m_pPreview && camera != m_nPreviewCamera)
        m_pPreview->ClearFrame();
    m_nPreviewCamera = camera;
    CConfigApp& app = GetConfigApp();
    if (!app.m_pDvrWnd)
        return;
    if (isLocal())
        SendHostMessage(app.m_pDvrWnd, WM_HOST_COMMAND, 1, camera, this);
    else if (app.m_pSession)
        app.m_pSession->SetCamMask(camera);
}

void CSetupFrameDlg::PlacePreview()
{
    CConfigApp& app = GetConfigApp();
    if (!app.m_pDvrWnd || !m_pPreview)
        return;
    const QRect area(m_pPreview->mapToGlobal(QPoint(0, 0)), m_pPreview->size());
    tagHostRect rect;
    rect.left = area.left();
    rect.top = area.top();
    rect.right = area.left() + area.width();
    rect.bottom = area.top() + area.height();
    SendHostMessage(app.m_pDvrWnd, WM_HOST_COMMAND, 2, reinterpret_cast<intptr_t>(&rect), this);
}

void CSetupFrameDlg::ShowPreview(bool show)
{
    if (m_pPreview)
        m_pPreview->setVisible(show);
}

void CSetupFrameDlg::PutPreviewFrame(const uint8_t* rgb, int, int width, int height)
{
    if (m_pPreview && m_pPreview->IsCreated())
        m_pPreview->PutFrame(rgb, width, height);
}
