#include "standinnmcli.h"

#include "platform/iptext.h"
#include "platform/networkadapters.h"
#include "platform/processrunner.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Calls = StandInNmcli::Calls;

// NetworkManager running; "lo" carries a connection whose name has a colon.
const QByteArray kRunning = R"(case "$1 $2" in
  "general status") exit 0 ;;
  "--terse --fields") printf '%s\n' 'lo:5b1c0e5e-3b0f-4f7e-9a40-6b6f7e1b2c3d:Office\: loop' 'veth-gone:1111:Gone' 'wlan7::' ;;
  "--get-values ipv4.method") echo auto ;;
esac)";

struct Outcome
{
    bool ok = false;
    QString message;
};

class NetworkAdaptersTest : public ::testing::Test
{
protected:
    // Runs one change to its end.
    template <typename Change>
    Outcome Apply(void (INetworkAdapters::*set)(const QString&, const Change&, QObject*, INetworkAdapters::Done),
                  const QString& connection, const Change& change)
    {
        std::optional<Outcome> outcome;
        (adapters.*set)(connection, change, &context, [&](bool ok, const QString& message) { outcome = Outcome{ok, message}; });
        EXPECT_FALSE(outcome) << "answered before the call returned";
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        return outcome.value_or(Outcome{false, "no answer"});
    }
    Outcome SetAddress(const QString& connection, const AddressChange& change)
    {
        return Apply(&INetworkAdapters::SetAddress, connection, change);
    }
    Outcome SetDns(const QString& connection, const DnsChange& change)
    {
        return Apply(&INetworkAdapters::SetDns, connection, change);
    }

    static const NetworkAdapterInfo* Find(const NetworkReading& reading, const QString& name)
    {
        for (const NetworkAdapterInfo& a : reading.adapters)
            if (a.name == name)
                return &a;
        return nullptr;
    }

    StandInNmcli nmcli;
    CLinuxNetworkAdapters adapters;
    QObject context;
};

QStringList Modify(const QString& connection, const QStringList& settings)
{
    return QStringList{"connection", "modify", "id", connection} + settings;
}
QStringList Up(const QString& connection)
{
    return {"connection", "up", "id", connection};
}

TEST_F(NetworkAdaptersTest, EachChangeModifiesTheConnectionThenBringsItUp)
{
    const QString wired = "Wired connection 1";
    const struct
    {
        const char* what;
        std::optional<AddressChange> address;
        std::optional<DnsChange> dns;
        QStringList settings;
    } cases[] = {
        {"automatic address", AddressChange{true}, {}, {"ipv4.method", "auto", "ipv4.addresses", "", "ipv4.gateway", ""}},
        {"fixed address", AddressChange{false, 0xC0A80114, 0xFFFFFF00, 0xC0A80101}, {},
         {"ipv4.method", "manual", "ipv4.addresses", "192.168.1.20/24", "ipv4.gateway", "192.168.1.1"}},
        {"gateway 0.0.0.0 is left out", AddressChange{false, 0x0A000005, 0xFFFF0000, 0}, {},
         {"ipv4.method", "manual", "ipv4.addresses", "10.0.0.5/16", "ipv4.gateway", ""}},
        {"automatic DNS", {}, DnsChange{true}, {"ipv4.ignore-auto-dns", "no", "ipv4.dns", ""}},
        {"fixed DNS", {}, DnsChange{false, 0x08080808}, {"ipv4.ignore-auto-dns", "yes", "ipv4.dns", "8.8.8.8"}},
        {"blank DNS is none", {}, DnsChange{false, 0}, {"ipv4.ignore-auto-dns", "yes", "ipv4.dns", ""}},
    };
    for (const auto& c : cases) {
        StandInNmcli fresh;
        fresh.Install("");
        const Outcome outcome = c.address ? SetAddress(wired, *c.address) : SetDns(wired, *c.dns);
        EXPECT_TRUE(outcome.ok) << c.what << ": " << outcome.message.toStdString();
        EXPECT_EQ(fresh.Recorded(), (Calls{Modify(wired, c.settings), Up(wired)})) << c.what;
    }
}

