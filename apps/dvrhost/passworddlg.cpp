/*
 * Builds the login dialog: a labelled field with hidden echo and OK/Cancel buttons wired to accept
 * and reject, with the typed text read back by Password().
 */
#include "passworddlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPasswordDlg::CPasswordDlg(const QString& user, const QString& recorder, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Recorder login"));
    auto* label = new QLabel(QStringLiteral("Password of %1 on %2:").arg(user, recorder), this);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    // Marks the text as sensitive to input methods, so predictive text and suggestions stay off
    // it.
    m_pPassword->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    m_pPassword->setAccessibleName(QStringLiteral("Password"));
    label->setBuddy(m_pPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pPassword);
    layout->addWidget(buttons);
    // Focus starts in the field, so the operator can type the password at once.
    m_pPassword->setFocus();
}

QString CPasswordDlg::Password() const
{
    return m_pPassword->text();
}
