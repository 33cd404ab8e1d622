#include "pages/camera/setupintensivedlg.h"

#include "ui_setupintensivedlg.h"

#include "app/configapp.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/setupframedlg.h"
#include "store/settingcatalogue.h"

#include <QPalette>

#include <algorithm>
#include <cstdlib>

namespace {

const char* const kRate = "100008";
const char* const kTime = "100009";
const char* const kQuality = "100010";
const char* const kResolution = "100011";
const char* const kLinks = "100012";
const char* const kNormalResolution = "100001";

constexpr int kLinkMotion = 0x1;
constexpr int kLinkSensor = 0x2;

// "Recording time": 10, 20, 30 seconds, then 1, 2, 3, 4, 5 and 10 minutes.
constexpr int kTimeSeconds[] = {10, 20, 30};
constexpr int kTimeMinutes[] = {1, 2, 3, 4, 5, 10};
constexpr int kTimeEntries = 9;

QString Read(const char* code, int camera)
{
    return ReadSetting(GetConfigApp().m_ConfigDB, *FindSettingRow(code), camera);
}

void Store(const char* code, int camera, const QString& value)
{
    const SettingRow& row = *FindSettingRow(code);
    GetConfigApp().SaveSetting(QString::fromLatin1(row.code), camera, value, QString::fromLatin1(row.defaultValue));
}

// A stored entry position; entry 0 when it is not one of the list's.
void SelectEntry(QComboBox* list, int entry)
{
    list->setCurrentIndex(entry >= 0 && entry < list->count() ? entry : 0);
}

bool timeShared()
{
    return BoardModel::IsTimeShared(GetConfigApp().m_HwInfo.boardModel);
}

} // namespace

CSetupIntensiveDlg::CSetupIntensiveDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CSetupIntensiveDlg>())
{
    OnInitDialog();
}

CSetupIntensiveDlg::~CSetupIntensiveDlg() = default;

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
    ui->setupUi(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(243, 243, 243));
    pal.setColor(QPalette::Button, QColor(243, 243, 243));
    setPalette(pal);

    setWindowTitle(GetLangText("F030001"));
    ui->cameraLabel->setText(GetLangText("F030002"));
    ui->timeLabel->setText(GetLangText("F030003"));
    ui->resolutionLabel->setText(GetLangText("F030004"));
    ui->frameLabel->setText(GetLangText("F030005"));
    ui->qualityLabel->setText(GetLangText("F030006"));
    ui->motionCheck->setText(GetLangText("F030007"));
    ui->sensorCheck->setText(GetLangText("F030008"));
    ui->applyButton->setText(GetLangText("F030009"));
    ui->closeButton->setText(GetLangText("F030010"));
    ui->resetButton->setText(GetLangText("F030011"));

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
    const int rates = hw.videoStandard == 2 ? 30 : 25;
    for (int rate = 0; rate < rates; ++rate)
        ui->frameCombo->addItem(QString::asprintf("%02d", rate));
    for (int quality = 1; quality <= 5; ++quality)
        ui->qualityCombo->addItem(QString::asprintf("%02d", quality));

    ui->cameraCombo->setCurrentIndex(0);
    ui->resolutionCombo->setCurrentIndex(0);
    ui->frameCombo->setCurrentIndex(0);
    ui->qualityCombo->setCurrentIndex(4);
    LoadCamera(0);

    connect(ui->cameraCombo, &QComboBox::currentIndexChanged, this, &CSetupIntensiveDlg::LoadCamera);
    connect(ui->applyButton, &QPushButton::clicked, this, &CSetupIntensiveDlg::OnApply);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->resetButton, &QPushButton::clicked, this, &CSetupIntensiveDlg::OnReset);
}

int CSetupIntensiveDlg::NormalResolutionEntry(int camera)
{
    return std::max(FrameResolutionIndex(Read(kNormalResolution, camera)), 0);
}

void CSetupIntensiveDlg::LoadCamera(int camera)
{
    if (camera < 0)
        return;
    SelectEntry(ui->frameCombo, LeadingNumber(Read(kRate, camera)));
    if (timeShared()) {
        // These boards record intensively at the camera's own picture size.
        ui->resolutionCombo->setCurrentIndex(NormalResolutionEntry(camera));
        ui->resolutionCombo->setEnabled(false);
    } else {
        SelectEntry(ui->resolutionCombo, LeadingNumber(Read(kResolution, camera)));
    }

    // A stored time no entry has exactly shows the nearest entry.
    const int stored = LeadingNumber(Read(kTime, camera));
    int nearest = 0;
    for (int entry = 1; entry < kTimeEntries; ++entry)
        if (std::abs(RecordingSeconds(entry) - stored) < std::abs(RecordingSeconds(nearest) - stored))
            nearest = entry;
    ui->timeCombo->setCurrentIndex(nearest);

    SelectEntry(ui->qualityCombo, LeadingNumber(Read(kQuality, camera)));
    bool ok = false;
    const int links = Read(kLinks, camera).toInt(&ok, 16);
    ui->motionCheck->setChecked(ok && (links & kLinkMotion));
    ui->sensorCheck->setChecked(ok && (links & kLinkSensor));
}

void CSetupIntensiveDlg::StoreCamera(int camera, int resolutionEntry)
{
    Store(kRate, camera, QString::number(ui->frameCombo->currentIndex()));
    Store(kResolution, camera, QString::number(resolutionEntry));
    Store(kTime, camera, QString::number(RecordingSeconds(ui->timeCombo->currentIndex())));
    Store(kQuality, camera, QString::number(ui->qualityCombo->currentIndex()));
    const int links = (ui->motionCheck->isChecked() ? kLinkMotion : 0) | (ui->sensorCheck->isChecked() ? kLinkSensor : 0);
    Store(kLinks, camera, QString::asprintf("%04x", links));
}

void CSetupIntensiveDlg::OnApply()
{
    const int camera = ui->cameraCombo->currentIndex();
    if (camera >= 0)
        StoreCamera(camera, ui->resolutionCombo->currentIndex());
}

void CSetupIntensiveDlg::OnReset()
{
    ui->frameCombo->setCurrentIndex(0);
    const bool shared = timeShared();
    if (!shared)
        ui->resolutionCombo->setCurrentIndex(0);
    ui->qualityCombo->setCurrentIndex(0);
    ui->motionCheck->setChecked(false);
    ui->sensorCheck->setChecked(false);
    const int cameras = static_cast<int>(GetConfigApp().m_HwInfo.cameraCount);
    for (int camera = 0; camera < cameras; ++camera)
        StoreCamera(camera, shared ? NormalResolutionEntry(camera) : 0);
}
