#include "pages/users/setupautodeletedlg.h"

#include "ui_setupautodeletedlg.h"

#include <QPalette>

CSetupAutoDeleteDlg::CSetupAutoDeleteDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CSetupAutoDeleteDlg>())
{
    ui->setupUi(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(243, 243, 243));
    pal.setColor(QPalette::Button, QColor(243, 243, 243));
    setPalette(pal);
}

CSetupAutoDeleteDlg::~CSetupAutoDeleteDlg() = default;