TEST_F(NetworkAdaptersTest, AutomaticAddressThenAutomaticDnsRunInThatOrder)
{
    nmcli.Install("");
    std::vector<Outcome> outcomes;
    adapters.SetAddress("eth0", AddressChange{true}, &context, [&](bool ok, const QString& message) {
        outcomes.push_back({ok, message});
        adapters.SetDns("eth0", DnsChange{true}, &context, [&](bool ok, const QString& message) { outcomes.push_back({ok, message}); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, 10000));
    EXPECT_TRUE(outcomes[0].ok && outcomes[1].ok);
    EXPECT_EQ(nmcli.Recorded(), (Calls{Modify("eth0", {"ipv4.method", "auto", "ipv4.addresses", "", "ipv4.gateway", ""}), Up("eth0"),
                                       Modify("eth0", {"ipv4.ignore-auto-dns", "no", "ipv4.dns", ""}), Up("eth0")}));
}

TEST_F(NetworkAdaptersTest, AConnectionNameArrivesAsOneArgumentAndNothingElseRuns)
{
    nmcli.Install("");
    QTemporaryDir cwd;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });
    for (const QString& name : {QStringLiteral("eth0\"; touch pwned; \""), QStringLiteral("$(touch pwned)"), QStringLiteral("`touch pwned`"),
                                QStringLiteral("--help"), QStringLiteral("a b\tc")}) {
        StandInNmcli fresh;
        fresh.Install("");
        EXPECT_TRUE(SetAddress(name, AddressChange{true}).ok) << name.toStdString();
        EXPECT_TRUE(SetDns(name, DnsChange{false, 0x01010101}).ok) << name.toStdString();
        const Calls calls = fresh.Recorded();
        ASSERT_EQ(calls.size(), 4u) << name.toStdString();
        for (const QStringList& call : calls)
            EXPECT_EQ(call.value(3), name) << "the name is the one argument after \"id\"";
    }
    for (const QString& folder : {cwd.path(), nmcli.Path(), saved})
        EXPECT_FALSE(QFile::exists(folder + "/pwned")) << folder.toStdString();
}

TEST_F(NetworkAdaptersTest, AFailureReportsNetworkManagersOwnMessage)
{
    const struct
    {
        const char* what;
        QByteArray behaviour;
        QString message;
        size_t calls;
    } cases[] = {
        {"unknown connection",
         R"(if [ "$2" = modify ]; then echo "Error: unknown connection '$4'." >&2; exit 10; fi)",
         "Error: unknown connection 'Nowhere'.", 1},
        {"activation fails",
         R"(if [ "$2" = up ]; then echo 'Error: Connection activation failed: IP configuration could not be reserved' >&2; exit 4; fi)",
         "Error: Connection activation failed: IP configuration could not be reserved", 2},
        {"refused without words", R"(exit 1)", "The program ended with exit code 1.", 1},
    };
    for (const auto& c : cases) {
        StandInNmcli fresh;
        fresh.Install(c.behaviour);
        const Outcome outcome = SetAddress("Nowhere", AddressChange{true});
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
        EXPECT_EQ(fresh.Recorded().size(), c.calls) << c.what << ": nothing is brought up after a failed change";
    }
}

TEST_F(NetworkAdaptersTest, AddressesAreCheckedBeforeAnythingRuns)
{
    nmcli.Install("");
    const struct
    {
        const char* what;
        QString connection;
        AddressChange change;
        const char* reasonPart;
    } cases[] = {
        {"no connection", "", AddressChange{true}, "no active NetworkManager connection"},
        {"no address", "eth0", AddressChange{false, 0, 0xFFFFFF00, 0}, "An IP address is needed"},
        {"gap in the mask", "eth0", AddressChange{false, 0xC0A80114, 0xFF00FF00, 0}, "255.0.255.0 is not a subnet mask"},
        {"no mask", "eth0", AddressChange{false, 0xC0A80114, 0, 0}, "A subnet mask is needed"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = SetAddress(c.connection, c.change);
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_TRUE(outcome.message.contains(c.reasonPart)) << c.what << ": " << outcome.message.toStdString();
    }
    const Outcome dns = SetDns("", DnsChange{true});
    EXPECT_FALSE(dns.ok);
    EXPECT_TRUE(nmcli.Recorded().empty());
}

TEST_F(NetworkAdaptersTest, ConnectionNamesAndDhcpComeFromNetworkManager)
{
    nmcli.Install(kRunning);
    const NetworkReading reading = adapters.Read();
    EXPECT_TRUE(reading.applyUnavailable.isEmpty()) << reading.applyUnavailable.toStdString();
    EXPECT_FALSE(reading.dnsEnabled);
    const NetworkAdapterInfo* lo = Find(reading, "lo");
    ASSERT_TRUE(lo);
    EXPECT_EQ(lo->connection, "Office: loop");
    EXPECT_EQ(lo->description, "lo (Office: loop)");
    EXPECT_TRUE(lo->dhcp) << "its connection's method is auto";
    EXPECT_FALSE(Find(reading, "veth-gone")) << "only the system's interfaces are listed";
    for (const NetworkAdapterInfo& a : reading.adapters) {
        if (a.name != "lo") {
            EXPECT_TRUE(a.connection.isEmpty()) << a.name.toStdString();
        }
    }

    // The method is asked of the connection by its identity, not its name.
    const Calls calls = nmcli.Recorded();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        QStringList{"--get-values", "ipv4.method", "connection", "show", "uuid", "5b1c0e5e-3b0f-4f7e-9a40-6b6f7e1b2c3d"}),
              calls.end());

    EXPECT_EQ(adapters.ConnectionName("lo"), "Office: loop");
    EXPECT_EQ(adapters.ConnectionName("wlan7"), "");
    EXPECT_EQ(adapters.ConnectionName("nothing"), "");
}

