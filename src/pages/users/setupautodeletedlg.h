#pragma once

#include "setupwnd/subdialog.h"

#include <memory>

namespace Ui { class CSetupAutoDeleteDlg; }

// How long recordings are kept: laid out, not yet connected to any setting.
// Apply and Close both just end it; the choice is stored nowhere.
class CSetupAutoDeleteDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupAutoDeleteDlg(QWidget* parent = nullptr);
    ~CSetupAutoDeleteDlg() override;

private:
    std::unique_ptr<Ui::CSetupAutoDeleteDlg> ui;
};
