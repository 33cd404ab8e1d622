#include "platform/networkadapters.h"

#include "platform/iptext.h"
#include "platform/processrunner.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace {

const QString kNmcli = QStringLiteral("nmcli");
// nmcli's exit status when the service does not run.
constexpr int kNmNotRunning = 8;

// One line of nmcli's terse output: fields split at ':', where a value's own
// ':' and '\' come escaped with '\'.
QStringList SplitTerse(const QString& line)
{
    QStringList fields(1);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\' && i + 1 < line.size())
            fields.last() += line.at(++i);
        else if (c == u':')
            fields.append(QString());
        else
            fields.last() += c;
    }
    return fields;
}

QStringList Lines(const QByteArray& output)
{
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

// Interface → default gateways, lowest metric first.
QHash<QString, QStringList> DefaultGateways(const QString& routeTable)
{
    QFile file(routeTable);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    constexpr uint kUp = 0x1, kGateway = 0x2;
    std::multimap<std::pair<QString, uint>, quint32> routes;  // (interface, metric) → gateway
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    file.readLine();  // column titles
    while (!file.atEnd()) {
        const QStringList f = QString::fromLatin1(file.readLine()).split(blanks, Qt::SkipEmptyParts);
        if (f.size() < 8)
            continue;
        bool ok[5] = {};
        const uint destination = f[1].toUInt(&ok[0], 16);
        // The kernel prints the address bytes in their network order as one host number.
        const quint32 gateway = qFromBigEndian<quint32>(f[2].toUInt(&ok[1], 16));
        const uint flags = f[3].toUInt(&ok[2], 16);
        const uint metric = f[6].toUInt(&ok[3]);
        const uint mask = f[7].toUInt(&ok[4], 16);
        if (std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) && destination == 0 && mask == 0
            && (flags & (kUp | kGateway)) == (kUp | kGateway))
            routes.emplace(std::pair{f[0], metric}, gateway);
    }
    QHash<QString, QStringList> gateways;
    for (const auto& [key, gateway] : routes) {
        QStringList& list = gateways[key.first];
        const QString text = IpToText(gateway);
        if (!list.contains(text))
            list << text;
    }
    return gateways;
}

QStringList NameServers(const QStringList& resolverFiles)
{
    for (const QString& path : resolverFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList servers;
        while (!file.atEnd()) {
            const QStringList f = QString::fromLatin1(file.readLine()).simplified().split(u' ');
            QHostAddress server;
            if (f.size() >= 2 && f[0] == QLatin1String("nameserver") && server.setAddress(f[1])
                && server.protocol() == QAbstractSocket::IPv4Protocol)
                servers << server.toString();
        }
        return servers;
    }
    return {};
}

QString Unavailable(const ProcessResult& result)
{
    if (result.outcome == ProcessResult::Exited && result.exitCode == kNmNotRunning)
        return QStringLiteral("NetworkManager is not running, so the adapters can only be shown.");
    return QStringLiteral("NetworkManager did not answer (%1), so the adapters can only be shown.").arg(result.Message());
}

std::unique_ptr<INetworkAdapters>& installed()
{
    static std::unique_ptr<INetworkAdapters> adapters;
    return adapters;
}

} // namespace

QString AddressChange::Problem() const
{
    if (automatic)
        return {};
    if (address == 0)
        return QStringLiteral("An IP address is needed.");
    return CheckSubnetMask(mask);
}

INetworkAdapters::~INetworkAdapters() = default;

CLinuxNetworkAdapters::CLinuxNetworkAdapters() : CLinuxNetworkAdapters(Files()) {}

CLinuxNetworkAdapters::CLinuxNetworkAdapters(Files files) : m_Files(std::move(files)) {}

QHash<QString, CLinuxNetworkAdapters::Active> CLinuxNetworkAdapters::ActiveConnections(const QString& nmcli, QString* why)
{
    const ProcessResult status = CProcessRunner::Run(nmcli, {QStringLiteral("general"), QStringLiteral("status")});
    if (!status.Succeeded()) {
        *why = Unavailable(status);
        return {};
    }
    const ProcessResult devices = CProcessRunner::Run(
        nmcli, {QStringLiteral("--terse"), QStringLiteral("--fields"), QStringLiteral("DEVICE,CON-UUID,CONNECTION"),
                QStringLiteral("device"), QStringLiteral("status")});
    if (!devices.Succeeded()) {
        *why = Unavailable(devices);
        return {};
    }
    QHash<QString, Active> active;
    for (const QString& line : Lines(devices.output)) {
        const QStringList f = SplitTerse(line);
        if (f.size() == 3 && !f[0].isEmpty() && !f[1].isEmpty())
            active.insert(f[0], {f[1], f[2]});
    }
    return active;
}

