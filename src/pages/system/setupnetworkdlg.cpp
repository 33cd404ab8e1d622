#include "pages/system/setupnetworkdlg.h"

#include "ui_setupnetworkdlg.h"

#include "app/configapp.h"
#include "pages/system/setuptcpipdlg.h"
#include "store/settingcatalogue.h"

namespace {

// In the order the recorder has always listed them, fastest first.
const char* const kBandWidths[] = {"LAN",      "10 MBps", "1 MBps",    "512 KBps", "256 KBps",
                                   "128 KBps", "64 KBps", "33.6 KBps", "28.8 KBps"};

} // namespace

CSetupNetworkDlg::CSetupNetworkDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CSetupNetworkDlg>())
{
}

CSetupNetworkDlg::~CSetupNetworkDlg() = default;

void CSetupNetworkDlg::OnInitDialog()
{
    ui->setupUi(this);
    for (const char* entry : kBandWidths)
        ui->bandWidthCombo->addItem(QString::fromLatin1(entry));
    // A stored bandwidth that no entry begins with shows none chosen.
    ui->bandWidthCombo->setCurrentIndex(-1);

    // Ports are kept as typed: the warning tells what the recorder will refuse.
    m_Binder.Bind(Setting::RemotePort, ui->remotePortEdit)
        .WhenUnstored(QStringLiteral("7000"))
        .Bind(Setting::WebPort, ui->webPortEdit)
        .WhenUnstored(QStringLiteral("80"))
        .Bind(Setting::BandWidth, EntryStartingWith(ui->bandWidthCombo))
        .WhenUnstored(QStringLiteral("LAN"));
    m_Binder.Load(0);

    for (const auto& [edit, warning] : {std::pair{ui->remotePortEdit, ui->remotePortWarning},
                                        std::pair{ui->webPortEdit, ui->webPortWarning}}) {
        ShowPortWarning(edit, warning);
        connect(edit, &QLineEdit::textChanged, warning, [this, e = edit, w = warning] { ShowPortWarning(e, w); });
    }
    connect(ui->networkSetupButton, &QPushButton::clicked, this, &CSetupNetworkDlg::OnNetworkSetup);
    connect(ui->ddnsButton, &QPushButton::clicked, this, &CSetupNetworkDlg::OnDdnsSetup);
    if (GetConfigApp().m_nConfigType != 1) {
        // They set up the computer the window runs on, not the remote recorder.
        for (QPushButton* button : {ui->networkSetupButton, ui->ddnsButton}) {
            button->setEnabled(false);
            button->setToolTip(QStringLiteral("Sets up this computer's network, not the recorder's: use it on the recorder itself."));
        }
    }
}

namespace {

// A blank port is left to the recorder, which keeps the one it has.
bool isPortOrBlank(const QString& text)
{
    return text.trimmed().isEmpty() || PortNumber(text) != 0;
}

} // namespace

void CSetupNetworkDlg::ShowPortWarning(QLineEdit* edit, QLabel* warning)
{
    const QString text = isPortOrBlank(edit->text()) ? QString() : QStringLiteral("Not a port number from 1 to 65535");
    warning->setText(text);
    edit->setAccessibleDescription(text);
}

bool CSetupNetworkDlg::SaveNetworkData()
{
    m_Binder.Store(0);
    return true;
}

bool CSetupNetworkDlg::ValidateForApply(QString* field) const
{
    for (const auto& [edit, setting] : {std::pair{ui->remotePortEdit, &Setting::RemotePort},
                                        std::pair{ui->webPortEdit, &Setting::WebPort}}) {
        if (isPortOrBlank(edit->text()))
            continue;
        if (field)
            *field = QStringLiteral("%1: %2 is not a port from 1 to 65535").arg(QLatin1String(setting->name), edit->text());
        return false;
    }
    return true;
}

void CSetupNetworkDlg::ReloadSettings()
{
    m_Binder.Load(0);
}

void CSetupNetworkDlg::StoreSettings(bool)
{
    SaveNetworkData();
}

void CSetupNetworkDlg::OnNetworkSetup()
{
    CSetupTcpipDlg dialog(this);
    dialog.Run();
}

CProcessRunner::Launch CSetupNetworkDlg::OnDdnsSetup()
{
    const CConfigApp& app = GetConfigApp();
    // The updater takes the language code followed by a comma. Bringing a
    // running one to the front is left to the desktop (see StartOnce).
    return CProcessRunner::StartOnce(app.m_strBaseDir + QLatin1String(kDdnsProgram),
                                     {app.GetRegValue(QStringLiteral("LANGUAGE")) + u','});
}
