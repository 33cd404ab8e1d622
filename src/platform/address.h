#pragma once

#include <QString>
#include <QtGlobal>

class CBIPConfig;

// What the TCP/IP page keeps of one adapter. Addresses are 32-bit values
// with the first dotted field in the most significant byte.
class CAddress
{
public:
    quint32 m_dwAddress = 0;        // its first address
    quint32 m_dwGateway = 0;        // its first default gateway
    quint32 m_dwMask = 0xFFFFFF00;  // the mask of its first address
    int m_nDhcp = 0;                // it obtains its address automatically
    int m_nDnsAuto = 0;             // it obtains its name server automatically
    QString m_strAdapterName;       // the system's name of the adapter

    // The record of adapter i of a reading. The name server counts as
    // automatic when the adapter uses DHCP or the system turns DNS on for
    // every adapter, and as fixed otherwise.
    static CAddress FromReading(const CBIPConfig& reading, int adapter);
};
