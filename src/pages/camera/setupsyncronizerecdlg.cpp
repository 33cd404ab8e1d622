/*
 * Builds the synchronized recording form and wires Apply and Close; no settings are loaded or
 * stored.
 */
#include "pages/camera/setupsyncronizerecdlg.h"

#include "ui_setupsyncronizerecdlg.h"

CSetupSyncronizeRecDlg::CSetupSyncronizeRecDlg(QWidget* parent)
    : CSubDialog(parent), ui(std::make_unique<Ui::CSetupSyncronizeRecDlg>())
{
    SetupForm(*ui);
    ConnectButtons(ui->applyButton, ui->closeButton);
}

CSetupSyncronizeRecDlg::~CSetupSyncronizeRecDlg() = default;
