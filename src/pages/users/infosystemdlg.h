#pragma once

#include "setupwnd/setuppage.h"

class QTreeWidget;

// Information page laid out for a tree of system details; it has no behaviour of its own.
class CInfoSystemDlg : public CSetupPage
{
    Q_OBJECT
public:
    explicit CInfoSystemDlg(CDlgConfigMain* owner);

protected:
    void OnInitDialog() override;
};
