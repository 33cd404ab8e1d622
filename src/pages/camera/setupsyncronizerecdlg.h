#pragma once

#include "setupwnd/subdialog.h"

#include <memory>

namespace Ui { class CSetupSyncronizeRecDlg; }

// Synchronized recording: laid out, with nothing behind it yet. Apply and
// Close end it; nothing is read or stored.
class CSetupSyncronizeRecDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupSyncronizeRecDlg(QWidget* parent = nullptr);
    ~CSetupSyncronizeRecDlg() override;

private:
    std::unique_ptr<Ui::CSetupSyncronizeRecDlg> ui;
};
