#pragma once

#include "setupwnd/subdialog.h"

#include <memory>

namespace Ui { class CSetupBackupDlg; }

// Backup destination and schedule, in child style: laid out only; nothing is
// read or stored.
class CSetupBackupDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupBackupDlg(QWidget* parent = nullptr);
    ~CSetupBackupDlg() override;

private:
    std::unique_ptr<Ui::CSetupBackupDlg> ui;
};
