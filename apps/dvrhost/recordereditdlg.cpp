/*
 * Shows one recorder entry's name, address, port and user for editing, and returns the trimmed
 * values from Entry(). accept() sends those values to the refusal callback. Any text it returns
 * appears in the red problem label and keeps the dialog open. An empty answer clears the label and
 * closes the dialog as accepted. The caller reads Entry() after the dialog ends.
 */
#include "recordereditdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CRecorderEditDlg::CRecorderEditDlg(const CRecorderBook::Entry& entry,
                                   std::function<QString(const CRecorderBook::Entry&)> refusal, QWidget* parent)
    : QDialog(parent), m_Refusal(std::move(refusal))
{
    // An entry with an empty name counts as new, so the caller passes a default entry to add a
    // recorder.
    setWindowTitle(entry.name.isEmpty() ? QStringLiteral("Add recorder") : QStringLiteral("Edit recorder"));
    m_pName = new QLineEdit(entry.name, this);
    m_pAddress = new QLineEdit(entry.address, this);
    m_pPort = new QSpinBox(this);
    m_pPort->setRange(1, 65535);
    // A port of 0 means none is set yet and shows the book's default. Without this the spin box
    // would clamp 0 to 1.
    m_pPort->setValue(entry.port == 0 ? CRecorderBook::kDefaultPort : entry.port);
    m_pUser = new QLineEdit(entry.user, this);
    m_pName->setAccessibleName(QStringLiteral("Name"));
    m_pAddress->setAccessibleName(QStringLiteral("Address"));
    m_pPort->setAccessibleName(QStringLiteral("Port"));
    m_pUser->setAccessibleName(QStringLiteral("User"));
    m_pAddress->setPlaceholderText(QStringLiteral("host name or IP address"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_pName);
    form->addRow(QStringLiteral("&Address:"), m_pAddress);
    form->addRow(QStringLiteral("&Port:"), m_pPort);
    form->addRow(QStringLiteral("&User:"), m_pUser);

    m_pProblem = new QLabel(this);
    m_pProblem->setAccessibleName(QStringLiteral("Problem"));
    m_pProblem->setWordWrap(true);
    m_pProblem->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CRecorderEditDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRecorderEditDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pProblem);
    layout->addWidget(buttons);
    m_pName->setFocus();
}

CRecorderBook::Entry CRecorderEditDlg::Entry() const
{
    // Trimming turns a name of spaces into an empty one before the refusal check sees it. The cast
    // cannot overflow because the spin box is limited to 1..65535.
    return {m_pName->text().trimmed(), m_pAddress->text().trimmed(), quint16(m_pPort->value()), m_pUser->text().trimmed()};
}

QString CRecorderEditDlg::Problem() const
{
    return m_pProblem->text();
}

void CRecorderEditDlg::accept()
{
    // The callback judges exactly what Entry() will return after acceptance. Its answer always
    // replaces the label, so an earlier reason disappears once the input is accepted.
    const QString why = m_Refusal(Entry());
    m_pProblem->setText(why);
    if (why.isEmpty())
        QDialog::accept();
}
