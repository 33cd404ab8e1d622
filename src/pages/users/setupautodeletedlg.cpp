/*
 * Builds the form and hooks its Apply and Close buttons through the base dialog; nothing else
 * happens here.
 */
#include "pages/users/setupautodeletedlg.h"

#include "ui_setupautodeletedlg.h"

CSetupAutoDeleteDlg::CSetupAutoDeleteDlg(QWidget* parent)
    : CSubDialog(parent), ui(std::make_unique<Ui::CSetupAutoDeleteDlg>())
{
    SetupForm(*ui);
    ConnectButtons(ui->applyButton, ui->closeButton);
}

CSetupAutoDeleteDlg::~CSetupAutoDeleteDlg() = default;
