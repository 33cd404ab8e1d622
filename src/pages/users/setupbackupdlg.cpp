#include "pages/users/setupbackupdlg.h"

#include "ui_setupbackupdlg.h"

#include <QPalette>

CSetupBackupDlg::CSetupBackupDlg(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::CSetupBackupDlg>())
{
    ui->setupUi(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(243, 243, 243));
    pal.setColor(QPalette::Button, QColor(243, 243, 243));
    setPalette(pal);
    setAutoFillBackground(true);
}

CSetupBackupDlg::~CSetupBackupDlg() = default;
