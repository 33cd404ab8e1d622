/*
 * Edits a week of recording plans held in a CScheduleTable read from the files folder. The grid
 * shows one day's plan, and the day boxes choose which days a stamped mode is written into. Day 0
 * is Sunday throughout, both for the box order and for Today(). Setup reads the table and shows
 * today. Box clicks switch the shown day, and each mode stamp copies the whole grid into every
 * ticked day. The main dialog counts and saves the changes through CountScheduleChanges and
 * SaveScheduleFile.
 */
#include "pages/camera/setupscheduledlg.h"

#include "ui_setupscheduledlg.h"

#include "app/configapp.h"
#include "pages/camera/gridschedulesetup.h"

#include <QDate>

namespace {

QString SchedulePath()
{
    return CScheduleTable::PathIn(GetConfigApp().FilesDir());
}

int Today()
{
    // Qt numbers Monday 1 to Sunday 7, so % 7 turns Sunday into 0 and leaves the other days as 1
    // to 6.
    return GetConfigApp().Now().date().dayOfWeek() % 7;  // Qt counts Sunday as 7
}

} // namespace

CSetupScheduleDlg::CSetupScheduleDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CSetupScheduleDlg>())
{
}

CSetupScheduleDlg::~CSetupScheduleDlg() = default;

CGridScheduleSetup* CSetupScheduleDlg::Grid() const
{
    return ui->scheduleGrid;
}

QCheckBox* CSetupScheduleDlg::DayBox(int day) const
{
    // The index is the day number, so the order must start at Sunday. Callers pass 0 to kDays - 1.
    QCheckBox* const boxes[CScheduleTable::kDays] = {ui->sunCheck, ui->monCheck, ui->tueCheck, ui->wedCheck,
                                                     ui->thuCheck, ui->friCheck, ui->satCheck};
    return boxes[day];
}

void CSetupScheduleDlg::OnInitDialog()
{
    ui->setupUi(this);
    ui->scheduleGrid->Setup();
    // The table is read before ShowToday so that the first day shown comes from the file.
    m_Table.Read(SchedulePath());

    for (int day = 0; day < CScheduleTable::kDays; ++day)
        connect(DayBox(day), &QCheckBox::clicked, this, [this, day] { OnDayClicked(day); });
    connect(ui->selectAllButton, &QPushButton::clicked, this, &CSetupScheduleDlg::OnSelectAll);
    ui->scheduleGrid->SetModeButtons({ui->noRecordButton, ui->continuousButton, ui->motionButton, ui->sensorButton,
                                      ui->sensorAndMotionButton, ui->sensorOrMotionButton});
    connect(ui->scheduleGrid, &CGridScheduleSetup::modeChosen, this, &CSetupScheduleDlg::OnMode);

    ShowToday();
}

int CSetupScheduleDlg::CountScheduleChanges() const
{
    return m_Table.CountChanges(int(GetConfigApp().m_HwInfo.cameraCount));
}

bool CSetupScheduleDlg::SaveScheduleFile(QString* why)
{
    return m_Table.Save(SchedulePath(), why);
}

void CSetupScheduleDlg::ShowDay(int day)
{
    ui->scheduleGrid->ShowPlan(m_Table.Day(day));
    // ReloadSettings redraws from this day.
    m_nShownDay = day;
}

void CSetupScheduleDlg::ReloadSettings()
{
    // Before setup has shown a day there is nothing to redraw.
    if (m_nShownDay < 0)
        return;
    ShowDay(m_nShownDay);
    ui->scheduleGrid->viewport()->update();
}

void CSetupScheduleDlg::ShowToday()
{
    const int today = Today();
    for (int day = 0; day < CScheduleTable::kDays; ++day)
        DayBox(day)->setChecked(day == today);
    ShowDay(today);
}

void CSetupScheduleDlg::OnDayClicked(int day)
{
    ui->selectAllButton->setChecked(false);
    if (!ui->multiSelectCheck->isChecked()) {
        // One day at a time: the box clicked stays ticked even when it was.
        for (int other = 0; other < CScheduleTable::kDays; ++other)
            DayBox(other)->setChecked(other == day);
    }
    // If the click unticked the box, the first day still ticked, counting from Sunday, is shown.
    // If no box is ticked, the grid keeps the day it had.
    if (DayBox(day)->isChecked()) {
        ShowDay(day);
    } else {
        for (int other = 0; other < CScheduleTable::kDays; ++other)
            if (DayBox(other)->isChecked()) {
                ShowDay(other);
                break;
            }
    }
    ui->scheduleGrid->clearSelection();
    ui->scheduleGrid->viewport()->update();
}

void CSetupScheduleDlg::OnSelectAll(bool ticked)
{
    // Select All also turns on multi-select, so later box clicks add or remove days instead of
    // choosing a single one.
    ui->multiSelectCheck->setChecked(ticked);
    if (ticked) {
        // Every day takes what the grid shows at the next stamp; the grid stays as it is.
        for (int day = 0; day < CScheduleTable::kDays; ++day)
            DayBox(day)->setChecked(true);
        return;
    }
    // Unticking falls back to today alone, shown on the grid.
    ShowToday();
}

void CSetupScheduleDlg::OnMode(char letter)
{
    CGridScheduleSetup* grid = ui->scheduleGrid;
    // The stamp goes first, so Letters already holds the new mode.
    grid->Stamp(letter);
    // Each ticked day receives the whole grid as shown, not only the cells stamped.
    const QByteArray letters = grid->Letters();
    for (int day = 0; day < CScheduleTable::kDays; ++day)
        if (DayBox(day)->isChecked())
            m_Table.SetRows(day, letters, grid->CameraCount());
}
