/*
 * Ties the sensor grid's columns to the staged settings and keeps the alarm sound that an apply
 * with files copies to the recorder. The grid is set up before the column binder is made over it.
 * Loads cover the whole grid at once, while stores and resets go row by row. The sound buttons are
 * enabled, and m_Sound is initialised, only when the configuration type is 1.
 */
#include "pages/events/setupsensordlg.h"

#include "ui_setupsensordlg.h"

#include "app/configapp.h"
#include "pages/camera/copytodlg.h"
#include "pages/events/gridsensorsetup.h"
#include "store/settingcatalogue.h"

CSetupSensorDlg::CSetupSensorDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CSetupSensorDlg>()), m_Sound(QStringLiteral("Sensor.wav"))
{
}

CSetupSensorDlg::~CSetupSensorDlg() = default;

CGridSensorSetup* CSetupSensorDlg::Grid() const
{
    return ui->sensorGrid;
}

void CSetupSensorDlg::OnInitDialog()
{
    ui->setupUi(this);
    using G = CGridSensorSetup;
    ui->sensorGrid->Setup();
    // In the order a row is stored. The sensor's e-mail link belongs to the e-mail pages.
    m_Columns.emplace(ui->sensorGrid);
    m_Columns->Bind(Setting::UseSensor, G::ColUse)
        .Bind(Setting::SensorType, G::ColType)
        .Bind(Setting::SensorPosition, G::ColPosition)
        .Bind(Setting::SensorDwellTime, G::ColDwell)
        .Bind(Setting::SensorLinkToWave, G::ColWave);
    m_Columns->Load();

    // Only the recorder's own PC has its Wave folder at hand.
    const bool local = GetConfigApp().m_nConfigType == 1;
    if (local)
        m_Sound.Init();
    ui->loadWaveButton->setEnabled(local);
    ui->playButton->setEnabled(local);

    connect(ui->loadWaveButton, &QPushButton::clicked, this,
            [this] { m_Sound.Load(this, ui->loadWaveButton->text()); });
    connect(ui->playButton, &QPushButton::clicked, this, [this] { m_Sound.Play(); });
    connect(ui->resetButton, &QPushButton::clicked, this, &CSetupSensorDlg::OnReset);
    connect(ui->allNcButton, &QPushButton::clicked, this, [this] { SetAllTypes(QStringLiteral("NC")); });
    connect(ui->allNoButton, &QPushButton::clicked, this, [this] { SetAllTypes(QStringLiteral("NO")); });
    connect(ui->copyButton, &QPushButton::clicked, this, &CSetupSensorDlg::OnCopyTo);
}

void CSetupSensorDlg::SaveSensorData()
{
    for (int sensor = 0; sensor < m_Columns->Count(); ++sensor)
        m_Columns->Store(sensor);
}

bool CSetupSensorDlg::CopyWaveFile()
{
    return m_Sound.CopyToRecorder();
}

void CSetupSensorDlg::ReloadSettings()
{
    m_Columns->Load();
    ui->sensorGrid->viewport()->update();
}

void CSetupSensorDlg::StoreSettings(bool withFiles)
{
    // The sound is copied only when the apply carries files, and the copy's result is not passed
    // on.
    SaveSensorData();
    if (withFiles)
        CopyWaveFile();
}

bool CSetupSensorDlg::HasNewSoundFile() const
{
    return m_Sound.HasNewSoundFile();
}

void CSetupSensorDlg::OnReset()
{
    for (int sensor = 0; sensor < m_Columns->Count(); ++sensor)
        m_Columns->ShowDefaults(sensor);
}

void CSetupSensorDlg::SetAllTypes(const QString& type)
{
    CGridSensorSetup* grid = ui->sensorGrid;
    // Goes through SetText, so each type cell takes the list choice nearest to the text, as any
    // change by the program does.
    for (int sensor = 0; sensor < grid->SensorCount(); ++sensor)
        grid->SetText(sensor, CGridSensorSetup::ColType, type);
}

int CSetupSensorDlg::ShownSensor() const
{
    const CGridSensorSetup* grid = ui->sensorGrid;
    // The fixed rows hold the heading, so they are subtracted: with one fixed row, current row 3
    // is sensor 2. A heading row gives -1, and any row outside the sensors falls back to sensor 0.
    const int row = grid->GetCurrentCell().row - grid->GetFixedRowCount();
    return row >= 0 && row < grid->SensorCount() ? row : 0;
}

void CSetupSensorDlg::OnCopyTo()
{
    // Offers to copy both the sensor settings and the sensor links from the sensor at the grid's
    // current row.
    static constexpr CopyGroup kGroups[] = {CopyGroup::SensorSettings, CopyGroup::SensorLinks};
    CCopyToDlg::Offer(this, Owner(), CCopyToDlg::Items::Sensors, ShownSensor(), kGroups);
}
