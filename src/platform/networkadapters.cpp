/*
 * Reads the Linux network set-up and passes changes on to NetworkManager. KernelReading builds an
 * immediate view from Qt's interfaces, the routing table and the resolver file. Read returns that
 * view the first time. Refresh replaces it at once with a fresh kernel view and then with
 * NetworkManager's answers as they come. All readings live in one shared Latest record, and its
 * generation counter lets only the newest refresh's answers through. Change looks the adapter up
 * in the latest reading and hands it to CNetworkManager. A process-wide slot holds the adapters
 * the pages use and creates the Linux ones on first use.
 */
#include "platform/networkadapters.h"

#include "platform/iptext.h"
#include "platform/networkmanager.h"

#include <QDBusConnection>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace {

// Interface → default gateways, lowest metric first.
QHash<QString, QStringList> DefaultGateways(const QString& routeTable)
{
    QFile file(routeTable);
    // A missing or unreadable table gives no gateways, and the adapters are still listed.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // These are the Linux route flags for "route is up" and "route goes through a gateway".
    constexpr uint kUp = 0x1, kGateway = 0x2;
    // The multimap sorts by interface and then by metric, so each interface's gateways come out
    // with the lowest metric first. Equal keys keep their reading order.
    std::multimap<std::pair<QString, uint>, quint32> routes;  // (interface, metric) → gateway
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    file.readLine();  // column titles
    while (!file.atEnd()) {
        const QStringList f = QString::fromLatin1(file.readLine()).split(blanks, Qt::SkipEmptyParts);
        // The route table's columns are interface, destination, gateway, flags, reference count,
        // use, metric and mask, then more. A line with fewer than eight fields is not a route.
        if (f.size() < 8)
            continue;
        bool ok[5] = {};
        const uint destination = f[1].toUInt(&ok[0], 16);
        // The kernel prints the address bytes in their network order as one host number.
        const quint32 gateway = qFromBigEndian<quint32>(f[2].toUInt(&ok[1], 16));
        const uint flags = f[3].toUInt(&ok[2], 16);
        const uint metric = f[6].toUInt(&ok[3]);
        const uint mask = f[7].toUInt(&ok[4], 16);
        // Only default routes count: destination 0 and mask 0, up and through a gateway. A line
        // with any number that cannot be read is skipped.
        if (std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) && destination == 0 && mask == 0
            && (flags & (kUp | kGateway)) == (kUp | kGateway))
            routes.emplace(std::pair{f[0], metric}, gateway);
    }
    QHash<QString, QStringList> gateways;
    for (const auto& [key, gateway] : routes) {
        QStringList& list = gateways[key.first];
        const QString text = IpToText(gateway);
        // A gateway that appears at two metrics is listed once, at its lowest metric.
        if (!list.contains(text))
            list << text;
    }
    return gateways;
}

QStringList NameServers(const QStringList& resolverFiles)
{
    for (const QString& path : resolverFiles) {
        QFile file(path);
        // Only the first file that opens is read, even if it names no IPv4 server. In that case an
        // empty list is returned and the next file is not tried.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList servers;
        while (!file.atEnd()) {
            const QStringList f = QString::fromLatin1(file.readLine()).simplified().split(u' ');
            QHostAddress server;
            // IPv6 servers and nameserver lines without an address are skipped. toString() gives
            // the address in its usual dotted form.
            if (f.size() >= 2 && f[0] == QLatin1String("nameserver") && server.setAddress(f[1])
                && server.protocol() == QAbstractSocket::IPv4Protocol)
                servers << server.toString();
        }
        return servers;
    }
    return {};
}

std::unique_ptr<INetworkAdapters>& installed()
{
    // Created empty on first use and destroyed at process exit.
    static std::unique_ptr<INetworkAdapters> adapters;
    return adapters;
}

} // namespace

QString AddressChange::Problem() const
{
    // An automatic change needs no address. A fixed one needs a nonzero address and a valid mask;
    // the gateway is not checked.
    if (automatic)
        return {};
    if (address == 0)
        return QStringLiteral("An IP address is needed.");
    return CheckSubnetMask(mask);
}

INetworkAdapters::~INetworkAdapters() = default;

CLinuxNetworkAdapters::CLinuxNetworkAdapters() : CLinuxNetworkAdapters(Files()) {}

CLinuxNetworkAdapters::CLinuxNetworkAdapters(Files files)
    : m_Files(std::move(files)), m_TimeoutMs(CNetworkManager::kTimeoutMs), m_Latest(std::make_shared<Latest>())
{
}

