/*
 * Builds the video-loss lists, then binds the checks, the activation radios and the three lists to
 * the staged settings at row 0. The lists must be filled before the load, because a list value is
 * found by the entry its text begins with. SetActivation enables the delay and timed controls only
 * for the delayed activation, both on load and on each radio click.
 */
#include "pages/events/setupvideolossdlg.h"

#include "ui_setupvideolossdlg.h"

#include "app/configapp.h"
#include "store/settingcatalogue.h"

CSetupVideolossDlg::CSetupVideolossDlg(QWidget* parent)
    : CSubDialog(parent), ui(std::make_unique<Ui::CSetupVideolossDlg>())
{
    OnInitDialog();
}

CSetupVideolossDlg::~CSetupVideolossDlg() = default;

void CSetupVideolossDlg::OnInitDialog()
{
    SetupForm(*ui);

    // The relay switched is one of the recorder's control outputs.
    const uint32_t controls = GetConfigApp().m_HwInfo.controlCount;
    // Entries are 1-based numbers, one for each control output the hardware reports; with no
    // outputs the list stays empty.
    for (uint32_t control = 0; control < controls; ++control)
        ui->controlCombo->addItem(QString::number(control + 1));
    for (int s = 5; s <= 30; ++s)
        ui->secondsCombo->addItem(QString::asprintf("%02d", s));
    for (int m = 1; m <= 30; ++m)
        ui->minutesCombo->addItem(QString::asprintf("%02d", m));
    ui->controlCombo->setCurrentIndex(0);
    ui->secondsCombo->setCurrentIndex(0);
    // Seconds start at "05" and minutes at "01", so index 0 is five seconds and index 9 is ten
    // minutes.
    ui->minutesCombo->setCurrentIndex(9);

    // In the order they are stored. A list value never stored reads as the
    // empty default, which chooses the first entry.
    m_Binder.Bind(Setting::VideolossLinkControl, ui->linkCheck)
        .Bind(Setting::VideolossUseBeep, ui->beepCheck)
        .Bind(Setting::VideolossActivation,
              {[this](const QString& text) {
                   // Any activation but 0 is the delayed one.
                   const int activation = LeadingNumber(text) != 0 ? 1 : 0;
                   (activation ? ui->delayedRadio : ui->transparentRadio)->setChecked(true);
                   // A stored 2 shows as delayed and is stored back as 1.
                   SetActivation(activation);
               },
               [this] { return QString::number(ui->delayedRadio->isChecked() ? 1 : 0); }})
        .Bind(Setting::VideolossUseTimed, ui->timedCheck)
        .Bind(Setting::VideolossControlNo, EntryStartingWith(ui->controlCombo))
        .Bind(Setting::VideolossDelayedTime, EntryStartingWith(ui->secondsCombo))
        .Bind(Setting::VideolossTimed, EntryStartingWith(ui->minutesCombo));
    m_Binder.Load(0);

    connect(ui->transparentRadio, &QRadioButton::clicked, this, [this] { SetActivation(0); });
    connect(ui->delayedRadio, &QRadioButton::clicked, this, [this] { SetActivation(1); });
    ConnectButtons(ui->applyButton, ui->closeButton);
}

void CSetupVideolossDlg::OnApply()
{
    // Stores without accepting, so the dialog stays open after Apply.
    m_Binder.Store(0);
}

void CSetupVideolossDlg::SetActivation(int activation)
{
    const bool delayed = activation == 1;
    ui->secondsCombo->setEnabled(delayed);
    ui->timedCheck->setEnabled(delayed);
    ui->minutesCombo->setEnabled(delayed);
}
