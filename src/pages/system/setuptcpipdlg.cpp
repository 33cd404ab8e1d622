/*
 * Lets the operator view and change each network adapter's IP addressing through an
 * INetworkAdapters object. On opening, the dialog builds the form, asks the adapters layer for a
 * refresh and fills the list at once; each answer to the refresh fills the list again and keeps
 * the adapter that was shown. Choosing an adapter copies its CAddress record into the edits. The
 * radio handlers keep the address and name-server choices consistent before UpdateEnabling decides
 * which controls take input. Apply reads and checks every field, hands one change to the adapters
 * layer and locks the dialog until the callback ends it, while a one-second ticker keeps the
 * waited time on the status line current.
 */
#include "pages/system/setuptcpipdlg.h"

#include "ui_setuptcpipdlg.h"

#include "app/configapp.h"
#include "platform/bipconfig.h"
#include "platform/gui/prompter.h"
#include "platform/iptext.h"

#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {

// Linear search of the reading by adapter name; returns nullptr when that adapter is not in it.
const NetworkAdapterInfo* Find(const NetworkReading& reading, const QString& name)
{
    for (const NetworkAdapterInfo& adapter : reading.adapters)
        if (adapter.name == name)
            return &adapter;
    return nullptr;
}

} // namespace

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
    // Each validator is parented to its edit, which deletes it.
    for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit, ui->dnsEdit})
        edit->setValidator(new QRegularExpressionValidator(dotted, edit));

    connect(ui->adapterCombo, &QComboBox::currentIndexChanged, this, &CSetupTcpipDlg::OnSelchangeAdapter);
    connect(ui->autoAddressRadio, &QRadioButton::clicked, this, &CSetupTcpipDlg::OnAutoAddress);
    connect(ui->manualAddressRadio, &QRadioButton::clicked, this, &CSetupTcpipDlg::OnManualAddress);
    connect(ui->autoDnsRadio, &QRadioButton::clicked, this, &CSetupTcpipDlg::OnAutoDns);
    connect(ui->manualDnsRadio, &QRadioButton::clicked, this, &CSetupTcpipDlg::UpdateEnabling);
    // Only text that parses as an address is remembered, so a half-typed entry leaves the last
    // good value in place; that value is shown for adapters that have no name servers of their
    // own.
    connect(ui->dnsEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        quint32 address = 0;
        if (ParseIpText(text, address))
            m_dwDnsAddress = address;
    });
    ConnectButtons(ui->applyButton, ui->cancelButton);

    // Never early, so that each second counted has passed.
    m_StatusTicker.setTimerType(Qt::PreciseTimer);
    m_StatusTicker.setInterval(1000);
    connect(&m_StatusTicker, &QTimer::timeout, this, &CSetupTcpipDlg::UpdateStatus);
    // The clock starts just before the refresh request below, so the status line counts how long
    // that answer takes.
    m_Waited.start();
    // The callback fills the list again when the answer arrives; the direct call shows what is
    // known now.
    m_Adapters.Refresh(this, [this] { FillAdapters(); });
    FillAdapters();
}

void CSetupTcpipDlg::FillAdapters()
{
    m_Reading = m_Adapters.Read();
    const CBIPConfig reading(m_Adapters);
    // Copied before the list is cleared, so the adapter shown before can be found again.
    const QString shown = m_strAdapterName;
    m_Addresses.clear();
    {
        // Blocked so that clearing and adding items do not call OnSelchangeAdapter on a half-built
        // record list and overwrite m_strAdapterName.
        const QSignalBlocker quiet(ui->adapterCombo);
        ui->adapterCombo->clear();
        for (int i = 0; i < reading.GetAdapterCount(); ++i) {
            ui->adapterCombo->addItem(reading.GetAdapterDescription(i));
            CAddress record = CAddress::FromReading(reading, i);
            // NetworkManager tells whether the connection takes name servers from DHCP.
            if (const NetworkAdapterInfo* adapter = Find(m_Reading, record.m_strAdapterName); adapter && adapter->fixedNameServers)
                record.m_nDnsAuto = 0;
            m_Addresses.push_back(record);
        }
    }
    // Replaces any name server typed earlier: a fresh reading resets it to the system's first one.
    m_dwDnsAddress = IpFromText(reading.GetDnsServer(0));

    // With no adapters there is nothing to apply to, whatever the reading says.
    m_bCanApply = reading.CanApply() && !m_Addresses.empty();
    ui->applyButton->setEnabled(m_bCanApply);
    UpdateStatus();

    // Falls back to the first adapter when the one shown before is gone; if the name appears
    // twice, the last match wins.
    int entry = 0;
    for (size_t i = 0; i < m_Addresses.size(); ++i)
        if (m_Addresses[i].m_strAdapterName == shown)
            entry = int(i);
    if (!m_Addresses.empty()) {
        ui->adapterCombo->setCurrentIndex(entry);
        // Called directly, because setCurrentIndex emits no change when entry is already the
        // current index.
        OnSelchangeAdapter(entry);
    } else {
        UpdateEnabling();
    }
}

