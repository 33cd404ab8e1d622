#pragma once

#include "platform/address.h"
#include "platform/networkadapters.h"
#include "setupwnd/subdialog.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <vector>

class QLineEdit;
namespace Ui { class CSetupTcpipDlg; }

// The PC's own IP addressing, adapter by adapter: automatic or a fixed
// address, mask and gateway, and the name server likewise. The dialog opens
// at once with the kernel's view and fills in NetworkManager's as its answers
// come; until then, and where changes cannot be made at all, the adapters are
// only shown, with the reason. Apply changes the shown adapter's address and
// name server together in the running system and closes once they are in
// force; a failure is reported in the network service's words and the dialog
// stays open. The window keeps working while an answer is awaited, and the
// status line says for how long.
class CSetupTcpipDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupTcpipDlg(QWidget* parent = nullptr, INetworkAdapters& adapters = NetworkAdapters());
    ~CSetupTcpipDlg() override;

    // One record per adapter, in the order the list shows them.
    const std::vector<CAddress>& Addresses() const { return m_Addresses; }
    // A change is under way: the dialog waits for it and cannot be closed.
    bool IsApplying() const { return m_bApplying; }
    // NetworkManager's reading of the adapters is still awaited.
    bool IsWaiting() const { return m_Reading.waiting; }

    void reject() override;

private:
    void OnInitDialog();
    // Lists the adapters as the adapters layer knows them now, keeping the one shown.
    void FillAdapters();
    void OnSelchangeAdapter(int entry);
    void OnAutoAddress();
    void OnManualAddress();
    void OnAutoDns();
    // Which controls take input follows from the buttons checked.
    void UpdateEnabling();
    // The status line: what is awaited and since when, or why nothing can be changed.
    void UpdateStatus();
    void OnApply() override;
    // Reads an address control; false (with a message, the control focused) when it holds no address.
    bool ReadAddress(QLineEdit* edit, quint32& address);
    void ApplyFailed(const QString& message);
    void EndApplying();

    std::unique_ptr<Ui::CSetupTcpipDlg> ui;
    INetworkAdapters& m_Adapters;
    NetworkReading m_Reading;  // the last one shown
    std::vector<CAddress> m_Addresses;
    QString m_strAdapterName;  // of the adapter shown
    quint32 m_dwDnsAddress = 0;  // the system's first name server, or the last one typed
    bool m_bCanApply = true;
    bool m_bApplying = false;
    QElapsedTimer m_Waited;  // since the answer now awaited was asked for
    QTimer m_StatusTicker;
};
