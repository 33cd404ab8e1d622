#pragma once

#include "platform/networkadapters.h"

#include <QString>

// One reading of the PC's adapters and the system's name servers, for the
// TCP/IP page. The loopback interface is left out: it is no adapter an
// operator addresses. Every accessor takes zero-based indexes; an index past
// the end gives an empty text or 0.
class CBIPConfig
{
public:
    explicit CBIPConfig(INetworkAdapters& adapters = NetworkAdapters());
    virtual ~CBIPConfig();

    int GetAdapterCount() const;
    QString GetAdapterName(int adapter) const;
    QString GetAdapterDescription(int adapter) const;
    int IsDhcpEnabled(int adapter) const;
    // The entry-th address of the adapter and its mask.
    QString GetAddress(int entry, int adapter) const;
    QString GetMask(int entry, int adapter) const;
    QString GetGateway(int entry, int adapter) const;

    // The number of the system's name servers (0 when it has none).
    int GetDnsServerCount() const;
    QString GetDnsServer(int entry) const;
    int IsDnsEnabled() const;

    // False when changes cannot be applied on this machine; the reason says why.
    bool CanApply() const { return m_Reading.applyUnavailable.isEmpty(); }
    QString GetApplyUnavailableReason() const { return m_Reading.applyUnavailable; }

private:
    const NetworkAdapterInfo* Adapter(int adapter) const;

    NetworkReading m_Reading;
};
