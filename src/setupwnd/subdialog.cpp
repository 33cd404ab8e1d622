/*
 * Base of the pages' sub-dialogs: painted on the pages' background, run through the application's
 * prompter rather than exec, with apply wired to the overridable OnApply (accept by default) and
 * close to reject.
 */
#include "setupwnd/subdialog.h"

#include "app/configapp.h"
#include "platform/gui/prompter.h"
#include "setupwnd/setuppage.h"

#include <QAbstractButton>

CSubDialog::CSubDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    CSetupPage::PaintBackground(this);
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
