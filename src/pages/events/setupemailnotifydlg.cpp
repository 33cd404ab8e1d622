/*
 * Binds the notification events and the mail interval to the staged settings at row 0. The event
 * check boxes share one setting as a bit mask, with one bit per box. The interval is kept in
 * m_nInterval as minutes; it is set by loading or by a chosen entry, and SelectInterval turns it
 * into a list entry. The list is filled before the load, since the load looks up its entries.
 */
#include "pages/events/setupemailnotifydlg.h"

#include "ui_setupemailnotifydlg.h"

#include "app/configapp.h"
#include "store/settingcatalogue.h"

namespace {

constexpr int kMinuteEntries = 5;  // 10 to 50 minutes, then 1 to 10 hours
constexpr int kHourEntries = 10;
constexpr int kDefaultInterval = 10;

} // namespace

CSetupEmailNotifyDlg::CSetupEmailNotifyDlg(QWidget* parent)
    : CSubDialog(parent), ui(std::make_unique<Ui::CSetupEmailNotifyDlg>())
{
    OnInitDialog();
}

CSetupEmailNotifyDlg::~CSetupEmailNotifyDlg() = default;

void CSetupEmailNotifyDlg::OnInitDialog()
{
    SetupForm(*ui);
    FillIntervals();
    ui->intervalCombo->setCurrentIndex(0);

    m_Binder
        .Bind(Setting::MailNotification,
              CheckMask({{ui->sensorCheck, 1},
                         {ui->videoLossCheck, 2},
                         {ui->loginCheck, 4},
                         {ui->hddCheck, 8},
                         {ui->relayCheck, 16},
                         {ui->shutdownCheck, 32}},
                        MaskText::Hex4))
        .Bind(Setting::NotifyIntervalTime,
              {[this](const QString& text) {
                   // An empty stored value gives 10 minutes. A stored 0 stays 0 in m_nInterval;
                   // only the list shows it as 10.
                   m_nInterval = text.isEmpty() ? kDefaultInterval : LeadingNumber(text);
                   SelectInterval(m_nInterval);
               },
               [this] { return QString::number(m_nInterval); }});
    m_Binder.Load(0);

    connect(ui->intervalCombo, &QComboBox::activated, this, &CSetupEmailNotifyDlg::OnIntervalChosen);
    ConnectButtons(ui->okButton, ui->cancelButton);
}

void CSetupEmailNotifyDlg::FillIntervals()
{
    const QString minutes = GetLangText("D010012");
    const QString hours = GetLangText("D010013");
    for (int i = 1; i <= kMinuteEntries; ++i)
        ui->intervalCombo->addItem(QString::asprintf("%02d ", i * 10) + minutes);
    for (int i = 1; i <= kHourEntries; ++i)
        ui->intervalCombo->addItem(QString::asprintf("%02d ", i) + hours);
}

void CSetupEmailNotifyDlg::SelectInterval(int minutes)
{
    const int t = minutes == 0 ? kDefaultInterval : minutes;
    // Whole hours are looked up as hours: 120 becomes "02 " plus the hours word and finds the
    // seventh entry, while 30 finds "30 " plus the minutes word. 90 fits no entry, so the first is
    // shown while m_nInterval stays 90.
    const QString text = t % 60 == 0 ? QString::asprintf("%02d ", t / 60) + GetLangText("D010013")
                                     : QString::asprintf("%02d ", t) + GetLangText("D010012");
    for (int i = 0; i < ui->intervalCombo->count(); ++i) {
        if (ui->intervalCombo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            ui->intervalCombo->setCurrentIndex(i);
            return;
        }
    }
    ui->intervalCombo->setCurrentIndex(0);
}

void CSetupEmailNotifyDlg::OnIntervalChosen(int entry)
{
    const int number = ui->intervalCombo->itemText(entry).left(2).toInt();
    // Entry 6 reads "02" and, being past the five minute entries, gives 120 minutes.
    m_nInterval = entry < kMinuteEntries ? number : number * 60;
}

void CSetupEmailNotifyDlg::OnApply()
{
    m_Binder.Store(0);
    accept();
}
