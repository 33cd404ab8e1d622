/*
 * Builds a page holding one label named hddStatic above a stretch, with no behaviour behind it.
 */
#include "pages/users/infohdddlg.h"

#include <QLabel>
#include <QVBoxLayout>

CInfoHddDlg::CInfoHddDlg(CDlgConfigMain* owner) : CSetupPage(owner) {}

void CInfoHddDlg::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("hdd"), this);
    label->setObjectName(QStringLiteral("hddStatic"));
    layout->addWidget(label);
    layout->addStretch();
}
