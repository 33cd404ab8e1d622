#include "pages/system/setuptcpipdlg.h"

#include "ui_setuptcpipdlg.h"

#include "app/configapp.h"
#include "platform/bipconfig.h"
#include "platform/gui/prompter.h"
#include "platform/iptext.h"

#include <QRegularExpressionValidator>
#include <QTimer>

CSetupTcpipDlg::CSetupTcpipDlg(QWidget* parent, INetworkAdapters& adapters)
    : CSubDialog(parent), ui(std::make_unique<Ui::CSetupTcpipDlg>()), m_Adapters(adapters)
{
    OnInitDialog();
}

CSetupTcpipDlg::~CSetupTcpipDlg() = default;

void CSetupTcpipDlg::OnInitDialog()
{
    SetupForm(*ui);
    // Digits and dots only; whether the text is an address is judged on Apply, with the reason.
    static const QRegularExpression dotted(QStringLiteral("[0-9. ]{0,19}"));
    for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit, ui->dnsEdit})
        edit->setValidator(new QRegularExpressionValidator(dotted, edit));

    FillAdapters();

    connect(ui->adapterCombo, &QComboBox::currentIndexChanged, this, &CSetupTcpipDlg::OnSelchangeAdapter);
    connect(ui->autoAddressRadio, &QRadioButton::clicked, this, &CSetupTcpipDlg::OnAutoAddress);
    connect(ui->manualAddressRadio, &QRadioButton::clicked, this, &CSetupTcpipDlg::OnManualAddress);
    connect(ui->autoDnsRadio, &QRadioButton::clicked, this, &CSetupTcpipDlg::OnAutoDns);
    connect(ui->manualDnsRadio, &QRadioButton::clicked, this, &CSetupTcpipDlg::UpdateEnabling);
    connect(ui->dnsEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        quint32 address = 0;
        if (ParseIpText(text, address))
            m_dwDnsAddress = address;
    });
    ConnectButtons(ui->applyButton, ui->cancelButton);
}

void CSetupTcpipDlg::FillAdapters()
{
    const CBIPConfig reading(m_Adapters);
    for (int i = 0; i < reading.GetAdapterCount(); ++i) {
        ui->adapterCombo->addItem(reading.GetAdapterDescription(i));
        m_Addresses.push_back(CAddress::FromReading(reading, i));
    }
    m_dwDnsAddress = IpFromText(reading.GetDnsServer(0));

    m_bCanApply = reading.CanApply() && !m_Addresses.empty();
    if (!m_bCanApply) {
        ui->statusLabel->setText(m_Addresses.empty() ? QStringLiteral("No network adapter was found.")
                                                     : reading.GetApplyUnavailableReason());
        ui->statusLabel->show();
        ui->applyButton->setEnabled(false);
        for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit, ui->dnsEdit})
            edit->setReadOnly(true);
    }
    if (!m_Addresses.empty()) {
        ui->adapterCombo->setCurrentIndex(0);
        OnSelchangeAdapter(0);
    } else {
        UpdateEnabling();
    }
}

void CSetupTcpipDlg::OnSelchangeAdapter(int entry)
{
    if (entry < 0 || size_t(entry) >= m_Addresses.size())
        return;
    const CAddress& record = m_Addresses[size_t(entry)];
    ui->addressEdit->setText(IpToText(record.m_dwAddress));
    ui->gatewayEdit->setText(IpToText(record.m_dwGateway));
    ui->maskEdit->setText(IpToText(record.m_dwMask));
    m_strAdapterName = record.m_strAdapterName;
    if (record.m_nDhcp) {
        for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit, ui->dnsEdit})
            edit->clear();
        ui->autoAddressRadio->setChecked(true);
    } else {
        ui->manualAddressRadio->setChecked(true);
        ui->manualDnsRadio->setChecked(true);
    }
    if (record.m_nDnsAuto != 1) {
        ui->manualDnsRadio->setChecked(true);
        ui->dnsEdit->setText(IpToText(m_dwDnsAddress));
    } else {
        ui->autoDnsRadio->setChecked(true);
        ui->dnsEdit->clear();
    }
    UpdateEnabling();
}

void CSetupTcpipDlg::OnAutoAddress()
{
    for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit})
        edit->clear();
    UpdateEnabling();
}

