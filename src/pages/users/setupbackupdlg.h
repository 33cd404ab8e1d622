#pragma once

#include <QWidget>
#include <memory>

namespace Ui { class CSetupBackupDlg; }

// Backup destination and schedule: laid out only; nothing is read or stored.
class CSetupBackupDlg : public QWidget
{
    Q_OBJECT

public:
    explicit CSetupBackupDlg(QWidget* parent = nullptr);
    ~CSetupBackupDlg() override;

private:
    std::unique_ptr<Ui::CSetupBackupDlg> ui;
};
