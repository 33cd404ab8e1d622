#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class CSetupSyncronizeRecDlg; }

// Synchronized recording: laid out, with nothing behind it yet. Apply and
// Close end it; nothing is read or stored.
class CSetupSyncronizeRecDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CSetupSyncronizeRecDlg(QWidget* parent = nullptr);
    ~CSetupSyncronizeRecDlg() override;

private:
    std::unique_ptr<Ui::CSetupSyncronizeRecDlg> ui;
};
