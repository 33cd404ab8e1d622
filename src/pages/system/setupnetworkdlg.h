#pragma once

#include "platform/processrunner.h"
#include "setupwnd/settingsbinder.h"
#include "setupwnd/setuppage.h"

#include <memory>

class QLabel;
class QLineEdit;
namespace Ui { class CSetupNetworkDlg; }

// The network page, offered in local mode only: the ports remote clients and
// web browsers reach the recorder on, the bandwidth class of the link, and
// two tools: the PC's own IP addressing (the TCP/IP dialog) and the
// dynamic-DNS updater.
class CSetupNetworkDlg : public CSetupPage
{
    Q_OBJECT

public:
    // The dynamic-DNS updater, a program of the base folder.
    static constexpr char kDdnsProgram[] = "dvr-ddns";

    explicit CSetupNetworkDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CSetupNetworkDlg() override;

    // Writes both ports as typed and the chosen bandwidth (none chosen: left as stored).
    bool SaveNetworkData();
    void StoreSettings(bool withFiles) override;
    // Each port is blank or a port number.
    bool ValidateForApply(QString* field) const override;
    void ReloadSettings() override;

    void OnNetworkSetup();
    // Starts the updater with the language code, unless it runs already.
    CProcessRunner::Launch OnDdnsSetup();

protected:
    void OnInitDialog() override;

private:
    void ShowPortWarning(QLineEdit* edit, QLabel* warning);

    std::unique_ptr<Ui::CSetupNetworkDlg> ui;
    CSettingsBinder m_Binder;
};
