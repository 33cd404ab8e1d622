/*
 * Lets the operator pick a camera and one of 27 interval entries, and keeps each camera's
 * regular-interval recording time through a settings binder that maps entries to seconds with
 * IntervalSeconds. Choosing a camera in the combo loads that camera's value into the interval box.
 * Apply stores the shown value for the selected camera only. Apply All stores it for every camera
 * of the hardware record. Reset All shows the defaults and then stores them everywhere.
 */
#include "pages/camera/setupregulardlg.h"

#include "ui_setupregulardlg.h"

#include "app/configapp.h"
#include "store/settingcatalogue.h"

#include <iterator>

namespace {

// The interval of a camera whose value was never stored.
constexpr int kUnstoredSeconds = 600;

// "Interval time": 0 to 55 seconds in fives, 1 to 9 minutes, 10 to 60 minutes in tens.
constexpr int kSecondEntries = 12;
// Entries 12 to 26 in minutes: entry 12 is 1 minute and entry 26 is 60 minutes.
constexpr int kMinuteEntries[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60};
// 12 second entries plus 15 minute entries give 27.
constexpr int kEntries = kSecondEntries + int(std::size(kMinuteEntries));

} // namespace

CSetupRegularDlg::CSetupRegularDlg(QWidget* parent) : CSubDialog(parent), ui(std::make_unique<Ui::CSetupRegularDlg>())
{
    OnInitDialog();
}

CSetupRegularDlg::~CSetupRegularDlg() = default;

int CSetupRegularDlg::IntervalSeconds(int entry)
{
    // Example: entry 3 gives 15 seconds, and entry 21 gives kMinuteEntries[9] = 10 minutes, so 600
    // seconds. Any entry below 0 or from 27 up gives 0, the same as entry 0.
    if (entry >= 0 && entry < kSecondEntries)
        return entry * 5;
    if (entry >= kSecondEntries && entry < kEntries)
        return kMinuteEntries[entry - kSecondEntries] * 60;
    return 0;
}

void CSetupRegularDlg::OnInitDialog()
{
    SetupForm(*ui);

    // Labels count from 1 with two digits, so camera 0 shows as "01".
    const uint32_t cameras = GetConfigApp().m_HwInfo.cameraCount;
    for (uint32_t camera = 0; camera < cameras; ++camera)
        ui->cameraCombo->addItem(QString::asprintf("%02u", camera + 1));
    const QString seconds = GetLangText("F020007");
    const QString minutes = GetLangText("F020008");
    for (int entry = 0; entry < kSecondEntries; ++entry)
        ui->intervalCombo->addItem(QString::asprintf("%02d ", entry * 5) + seconds);
    for (int m : kMinuteEntries)
        ui->intervalCombo->addItem(QString::asprintf("%02d ", m) + minutes);

    ui->cameraCombo->setCurrentIndex(0);
    // A camera with no stored value shows 600 seconds, which is entry 21.
    m_Binder.Bind(Setting::RegularIntervalTime, NearestEntry(ui->intervalCombo, &CSetupRegularDlg::IntervalSeconds))
        .WhenUnstored(QString::number(kUnstoredSeconds));
    LoadCamera(0);

    // Connected after the combo is set to 0 and camera 0 is loaded, so that the setup itself does
    // not trigger a second load.
    connect(ui->cameraCombo, &QComboBox::currentIndexChanged, this, &CSetupRegularDlg::LoadCamera);
    ConnectButtons(ui->applyButton, ui->closeButton);
    connect(ui->applyAllButton, &QPushButton::clicked, this, &CSetupRegularDlg::OnApplyAll);
    connect(ui->resetAllButton, &QPushButton::clicked, this, &CSetupRegularDlg::OnResetAll);
}

void CSetupRegularDlg::LoadCamera(int camera)
{
    // An empty or cleared combo reports -1; nothing is loaded then.
    if (camera >= 0)
        m_Binder.Load(camera);
}

void CSetupRegularDlg::OnApply()
{
    const int camera = ui->cameraCombo->currentIndex();
    if (camera >= 0)
        m_Binder.Store(camera);
}

void CSetupRegularDlg::OnApplyAll()
{
    // The one value on screen goes to every camera, whichever camera is selected.
    const int cameras = static_cast<int>(GetConfigApp().m_HwInfo.cameraCount);
    for (int camera = 0; camera < cameras; ++camera)
        m_Binder.Store(camera);
}

void CSetupRegularDlg::OnResetAll()
{
    // The order matters, because OnApplyAll stores what the controls show at that moment.
    m_Binder.ShowDefaults();
    OnApplyAll();
}
