/*
 * Checks how CBIPConfig takes a reading from FakeNetworkAdapters and how CAddress::FromReading
 * turns one adapter of that reading into a record of packed addresses and flags. Adapter builds a
 * wired adapter whose address and gateway are added only when given, so a DHCP adapter without
 * them stands for one still waiting for a lease. The tests cover the record fields case by case,
 * the adapter order and index bounds, and an empty reading.
 */
#include "fakenetworkadapters.h"

#include "platform/address.h"
#include "platform/bipconfig.h"
#include "platform/iptext.h"

#include <gtest/gtest.h>

namespace {

// An empty address leaves the address list empty, and an empty gateway leaves no gateway, rather
// than adding an empty entry.
NetworkAdapterInfo Adapter(const QString& name, bool dhcp, const QString& address = {}, const QString& mask = {},
                           const QString& gateway = {})
{
    NetworkAdapterInfo a;
    a.name = name;
    a.description = name + " (Wired)";
    a.connection = "Wired " + name;
    a.dhcp = dhcp;
    if (!address.isEmpty())
        a.addresses.append(IpAddressEntry{address, mask});
    if (!gateway.isEmpty())
        a.gateways << gateway;
    return a;
}

TEST(BIPConfigTest, TheRecordOfEachAdapterIsFormedFromTheReading)
{
    const struct
    {
        const char* what;
        NetworkAdapterInfo adapter;
        bool systemDns;
        quint32 address, mask, gateway;
        int dhcp, dnsAuto;
    } cases[] = {
        {"DHCP with a lease", Adapter("eth0", true, "10.0.0.5", "255.0.0.0", "10.0.0.1"), false, 0x0A000005, 0xFF000000, 0x0A000001, 1, 1},
        {"DHCP waiting for a lease: empty fields", Adapter("eth1", true), false, 0, 0, 0, 1, 1},
        {"fixed: DNS is fixed too", Adapter("eth2", false, "192.168.1.20", "255.255.255.0", "192.168.1.1"), false, 0xC0A80114, 0xFFFFFF00,
         0xC0A80101, 0, 0},
        {"fixed, no gateway", Adapter("eth3", false, "192.168.1.20", "255.255.255.0"), false, 0xC0A80114, 0xFFFFFF00, 0, 0, 0},
        {"fixed, DNS on system-wide", Adapter("eth4", false, "192.168.1.20", "255.255.255.0"), true, 0xC0A80114, 0xFFFFFF00, 0, 0, 1},
        {"DHCP, DNS on system-wide", Adapter("eth5", true), true, 0, 0, 0, 1, 1},
    };
    // Each case gets its own fake, so the one adapter is always index 0.
    for (const auto& c : cases) {
        FakeNetworkAdapters fake;
        fake.reading.adapters = {c.adapter};
        fake.reading.dnsEnabled = c.systemDns;
        const CBIPConfig reading(fake);
        ASSERT_EQ(reading.GetAdapterCount(), 1) << c.what;
        const CAddress record = CAddress::FromReading(reading, 0);
        EXPECT_EQ(record.m_strAdapterName, c.adapter.name) << c.what;
        EXPECT_EQ(record.m_dwAddress, c.address) << c.what;
        EXPECT_EQ(record.m_dwMask, c.mask) << c.what;
        EXPECT_EQ(record.m_dwGateway, c.gateway) << c.what;
        EXPECT_EQ(record.m_nDhcp, c.dhcp) << c.what;
        EXPECT_EQ(record.m_nDnsAuto, c.dnsAuto) << c.what;
    }
}

// The loopback adapter sits between the other two in the reading but is dropped, so eth1 moves to
// index 1. Second entries are read by index 1: the second address, mask, gateway and DNS server.
// The reason text given to the fake passes through unchanged, and setting it makes CanApply false.
TEST(BIPConfigTest, AdaptersKeepTheSystemsOrderWithoutLoopback)
{
    FakeNetworkAdapters fake;
    NetworkAdapterInfo lo = Adapter("lo", false, "127.0.0.1", "255.0.0.0");
    lo.loopback = true;
    NetworkAdapterInfo two = Adapter("eth1", false, "192.168.2.2", "255.255.255.0", "192.168.2.1");
    two.addresses.append(IpAddressEntry{"192.168.3.2", "255.255.0.0"});
    two.gateways << "192.168.2.254";
    fake.reading.adapters = {Adapter("eth0", true), lo, two};
    fake.reading.dnsServers = {"10.1.2.3", "9.9.9.9"};
    fake.reading.applyUnavailable = "NetworkManager is not running, so the adapters can only be shown.";

    const CBIPConfig reading(fake);
    ASSERT_EQ(reading.GetAdapterCount(), 2);
    EXPECT_EQ(reading.GetAdapterName(0), "eth0");
    EXPECT_EQ(reading.GetAdapterName(1), "eth1");
    EXPECT_EQ(reading.GetAdapterDescription(1), "eth1 (Wired)");
    EXPECT_EQ(reading.IsDhcpEnabled(0), 1);
    EXPECT_EQ(reading.IsDhcpEnabled(1), 0);
    EXPECT_EQ(reading.GetAddress(1, 1), "192.168.3.2");
    EXPECT_EQ(reading.GetMask(1, 1), "255.255.0.0");
    EXPECT_EQ(reading.GetGateway(1, 1), "192.168.2.254");
    EXPECT_EQ(reading.GetDnsServerCount(), 2);
    EXPECT_EQ(reading.GetDnsServer(1), "9.9.9.9");
    EXPECT_FALSE(reading.CanApply());
    EXPECT_EQ(reading.GetApplyUnavailableReason(), fake.reading.applyUnavailable);

    // Past the end: nothing.
    EXPECT_EQ(reading.GetAdapterName(2), "");
    // Negative indexes are out of range too, and so are sub-indexes past an adapter's own lists,
    // as with eth0, which has no address at all.
    EXPECT_EQ(reading.GetAdapterName(-1), "");
    EXPECT_EQ(reading.IsDhcpEnabled(2), 0);
    EXPECT_EQ(reading.GetAddress(2, 1), "");
    EXPECT_EQ(reading.GetAddress(0, 0), "");
    EXPECT_EQ(reading.GetGateway(0, 5), "");
    EXPECT_EQ(reading.GetDnsServer(2), "");
    // An adapter index beyond the reading gives an empty record, not a failure.
    const CAddress none = CAddress::FromReading(reading, 7);
    EXPECT_EQ(none.m_strAdapterName, "");
    EXPECT_EQ(none.m_dwAddress, 0u);
}

// With no adapters and no name servers, index 0 still reads as address 0 through IpFromText, and
// CanApply is true when no reason is set.
TEST(BIPConfigTest, NoNameServerGivesTheFirstDnsAddressZero)
{
    FakeNetworkAdapters fake;
    const CBIPConfig reading(fake);
    EXPECT_EQ(reading.GetAdapterCount(), 0);
    EXPECT_EQ(reading.GetDnsServerCount(), 0);
    EXPECT_EQ(IpFromText(reading.GetDnsServer(0)), 0u);
    EXPECT_TRUE(reading.CanApply());
}

} // namespace
