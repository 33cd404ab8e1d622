/*
 * Builds the system page: binds the site name and location edits to their settings, fills in the
 * version line, and wires each button to a sub-dialog, a desktop tool or a host request.
 * OnInitDialog has to run first, because the widgets exist only after setupUi. LoadVersion and
 * LayoutForMode then use the same config-type test, so remote mode shows the stored version and
 * disables the tools that act on this computer. ReloadSettings and StoreSettings both go through
 * the one binder, so the page keeps no copy of the values itself. OnUpgrade settles the owner's
 * staged changes before it asks the host to upgrade.
 */
#include "pages/system/setupsystemdlg.h"

#include "ui_setupsystemdlg.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "pages/events/setupemaildlg.h"
#include "pages/events/setupemailnotifydlg.h"
#include "pages/system/setupdatetypedlg.h"
#include "pages/users/diskmanagementdlg.h"
#include "platform/datetimesettings.h"
#include "platform/gui/prompter.h"
#include "platform/versionreader.h"
#include "setupwnd/configtransfer.h"
#include "setupwnd/dlgconfigmain.h"
#include "store/framebudget.h"
#include "store/settingcatalogue.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

// Config type 1 is the case this page treats as local; any other value takes the remote branches
// below.
bool isLocal()
{
    return GetConfigApp().m_nConfigType == 1;
}

} // namespace

CSetupSystemDlg::CSetupSystemDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CSetupSystemDlg>())
{
}

CSetupSystemDlg::~CSetupSystemDlg() = default;

void CSetupSystemDlg::OnInitDialog()
{
    ui->setupUi(this);
    m_Binder.Bind(Setting::SiteName, ui->siteNameEdit).Bind(Setting::SiteLocation, ui->siteLocationEdit);
    // Loads after both binds, so each bound edit receives its stored text.
    m_Binder.Load(0);
    LoadVersion();
    LayoutForMode();

    connect(ui->dateTypeButton, &QPushButton::clicked, this, &CSetupSystemDlg::RunDialog<CSetupDatetypeDlg>);
    connect(ui->emailButton, &QPushButton::clicked, this, &CSetupSystemDlg::RunDialog<CSetupEmailDlg>);
    connect(ui->notifyButton, &QPushButton::clicked, this, &CSetupSystemDlg::RunDialog<CSetupEmailNotifyDlg>);
    connect(ui->diskButton, &QPushButton::clicked, this, &CSetupSystemDlg::RunDialog<CDiskManagementDlg>);
    connect(ui->dateTimeButton, &QPushButton::clicked, this, &CSetupSystemDlg::OnDateTime);
    connect(ui->printButton, &QPushButton::clicked, this, &CSetupSystemDlg::OnPrintSetup);
    connect(ui->upgradeButton, &QPushButton::clicked, this, &CSetupSystemDlg::OnUpgrade);
    // Without an owner dialog there is nothing to export from or import into, so the click does
    // nothing.
    connect(ui->exportButton, &QPushButton::clicked, this, [this] {
        if (Owner())
            CConfigTransfer(*Owner(), this).Export();
    });
    connect(ui->importButton, &QPushButton::clicked, this, [this] {
        if (Owner())
            CConfigTransfer(*Owner(), this).Import();
    });
}

void CSetupSystemDlg::LoadVersion()
{
    const CConfigApp& app = GetConfigApp();
    // Remote: the version text the application already holds is shown as it stands.
    if (!isLocal()) {
        ui->versionEdit->setText(app.m_strVersion);
        return;
    }
    CVersionReader reader;
    // Local: the version resources of the recorder program in the base folder are read and shown
    // as the file version followed by the product version in parentheses.
    reader.Open(app.m_strBaseDir + QLatin1String(kRecorderProgram));
    ui->versionEdit->setText(QStringLiteral("%1(%2)").arg(reader.FileVersion(), reader.ProductVersion()));
}

void CSetupSystemDlg::LayoutForMode()
{
    if (!isLocal()) {
        // These act on the computer the window runs on, not on the remote recorder.
        ui->upgradeButton->hide();
        ui->diskButton->setEnabled(false);
        ui->dateTimeButton->setEnabled(false);
        ui->printButton->setEnabled(false);
    } else if (!CDateTimeSettings::Find()) {
        ui->dateTimeButton->setEnabled(false);
        ui->dateTimeButton->setToolTip(GetLangText("B010018"));
    }
    // Checked after the mode branch, so the IP-server board hides the upgrade button in local mode
    // as well.
    if (GetConfigApp().m_HwInfo.boardModel == BoardModel::kIpServer)
        ui->upgradeButton->hide();
}

bool CSetupSystemDlg::SaveSystemData()
{
    m_Binder.Store(0);
    // Always reports success; the binder's Store is not checked.
    return true;
}

void CSetupSystemDlg::ReloadSettings()
{
    m_Binder.Load(0);
}

void CSetupSystemDlg::StoreSettings(bool)
{
    // withFiles is ignored, since the page has only the two site texts to write.
    SaveSystemData();
}

template <typename Dialog>
void CSetupSystemDlg::RunDialog()
{
    // Each instantiation builds the named dialog with this page as its parent and runs it; nothing
    // is read back here.
    Dialog dialog(this);
    dialog.Run();
}

void CSetupSystemDlg::OnDateTime()
{
    QString why;
    // Open fills why when it fails, and that text becomes the message shown.
    if (!CDateTimeSettings::Open(&why))
        GetConfigApp().Prompter().MessageBox(this, why, GetLangText("A010019"));
}

void CSetupSystemDlg::OnPrintSetup()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // The printer chosen in the dialog is not kept; the QPrinter ends with this call.
    GetConfigApp().Prompter().ExecDialog(&dialog);
}

void CSetupSystemDlg::OnUpgrade()
{
    CConfigApp& app = GetConfigApp();
    // Staged changes are settled first, as closing would; with none, the upgrade itself is confirmed.
    if (CDlgConfigMain* dialog = Owner()) {
        // Kept means the operator chose to stay, so no upgrade is requested.
        const CDlgConfigMain::Settled settled = dialog->SettleChanges();
        if (settled == CDlgConfigMain::Settled::Kept)
            return;
        // Any settled result other than Kept or NothingStaged goes ahead without a second
        // question.
        if (settled == CDlgConfigMain::Settled::NothingStaged
            && app.Prompter().MessageBox(this, QStringLiteral("Upgrade the recorder now? The setup window closes."),
                                         GetLangText("A010019"), QMessageBox::Yes | QMessageBox::Cancel,
                                         QMessageBox::Question)
                   != QMessageBox::Yes)
            return;
    }
    // The host quits the setup window and starts the upgrade; the page only asks.
    PostHostMessage(app.m_pDvrWnd, WM_HOST_COMMAND, 11, 0, Owner());
    // The close is queued, so the owner closes only after this handler, including the send below,
    // has finished.
    if (CDlgConfigMain* dialog = Owner())
        QMetaObject::invokeMethod(dialog, &QWidget::close, Qt::QueuedConnection);
    SendHostMessage(app.m_pDvrWnd, WM_HOST_COMMAND, 5, 1, Owner());
}
