/*
 * Builds the form as a plain child widget; no buttons or settings are connected.
 */
#include "pages/users/setupbackupdlg.h"

#include "ui_setupbackupdlg.h"

CSetupBackupDlg::CSetupBackupDlg(QWidget* parent)
    : CSubDialog(parent, Qt::Widget), ui(std::make_unique<Ui::CSetupBackupDlg>())
{
    SetupForm(*ui);
}

CSetupBackupDlg::~CSetupBackupDlg() = default;
