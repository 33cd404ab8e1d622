/*
 * Builds a page holding one headerless tree that fills it; the tree carries the language key
 * M020004 as a property and gets no items here.
 */
#include "pages/users/infosystemdlg.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CInfoSystemDlg::CInfoSystemDlg(CDlgConfigMain* owner) : CSetupPage(owner) {}

void CInfoSystemDlg::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("systemTree"));
    tree->setProperty("langKey", "M020004");
    tree->header()->hide();
    layout->addWidget(tree);
}
