/*
 * Answers the TCP/IP page's questions from one snapshot taken at construction, so repeated calls
 * see the same adapters. Every index goes through At, which turns an index out of range into null
 * and the accessor's answer into an empty text or 0.
 */
#include "platform/bipconfig.h"

namespace {

// Pointer to the element at index, or null for a negative index or one at or past size(); index 2
// of a two-element list gives null.
template <typename List>
auto At(const List& list, int index) -> decltype(&list.at(0))
{
    return index >= 0 && index < list.size() ? &list.at(index) : nullptr;
}

} // namespace

CBIPConfig::CBIPConfig(INetworkAdapters& adapters) : m_Reading(adapters.Read())
{
    // Loopback is dropped once, here, so adapter indexes count only what remains: with loopback
    // first, index 0 is the next adapter.
    m_Reading.adapters.removeIf([](const NetworkAdapterInfo& adapter) { return adapter.loopback; });
}

CBIPConfig::~CBIPConfig() = default;

const NetworkAdapterInfo* CBIPConfig::Adapter(int adapter) const
{
    return At(m_Reading.adapters, adapter);
}

int CBIPConfig::GetAdapterCount() const
{
    return int(m_Reading.adapters.size());
}

QString CBIPConfig::GetAdapterName(int adapter) const
{
    const NetworkAdapterInfo* a = Adapter(adapter);
    return a ? a->name : QString();
}

QString CBIPConfig::GetAdapterDescription(int adapter) const
{
    const NetworkAdapterInfo* a = Adapter(adapter);
    return a ? a->description : QString();
}

int CBIPConfig::IsDhcpEnabled(int adapter) const
{
    const NetworkAdapterInfo* a = Adapter(adapter);
    return a && a->dhcp ? 1 : 0;
}

QString CBIPConfig::GetAddress(int entry, int adapter) const
{
    const NetworkAdapterInfo* a = Adapter(adapter);
    // A missing adapter and a missing entry both give an empty text.
    const IpAddressEntry* e = a ? At(a->addresses, entry) : nullptr;
    return e ? e->address : QString();
}

QString CBIPConfig::GetMask(int entry, int adapter) const
{
    const NetworkAdapterInfo* a = Adapter(adapter);
    const IpAddressEntry* e = a ? At(a->addresses, entry) : nullptr;
    return e ? e->mask : QString();
}

QString CBIPConfig::GetGateway(int entry, int adapter) const
{
    const NetworkAdapterInfo* a = Adapter(adapter);
    const QString* g = a ? At(a->gateways, entry) : nullptr;
    return g ? *g : QString();
}

int CBIPConfig::GetDnsServerCount() const
{
    return int(m_Reading.dnsServers.size());
}

QString CBIPConfig::GetDnsServer(int entry) const
{
    const QString* s = At(m_Reading.dnsServers, entry);
    return s ? *s : QString();
}

int CBIPConfig::IsDnsEnabled() const
{
    return m_Reading.dnsEnabled ? 1 : 0;
}
