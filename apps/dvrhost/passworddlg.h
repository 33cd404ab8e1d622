#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the password of one user on one recorder. The text lives only in
// the field and what the caller takes from it.
class CPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    CPasswordDlg(const QString& user, const QString& recorder, QWidget* parent = nullptr);

    QString Password() const;
    QLineEdit* PasswordEdit() const { return m_pPassword; }

private:
    QLineEdit* m_pPassword;
};