TEST_F(NetworkAdaptersTest, WithoutNetworkManagerAdaptersAreListedAndChangesRefused)
{
    nmcli.Remove();
    NetworkReading reading = adapters.Read();
    EXPECT_TRUE(reading.applyUnavailable.contains("nmcli was not found")) << reading.applyUnavailable.toStdString();
    ASSERT_TRUE(Find(reading, "lo"));
    EXPECT_EQ(Find(reading, "lo")->connection, "");
    EXPECT_EQ(adapters.ConnectionName("lo"), "");
    const Outcome outcome = SetAddress("Wired connection 1", AddressChange{true});
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.message.contains("nmcli was not found")) << outcome.message.toStdString();

    nmcli.Install(R"(echo 'Error: NetworkManager is not running.' >&2; exit 8)");
    reading = adapters.Read();
    EXPECT_EQ(reading.applyUnavailable, "NetworkManager is not running, so the adapters can only be shown.");
    ASSERT_TRUE(Find(reading, "lo"));
    EXPECT_FALSE(Find(reading, "lo")->dhcp) << "a fixed address without a lifetime";
}

TEST_F(NetworkAdaptersTest, TheMachinesOwnInterfacesAreListed)
{
    const NetworkReading reading = CLinuxNetworkAdapters().Read();
    const NetworkAdapterInfo* lo = Find(reading, "lo");
    ASSERT_TRUE(lo);
    EXPECT_TRUE(lo->loopback);
    ASSERT_FALSE(lo->addresses.isEmpty());
    EXPECT_EQ(lo->addresses[0].address, "127.0.0.1");
    EXPECT_EQ(lo->addresses[0].mask, "255.0.0.0");
    EXPECT_FALSE(lo->dhcp);

    // What iproute2 sees, the layer sees.
    const QString ip = CProcessRunner::FindProgram("ip");
    if (ip.isEmpty())
        GTEST_SKIP() << "no ip command to compare with";
    static const QRegularExpression inet(R"(^\d+:\s+(\S+)\s+inet\s+([\d.]+)/(\d+))");
    const ProcessResult addresses = CProcessRunner::Run(ip, {"-o", "-4", "address", "show"});
    ASSERT_TRUE(addresses.Succeeded());
    int seen = 0;
    for (const QString& line : QString::fromUtf8(addresses.output).split('\n', Qt::SkipEmptyParts)) {
        const auto m = inet.match(line);
        if (!m.hasMatch())
            continue;
        const NetworkAdapterInfo* a = Find(reading, m.captured(1));
        ASSERT_TRUE(a) << line.toStdString();
        const int prefix = m.captured(3).toInt();
        const IpAddressEntry expected{m.captured(2), IpToText(prefix ? ~0u << (32 - prefix) : 0)};
        EXPECT_TRUE(std::any_of(a->addresses.begin(), a->addresses.end(),
                                [&](const IpAddressEntry& e) { return e.address == expected.address && e.mask == expected.mask; }))
            << line.toStdString();
        ++seen;
    }
    EXPECT_GE(seen, 1);
    static const QRegularExpression route(R"(^default via ([\d.]+) dev (\S+))");
    const ProcessResult routes = CProcessRunner::Run(ip, {"-4", "route", "show", "default"});
    for (const QString& line : QString::fromUtf8(routes.output).split('\n', Qt::SkipEmptyParts)) {
        const auto m = route.match(line);
        if (!m.hasMatch())
            continue;
        const NetworkAdapterInfo* a = Find(reading, m.captured(2));
        ASSERT_TRUE(a) << line.toStdString();
        EXPECT_TRUE(a->gateways.contains(m.captured(1))) << line.toStdString();
    }
}

TEST_F(NetworkAdaptersTest, GatewaysAndNameServersComeFromTheirFiles)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("route",
          "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
          "lo\t00000000\t0201A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"   // default via 192.168.1.2, metric 600
          "lo\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"   // default via 192.168.1.1, metric 100
          "lo\t0001A8C0\t0301A8C0\t0003\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"     // not a default route
          "lo\t00000000\t0401A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"     // down
          "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n");   // no gateway
    write("resolv.conf",
          "# written by hand\n"
          "search example.net\n"
          "nameserver 10.1.2.3\n"
          "nameserver fd00::1\n"
          "nameserver   9.9.9.9   \n"
          "; nameserver 7.7.7.7\n");
    nmcli.Remove();
    CLinuxNetworkAdapters fromFiles({dir.filePath("route"), {dir.filePath("missing"), dir.filePath("resolv.conf")}});
    const NetworkReading reading = fromFiles.Read();
    ASSERT_TRUE(Find(reading, "lo"));
    EXPECT_EQ(Find(reading, "lo")->gateways, (QStringList{"192.168.1.1", "192.168.1.2"}));
    EXPECT_EQ(reading.dnsServers, (QStringList{"10.1.2.3", "9.9.9.9"}));
}

} // namespace
