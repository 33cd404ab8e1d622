#include "setupwnd/childdialog.h"

#include "setupwnd/langkeys.h"
#include "setupwnd/setuppage.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>

CChildDialog::CChildDialog()
    : QDialog(nullptr)
{
    CSetupPage::PaintBackground(this);
}

CChildDialog::~CChildDialog() = default;

bool CChildDialog::CreateGenericChildDialog(QWidget* parentPage, QWidget* placeholder)
{
    if (m_bCreated || !parentPage || !placeholder || placeholder == parentPage
        || !parentPage->isAncestorOf(placeholder))
        return false;

    // A dialog with a parent would still be its own top-level window; the
    // plain widget flag makes it a child of the page.
    setParent(parentPage, Qt::Widget);
    const QPoint topLeft = placeholder->parentWidget() == parentPage
                               ? placeholder->pos()
                               : placeholder->mapTo(parentPage, QPoint(0, 0));
    setGeometry(QRect(topLeft, placeholder->size()));

    if (!qobject_cast<QGroupBox*>(placeholder)) {
        // The page may read the placeholder's geometry after a resize, so its
        // place in a layout must survive hiding it.
        QSizePolicy policy = placeholder->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        placeholder->setSizePolicy(policy);
        placeholder->hide();
    }

    m_bCreated = true;
    OnInitDialog();
    ApplyLangKeys(this);
    raise();
    show();
    return true;
}

bool CChildDialog::CreateInLayout(QWidget* parentPage, QWidget* placeholder)
{
    if (!CreateGenericChildDialog(parentPage, placeholder))
        return false;
    setSizePolicy(placeholder->sizePolicy());
    setMinimumSize(placeholder->minimumSize());
    if (placeholder->parentWidget() != parentPage)
        setAutoFillBackground(false);
    if (QLayout* layout = placeholder->parentWidget()->layout())
        delete layout->replaceWidget(placeholder, this);
    return true;
}

bool CChildDialog::OnInitDialog()
{
    return true;
}

void CChildDialog::accept()
{
}

void CChildDialog::reject()
{
}

void CChildDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog turns Enter into a click of the default button and Escape into
    // reject(); a panel wants neither, and the page should not see them either.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