void CSetupTcpipDlg::OnManualAddress()
{
    // A fixed address gets no name server from anywhere but the operator.
    ui->manualDnsRadio->setChecked(true);
    UpdateEnabling();
}

void CSetupTcpipDlg::OnAutoDns()
{
    // Only an automatic address brings a name server with it.
    ui->autoAddressRadio->setChecked(true);
    for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit, ui->dnsEdit})
        edit->clear();
    UpdateEnabling();
}

void CSetupTcpipDlg::UpdateEnabling()
{
    const bool manualAddress = ui->manualAddressRadio->isChecked();
    for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit})
        edit->setEnabled(manualAddress);
    ui->dnsEdit->setEnabled(ui->manualDnsRadio->isChecked());
    ui->autoAddressRadio->setEnabled(m_bCanApply);
    ui->manualAddressRadio->setEnabled(m_bCanApply);
    ui->autoDnsRadio->setEnabled(m_bCanApply && !manualAddress);
    ui->manualDnsRadio->setEnabled(m_bCanApply);
}

bool CSetupTcpipDlg::ReadAddress(QLineEdit* edit, quint32& address)
{
    QString why;
    if (ParseIpText(edit->text(), address, &why))
        return true;
    GetConfigApp().Prompter().MessageBox(this, why, GetLangText("A010019"), QMessageBox::Ok, QMessageBox::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

void CSetupTcpipDlg::OnApply()
{
    if (m_bApplying || !m_bCanApply)
        return;
    // Everything is checked before anything changes.
    AddressChange address;
    address.automatic = ui->autoAddressRadio->isChecked();
    if (!address.automatic
        && !(ReadAddress(ui->addressEdit, address.address) && ReadAddress(ui->maskEdit, address.mask)
             && ReadAddress(ui->gatewayEdit, address.gateway)))
        return;
    DnsChange dns;
    dns.automatic = ui->autoDnsRadio->isChecked();
    if (!dns.automatic && !ReadAddress(ui->dnsEdit, dns.server))
        return;
    if (const QString problem = address.Problem(); !problem.isEmpty()) {
        GetConfigApp().Prompter().MessageBox(this, problem, GetLangText("A010019"), QMessageBox::Ok, QMessageBox::Warning);
        (address.address == 0 ? ui->addressEdit : ui->maskEdit)->setFocus();
        return;
    }

    const QString connection = m_Adapters.ConnectionName(m_strAdapterName);
    m_bApplying = true;
    setCursor(Qt::WaitCursor);
    ui->applyButton->setEnabled(false);
    ui->cancelButton->setEnabled(false);
    ui->statusLabel->setText(QStringLiteral("Changing the IP address of %1...").arg(m_strAdapterName));
    ui->statusLabel->show();
    m_Adapters.SetAddress(connection, address, this, [this, connection, dns](bool ok, const QString& message) {
        if (!ok)
            return ApplyFailed(QStringLiteral("The IP address was not changed.\n\n%1").arg(message));
        ui->statusLabel->setText(QStringLiteral("Changing the DNS server of %1...").arg(m_strAdapterName));
        // The connection comes up again with its new address before its name server is set.
        QTimer::singleShot(kDnsDelayMs, this, [this, connection, dns] { ChangeDns(connection, dns); });
    });
}

void CSetupTcpipDlg::ChangeDns(const QString& connection, const DnsChange& change)
{
    m_Adapters.SetDns(connection, change, this, [this](bool ok, const QString& message) {
        if (!ok)
            return ApplyFailed(QStringLiteral("The IP address was changed, but the DNS server was not.\n\n%1").arg(message));
        EndApplying();
        accept();
    });
}

void CSetupTcpipDlg::ApplyFailed(const QString& message)
{
    EndApplying();
    GetConfigApp().Prompter().MessageBox(this, message, GetLangText("A010019"), QMessageBox::Ok, QMessageBox::Warning);
}

void CSetupTcpipDlg::EndApplying()
{
    m_bApplying = false;
    unsetCursor();
    ui->applyButton->setEnabled(true);
    ui->cancelButton->setEnabled(true);
    ui->statusLabel->clear();
    ui->statusLabel->hide();
}

void CSetupTcpipDlg::reject()
{
    // Closing now would end NetworkManager's work half done.
    if (!m_bApplying)
        CSubDialog::reject();
}
