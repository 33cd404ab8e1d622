#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/subdialog.h"

#include <memory>

namespace Ui { class CSetupEmailNotifyDlg; }

// Which events the recorder mails (sensor alarm, video loss, user login, HDD
// failure, relay activation, shutdown) and the shortest time between two
// mails. OK stores both, Cancel stores nothing.
class CSetupEmailNotifyDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupEmailNotifyDlg(QWidget* parent = nullptr);
    ~CSetupEmailNotifyDlg() override;

    // Minutes; what OK stores.
    int Interval() const { return m_nInterval; }

private:
    void OnInitDialog();
    void OnApply() override;
    void FillIntervals();
    // Chooses the entry of minutes; none fitting leaves the first entry chosen.
    void SelectInterval(int minutes);
    void OnIntervalChosen(int entry);

    std::unique_ptr<Ui::CSetupEmailNotifyDlg> ui;
    CSettingsBinder m_Binder;
    int m_nInterval = 10;
};
