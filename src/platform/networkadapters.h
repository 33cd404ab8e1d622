#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

class CNetworkManager;
class QDBusConnection;
class QObject;

// One IPv4 address of an adapter, as dotted texts.
struct IpAddressEntry
{
    QString address;
    QString mask;
};

struct NetworkAdapterInfo
{
    QString name;          // the system's name of the interface ("eth0"); what identifies it
    QString description;   // what the adapter list shows
    QString connection;    // the name of the NetworkManager connection a change goes to; empty when none
    bool loopback = false;
    bool dhcp = false;     // it obtains its address automatically
    QList<IpAddressEntry> addresses;  // IPv4, in the system's order
    QStringList gateways;  // its default gateways, the preferred one first
    QStringList nameServers;  // its own IPv4 name servers as NetworkManager has them; empty when unknown
    bool fixedNameServers = false;  // its connection takes no name server from DHCP
    // NetworkManager's objects of the device and of the connection a change
    // goes to (D-Bus object paths); empty when unknown.
    QString devicePath;
    QString connectionPath;
};

// One look at the machine's network set-up.
struct NetworkReading
{
    QList<NetworkAdapterInfo> adapters;  // in the system's order
    QStringList dnsServers;              // the system's IPv4 name servers, in the resolver's order
    // The system-wide switch for DNS on every adapter. Linux has none: name
    // servers follow each connection, automatic ones with DHCP. Always false
    // there.
    bool dnsEnabled = false;
    // Why changes cannot be applied on this machine; empty when they can.
    // The adapters are listed either way.
    QString applyUnavailable;
    // NetworkManager's answer is still awaited: what is shown is the kernel's
    // view, and changes wait for the answer (applyUnavailable says so).
    bool waiting = false;
};

// An adapter's addressing: automatic, or a fixed address, mask and gateway
// (gateway 0: none).
struct AddressChange
{
    bool automatic = true;
    quint32 address = 0;
    quint32 mask = 0;
    quint32 gateway = 0;

    // Empty when the change can be made, else the reason for the operator.
    QString Problem() const;
};

// An adapter's name server: automatic, or one fixed server (0: none).
struct DnsChange
{
    bool automatic = true;
    quint32 server = 0;
};

// The PC's network adapters: what they are set to, and changing an adapter's
// addressing and name server, at once in the running system and kept for the
// next start. Nothing here waits for the network service: its answers arrive
// through the event loop.
class INetworkAdapters
{
public:
    // ok false: message says why, in the network service's own words where it gave some.
    using Done = std::function<void(bool ok, const QString& message)>;

    virtual ~INetworkAdapters();

    // What is known now, without waiting for anyone.
    virtual NetworkReading Read() = 0;

    // Asks the network service again and returns at once. updated is called
    // from the event loop each time Read() has more to say, the last time
    // with Read().waiting false, and not at all once context is destroyed or
    // a later Refresh has superseded this one.
    virtual void Refresh(QObject* context, std::function<void()> updated) = 0;

    // Starts changing the addressing and name server of the adapter called
    // adapterName together, as the last reading knows it, and returns at
    // once. done is called from the event loop once the network service has
    // taken the change and put it in force, or it has failed; never before
    // the call returns, and not at all when context is destroyed first.
    // context must not be null. An adapter without a connection or a change
    // with a Problem() fails without touching the system.
    virtual void Change(const QString& adapterName, const AddressChange& address, const DnsChange& dns, QObject* context,
                        Done done) = 0;
};

// The Linux adapters: at once the kernel's view (Qt's network interfaces over
// netlink, default gateways from the routing table, name servers from the
// resolver's file, DHCP judged from the lifetime of the address), then
// NetworkManager's over the system D-Bus: its devices, their addresses,
// gateway and name servers, their connections and whether those use DHCP.
// Changes go to NetworkManager too. Without it the adapters are listed and
// changes are refused with the reason.
class CLinuxNetworkAdapters : public INetworkAdapters
{
public:
    struct Files
    {
        QString routeTable = QStringLiteral("/proc/net/route");
        // The first that exists is read: systemd-resolved's list of the real
        // servers before the file that may name only its local stub.
        QStringList resolverFiles = {QStringLiteral("/run/systemd/resolve/resolv.conf"), QStringLiteral("/etc/resolv.conf")};
    };

    // NetworkManager on the system bus.
    CLinuxNetworkAdapters();
    explicit CLinuxNetworkAdapters(Files files);
    // NetworkManager on the bus given, each call answered within timeoutMs.
    CLinuxNetworkAdapters(Files files, const QDBusConnection& bus, int timeoutMs);
    ~CLinuxNetworkAdapters() override;

    NetworkReading Read() override;
    void Refresh(QObject* context, std::function<void()> updated) override;
    void Change(const QString& adapterName, const AddressChange& address, const DnsChange& dns, QObject* context,
                Done done) override;

private:
    // The kernel's view alone.
    NetworkReading KernelReading() const;

    // NetworkManager on the bus given, else on the system bus, which is
    // asked for each time: the adapters the pages use live until the
    // process ends, after Qt's own bus connections.
    CNetworkManager Manager() const;

    struct Latest
    {
        NetworkReading reading;
        bool read = false;
        quint64 generation = 0;  // of the refresh whose answers count
    };

    Files m_Files;
    std::unique_ptr<QDBusConnection> m_Bus;
    int m_TimeoutMs;
    // Shared with the answers under way, which may outlive this object.
    std::shared_ptr<Latest> m_Latest;
};

// The adapters the pages use (the Linux ones unless a test installed others).
INetworkAdapters& NetworkAdapters();
// Replaces them; null restores the Linux ones.
void SetNetworkAdapters(std::unique_ptr<INetworkAdapters> adapters);
