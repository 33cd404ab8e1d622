#include "pages/camera/setupsyncronizerecdlg.h"

#include "ui_setupsyncronizerecdlg.h"

#include <QPalette>

CSetupSyncronizeRecDlg::CSetupSyncronizeRecDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CSetupSyncronizeRecDlg>())
{
    ui->setupUi(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(243, 243, 243));
    pal.setColor(QPalette::Button, QColor(243, 243, 243));
    setPalette(pal);
}

CSetupSyncronizeRecDlg::~CSetupSyncronizeRecDlg() = default;
