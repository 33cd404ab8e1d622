/*
 * Tests the Linux network adapter layer against a mock NetworkManager on a private D-Bus, and
 * against the kernel's own files. A fixture builds one machine of four devices and three
 * connections. It reads that machine with Refresh until the reading stops waiting, and it drives
 * Change by waiting in the event loop for its callback. The cases check that the kernel's adapters
 * are shown at once and then filled in from NetworkManager, and that a change sends one Update of
 * the IPv4 settings followed by one ActivateConnection. Refusals, time-outs, answers of the wrong
 * type, and a missing bus or service must all come back as readable messages.
 */
#include "mocknetworkmanager.h"
#include "networkmanagersuite.h"

#include "platform/iptext.h"
#include "platform/networkadapters.h"
#include "platform/networkmanager.h"
#include "platform/processrunner.h"

#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using Settings = MockNetworkManager::Settings;

// A linear search by adapter name that returns a pointer into the reading, so the reading must
// outlive its use. It returns nullptr when no adapter has that name.
const NetworkAdapterInfo* Find(const NetworkReading& reading, const QString& name)
{
    for (const NetworkAdapterInfo& a : reading.adapters)
        if (a.name == name)
            return &a;
    return nullptr;
}

// What a Change callback reported: whether the change succeeded, and the message it gave.
struct Outcome
{
    bool ok = false;
    QString message;
};

// The machine NetworkManager manages in these tests: a fixed address, a DHCP
// one, a device whose only connection is not up, and loopback without an IPv4
// configuration of NetworkManager's.
struct Machine
{
    // Object paths returned by the mock for each device; they are later compared with the
    // reading's devicePath.
    QString fixedDevice, dhcpDevice, spareDevice, loopDevice;
    // Object paths of the connections; they are later compared with the reading's connectionPath
    // and with the targets of Update and ActivateConnection.
    QString fixedConnection, dhcpConnection, spareConnection;
};

// Each test runs against the mock held by the suite base. Tests that call Build more than once
// reset the mock first.
class NetworkManagerTest : public NetworkManagerSuite<::testing::Test>
{
protected:
    static Machine Build()
    {
        Machine m;
        MockNetworkManager::Ip4 fixed{{{"192.168.1.20", 24}, {"not-an-address", 24}, {"10.1.1.1", 40}}, "192.168.1.1", {"192.168.1.53", "8.8.8.8"}};
        m.fixedDevice = mock->AddDevice("dev0", "nmt0", fixed);
        m.dhcpDevice = mock->AddDevice("dev1", "nmt1", MockNetworkManager::Ip4{{{"10.0.0.7", 8}}, "10.0.0.1", {"10.0.0.53"}});
        m.spareDevice = mock->AddDevice("dev2", "nmt2");
        m.loopDevice = mock->AddDevice("dev3", "lo");
        // dev3 is given its own DeviceType and no IPv4 configuration. The reading must then mark
        // lo as loopback, with no connection, and keep the kernel's addresses.
        mock->SetProperty(m.loopDevice, MockNetworkManager::kDevice, "DeviceType", QVariant::fromValue(32u));
        // The last argument of AddConnection is true for the two connections that are up, and
        // false for the spare one.
        m.fixedConnection = mock->AddConnection(
            m.fixedDevice, MockNetworkManager::WiredSettings("Office: static", "manual", {{"192.168.1.20", 24}}, "192.168.1.1", {0xC0A80135}, true),
            true);
        m.dhcpConnection = mock->AddConnection(m.dhcpDevice, MockNetworkManager::WiredSettings("Wired connection 1", "auto"), true);
        m.spareConnection = mock->AddConnection(m.spareDevice, MockNetworkManager::WiredSettings("Spare", "manual"), false);
        // Calls made while building are cleared, so counts of manager calls such as
        // ActivateConnection include only those the adapters make.
        mock->ClearCalls(MockNetworkManager::kManagerPath);
        return m;
    }

    std::unique_ptr<CLinuxNetworkAdapters> Adapters(int timeoutMs = CNetworkManager::kTimeoutMs) const
    {
        // Default kernel files, the mock's bus and a time-out; tests pass a short time-out to
        // reach the no-answer paths.
        return std::make_unique<CLinuxNetworkAdapters>(CLinuxNetworkAdapters::Files(), mock->Bus(), timeoutMs);
    }

