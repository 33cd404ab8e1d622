#include "pages/events/setupvideolossdlg.h"

#include "ui_setupvideolossdlg.h"

#include "app/configapp.h"
#include "store/settingcatalogue.h"

#include <QPalette>

namespace {

const char* const kLinkControl = "700017";
const char* const kControlNo = "700018";
const char* const kUseBeep = "700019";
const char* const kActivation = "700020";
const char* const kDelay = "700021";
const char* const kUseTimed = "700022";
const char* const kTimed = "700023";

QString Read(const char* code)
{
    return ReadSetting(GetConfigApp().m_ConfigDB, *FindSettingRow(code), 0);
}

void Store(const char* code, const QString& value)
{
    const SettingRow& row = *FindSettingRow(code);
    GetConfigApp().SaveSetting(QString::fromLatin1(row.code), 0, value, QString::fromLatin1(row.defaultValue));
}

// The first entry that begins with the stored text; the selection stays when none does.
void SelectStored(QComboBox* list, const char* code)
{
    const int entry = list->findText(Read(code), Qt::MatchStartsWith);
    if (entry >= 0)
        list->setCurrentIndex(entry);
}

void StoreChosen(const QComboBox* list, const char* code)
{
    if (list->currentIndex() >= 0)
        Store(code, list->currentText());
}

bool ReadTicked(const char* code)
{
    return LeadingNumber(Read(code)) == 1;
}

} // namespace

CSetupVideolossDlg::CSetupVideolossDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CSetupVideolossDlg>())
{
    OnInitDialog();
}

CSetupVideolossDlg::~CSetupVideolossDlg() = default;

void CSetupVideolossDlg::OnInitDialog()
{
    ui->setupUi(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(243, 243, 243));
    pal.setColor(QPalette::Button, QColor(243, 243, 243));
    setPalette(pal);

    setWindowTitle(GetLangText("F050001"));
    ui->linkCheck->setText(GetLangText("F050002"));
    ui->beepCheck->setText(GetLangText("F050003"));
    ui->controlLabel->setText(GetLangText("F050004"));
    ui->activationGroup->setTitle(GetLangText("F050005"));
    ui->transparentRadio->setText(GetLangText("F050006"));
    ui->delayedRadio->setText(GetLangText("F050007"));
    ui->timedCheck->setText(GetLangText("F050008"));
    ui->resetBeepButton->setText(GetLangText("F050009"));
    ui->applyButton->setText(GetLangText("F050010"));
    ui->closeButton->setText(GetLangText("F050011"));
    ui->secondsLabel->setText(GetLangText("F050012"));
    ui->minutesLabel->setText(GetLangText("F050013"));

    // The relay switched is one of the recorder's control outputs.
    const uint32_t controls = GetConfigApp().m_HwInfo.controlCount;
    for (uint32_t control = 0; control < controls; ++control)
        ui->controlCombo->addItem(QString::number(control + 1));
    for (int s = 5; s <= 30; ++s)
        ui->secondsCombo->addItem(QString::asprintf("%02d", s));
    for (int m = 1; m <= 30; ++m)
        ui->minutesCombo->addItem(QString::asprintf("%02d", m));
    ui->controlCombo->setCurrentIndex(0);
    ui->secondsCombo->setCurrentIndex(0);
    ui->minutesCombo->setCurrentIndex(9);

    Load();

    connect(ui->transparentRadio, &QRadioButton::clicked, this, [this] { SetActivation(0); });
    connect(ui->delayedRadio, &QRadioButton::clicked, this, [this] { SetActivation(1); });
    connect(ui->applyButton, &QPushButton::clicked, this, &CSetupVideolossDlg::Save);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void CSetupVideolossDlg::Load()
{
    // A value never stored reads as the empty default, which selects the first entry.
    SelectStored(ui->controlCombo, kControlNo);
    SelectStored(ui->secondsCombo, kDelay);
    SelectStored(ui->minutesCombo, kTimed);
    ui->linkCheck->setChecked(ReadTicked(kLinkControl));
    ui->beepCheck->setChecked(ReadTicked(kUseBeep));
    ui->timedCheck->setChecked(ReadTicked(kUseTimed));
    const int activation = LeadingNumber(Read(kActivation));
    (activation != 0 ? ui->delayedRadio : ui->transparentRadio)->setChecked(true);
    SetActivation(activation != 0 ? 1 : 0);
}

void CSetupVideolossDlg::SetActivation(int activation)
{
    m_nActivation = activation;
    const bool delayed = activation == 1;
    ui->secondsCombo->setEnabled(delayed);
    ui->timedCheck->setEnabled(delayed);
    ui->minutesCombo->setEnabled(delayed);
}

void CSetupVideolossDlg::Save()
{
    m_nActivation = ui->delayedRadio->isChecked() ? 1 : 0;
    Store(kLinkControl, QString::number(ui->linkCheck->isChecked() ? 1 : 0));
    Store(kUseBeep, QString::number(ui->beepCheck->isChecked() ? 1 : 0));
    Store(kActivation, QString::number(m_nActivation));
    Store(kUseTimed, QString::number(ui->timedCheck->isChecked() ? 1 : 0));
    StoreChosen(ui->controlCombo, kControlNo);
    StoreChosen(ui->secondsCombo, kDelay);
    StoreChosen(ui->minutesCombo, kTimed);
}
