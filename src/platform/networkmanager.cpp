/*
 * Talks to NetworkManager over D-Bus without ever blocking. Read starts with GetDevices. For each
 * device it then asks for the properties, the IPv4 configuration, and the connection settings,
 * found through the active connection or the only available one. All answers go into one shared
 * Reading. Each reply lowers a count of pending calls and calls Publish. Once every device has
 * answered its first call, Publish merges the devices over the kernel view and hands the result to
 * the callback. The callback may therefore run several times, the last time with waiting false.
 * Change chains three calls, GetSettings, Update with an edited ipv4 section and
 * ActivateConnection, and reports to done at the first failure or after activation. Caller sends
 * every call with the time-out and delivers every reply through the event loop, tied to the
 * context object.
 */
#include "platform/networkmanager.h"

#include "platform/iptext.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QHostAddress>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kIp4Config = QStringLiteral("org.freedesktop.NetworkManager.IP4Config");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kConnection = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNoObject = QStringLiteral("/");
constexpr uint kLoopbackType = 32;

using Settings = QMap<QString, QVariantMap>;  // a{sa{sv}}, a connection's settings
using Dicts = QList<QVariantMap>;             // aa{sv}

void RegisterTypes()
{
    // The registrations run once, on the first CNetworkManager. Qt D-Bus needs them to marshal and
    // demarshal these container types in settings, address data and name server lists.
    static const bool registered = [] {
        qDBusRegisterMetaType<Settings>();
        qDBusRegisterMetaType<Dicts>();
        qDBusRegisterMetaType<QList<uint>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// A value as Qt D-Bus delivers it, when it is of the D-Bus type given.
template <typename T>
bool Take(QVariant value, const char* signature, T& out)
{
    // Values from Properties.Get arrive wrapped in a QDBusVariant. Unwrapping it first lets one
    // function handle values from Get and from GetAll alike.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // Maps and arrays stay as a QDBusArgument until they are cast. The signature check keeps
    // qdbus_cast from reading a value of another shape.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String(signature))
            return false;
        out = qdbus_cast<T>(argument);
        return true;
    }
    // Basic types arrive already converted. A value of another type, such as an int where "u" is
    // expected, is refused rather than converted.
    if (value.metaType() != QMetaType::fromType<T>())
        return false;
    out = value.value<T>();
    return true;
}

// The only argument of a reply, when the reply is one of that type.
template <typename T>
bool Answer(const QDBusMessage& reply, const char* signature, T& out)
{
    // An error reply, a reply of another signature or one with more than one argument gives false.
    // For Get, the signature is "v", and Take unwraps the variant.
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String(signature)
           && reply.arguments().size() == 1 && Take(reply.arguments().at(0), signature, out);
}

QString Text(const QVariantMap& map, const QString& key)
{
    QString text;
    // A missing key gives an invalid QVariant, which Take refuses, so the result is an empty text.
    return Take(map.value(key), "s", text) ? text : QString();
}

QString Path(const QVariantMap& map, const QString& key)
{
    QDBusObjectPath path;
    return Take(map.value(key), "o", path) ? path.path() : QString();
}

// An IPv4 address as NetworkManager writes it; empty when it is none.
QString Ipv4(const QString& text)
{
    QHostAddress address;
    // IPv6 or unreadable text gives an empty result, which callers test with isEmpty().
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol ? address.toString() : QString();
}

struct Device
{
    QString path;
    // Set even when the reply was an error, so one failing device cannot hold back Publish
    // forever.
    bool answered = false;  // its properties came
    QString name;
    bool loopback = false;
    bool hasIp4 = false;
    QList<IpAddressEntry> addresses;
    QString gateway;
    QStringList nameServers;
    bool hasSettings = false;
    QString connectionPath;
    QString connectionId;
    bool dhcp = false;
    bool ignoreAutoDns = false;
};

// One reading under way.
struct Reading
{
    NetworkReading kernel;
    CNetworkManager::Updated updated;
    std::vector<Device> devices;
    // A handler lowers this count before it sends any follow-up calls, which raise it again. It
    // therefore reaches zero only when the last chain of calls has ended.
    int pending = 0;  // replies awaited
};

const NetworkAdapterInfo* KernelAdapter(const NetworkReading& kernel, const QString& name)
{
    const auto found = std::find_if(kernel.adapters.begin(), kernel.adapters.end(),
                                    [&](const NetworkAdapterInfo& a) { return a.name == name; });
    // The pointer points into kernel.adapters and stays valid as long as that list is not changed.
    return found == kernel.adapters.end() ? nullptr : &*found;
}

// NetworkManager's devices over the kernel's view, once every device has told
// its properties.
void Publish(const Reading& state)
{
    // Nothing is published until every device has answered its first call, since the names come
    // from that reply. Each later reply for IPv4 configuration or settings publishes again, each
    // time a complete reading with more filled in.
    if (std::any_of(state.devices.begin(), state.devices.end(), [](const Device& d) { return !d.answered; }))
        return;
    NetworkReading reading;
    reading.dnsServers = state.kernel.dnsServers;
    reading.dnsEnabled = state.kernel.dnsEnabled;
    // waiting stays true while IPv4 configuration or settings replies are still out. The last
    // reply publishes with pending at 0.
    reading.waiting = state.pending > 0;
    if (reading.waiting)
        reading.applyUnavailable = QStringLiteral("NetworkManager is still being asked about the adapters.");
    for (const Device& d : state.devices) {
        // Devices whose properties failed or carried no interface name are left out. Kernel
        // adapters that no device names are not in this reading either.
        if (d.name.isEmpty())
            continue;
        NetworkAdapterInfo adapter;
        if (const NetworkAdapterInfo* kernel = KernelAdapter(state.kernel, d.name))
            adapter = *kernel;
        adapter.name = d.name;
        adapter.loopback = adapter.loopback || d.loopback;
        adapter.devicePath = d.path;
        if (d.hasIp4) {
            adapter.addresses = d.addresses;
            // NetworkManager's single Gateway replaces the routing table's list of gateways.
            adapter.gateways = d.gateway.isEmpty() ? QStringList() : QStringList{d.gateway};
            adapter.nameServers = d.nameServers;
        }
        if (d.hasSettings) {
            adapter.connection = d.connectionId;
            adapter.connectionPath = d.connectionPath;
            adapter.dhcp = d.dhcp;
            adapter.fixedNameServers = d.ignoreAutoDns;
        }
        adapter.description = adapter.connection.isEmpty() ? adapter.name
                                                           : QStringLiteral("%1 (%2)").arg(adapter.name, adapter.connection);
        reading.adapters.append(adapter);
    }
    state.updated(reading);
}

// Every call goes to NetworkManager with the time-out; the handler runs from
// the event loop with the reply or the error, unless context is gone.
class Caller
{
public:
    Caller(const QDBusConnection& bus, int timeoutMs, QObject* context) : m_Bus(bus), m_TimeoutMs(timeoutMs), m_Context(context) {}

    template <typename Handler>
    void operator()(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
                    Handler handler) const
    {
        // A disconnected bus gives no pending call to watch. The error reply is made here and
        // delivered through a zero timer, so the handler still runs from the event loop, never
        // inside this call, and not at all once the context is gone.
        if (!m_Bus.isConnected()) {
            // No bus, so no pending call to watch.
            const QDBusMessage error = QDBusMessage::createError(QDBusError::Disconnected, m_Bus.lastError().message());
            QTimer::singleShot(0, m_Context, [error, handler = std::move(handler)] { handler(error); });
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
        call.setArguments(arguments);
        // The watcher is a child of the context. Destroying the context deletes the watcher and
        // its connection, and the handler never runs.
        auto* watcher = new QDBusPendingCallWatcher(m_Bus.asyncCall(call, m_TimeoutMs), m_Context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_Context, [watcher, handler = std::move(handler)] {
            // The watcher is the one emitting this signal, so it is deleted later; its reply stays
            // readable for the handler.
            watcher->deleteLater();
            handler(watcher->reply());
        });
    }

private:
    QDBusConnection m_Bus;
    int m_TimeoutMs;
    // Not owned. Every call made through this Caller ties its reply to this object.
    QObject* m_Context;
};

void ReadSettings(const Caller& call, const std::shared_ptr<Reading>& state, size_t index, const QString& connectionPath)
{
    ++state->pending;
    // The device is looked up by index when the reply comes. Read fills the vector once, before
    // any device call, so the index stays valid.
    call(connectionPath, kConnection, QStringLiteral("GetSettings"), {}, [state, index, connectionPath](const QDBusMessage& reply) {
        --state->pending;
        Settings settings;
        // If GetSettings fails, hasSettings stays false. Publish then keeps the kernel's DHCP
        // guess and no connection path, and Change on that adapter fails early.
        if (Answer(reply, "a{sa{sv}}", settings)) {
            Device& d = state->devices[index];
            const QVariantMap ipv4 = settings.value(QStringLiteral("ipv4"));
            d.hasSettings = true;
            d.connectionPath = connectionPath;
            d.connectionId = Text(settings.value(QStringLiteral("connection")), QStringLiteral("id"));
            // Only the method "auto" counts as DHCP; any other method, or none, gives false.
            d.dhcp = Text(ipv4, QStringLiteral("method")) == QLatin1String("auto");
            bool ignore = false;
            // True only when the key is present, is a boolean and is true.
            d.ignoreAutoDns = Take(ipv4.value(QStringLiteral("ignore-auto-dns")), "b", ignore) && ignore;
        }
        Publish(*state);
    });
}

void ReadIp4Config(const Caller& call, const std::shared_ptr<Reading>& state, size_t index, const QString& configPath)
{
    ++state->pending;
    // Properties.GetAll takes the interface name as its only argument and answers a{sv}.
    call(configPath, kProperties, QStringLiteral("GetAll"), {kIp4Config}, [state, index](const QDBusMessage& reply) {
        --state->pending;
        QVariantMap properties;
        if (Answer(reply, "a{sv}", properties)) {
            Device& d = state->devices[index];
            d.hasIp4 = true;
            Dicts entries;
            if (Take(properties.value(QStringLiteral("AddressData")), "aa{sv}", entries)) {
                for (const QVariantMap& entry : entries) {
                    const QString address = Ipv4(Text(entry, QStringLiteral("address")));
                    uint prefix = 0;
                    // The prefix becomes a mask: 24 gives ~0u << 8 = 0xFFFFFF00, shown as
                    // 255.255.255.0. A prefix of 0 is handled apart because shifting a 32-bit
                    // value by 32 is undefined. Prefixes above 32 and non-IPv4 addresses are
                    // skipped.
                    if (!address.isEmpty() && Take(entry.value(QStringLiteral("prefix")), "u", prefix) && prefix <= 32)
                        d.addresses.append({address, IpToText(prefix ? ~0u << (32 - prefix) : 0)});
                }
            }
            // An empty or IPv6 Gateway property gives an empty gateway, which Publish turns into
            // no gateways.
            d.gateway = Ipv4(Text(properties, QStringLiteral("Gateway")));
            // Take leaves its output untouched when it fails. Clearing the list keeps the address
            // entries from being read as name servers when NameserverData is missing.
            entries.clear();
            if (Take(properties.value(QStringLiteral("NameserverData")), "aa{sv}", entries)) {
                for (const QVariantMap& entry : entries)
                    if (const QString server = Ipv4(Text(entry, QStringLiteral("address"))); !server.isEmpty())
                        d.nameServers << server;
            }
        }
        Publish(*state);
    });
}

void ReadActiveConnection(const Caller& call, const std::shared_ptr<Reading>& state, size_t index, const QString& activePath)
{
    ++state->pending;
    call(activePath, kProperties, QStringLiteral("Get"), {kActive, QStringLiteral("Connection")},
         [call, state, index](const QDBusMessage& reply) {
             --state->pending;
             QDBusObjectPath connection;
             // The object path "/" means there is no connection.
             if (Answer(reply, "v", connection) && connection.path() != kNoObject)
                 ReadSettings(call, state, index, connection.path());
             Publish(*state);
         });
}

void ReadDevice(const Caller& call, const std::shared_ptr<Reading>& state, size_t index)
{
    ++state->pending;
    call(state->devices[index].path, kProperties, QStringLiteral("GetAll"), {kDevice}, [call, state, index](const QDBusMessage& reply) {
        --state->pending;
        Device& d = state->devices[index];
        d.answered = true;
        QVariantMap properties;
        if (Answer(reply, "a{sv}", properties)) {
            const QString ipInterface = Text(properties, QStringLiteral("IpInterface"));
            // A non-empty IpInterface is used, else Interface. This name is what Publish matches
            // against the kernel's adapters.
            d.name = ipInterface.isEmpty() ? Text(properties, QStringLiteral("Interface")) : ipInterface;
            uint type = 0;
            d.loopback = Take(properties.value(QStringLiteral("DeviceType")), "u", type) && type == kLoopbackType;
            // These calls go out before the Publish below, so pending is already raised and that
            // Publish reports waiting.
            if (const QString config = Path(properties, QStringLiteral("Ip4Config")); !config.isEmpty() && config != kNoObject)
                ReadIp4Config(call, state, index, config);
            QList<QDBusObjectPath> available;
            // With no active connection and more than one available, no settings are read, and the
            // adapter cannot be changed.
            if (const QString active = Path(properties, QStringLiteral("ActiveConnection")); !active.isEmpty() && active != kNoObject)
                ReadActiveConnection(call, state, index, active);
            else if (Take(properties.value(QStringLiteral("AvailableConnections")), "ao", available) && available.size() == 1)
                // Not connected: a change goes to its only connection, and brings it up.
                ReadSettings(call, state, index, available.first().path());
        }
        Publish(*state);
    });
}

// What to tell the operator of a failed call.
QString Why(const QDBusError& error, int timeoutMs)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        return QStringLiteral("NetworkManager is not running.");
    case QDBusError::NoReply:
    case QDBusError::Timeout:
        // (timeoutMs + 999) / 1000 rounds up: 25000 ms gives 25 s and 500 ms gives 1 s.
        return QStringLiteral("NetworkManager did not answer within %1 s.").arg((timeoutMs + 999) / 1000);
    case QDBusError::Disconnected:
        return QStringLiteral("The system bus cannot be reached (%1).").arg(error.message());
    default:
        // Any other error shows NetworkManager's own message, or the error's name when it sent no
        // message.
        return error.message().isEmpty() ? error.name() : error.message();
    }
}

