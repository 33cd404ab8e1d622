/*
 * Edits one camera's intensive recording at a time. OnInitDialog fills the combos, binds them to
 * settings in m_Binder and loads camera 0; choosing another camera reloads the combos from the
 * stored values, so Apply stores only the camera shown. Reset stores the shown choices, set to
 * defaults except the recording time, for every camera. On time-shared boards the resolution combo
 * is locked to the camera's own recording size, and that entry is stored in its place.
 */
#include "pages/camera/setupintensivedlg.h"

#include "ui_setupintensivedlg.h"

#include "app/configapp.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/setupframedlg.h"
#include "store/settingcatalogue.h"

#include <algorithm>
#include <iterator>

namespace {

// Bits of the stored link mask, written as four hex digits.
constexpr int kLinkMotion = 0x1;
constexpr int kLinkSensor = 0x2;

// "Recording time": 10, 20, 30 seconds, then 1, 2, 3, 4, 5 and 10 minutes.
constexpr int kTimeSeconds[] = {10, 20, 30};
constexpr int kTimeMinutes[] = {1, 2, 3, 4, 5, 10};
// Nine entries in all.
constexpr int kTimeEntries = std::size(kTimeSeconds) + std::size(kTimeMinutes);

bool timeShared()
{
    return BoardModel::IsTimeShared(GetConfigApp().m_HwInfo.boardModel);
}

} // namespace

CSetupIntensiveDlg::CSetupIntensiveDlg(QWidget* parent)
    : CSubDialog(parent), ui(std::make_unique<Ui::CSetupIntensiveDlg>())
{
    OnInitDialog();
}

CSetupIntensiveDlg::~CSetupIntensiveDlg() = default;

// Entries 0-2 are seconds; entries 3-8 are minutes, e.g. entry 4 is kTimeMinutes[1] = 2, so 120.
// Any other entry gives 0.
int CSetupIntensiveDlg::RecordingSeconds(int entry)
{
    if (entry >= 0 && entry < 3)
        return kTimeSeconds[entry];
    if (entry >= 3 && entry < kTimeEntries)
        return kTimeMinutes[entry - 3] * 60;
    return 0;
}

void CSetupIntensiveDlg::OnInitDialog()
{
    SetupForm(*ui);

    const tagHwInfo& hw = GetConfigApp().m_HwInfo;
    for (uint32_t camera = 0; camera < hw.cameraCount; ++camera)
        ui->cameraCombo->addItem(QString::asprintf("%02u", camera + 1));
    const QString seconds = GetLangText("F030012");
    const QString minutes = GetLangText("F030013");
    for (int s : kTimeSeconds)
        ui->timeCombo->addItem(QString::asprintf("%02d ", s) + seconds);
    for (int m : kTimeMinutes)
        ui->timeCombo->addItem(QString::asprintf("%02d ", m) + minutes);
    ui->resolutionCombo->addItems(CGridFrameSetup::ResolutionChoices(hw.videoStandard).split(u'\n', Qt::SkipEmptyParts));
    // The entry index is the rate itself: 00-29 for NTSC (standard 2), 00-24 otherwise.
    const int rates = hw.videoStandard == 2 ? 30 : 25;
    for (int rate = 0; rate < rates; ++rate)
        ui->frameCombo->addItem(QString::asprintf("%02d", rate));
    for (int quality = 1; quality <= 5; ++quality)
        ui->qualityCombo->addItem(QString::asprintf("%02d", quality));

    ui->cameraCombo->setCurrentIndex(0);
    ui->resolutionCombo->setCurrentIndex(0);
    ui->frameCombo->setCurrentIndex(0);
    // Entry 4 is quality "05".
    ui->qualityCombo->setCurrentIndex(4);

    // In the order a camera is stored. The time-shared boards record
    // intensively at the camera's own picture size, which is not chosen here.
    m_Binder.Bind(Setting::IntensiveFrameRate, EntryIndex(ui->frameCombo));
    if (!timeShared())
        m_Binder.Bind(Setting::IntensiveResolution, EntryIndex(ui->resolutionCombo));
    m_Binder.Bind(Setting::IntensiveTime, NearestEntry(ui->timeCombo, &CSetupIntensiveDlg::RecordingSeconds))
        .Bind(Setting::IntensiveQuality, EntryIndex(ui->qualityCombo))
        .Bind(Setting::IntensiveLinkMask,
              CheckMask({{ui->motionCheck, kLinkMotion}, {ui->sensorCheck, kLinkSensor}}, MaskText::Hex4));
    LoadCamera(0);

    // Connected after the first LoadCamera so that loading camera 0 is not done twice.
    connect(ui->cameraCombo, &QComboBox::currentIndexChanged, this, &CSetupIntensiveDlg::LoadCamera);
    ConnectButtons(ui->applyButton, ui->closeButton);
    connect(ui->resetButton, &QPushButton::clicked, this, &CSetupIntensiveDlg::OnReset);
}

int CSetupIntensiveDlg::NormalResolutionEntry(int camera)
{
    // A negative index becomes entry 0.
    return std::max(FrameResolutionIndex(ReadSetting(GetConfigApp().m_ConfigDB, Setting::RecordingResolution, camera)), 0);
}

void CSetupIntensiveDlg::LoadCamera(int camera)
{
    if (camera < 0)
        return;
    m_Binder.Load(camera);
    if (timeShared()) {
        ui->resolutionCombo->setCurrentIndex(NormalResolutionEntry(camera));
        ui->resolutionCombo->setEnabled(false);
    }
}

void CSetupIntensiveDlg::StoreCamera(int camera)
{
    m_Binder.Store(camera);
    if (timeShared())
        SaveSetting(Setting::IntensiveResolution, camera, QString::number(NormalResolutionEntry(camera)));
}

void CSetupIntensiveDlg::OnApply()
{
    const int camera = ui->cameraCombo->currentIndex();
    if (camera >= 0)
        StoreCamera(camera);
}

void CSetupIntensiveDlg::OnReset()
{
    // Every camera gets the shown choices; the recording time stays as chosen.
    m_Binder.ShowDefaults(SettingPick::Except({Setting::IntensiveTime}));
    const int cameras = static_cast<int>(GetConfigApp().m_HwInfo.cameraCount);
    for (int camera = 0; camera < cameras; ++camera)
        StoreCamera(camera);
}