    // Refreshes and waits for the whole answer.
    NetworkReading ReadAll(INetworkAdapters& adapters)
    {
        bool done = false;
        // Refresh may call back more than once. done is set only when a callback finds the reading
        // no longer waiting, and the wait gives up after 10 s.
        adapters.Refresh(&context, [&] { done = !adapters.Read().waiting; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return adapters.Read();
    }

    Outcome Change(INetworkAdapters& adapters, const QString& adapter, const AddressChange& address, const DnsChange& dns)
    {
        std::optional<Outcome> outcome;
        adapters.Change(adapter, address, dns, &context, [&](bool ok, const QString& message) { outcome = Outcome{ok, message}; });
        // Change must answer through the event loop. An outcome already set when Change returns
        // means the callback ran synchronously, and that is rejected.
        EXPECT_FALSE(outcome) << "answered before the call returned";
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        // If no answer comes within 10 s, a failed Outcome saying "no answer" is returned, so the
        // caller's own checks fail cleanly.
        return outcome.value_or(Outcome{false, "no answer"});
    }

    // On a fresh machine read in full, nmt0's change with one method of the
    // fixed connection (or else of the manager) answering as given.
    Outcome ChangeAnswered(bool onConnection, const MockMethod& method, int timeoutMs = CNetworkManager::kTimeoutMs)
    {
        // The mock is reset and the machine rebuilt, so each case starts from the same devices and
        // empty call records.
        mock->Reset();
        const Machine m = Build();
        auto adapters = Adapters(timeoutMs);
        ReadAll(*adapters);
        if (onConnection)
            mock->AddMethod(m.fixedConnection, MockNetworkManager::kConnection, method);
        else
            mock->AddMethod(MockNetworkManager::kManagerPath, MockNetworkManager::kService, method);
        // AddressChange{true} and DnsChange{true} ask for DHCP on both, as the DHCP row of the
        // change test shows by expecting the method auto.
        return Change(*adapters, "nmt0", AddressChange{true}, DnsChange{true});
    }

    // The context object passed to Refresh and Change for their callbacks; it lives as long as the
    // fixture.
    QObject context;
};

template <typename T>
T Cast(const QVariant& value)
{
    // Values read back from the bus may still be wrapped in a QDBusArgument or may already be
    // converted; this unwraps either form into T.
    return value.metaType() == QMetaType::fromType<QDBusArgument>() ? qdbus_cast<T>(value.value<QDBusArgument>()) : value.value<T>();
}

TEST_F(NetworkManagerTest, TheAdaptersAreShownAtOnceAndFilledInFromNetworkManagersDevices)
{
    const Machine m = Build();
    auto adapters = Adapters();
    int updates = 0;
    // The callback only counts how often Refresh reports; the reading itself is taken with Read.
    adapters->Refresh(&context, [&] { ++updates; });
    const NetworkReading first = adapters->Read();
    // No callback may run before Refresh returns. The first Read is the kernel's list, with lo but
    // no nmt devices, and it gives a reason while NetworkManager's answer is pending.
    EXPECT_EQ(updates, 0) << "answers come through the event loop";
    EXPECT_TRUE(first.waiting);
    EXPECT_FALSE(first.applyUnavailable.isEmpty());
    ASSERT_TRUE(Find(first, "lo")) << "the kernel's view meanwhile";
    EXPECT_FALSE(Find(first, "nmt0"));

    // Wait until NetworkManager's answer is folded in. By then at least one callback has run and
    // the reason is cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !adapters->Read().waiting; }, 10000));
    EXPECT_GE(updates, 1);
    const NetworkReading reading = adapters->Read();
    EXPECT_TRUE(reading.applyUnavailable.isEmpty()) << reading.applyUnavailable.toStdString();
    QStringList names;
    for (const NetworkAdapterInfo& a : reading.adapters)
        names << a.name;
    EXPECT_EQ(names, (QStringList{"nmt0", "nmt1", "nmt2", "lo"})) << "NetworkManager's devices in its order";

    const NetworkAdapterInfo* fixed = Find(reading, "nmt0");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->connection, "Office: static");
    EXPECT_EQ(fixed->description, "nmt0 (Office: static)");
    EXPECT_FALSE(fixed->dhcp);
    ASSERT_EQ(fixed->addresses.size(), 1) << "an address that is none, or a prefix beyond 32, is left out";
    EXPECT_EQ(fixed->addresses[0].address, "192.168.1.20");
    EXPECT_EQ(fixed->addresses[0].mask, "255.255.255.0");
    EXPECT_EQ(fixed->gateways, QStringList{"192.168.1.1"});
    EXPECT_EQ(fixed->nameServers, (QStringList{"192.168.1.53", "8.8.8.8"}));
    // fixedNameServers is true for the manual connection that names a server, and false for the
    // auto one.
    EXPECT_TRUE(fixed->fixedNameServers);
    EXPECT_EQ(fixed->devicePath, m.fixedDevice);
    EXPECT_EQ(fixed->connectionPath, m.fixedConnection);

    const NetworkAdapterInfo* dhcp = Find(reading, "nmt1");
    ASSERT_TRUE(dhcp);
    EXPECT_EQ(dhcp->connection, "Wired connection 1");
    EXPECT_TRUE(dhcp->dhcp);
    EXPECT_FALSE(dhcp->fixedNameServers);
    ASSERT_EQ(dhcp->addresses.size(), 1);
    EXPECT_EQ(dhcp->addresses[0].mask, "255.0.0.0");
    EXPECT_EQ(dhcp->nameServers, QStringList{"10.0.0.53"});

    const NetworkAdapterInfo* spare = Find(reading, "nmt2");
    ASSERT_TRUE(spare);
    EXPECT_EQ(spare->connection, "Spare") << "a device that is not up takes its only connection";
    EXPECT_EQ(spare->connectionPath, m.spareConnection);
    EXPECT_TRUE(spare->addresses.isEmpty());

    const NetworkAdapterInfo* lo = Find(reading, "lo");
    ASSERT_TRUE(lo);
    EXPECT_TRUE(lo->loopback);
    EXPECT_TRUE(lo->connection.isEmpty());
    ASSERT_FALSE(lo->addresses.isEmpty()) << "without NetworkManager's IPv4 configuration the kernel's addresses stay";
    EXPECT_EQ(lo->addresses[0].address, "127.0.0.1");
}

TEST_F(NetworkManagerTest, AChangeUpdatesTheConnectionsIpv4SettingsAndActivatesItAgain)
{
    const struct
    {
        const char* what;
        const char* adapter;
        AddressChange address;
        DnsChange dns;
        const char* method;
        QList<QPair<QString, uint>> addressData;
        const char* gateway;  // nullptr: none sent
        QList<uint> servers;  // as NetworkManager takes them: network byte order
        // Whether the sent settings must ignore DHCP name servers: this is false only in the row
        // where both address and DNS come from DHCP.
        bool ignoreAutoDns;
    } cases[] = {
        {"static address", "nmt1", {false, 0xC0A80707, 0xFFFFFC00, 0xC0A80401}, {false, 0x08080404}, "manual",
         {{"192.168.7.7", 22}}, "192.168.4.1", {qToBigEndian(0x08080404u)}, true},
        {"DHCP", "nmt0", {true}, {true}, "auto", {}, nullptr, {}, false},
        {"a name server beside DHCP", "nmt1", {true}, {false, 0x01010101}, "auto", {}, nullptr, {qToBigEndian(0x01010101u)}, true},
        {"no gateway and no name server, on a connection not up", "nmt2", {false, 0x0A090807, 0xFFFF0000, 0}, {false, 0}, "manual",
         {{"10.9.8.7", 16}}, nullptr, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mock->Reset();
        const Machine m = Build();
        auto adapters = Adapters();
        const NetworkReading reading = ReadAll(*adapters);
        const NetworkAdapterInfo* adapter = Find(reading, c.adapter);
        ASSERT_TRUE(adapter);
        const QString connection = adapter->connectionPath;
        ASSERT_FALSE(connection.isEmpty());
        const auto before = mock->Calls(connection, "GetSettings");
        QDBusMessage get = QDBusMessage::createMethodCall(MockNetworkManager::kService, connection, MockNetworkManager::kConnection, "GetSettings");
        // The settings are fetched over the bus before the change, so the identifying fields the
        // adapters must send back untouched can be compared.
        const Settings original = Cast<Settings>(mock->Bus().call(get).arguments().value(0));

        const Outcome outcome = Change(*adapters, c.adapter, c.address, c.dns);
        EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();

        const auto updates = mock->Calls(connection, "Update");
        // Exactly one Update goes to the adapter's connection for each change.
        ASSERT_EQ(updates.size(), 1);
        const Settings sent = Cast<Settings>(updates[0].arguments.value(0));
        const QVariantMap ipv4 = sent.value("ipv4");
        EXPECT_EQ(ipv4.value("method").toString(), c.method);
        QList<QPair<QString, uint>> addressData;
        for (const QVariantMap& entry : Cast<QList<QVariantMap>>(ipv4.value("address-data")))
            addressData.append({entry.value("address").toString(), entry.value("prefix").toUInt()});
        EXPECT_EQ(addressData, c.addressData);
        EXPECT_EQ(ipv4.contains("gateway"), c.gateway != nullptr);
        if (c.gateway) {
            EXPECT_EQ(ipv4.value("gateway").toString(), c.gateway);
        }
        EXPECT_EQ(Cast<QList<uint>>(ipv4.value("dns")), c.servers);
        // ignore-auto-dns must travel as a real bool, not merely as a value that converts to one.
        EXPECT_EQ(ipv4.value("ignore-auto-dns").metaType(), QMetaType::fromType<bool>());
        EXPECT_EQ(ipv4.value("ignore-auto-dns").toBool(), c.ignoreAutoDns);
        EXPECT_FALSE(ipv4.contains("addresses")) << "the old form would override address-data";

        // Everything else goes back as it came, types and all.
        const QVariantMap connectionSetting = sent.value("connection");
        EXPECT_EQ(connectionSetting.value("uuid"), original.value("connection").value("uuid"));
        EXPECT_EQ(connectionSetting.value("id"), original.value("connection").value("id"));
        // timestamp must keep its 64-bit unsigned type after being read and sent back.
        EXPECT_EQ(connectionSetting.value("timestamp").metaType(), QMetaType::fromType<qulonglong>());
        EXPECT_EQ(sent.value("802-3-ethernet").value("mac-address").toByteArray(), QByteArray::fromHex("78dd08d23d43"));

        // One activation per change, naming the connection and the adapter's device; the third
        // argument is the root object path.
        const auto activations = mock->Calls(MockNetworkManager::kManagerPath, "ActivateConnection");
        ASSERT_EQ(activations.size(), 1);
        EXPECT_EQ(activations[0].arguments.value(0).value<QDBusObjectPath>().path(), connection);
        EXPECT_EQ(activations[0].arguments.value(1).value<QDBusObjectPath>().path(), adapter->devicePath);
        EXPECT_EQ(activations[0].arguments.value(2).value<QDBusObjectPath>().path(), "/");
    }
}

TEST_F(NetworkManagerTest, ARefusalIsReportedInNetworkManagersOwnWords)
{
    const struct
    {
        const char* what;
        bool onConnection;  // else on the manager
        MockMethod method;
        const char* message;
        // How many ActivateConnection calls the manager must have seen for this row.
        int activations;
    } cases[] = {
        {"settings refused", true,
         {"Update", "a{sa{sv}}", "",
          "raise dbus.exceptions.DBusException('ipv4.gateway: gateway is invalid', "
          "name='org.freedesktop.NetworkManager.Settings.Connection.InvalidProperty')"},
         "ipv4.gateway: gateway is invalid", 0},
        {"no right to read the settings", true,
         {"GetSettings", "", "a{sa{sv}}",
          "raise dbus.exceptions.DBusException('Insufficient privileges', name='org.freedesktop.NetworkManager.PermissionDenied')"},
         "Insufficient privileges", 0},
        {"activation refused", false,
         {"ActivateConnection", "ooo", "o",
          "raise dbus.exceptions.DBusException('Connection activation failed: IP configuration could not be reserved', "
          "name='org.freedesktop.NetworkManager.UnknownConnection')"},
         "NetworkManager kept the new settings but did not put them in force: Connection activation failed: IP configuration could "
         "not be reserved",
         1},
    };
    // A refused Update or GetSettings stops before activation, so no ActivateConnection is made. A
    // refused activation is counted once, and its message is prefixed to say that the settings
    // were kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = ChangeAnswered(c.onConnection, c.method);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(mock->Calls(MockNetworkManager::kManagerPath, "ActivateConnection").size(), c.activations)
            << "nothing is activated after a failed update";
    }
}

TEST_F(NetworkManagerTest, AChangeThatCannotBeMadeIsRefusedBeforeAnythingIsAsked)
{
    const Machine m = Build();
    auto adapters = Adapters();
    ReadAll(*adapters);
    // Reading may have asked these connections already. Clearing their records lets the end of the
    // test show that the refused changes asked nothing.
    for (const QString& path : {m.fixedConnection, m.dhcpConnection, m.spareConnection})
        mock->ClearCalls(path);
    const struct
    {
        const char* what;
        const char* adapter;
        AddressChange change;
        const char* reasonPart;
    } cases[] = {
        {"no connection", "lo", AddressChange{true}, "no NetworkManager connection"},
        {"no such adapter", "eth9", AddressChange{true}, "no NetworkManager connection"},
        {"no address", "nmt0", AddressChange{false, 0, 0xFFFFFF00, 0}, "An IP address is needed"},
        {"gap in the mask", "nmt0", AddressChange{false, 0xC0A80114, 0xFF00FF00, 0}, "255.0.255.0 is not a subnet mask"},
        {"no mask", "nmt0", AddressChange{false, 0xC0A80114, 0, 0}, "A subnet mask is needed"},
    };
    // An adapter without a connection and an unknown name are both refused as having no
    // NetworkManager connection. The mask messages match those of CheckSubnetMask.
    for (const auto& c : cases) {
        const Outcome outcome = Change(*adapters, c.adapter, c.change, DnsChange{true});
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_TRUE(outcome.message.contains(c.reasonPart)) << c.what << ": " << outcome.message.toStdString();
    }
    for (const QString& path : {m.fixedConnection, m.dhcpConnection, m.spareConnection})
        EXPECT_TRUE(mock->Calls(path, "GetSettings").isEmpty());
}

TEST_F(NetworkManagerTest, ALateAnswerLeavesTheEventLoopRunningAndAMissingOneIsSaid)
{
    Build();
    // Answered late, within the time-out: meanwhile the thread goes on.
    mock->DelayGetDevices(600);
    auto adapters = Adapters();
    int ticks = 0;
    // A 20 ms timer counts its ticks while the reading is still waiting. Three or more ticks show
    // the event loop kept running through the 600 ms delay.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (adapters->Read().waiting)
            ++ticks;
    });
    ticker.start(20);
    const NetworkReading late = ReadAll(*adapters);
    EXPECT_GE(ticks, 3) << "the event loop ran while the answer was awaited";
    EXPECT_TRUE(late.applyUnavailable.isEmpty()) << late.applyUnavailable.toStdString();
    EXPECT_TRUE(Find(late, "nmt0"));

    // No answer within the time-out: the kernel's adapters with the reason.
    mock->DelayGetDevices(600);
    // A 150 ms time-out, shorter than the 600 ms delay, must end the wait with the kernel's
    // adapters and the reason.
    auto impatient = Adapters(150);
    const NetworkReading missing = ReadAll(*impatient);
    EXPECT_FALSE(missing.waiting);
    EXPECT_EQ(missing.applyUnavailable, "NetworkManager did not answer within 1 s. The adapters can only be shown.");
    EXPECT_TRUE(Find(missing, "lo"));
    EXPECT_FALSE(Find(missing, "nmt0"));
}