bool Unanswered(const QDBusError& error)
{
    // For these two errors the call may still have reached NetworkManager, so its outcome is
    // unknown.
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

} // namespace

CNetworkManager::CNetworkManager(const QDBusConnection& bus, int timeoutMs) : m_Bus(bus), m_TimeoutMs(timeoutMs)
{
    RegisterTypes();
}

void CNetworkManager::Read(const NetworkReading& kernel, QObject* context, Updated updated) const
{
    // Every pending handler holds this state, so it lives until the last handler is gone.
    auto state = std::make_shared<Reading>();
    state->kernel = kernel;
    state->updated = std::move(updated);
    const Caller call(m_Bus, m_TimeoutMs, context);
    call(kManagerPath, kService, QStringLiteral("GetDevices"), {}, [timeoutMs = m_TimeoutMs, call, state](const QDBusMessage& reply) {
        QList<QDBusObjectPath> devices;
        // If GetDevices fails, the kernel view is published once, with waiting false and the
        // reason, and the reading ends with no further callbacks.
        if (!Answer(reply, "ao", devices)) {
            NetworkReading reading = state->kernel;
            reading.waiting = false;
            const QString why = reply.type() == QDBusMessage::ErrorMessage ? Why(QDBusError(reply), timeoutMs)
                                                                          : QStringLiteral("NetworkManager gave an answer of another kind.");
            reading.applyUnavailable = QStringLiteral("%1 The adapters can only be shown.").arg(why);
            return state->updated(reading);
        }
        // Every device is added before the first ReadDevice, and the vector is not resized after
        // that. Indices, and the Device references taken inside handlers, therefore stay valid.
        for (const QDBusObjectPath& path : devices) {
            Device device;
            device.path = path.path();
            state->devices.push_back(std::move(device));
        }
        for (size_t i = 0; i < state->devices.size(); ++i)
            ReadDevice(call, state, i);
        // With no devices, Publish runs at once with an empty adapter list and waiting false.
        // Otherwise every device is still unanswered, and Publish returns without publishing.
        Publish(*state);
    });
}

