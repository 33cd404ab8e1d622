#include "pages/camera/setupspecialdaydlg.h"

#include "ui_setupspecialdaydlg.h"

#include "app/configapp.h"
#include "app/requestbatch.h"
#include "app/specialdaylink.h"
#include "pages/camera/gridschedulesetup.h"
#include "platform/gui/prompter.h"
#include "store/convertdatetype.h"

#include <QSignalBlocker>

#include <cstring>

namespace {

// Dates pass through the date conversion of type 0, the form of the plans'
// file names, on their way into and out of the list.
QString Type0Date(const QString& text)
{
    const CConvertDateType conversion;
    return conversion.GetConvertDate(conversion.GetRevertDate(text, 0), 0);
}

} // namespace

CSetupSpecialDayDlg::CSetupSpecialDayDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CSetupSpecialDayDlg>()),
      m_Plan(CSpecialDayStore::kPlanSize, CSpecialDayStore::kNewPlanLetter)
{
    CConfigApp& app = GetConfigApp();
    if (app.m_nConfigType != 1 && app.m_pSession)
        m_pLink = std::make_unique<CSpecialDayLink>(*app.m_pSession);
    m_pStore = std::make_unique<CSpecialDayStore>(CSpecialDayStore::FolderIn(app.FilesDir()), m_pLink.get());
}

CSetupSpecialDayDlg::~CSetupSpecialDayDlg()
{
    m_pStore->Discard();
}

CGridScheduleSetup* CSetupSpecialDayDlg::Grid() const
{
    return ui->planGrid;
}

void CSetupSpecialDayDlg::OnInitDialog()
{
    ui->setupUi(this);
    ui->datePicker->setDate(GetConfigApp().Now().date());
    ui->planGrid->Setup();
    FillList();
    ui->planGrid->ShowPlan(m_Plan);

    ui->planGrid->SetModeButtons({ui->noRecordButton, ui->continuousButton, ui->motionButton, ui->sensorButton,
                                  ui->sensorAndMotionButton, ui->sensorOrMotionButton});
    connect(ui->planGrid, &CGridScheduleSetup::modeChosen, this, &CSetupSpecialDayDlg::OnMode);
    connect(ui->addButton, &QPushButton::clicked, this, &CSetupSpecialDayDlg::OnAdd);
    connect(ui->deleteButton, &QPushButton::clicked, this, &CSetupSpecialDayDlg::OnDelete);
    // Only the operator's choice shows a day; the page's own selections are made with signals blocked.
    connect(ui->dayList, &QListWidget::itemSelectionChanged, this, &CSetupSpecialDayDlg::ShowSelectedDay);
}

int CSetupSpecialDayDlg::CountSpecialDayChanges() const
{
    return m_pStore->CountChanges();
}

bool CSetupSpecialDayDlg::SaveSpecialDayFiles(QString* why)
{
    return m_pStore->Save(why);
}

void CSetupSpecialDayDlg::FillList()
{
    const QSignalBlocker blocker(ui->dayList);
    ui->dayList->clear();
    for (const QString& date : m_pStore->List())
        ui->dayList->addItem(Type0Date(date));
}

void CSetupSpecialDayDlg::ReloadSettings()
{
    // From the store as it stands, not the folder: a fresh listing would forget what is staged.
    QListWidget* list = ui->dayList;
    const QString shown = list->currentItem() ? list->currentItem()->text() : QString();
    {
        const QSignalBlocker blocker(list);
        list->clear();
        for (const QString& date : m_pStore->Dates())
            list->addItem(Type0Date(date));
    }
    const QList<QListWidgetItem*> found = list->findItems(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (shown.isEmpty() || found.isEmpty())
        return;
    {
        const QSignalBlocker blocker(list);
        list->setCurrentItem(found.first());
    }
    ShowSelectedDay();
}

void CSetupSpecialDayDlg::SelectRow(int row)
{
    const QSignalBlocker blocker(ui->dayList);
    ui->dayList->clearSelection();
    ui->dayList->setCurrentRow(row);
}

void CSetupSpecialDayDlg::ShowSelectedDay()
{
    const QList<QListWidgetItem*> selected = ui->dayList->selectedItems();
    if (selected.isEmpty())
        return;
    const QString date = Type0Date(selected.first()->text());
    // In remote mode the plan in force is fetched first; a cancel shows nothing new.
    CRequestBatch batch(QStringLiteral("Reading the special day"));
    if (!m_pStore->ReadPlan(date, m_Plan))
        return;
    ui->planGrid->ShowPlan(m_Plan);
    ui->datePicker->setDate(QDate::fromString(date, QStringLiteral("yyyy-MM-dd")));
}

void CSetupSpecialDayDlg::OnMode(char letter)
{
    ui->planGrid->Stamp(letter);
    TakeGrid();
}

void CSetupSpecialDayDlg::TakeGrid()
{
    // Only the rows the grid has: the others keep the bytes last read into the plan.
    const QByteArray letters = ui->planGrid->Letters();
    std::memcpy(m_Plan.data(), letters.constData(), size_t(letters.size()));
}

void CSetupSpecialDayDlg::OnAdd()
{
    const QString date = ui->datePicker->date().toString(QStringLiteral("yyyy-MM-dd"));
    TakeGrid();
    QString why;
    if (!m_pStore->Stage(date, m_Plan, &why)) {
        // Nothing was staged, so the list does not gain the day either.
        GetConfigApp().Prompter().MessageBox(this, why, GetLangText("A010019"), QMessageBox::Ok,
                                             QMessageBox::Warning);
        return;
    }

    const QString text = Type0Date(date);
    QListWidget* list = ui->dayList;
    if (!m_pStore->HasMarker(date) && list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        list->addItem(text);
    // The day becomes the current item, without a selection that would show a plan.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    SelectRow(found.isEmpty() ? -1 : list->row(found.first()));
    const QSignalBlocker blocker(list);
    list->clearSelection();
}

void CSetupSpecialDayDlg::OnDelete()
{
    QListWidget* list = ui->dayList;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = list->row(selected.first());
    const QString text = selected.first()->text();
    {
        const QSignalBlocker blocker(list);
        delete list->takeItem(row);
    }
    SelectRow(row - 1);
    m_pStore->MarkDeleted(Type0Date(text));
    if (row - 1 >= 0)
        ShowSelectedDay();
}
