/*
 * Fills a grid with one row per account in the user database and opens CUserRegistrationDlg to add
 * or edit an account. Add and edit refresh the grid only when the dialog is accepted, since the
 * dialog itself writes to the user database. Edit first copies the row's group and memo, and the
 * stored permission, hidden-camera and logoff values, into the dialog's fields, which its DoModal
 * then loads. Delete refuses protected accounts, asks for confirmation, and refreshes only when
 * the database reports the user deleted.
 */
#include "pages/users/setupuserdlg.h"

#include "ui_setupuserdlg.h"

#include "app/configapp.h"
#include "pages/users/griduserlist.h"
#include "pages/users/userregistrationdlg.h"
#include "platform/gui/prompter.h"
#include "store/settingcatalogue.h"

namespace {

// Setting rows carry their code as Latin-1 text; user data is looked up by that code and the user
// id.
QString Code(const SettingRow& row)
{
    return QLatin1String(row.code);
}

} // namespace

CSetupUserDlg::CSetupUserDlg(CDlgConfigMain* owner, QWidget* parent)
    : CSetupPage(owner, parent), ui(std::make_unique<Ui::CSetupUserDlg>())
{
}

CSetupUserDlg::~CSetupUserDlg() = default;

CGridUserlist* CSetupUserDlg::Grid() const
{
    return ui->userGrid;
}

void CSetupUserDlg::OnInitDialog()
{
    ui->setupUi(this);
    ui->userGrid->Setup();
    GetConfigApp().m_UserDB.ResetModData();
    FillUserList();

    connect(ui->addButton, &QPushButton::clicked, this, &CSetupUserDlg::OnAdd);
    connect(ui->editButton, &QPushButton::clicked, this, &CSetupUserDlg::OnEdit);
    connect(ui->deleteButton, &QPushButton::clicked, this, &CSetupUserDlg::OnDelete);
    // A double-click edits the current row, as the Edit button does.
    connect(ui->userGrid, &CGridView::cellDoubleClicked, this, &CSetupUserDlg::OnEdit);
}

void CSetupUserDlg::FillUserList()
{
    CUserDatabase& users = GetConfigApp().m_UserDB;
    CGridUserlist* grid = ui->userGrid;
    // The current row from before the refill decides below whether a first cell is chosen; if none
    // is current, the first non-fixed row and column become current.
    const int current = grid->CurrentUser();
    QStringList ids;
    // GetUserIDs fills ids and returns how many; the grid gets exactly that many rows.
    const int count = users.GetUserIDs(ids);
    grid->SetUserCount(count);
    for (int user = 0; user < count; ++user) {
        const QString& id = ids.at(user);
        grid->SetUser(user, users.GetModData(Code(Setting::UserGroup), id), id,
                      users.GetModData(Code(Setting::UserMemo), id));
    }
    // The keyboard always has a row to work on.
    if (count > 0 && current < 0)
        grid->SetCurrentCell(grid->GetFixedRowCount(), grid->GetFixedColumnCount());
    grid->viewport()->update();
}

void CSetupUserDlg::OnAdd()
{
    CUserRegistrationDlg dialog(this);
    if (dialog.DoModal() == QDialog::Accepted)
        FillUserList();
}

void CSetupUserDlg::OnEdit()
{
    const CGridUserlist* grid = ui->userGrid;
    const int user = grid->CurrentUser();
    const QString id = grid->Text(user, CGridUserlist::ColId);
    CUserDatabase& users = GetConfigApp().m_UserDB;

    CUserRegistrationDlg dialog(this);
    dialog.m_nEditFlag = 1;
    // Any group text other than "Administrators" opens as the user group (1).
    dialog.m_nGroup = grid->Text(user, CGridUserlist::ColGroup) == QLatin1String("Administrators") ? 0 : 1;
    dialog.m_strUserName = id;
    dialog.m_strMemo = grid->Text(user, CGridUserlist::ColMemo);
    bool ok = false;
    // Permissions are stored as hex text; unreadable text gives no permissions.
    const unsigned permission = users.GetModData(Code(Setting::UserPermission), id).toUInt(&ok, 16);
    dialog.m_nPermission = ok ? permission : 0;
    dialog.m_nHiddenCam = CUserRegistrationDlg::ParseHiddenCameras(users.GetModData(Code(Setting::HiddenCameraMask), id));
    dialog.m_nLogoff = LeadingNumber(users.GetModData(Code(Setting::LogoffTime), id));
    if (dialog.DoModal() == QDialog::Accepted)
        FillUserList();
}

void CSetupUserDlg::OnDelete()
{
    const CGridUserlist* grid = ui->userGrid;
    // The account to delete is read from the grid's current row.
    const QString id = grid->Text(grid->CurrentUser(), CGridUserlist::ColId);
    IPrompter& prompter = GetConfigApp().Prompter();
    const QString caption = GetLangText("A010019");
    // Protected accounts get an information note and are never deleted from here.
    if (CUserRegistrationDlg::IsProtectedAccount(id)) {
        prompter.MessageBox(this, GetLangText("V010001"), caption, QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    if (prompter.MessageBox(this, GetConfigApp().FormatLangText(QStringLiteral("V010011"), "s", {id}), caption,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question)
        != QMessageBox::Yes)
        return;
    // The grid is refilled only when the database reports the deletion.
    if (GetConfigApp().m_UserDB.DeleteUser(id))
        FillUserList();
}