TEST_F(NetworkManagerTest, AChangeWithoutAnAnswerSaysSo)
{
    const struct
    {
        const char* what;
        bool onConnection;  // else on the manager
        MockMethod method;
        const char* message;
    } cases[] = {
        {"no answer to the update", true, {"Update", "a{sa{sv}}", "", "time.sleep(0.6)"},
         "NetworkManager did not answer within 1 s. The change may or may not have been made."},
        {"no answer to the activation", false, {"ActivateConnection", "ooo", "o", "time.sleep(0.6); ret = args[0]"},
         "NetworkManager kept the new settings but did not say within 1 s whether it put them in force."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each injected method sleeps for 0.6 s against a 150 ms time-out. A silent Update leaves
        // it open whether the change was made, while a silent activation comes after the settings
        // were already kept.
        const Outcome outcome = ChangeAnswered(c.onConnection, c.method, 150);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST_F(NetworkManagerTest, AnAnswerOfAnotherKindCountsAsNone)
{
    Build();
    // GetDevices answers with a list of strings instead of the type the reader expects. That
    // mismatch must read as no answer, and the kernel's adapters are kept.
    mock->AddMethod(MockNetworkManager::kManagerPath, MockNetworkManager::kService, {"GetDevices", "", "as", "ret = ['nmt0']"});
    auto adapters = Adapters();
    const NetworkReading reading = ReadAll(*adapters);
    EXPECT_EQ(reading.applyUnavailable, "NetworkManager gave an answer of another kind. The adapters can only be shown.");
    EXPECT_TRUE(Find(reading, "lo"));
}

TEST(NoNetworkManagerTest, TheKernelsAdaptersAreListedWithTheReason)
{
    MockNetworkManager bus;
    // The private bus is started without NetworkManager. If no bus can be started, the test is
    // skipped rather than failed.
    if (const QString why = bus.Start(false); !why.isEmpty())
        GTEST_SKIP() << "no private bus: " << why.toStdString();
    const struct
    {
        const char* what;
        QDBusConnection connection;
        const char* reasonPart;
    } cases[] = {
        {"a bus without NetworkManager", bus.Bus(), "NetworkManager is not running. The adapters can only be shown."},
        {"no bus", QDBusConnection(QStringLiteral("never connected")), "The system bus cannot be reached"},
    };
    // The adapters get either the private bus with no NetworkManager on it, or a connection that
    // was named but never connected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLinuxNetworkAdapters adapters(CLinuxNetworkAdapters::Files(), c.connection, CNetworkManager::kTimeoutMs);
        QObject context;
        bool done = false;
        adapters.Refresh(&context, [&] { done = !adapters.Read().waiting; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        const NetworkReading reading = adapters.Read();
        EXPECT_TRUE(reading.applyUnavailable.contains(c.reasonPart)) << reading.applyUnavailable.toStdString();
        EXPECT_TRUE(Find(reading, "lo"));
        std::optional<Outcome> outcome;
        // Change on lo must still answer, with a failure, when there is no NetworkManager to ask.
        adapters.Change("lo", AddressChange{true}, DnsChange{true}, &context,
                        [&](bool ok, const QString& message) { outcome = Outcome{ok, message}; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        EXPECT_FALSE(outcome->ok);
    }
}

TEST(KernelAdaptersTest, TheMachinesOwnInterfacesAreListedAtOnce)
{
    // Default-constructed adapters read the kernel at once, with nothing pending on any bus.
    const NetworkReading reading = CLinuxNetworkAdapters().Read();
    EXPECT_FALSE(reading.waiting);
    EXPECT_FALSE(reading.applyUnavailable.isEmpty()) << "nothing can be changed before NetworkManager was asked";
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
    // Matches a line of one-line ip output and captures the interface name, the address and the
    // prefix.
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
        // The prefix becomes a mask by shifting ones to the left; a prefix of 0 is handled apart,
        // because shifting a 32-bit value by 32 is undefined. For /8, ~0u << 24 gives 0xFF000000,
        // which is written 255.0.0.0.
        const IpAddressEntry expected{m.captured(2), IpToText(prefix ? ~0u << (32 - prefix) : 0)};
        EXPECT_TRUE(std::any_of(a->addresses.begin(), a->addresses.end(),
                                [&](const IpAddressEntry& e) { return e.address == expected.address && e.mask == expected.mask; }))
            << line.toStdString();
        ++seen;
    }
    // At least one address, such as lo's, must have been compared.
    EXPECT_GE(seen, 1);
    static const QRegularExpression route(R"(^default via ([\d.]+) dev (\S+))");
    const ProcessResult routes = CProcessRunner::Run(ip, {"-4", "route", "show", "default"});
    // Each default route that ip reports must appear among the gateways of the adapter it names.
    for (const QString& line : QString::fromUtf8(routes.output).split('\n', Qt::SkipEmptyParts)) {
        const auto m = route.match(line);
        if (!m.hasMatch())
            continue;
        const NetworkAdapterInfo* a = Find(reading, m.captured(2));
        ASSERT_TRUE(a) << line.toStdString();
        EXPECT_TRUE(a->gateways.contains(m.captured(1))) << line.toStdString();
    }
}

TEST(KernelAdaptersTest, GatewaysAndNameServersComeFromTheirFiles)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Gateway fields hold hex with the least significant byte first, so 0101A8C0 is 192.168.1.1.
    // Of the five rows, only the first two are expected among lo's gateways.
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
    // A resolver file that does not exist is listed before the real one. It is passed over, and
    // the servers come from the next file.
    CLinuxNetworkAdapters fromFiles({dir.filePath("route"), {dir.filePath("missing"), dir.filePath("resolv.conf")}});
    const NetworkReading reading = fromFiles.Read();
    ASSERT_TRUE(Find(reading, "lo"));
    // The gateways come out ordered by metric, lowest first, not in the order they appear in the
    // file.
    EXPECT_EQ(Find(reading, "lo")->gateways, (QStringList{"192.168.1.1", "192.168.1.2"}));
    EXPECT_EQ(reading.dnsServers, (QStringList{"10.1.2.3", "9.9.9.9"}));
}

} // namespace
