/*
 * Builds the TCP/IP page's record of one adapter from a CBIPConfig reading, keeping only its first
 * address, gateway and mask.
 */
#include "platform/address.h"

#include "platform/bipconfig.h"
#include "platform/iptext.h"

CAddress CAddress::FromReading(const CBIPConfig& reading, int adapter)
{
    CAddress record;
    record.m_strAdapterName = reading.GetAdapterName(adapter);
    record.m_dwAddress = IpFromText(reading.GetAddress(0, adapter));
    record.m_dwGateway = IpFromText(reading.GetGateway(0, adapter));
    record.m_dwMask = IpFromText(reading.GetMask(0, adapter));
    record.m_nDhcp = reading.IsDhcpEnabled(adapter);
    // Either condition sets the name server to automatic (1); when neither holds it keeps its
    // default 0.
    if (record.m_nDhcp)
        record.m_nDnsAuto = record.m_nDhcp;
    if (reading.IsDnsEnabled())
        record.m_nDnsAuto = reading.IsDnsEnabled();
    return record;
}
