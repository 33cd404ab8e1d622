#include "pages/events/setupcontroldlg.h"

#include "ui_setupcontroldlg.h"

#include "pages/events/gridcontrolsetup.h"
#include "store/settingcatalogue.h"

CSetupControlDlg::CSetupControlDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CSetupControlDlg>())
{
}

CSetupControlDlg::~CSetupControlDlg() = default;

CGridControlSetup* CSetupControlDlg::Grid() const
{
    return ui->controlGrid;
}

void CSetupControlDlg::OnInitDialog()
{
    ui->setupUi(this);
    using G = CGridControlSetup;
    ui->controlGrid->Setup();
    m_Columns.emplace(ui->controlGrid);
    m_Columns->Bind(Setting::UseControl, G::ColUse)
        .Bind(Setting::ControlPosition, G::ColPosition)
        .Bind(Setting::ControlDwellTime, G::ColDwell);
    for (int output = 0; output < m_Columns->Count(); ++output) {
        m_Columns->Load(output);
        TimeBinder(output).Load(output);
    }
    connect(ui->resetButton, &QPushButton::clicked, this, &CSetupControlDlg::OnReset);
}

CSettingsBinder CSetupControlDlg::TimeBinder(int output) const
{
    CGridControlSetup* grid = ui->controlGrid;
    const auto minutes = [grid, output](int hourColumn) -> SettingAdapter {
        return {[grid, output, hourColumn](const QString& stored) {
                    grid->SetMinutes(output, hourColumn, LeadingNumber(stored));
                },
                [grid, output, hourColumn]() -> std::optional<QString> {
                    return QString::number(grid->Minutes(output, hourColumn));
                }};
    };
    CSettingsBinder binder;
    binder.Bind(Setting::ControlAutoOnTime, minutes(CGridControlSetup::ColOnHour))
        .Bind(Setting::ControlAutoOffTime, minutes(CGridControlSetup::ColOffHour));
    return binder;
}

bool CSetupControlDlg::SaveControlData()
{
    for (int output = 0; output < m_Columns->Count(); ++output) {
        m_Columns->Store(output);
        TimeBinder(output).Store(output);
    }
    return true;
}

void CSetupControlDlg::ReloadSettings()
{
    for (int output = 0; output < m_Columns->Count(); ++output) {
        m_Columns->Load(output);
        TimeBinder(output).Load(output);
    }
    ui->controlGrid->viewport()->update();
}

void CSetupControlDlg::StoreSettings(bool)
{
    SaveControlData();
}

void CSetupControlDlg::OnReset()
{
    for (int output = 0; output < m_Columns->Count(); ++output) {
        m_Columns->ShowDefaults(output);
        TimeBinder(output).ShowDefaults();
    }
}
