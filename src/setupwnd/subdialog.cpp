#include "setupwnd/subdialog.h"

#include "app/configapp.h"
#include "platform/gui/prompter.h"
#include "setupwnd/setuppage.h"

#include <QAbstractButton>
#include <QPalette>

CSubDialog::CSubDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(CSetupPage::kBackground));
    pal.setColor(QPalette::Button, QColor(CSetupPage::kBackground));
    setPalette(pal);
    setAutoFillBackground(true);
}

CSubDialog::~CSubDialog() = default;

int CSubDialog::Run()
{
    return GetConfigApp().Prompter().ExecDialog(this);
}

void CSubDialog::ConnectButtons(QAbstractButton* apply, QAbstractButton* close)
{
    connect(apply, &QAbstractButton::clicked, this, &CSubDialog::OnApply);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
}

void CSubDialog::OnApply()
{
    accept();
}