CLinuxNetworkAdapters::CLinuxNetworkAdapters(Files files, const QDBusConnection& bus, int timeoutMs)
    : m_Files(std::move(files)), m_Bus(std::make_unique<QDBusConnection>(bus)), m_TimeoutMs(timeoutMs),
      m_Latest(std::make_shared<Latest>())
{
}

CLinuxNetworkAdapters::~CLinuxNetworkAdapters() = default;

CNetworkManager CLinuxNetworkAdapters::Manager() const
{
    return CNetworkManager(m_Bus ? *m_Bus : QDBusConnection::systemBus(), m_TimeoutMs);
}

NetworkReading CLinuxNetworkAdapters::KernelReading() const
{
    NetworkReading reading;
    const QHash<QString, QStringList> gateways = DefaultGateways(m_Files.routeTable);
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        NetworkAdapterInfo adapter;
        adapter.name = nic.name();
        adapter.description = adapter.name;
        adapter.loopback = nic.flags().testFlag(QNetworkInterface::IsLoopBack);
        // Whether an address is permanent is taken from the adapter's first IPv4 address only.
        bool permanent = true;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (adapter.addresses.isEmpty())
                permanent = entry.isPermanent();
            adapter.addresses.append({entry.ip().toString(), entry.netmask().toString()});
        }
        adapter.gateways = gateways.value(adapter.name);
        // Whoever configured it, a leased address expires and a fixed one does not.
        adapter.dhcp = !adapter.addresses.isEmpty() && !permanent;
        reading.adapters.append(adapter);
    }
    reading.dnsServers = NameServers(m_Files.resolverFiles);
    return reading;
}

NetworkReading CLinuxNetworkAdapters::Read()
{
    // The first Read takes the kernel view once and marks changes as unavailable until a Refresh.
    // Later Reads return whatever is stored, which Refresh and its answers keep replacing.
    if (!m_Latest->read) {
        m_Latest->reading = KernelReading();
        m_Latest->reading.applyUnavailable = QStringLiteral("NetworkManager has not been asked about the adapters yet.");
        m_Latest->read = true;
    }
    return m_Latest->reading;
}

void CLinuxNetworkAdapters::Refresh(QObject* context, std::function<void()> updated)
{
    // The kernel view is stored at once with waiting set, so the pages have something to show
    // before NetworkManager answers. The same view goes to CNetworkManager, which merges its
    // devices over it.
    NetworkReading kernel = KernelReading();
    m_Latest->reading = kernel;
    m_Latest->reading.waiting = true;
    m_Latest->reading.applyUnavailable = QStringLiteral("NetworkManager is still being asked about the adapters.");
    m_Latest->read = true;
    // Each refresh raises the generation, and its callback remembers its own. If refresh 1 gets 1
    // and refresh 2 gets 2, a late answer to refresh 1 finds 2 stored and is dropped.
    const quint64 generation = ++m_Latest->generation;
    // The callback holds only a weak pointer, so it does not keep Latest alive. Once this object
    // and its Latest are gone, lock() gives null and the answer is dropped.
    Manager().Read(kernel, context, [latest = std::weak_ptr<Latest>(m_Latest), generation, updated = std::move(updated)](
                                         const NetworkReading& reading) {
        const std::shared_ptr<Latest> shared = latest.lock();
        // A later refresh, or no one left, to tell.
        if (!shared || shared->generation != generation)
            return;
        shared->reading = reading;
        updated();
    });
}

void CLinuxNetworkAdapters::Change(const QString& adapterName, const AddressChange& address, const DnsChange& dns, QObject* context,
                                   Done done)
{
    // The adapter is taken as the latest reading knows it, including NetworkManager's paths once a
    // refresh has answered. An unknown name gets a record with only the name, and its empty
    // connection path makes CNetworkManager refuse the change.
    const QList<NetworkAdapterInfo>& adapters = m_Latest->reading.adapters;
    const auto adapter = std::find_if(adapters.begin(), adapters.end(), [&](const NetworkAdapterInfo& a) { return a.name == adapterName; });
    NetworkAdapterInfo target;
    if (adapter != adapters.end())
        target = *adapter;
    else
        target.name = adapterName;
    Manager().Change(target, address, dns, context, std::move(done));
}

INetworkAdapters& NetworkAdapters()
{
    std::unique_ptr<INetworkAdapters>& adapters = installed();
    // The Linux adapters are created on the first call, and again after
    // SetNetworkAdapters(nullptr).
    if (!adapters)
        adapters = std::make_unique<CLinuxNetworkAdapters>();
    return *adapters;
}

void SetNetworkAdapters(std::unique_ptr<INetworkAdapters> adapters)
{
    // The previous adapters are destroyed here, so references taken from NetworkAdapters() before
    // this call must not be used afterwards.
    installed() = std::move(adapters);
}
