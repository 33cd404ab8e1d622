/*
 * Binds the control-output grid to the staged settings. A CSettingColumns covers the use, position
 * and dwell columns. For each output, a CSettingsBinder built on demand covers the on and off
 * times, each shown in two cells but stored as minutes. LoadRows, SaveControlData and OnReset each
 * walk every output row and drive both binders. The column binder must therefore exist before any
 * of them runs, and OnInitDialog creates it before the first load.
 */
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
    // Setup runs before the column binder is made over the grid, so the binder sees a grid that
    // already has its rows.
    ui->controlGrid->Setup();
    m_Columns.emplace(ui->controlGrid);
    // An apply writes only what the operator changed: a dwell time between
    // two entries, or a time outside the day, stays as the recorder has it.
    m_Columns->KeepUntouchedCells()
        .Bind(Setting::UseControl, G::ColUse)
        .Bind(Setting::ControlPosition, G::ColPosition)
        .Bind(Setting::ControlDwellTime, G::ColDwell);
    LoadRows();
    connect(ui->resetButton, &QPushButton::clicked, this, &CSetupControlDlg::OnReset);
}

CSettingsBinder CSetupControlDlg::TimeBinder(int output) const
{
    CGridControlSetup* grid = ui->controlGrid;
    const auto minutes = [this, grid, output](int hourColumn) -> SettingAdapter {
        const SettingAdapter cells{[grid, output, hourColumn](const QString& stored) {
                                       // SignedLeadingNumber reads only the leading, possibly
                                       // negative, number: a stored "480" puts 480 minutes after
                                       // midnight into this output's cells.
                                       grid->SetMinutes(output, hourColumn, SignedLeadingNumber(stored));
                                   },
                                   [grid, output, hourColumn]() -> std::optional<QString> {
                                       return QString::number(grid->Minutes(output, hourColumn));
                                   }};
        // Loading records in m_LoadedTimes what each time showed, and storing writes a time only
        // when its cells changed since then. That is why the map is mutable while TimeBinder is
        // const.
        return KeepUntouched(cells, &m_LoadedTimes[{output, hourColumn}]);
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

void CSetupControlDlg::LoadRows()
{
    // The map is cleared first so that what an earlier load showed cannot decide what the next
    // store keeps.
    m_LoadedTimes.clear();
    for (int output = 0; output < m_Columns->Count(); ++output) {
        m_Columns->Load(output);
        TimeBinder(output).Load(output);
    }
}

void CSetupControlDlg::ReloadSettings()
{
    LoadRows();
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