void CNetworkManager::Change(const NetworkAdapterInfo& adapter, const AddressChange& address, const DnsChange& dns, QObject* context,
                             Done done) const
{
    // fail moves done into a zero timer. done therefore runs from the event loop, never before
    // Change returns, and not at all if context is destroyed. Each use of fail is followed at once
    // by a return, so done is moved only once.
    auto fail = [context, &done](const QString& message) {
        QTimer::singleShot(0, context, [done = std::move(done), message] { done(false, message); });
    };
    if (adapter.connectionPath.isEmpty())
        return fail(QStringLiteral("The adapter has no NetworkManager connection, so its settings cannot be changed."));
    if (const QString problem = address.Problem(); !problem.isEmpty())
        return fail(problem);

    const Caller call(m_Bus, m_TimeoutMs, context);
    const QString connection = adapter.connectionPath;
    // When the device path is unknown, "/" is sent, which lets NetworkManager choose the device at
    // activation.
    const QString device = adapter.devicePath.isEmpty() ? kNoObject : adapter.devicePath;
    // Shared so that every handler along the chain calls the same function object.
    auto shared = std::make_shared<Done>(std::move(done));
    call(connection, kConnection, QStringLiteral("GetSettings"), {},
         [timeoutMs = m_TimeoutMs, call, connection, device, address, dns, shared](const QDBusMessage& reply) {
        Settings settings;
        if (!Answer(reply, "a{sa{sv}}", settings))
            return (*shared)(false, reply.type() == QDBusMessage::ErrorMessage ? Why(QDBusError(reply), timeoutMs)
                                                                               : QStringLiteral("NetworkManager gave settings of another kind."));
        // operator[] creates an empty ipv4 section if the connection had none.
        QVariantMap& ipv4 = settings[QStringLiteral("ipv4")];
        // The old forms would override the new ones if sent along.
        ipv4.remove(QStringLiteral("addresses"));
        ipv4.remove(QStringLiteral("dns-data"));
        ipv4.remove(QStringLiteral("gateway"));
        Dicts addresses;
        if (!address.automatic) {
            addresses.append({{QStringLiteral("address"), IpToText(address.address)},
                              {QStringLiteral("prefix"), QVariant::fromValue(uint(MaskPrefixLength(address.mask)))}});
            if (address.gateway)
                ipv4.insert(QStringLiteral("gateway"), IpToText(address.gateway));
        }
        ipv4.insert(QStringLiteral("method"), address.automatic ? QStringLiteral("auto") : QStringLiteral("manual"));
        // For an automatic change, address-data is sent empty, which clears any fixed addresses.
        ipv4.insert(QStringLiteral("address-data"), QVariant::fromValue(addresses));
        // Name servers go as numbers in network byte order.
        QList<uint> servers;
        if (!dns.automatic && dns.server)
            servers.append(qToBigEndian(dns.server));
        ipv4.insert(QStringLiteral("dns"), QVariant::fromValue(servers));
        ipv4.insert(QStringLiteral("ignore-auto-dns"), !dns.automatic);

        // Update replaces the connection's whole settings with the edited map and saves them for
        // the next start.
        call(connection, kConnection, QStringLiteral("Update"), {QVariant::fromValue(settings)},
             [timeoutMs, call, connection, device, shared](const QDBusMessage& updated) {
            if (updated.type() != QDBusMessage::ReplyMessage) {
                const QDBusError error(updated);
                // After a time-out the update may still have been applied, so the message says so.
                return (*shared)(false, Unanswered(error) ? Why(error, timeoutMs) + QStringLiteral(" The change may or may not have been made.")
                                                          : Why(error, timeoutMs));
            }
            // A changed connection takes effect when it is activated again.
            call(kManagerPath, kService, QStringLiteral("ActivateConnection"),
                 {QVariant::fromValue(QDBusObjectPath(connection)), QVariant::fromValue(QDBusObjectPath(device)),
                  QVariant::fromValue(QDBusObjectPath(kNoObject))},
                 [timeoutMs, shared](const QDBusMessage& activated) {
                const QDBusError error(activated);
                if (activated.type() == QDBusMessage::ReplyMessage)
                    return (*shared)(true, QString());
                // The settings were already saved when this step runs, so both failure messages
                // say that they were kept.
                if (Unanswered(error))
                    return (*shared)(false, QStringLiteral("NetworkManager kept the new settings but did not say within %1 s whether it "
                                                           "put them in force.")
                                                .arg((timeoutMs + 999) / 1000));
                (*shared)(false, QStringLiteral("NetworkManager kept the new settings but did not put them in force: %1").arg(Why(error, timeoutMs)));
            });
        });
    });
}