NetworkReading CLinuxNetworkAdapters::Read()
{
    NetworkReading reading;
    const QString nmcli = CProcessRunner::FindProgram(kNmcli);
    QHash<QString, Active> active;
    if (nmcli.isEmpty())
        reading.applyUnavailable = QStringLiteral("NetworkManager is not installed (nmcli was not found), so the adapters can only be shown.");
    else
        active = ActiveConnections(nmcli, &reading.applyUnavailable);

    const QHash<QString, QStringList> gateways = DefaultGateways(m_Files.routeTable);
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        NetworkAdapterInfo adapter;
        adapter.name = nic.name();
        adapter.loopback = nic.flags().testFlag(QNetworkInterface::IsLoopBack);
        bool permanent = true;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (adapter.addresses.isEmpty())
                permanent = entry.isPermanent();
            adapter.addresses.append({entry.ip().toString(), entry.netmask().toString()});
        }
        adapter.gateways = gateways.value(adapter.name);
        const auto connection = active.constFind(adapter.name);
        if (connection != active.constEnd()) {
            adapter.connection = connection->name;
            const ProcessResult method = CProcessRunner::Run(
                nmcli, {QStringLiteral("--get-values"), QStringLiteral("ipv4.method"), QStringLiteral("connection"),
                        QStringLiteral("show"), QStringLiteral("uuid"), connection->uuid});
            adapter.dhcp = method.Succeeded() && method.output.trimmed() == "auto";
        } else {
            // Whoever configured it, a leased address expires and a fixed one does not.
            adapter.dhcp = !adapter.addresses.isEmpty() && !permanent;
        }
        adapter.description = adapter.connection.isEmpty() ? adapter.name
                                                           : QStringLiteral("%1 (%2)").arg(adapter.name, adapter.connection);
        reading.adapters.append(adapter);
    }
    reading.dnsServers = NameServers(m_Files.resolverFiles);
    return reading;
}

QString CLinuxNetworkAdapters::ConnectionName(const QString& adapterName)
{
    const QString nmcli = CProcessRunner::FindProgram(kNmcli);
    if (nmcli.isEmpty())
        return {};
    QString why;
    return ActiveConnections(nmcli, &why).value(adapterName).name;
}

void CLinuxNetworkAdapters::SetAddress(const QString& connection, const AddressChange& change, QObject* context, Done done)
{
    QStringList settings;
    if (change.automatic) {
        settings = {QStringLiteral("ipv4.method"), QStringLiteral("auto"), QStringLiteral("ipv4.addresses"), QString(),
                    QStringLiteral("ipv4.gateway"), QString()};
    } else {
        // No gateway clears the one set before, as the operator sees it blank.
        settings = {QStringLiteral("ipv4.method"), QStringLiteral("manual"), QStringLiteral("ipv4.addresses"),
                    IpToText(change.address) + u'/' + QString::number(MaskPrefixLength(change.mask)),
                    QStringLiteral("ipv4.gateway"), change.gateway ? IpToText(change.gateway) : QString()};
    }
    Change(connection, settings, change.Problem(), context, std::move(done));
}

void CLinuxNetworkAdapters::SetDns(const QString& connection, const DnsChange& change, QObject* context, Done done)
{
    const QStringList settings = {QStringLiteral("ipv4.ignore-auto-dns"), change.automatic ? QStringLiteral("no") : QStringLiteral("yes"),
                                  QStringLiteral("ipv4.dns"),
                                  change.automatic || change.server == 0 ? QString() : IpToText(change.server)};
    Change(connection, settings, QString(), context, std::move(done));
}

void CLinuxNetworkAdapters::Change(const QString& connection, const QStringList& settings, const QString& problem, QObject* context,
                                   Done done)
{
    auto fail = [context, &done](const QString& message) {
        QTimer::singleShot(0, context, [done = std::move(done), message] { done(false, message); });
    };
    if (connection.isEmpty())
        return fail(QStringLiteral("The adapter has no active NetworkManager connection, so its settings cannot be changed."));
    if (!problem.isEmpty())
        return fail(problem);
    const QString nmcli = CProcessRunner::FindProgram(kNmcli);
    if (nmcli.isEmpty())
        return fail(QStringLiteral("NetworkManager is not installed (nmcli was not found)."));
    // "id" before the name: whatever the name says, nmcli takes it as a name.
    const QStringList modify = QStringList{QStringLiteral("connection"), QStringLiteral("modify"), QStringLiteral("id"), connection} + settings;
    CProcessRunner::Start(nmcli, modify, context, [nmcli, connection, context, done = std::move(done)](const ProcessResult& modified) {
        if (!modified.Succeeded())
            return done(false, modified.Message());
        // A changed connection takes effect when it is brought up again.
        CProcessRunner::Start(nmcli, {QStringLiteral("connection"), QStringLiteral("up"), QStringLiteral("id"), connection}, context,
                              [done](const ProcessResult& up) { done(up.Succeeded(), up.Succeeded() ? QString() : up.Message()); });
    });
}

INetworkAdapters& NetworkAdapters()
{
    std::unique_ptr<INetworkAdapters>& adapters = installed();
    if (!adapters)
        adapters = std::make_unique<CLinuxNetworkAdapters>();
    return *adapters;
}

void SetNetworkAdapters(std::unique_ptr<INetworkAdapters> adapters)
{
    installed() = std::move(adapters);
}
