#pragma once

#include "setupwnd/setuppage.h"

#include <memory>

class CGridUserlist;
namespace Ui { class CSetupUserDlg; }

// The user page: the recorder's accounts with their group and memo, added,
// edited (also by a double-click) and deleted through the registration
// dialog. Everything it writes is staged user data that the main dialog
// applies or discards.
class CSetupUserDlg : public CSetupPage
{
    Q_OBJECT

public:
    explicit CSetupUserDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CSetupUserDlg() override;

    CGridUserlist* Grid() const;
    // One row per user of the user database.
    void FillUserList();
    void ReloadSettings() override { FillUserList(); }

    void OnAdd();
    void OnEdit();
    void OnDelete();

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CSetupUserDlg> ui;
};