void CSetupTcpipDlg::UpdateStatus()
{
    QString text;
    // Precedence: the applying message first, then why the list is empty, then why nothing can be
    // changed; otherwise the text stays empty and the label is hidden.
    if (m_bApplying)
        text = QStringLiteral("Changing the IP settings of %1...").arg(m_strAdapterName);
    else if (m_Addresses.empty())
        text = m_Reading.waiting ? m_Reading.applyUnavailable : QStringLiteral("No network adapter was found.");
    else if (!m_bCanApply)
        text = m_Reading.applyUnavailable;
    const bool waiting = m_bApplying || m_Reading.waiting;
    // A late answer shows as such: the seconds waited so far.
    if (waiting && m_Waited.elapsed() >= 1000)
        text += QStringLiteral(" (%1 s)").arg(m_Waited.elapsed() / 1000);
    // The ticker runs only while something is awaited, and calls this method each second.
    if (waiting && !m_StatusTicker.isActive())
        m_StatusTicker.start();
    else if (!waiting)
        m_StatusTicker.stop();
    ui->statusLabel->setText(text);
    ui->statusLabel->setVisible(!text.isEmpty());
}

void CSetupTcpipDlg::OnSelchangeAdapter(int entry)
{
    // Guards against -1, which the combo reports when it is emptied, and against any index past
    // the records.
    if (entry < 0 || size_t(entry) >= m_Addresses.size())
        return;
    const CAddress& record = m_Addresses[size_t(entry)];
    ui->addressEdit->setText(IpToText(record.m_dwAddress));
    ui->gatewayEdit->setText(IpToText(record.m_dwGateway));
    ui->maskEdit->setText(IpToText(record.m_dwMask));
    m_strAdapterName = record.m_strAdapterName;
    // A DHCP adapter shows no address values, so the edits are cleared even of the numbers just
    // set.
    if (record.m_nDhcp) {
        for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit, ui->dnsEdit})
            edit->clear();
        ui->autoAddressRadio->setChecked(true);
    } else {
        ui->manualAddressRadio->setChecked(true);
        ui->manualDnsRadio->setChecked(true);
    }
    // Runs after the address branch, so a DHCP adapter with fixed name servers still gets its
    // server shown; any value other than 1 counts as manual.
    if (record.m_nDnsAuto != 1) {
        ui->manualDnsRadio->setChecked(true);
        const NetworkAdapterInfo* adapter = Find(m_Reading, record.m_strAdapterName);
        const bool own = adapter && !adapter->nameServers.isEmpty();
        // Shows the adapter's own first name server when NetworkManager reported one; otherwise
        // the system's first server or the last one typed.
        ui->dnsEdit->setText(own ? adapter->nameServers.first() : IpToText(m_dwDnsAddress));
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
    // Nothing changes while a change is under way: its adapter and values stay shown.
    const bool editable = m_bCanApply && !m_bApplying;
    for (QLineEdit* edit : {ui->addressEdit, ui->maskEdit, ui->gatewayEdit, ui->dnsEdit})
        edit->setReadOnly(!editable);
    ui->adapterCombo->setEnabled(!m_bApplying);
    ui->autoAddressRadio->setEnabled(editable);
    ui->manualAddressRadio->setEnabled(editable);
    // Automatic DNS can be chosen only with an automatic address, the same rule OnManualAddress
    // and OnAutoDns keep.
    ui->autoDnsRadio->setEnabled(editable && !manualAddress);
    ui->manualDnsRadio->setEnabled(editable);
}

bool CSetupTcpipDlg::ReadAddress(QLineEdit* edit, quint32& address)
{
    QString why;
    // ParseIpText fills why on failure, and that text becomes the message.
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
    // The && chain stops at the first field that fails, so only one message appears, for that
    // field.
    if (!address.automatic
        && !(ReadAddress(ui->addressEdit, address.address) && ReadAddress(ui->maskEdit, address.mask)
             && ReadAddress(ui->gatewayEdit, address.gateway)))
        return;
    DnsChange dns;
    dns.automatic = ui->autoDnsRadio->isChecked();
    if (!dns.automatic && !ReadAddress(ui->dnsEdit, dns.server))
        return;
    // The check runs on the parsed values; focus goes to the address when it is zero, otherwise to
    // the mask.
    if (const QString problem = address.Problem(); !problem.isEmpty()) {
        GetConfigApp().Prompter().MessageBox(this, problem, GetLangText("A010019"), QMessageBox::Ok, QMessageBox::Warning);
        (address.address == 0 ? ui->addressEdit : ui->maskEdit)->setFocus();
        return;
    }

    // From here Cancel and reject are blocked until the callback calls EndApplying.
    m_bApplying = true;
    setCursor(Qt::WaitCursor);
    ui->applyButton->setEnabled(false);
    ui->cancelButton->setEnabled(false);
    UpdateEnabling();
    // Restarted so the seconds shown count from this Apply, not from when the dialog opened.
    m_Waited.restart();
    UpdateStatus();
    m_Adapters.Change(m_strAdapterName, address, dns, this, [this](bool ok, const QString& message) {
        // On failure the dialog stays open and shows the network service's message under the
        // adapter's name.
        if (!ok)
            return ApplyFailed(QStringLiteral("Changing the IP settings of %1 failed.\n\n%2").arg(m_strAdapterName, message));
        // The dialog closes only once the change has been reported as made.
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
    // Apply returns only where changes are possible at all.
    ui->applyButton->setEnabled(m_bCanApply);
    ui->cancelButton->setEnabled(true);
    UpdateEnabling();
    UpdateStatus();
}

void CSetupTcpipDlg::reject()
{
    // Closing now would end NetworkManager's work half done.
    if (!m_bApplying)
        CSubDialog::reject();
}
