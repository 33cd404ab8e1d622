#pragma once

#include "platform/address.h"
#include "platform/networkadapters.h"
#include "setupwnd/subdialog.h"

#include <memory>
#include <vector>

class QLineEdit;
namespace Ui { class CSetupTcpipDlg; }

// The PC's own IP addressing, adapter by adapter: automatic or a fixed
// address, mask and gateway, and the name server likewise. Apply changes the
// shown adapter in the running system at once, the address first and a
// second later the name server, and closes once both are in force; a failure
// is reported in the network service's words and the dialog stays open. On a
// machine where changes cannot be made the adapters are only shown, with the
// reason.
class CSetupTcpipDlg : public CSubDialog
{
    Q_OBJECT

public:
    // The pause between the address change and the name-server change.
    static constexpr int kDnsDelayMs = 1000;

    explicit CSetupTcpipDlg(QWidget* parent = nullptr, INetworkAdapters& adapters = NetworkAdapters());
    ~CSetupTcpipDlg() override;

    // One record per adapter, in the order the list shows them.
    const std::vector<CAddress>& Addresses() const { return m_Addresses; }
    // A change is under way: the dialog waits for it and cannot be closed.
    bool IsApplying() const { return m_bApplying; }

    void reject() override;

private:
    void OnInitDialog();
    void FillAdapters();
    void OnSelchangeAdapter(int entry);
    void OnAutoAddress();
    void OnManualAddress();
    void OnAutoDns();
    // Which controls take input follows from the buttons checked.
    void UpdateEnabling();
    void OnApply() override;
    // Reads an address control; false (with a message, the control focused) when it holds no address.
    bool ReadAddress(QLineEdit* edit, quint32& address);
    void ChangeDns(const QString& connection, const DnsChange& change);
    void ApplyFailed(const QString& message);
    void EndApplying();

    std::unique_ptr<Ui::CSetupTcpipDlg> ui;
    INetworkAdapters& m_Adapters;
    std::vector<CAddress> m_Addresses;
    QString m_strAdapterName;  // of the adapter shown
    quint32 m_dwDnsAddress = 0;  // the system's first name server, or the last one typed
    bool m_bCanApply = true;
    bool m_bApplying = false;
};
