#pragma once

#include "setupwnd/setuppage.h"

// Information page laid out for disk details; it has no behaviour of its own.
class CInfoHddDlg : public CSetupPage
{
    Q_OBJECT
public:
    explicit CInfoHddDlg(CDlgConfigMain* owner);

protected:
    void OnInitDialog() override;
};
