#pragma once

#include "recorderbook.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QSpinBox;

// Adds a recorder to the book or changes one: name, address, port and user.
// OK keeps the dialog open, with the reason beside the buttons, while the
// book would refuse what is typed.
class CRecorderEditDlg : public QDialog
{
    Q_OBJECT
public:
    // refusal: why the book would not keep an entry (empty: it would).
    CRecorderEditDlg(const CRecorderBook::Entry& entry, std::function<QString(const CRecorderBook::Entry&)> refusal,
                     QWidget* parent = nullptr);

    CRecorderBook::Entry Entry() const;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* AddressEdit() const { return m_pAddress; }
    QSpinBox* PortBox() const { return m_pPort; }
    QLineEdit* UserEdit() const { return m_pUser; }
    QString Problem() const;

    void accept() override;

private:
    std::function<QString(const CRecorderBook::Entry&)> m_Refusal;
    QLineEdit* m_pName;
    QLineEdit* m_pAddress;
    QSpinBox* m_pPort;
    QLineEdit* m_pUser;
    QLabel* m_pProblem;
};
