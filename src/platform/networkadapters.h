#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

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
    QString connection;    // the NetworkManager connection active on it; empty when none
    bool loopback = false;
    bool dhcp = false;     // it obtains its address automatically
    QList<IpAddressEntry> addresses;  // IPv4, in the system's order
    QStringList gateways;  // its default gateways, the preferred one first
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
// addressing and name server, each at once in the running system and kept
// for the next start.
class INetworkAdapters
{
public:
    // ok false: message says why, in the network service's own words where it gave some.
    using Done = std::function<void(bool ok, const QString& message)>;

    virtual ~INetworkAdapters();

    // Reads the adapters now. It may run short queries of the network
    // service; it returns within a fraction of a second on a working machine.
    virtual NetworkReading Read() = 0;

    // The connection active on the adapter called adapterName; empty when none.
    virtual QString ConnectionName(const QString& adapterName) = 0;

    // Start the change of one connection and return at once. done is called
    // from the event loop once the change is in force or has failed, never
    // before the call returns, and not at all when context is destroyed
    // first. context must not be null. An empty connection name or a change
    // with a Problem() fails without touching the system.
    virtual void SetAddress(const QString& connection, const AddressChange& change, QObject* context, Done done) = 0;
    virtual void SetDns(const QString& connection, const DnsChange& change, QObject* context, Done done) = 0;
};

// The Linux adapters: interfaces and addresses from the kernel (Qt's network
// interfaces over netlink), default gateways from the routing table, name
// servers from the resolver's file, and connection names, DHCP and every
// change from NetworkManager through nmcli, run with argument lists. Without
// NetworkManager the adapters are listed (DHCP judged from the lifetime of the
// address) and changes are refused with the reason.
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

    CLinuxNetworkAdapters();
    explicit CLinuxNetworkAdapters(Files files);

    NetworkReading Read() override;
    QString ConnectionName(const QString& adapterName) override;
    void SetAddress(const QString& connection, const AddressChange& change, QObject* context, Done done) override;
    void SetDns(const QString& connection, const DnsChange& change, QObject* context, Done done) override;

private:
    struct Active
    {
        QString uuid;
        QString name;
    };
    // Device name → its active connection; empty with the reason in why when
    // NetworkManager cannot be asked.
    QHash<QString, Active> ActiveConnections(const QString& nmcli, QString* why);
    void Change(const QString& connection, const QStringList& settings, const QString& problem, QObject* context, Done done);

    Files m_Files;
};

// The adapters the pages use (the Linux ones unless a test installed others).
INetworkAdapters& NetworkAdapters();
// Replaces them; null restores the Linux ones.
void SetNetworkAdapters(std::unique_ptr<INetworkAdapters> adapters);
