/*
 * Plays NetworkManager for tests on a private D-Bus daemon that Start launches from a generated
 * configuration in a temporary folder. python-dbusmock's networkmanager template is started with
 * its system-bus address pointed at that daemon. Start must succeed before any other call, since
 * every method reaches the mock through the named connection that Start opens. Tests then shape
 * the machine with the template's control calls (MockCall) or with NetworkManager's own
 * interfaces, and read back recorded calls through Calls. The destructor closes the connection and
 * kills both processes.
 */
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtEndian>

#include <memory>
#include <optional>

// One method of a mock object: name, argument and answer signatures, and the
// Python statements it runs (ret is the answer).
struct MockMethod
{
    // Here in names the argument signature and out the answer signature, both in D-Bus type
    // notation, and code is the Python the mock runs for the method.
    QString name, in, out, code;
};
Q_DECLARE_METATYPE(MockMethod)

inline QDBusArgument& operator<<(QDBusArgument& argument, const MockMethod& m)
{
    // Marshalled as a struct of four strings, so a QList<MockMethod> goes out as the array of (in,
    // out, name, code) structs that dbusmock's AddObject takes.
    argument.beginStructure();
    argument << m.name << m.in << m.out << m.code;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, MockMethod& m)
{
    argument.beginStructure();
    argument >> m.name >> m.in >> m.out >> m.code;
    argument.endStructure();
    return argument;
}

// NetworkManager as python-dbusmock's template plays it, on a D-Bus daemon of
// its own: nothing reaches the machine's system bus. The test builds the
// machine with the template's own calls and NetworkManager's API, and reads
// back what the code under test called.
class MockNetworkManager
{
public:
    static constexpr const char* kService = "org.freedesktop.NetworkManager";
    // The template's own object, which the others hang from.
    static constexpr const char* kMainPath = "/org/freedesktop";
    static constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
    static constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
    static constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
    static constexpr const char* kConnection = "org.freedesktop.NetworkManager.Settings.Connection";
    static constexpr const char* kMock = "org.freedesktop.DBus.Mock";

    using Settings = QMap<QString, QVariantMap>;

    struct Ip4
    {
        QList<QPair<QString, uint>> addresses;  // address, prefix
        QString gateway;
        QStringList nameServers;
    };

    struct Call
    {
        QVariantList arguments;
    };

    MockNetworkManager()
    {
        // These registrations let QVariant::fromValue of these types be marshalled into D-Bus
        // messages; they must happen before any message carrying them is built.
        qDBusRegisterMetaType<MockMethod>();
        qDBusRegisterMetaType<QList<MockMethod>>();
        qDBusRegisterMetaType<Settings>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        qDBusRegisterMetaType<QList<uint>>();
        qDBusRegisterMetaType<QList<QList<uint>>>();
    }

    ~MockNetworkManager()
    {
        // The connection is closed first, while the daemon still runs; the loop then kills the
        // mock before the daemon, waiting up to 5 s for each to end.
        if (!m_ConnectionName.isEmpty())
            QDBusConnection::disconnectFromBus(m_ConnectionName);
        for (QProcess* p : {m_Mock.get(), m_Daemon.get()}) {
            if (p && p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Starts the bus and, unless told otherwise, the mock on it; empty when
    // they run, else why not.
    QString Start(bool withNetworkManager = true)
    {
        // Each check returns its reason rather than failing, so a suite can skip with that reason
        // where the tools are missing.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return QStringLiteral("dbus-daemon is not installed");
        // Debian's interpreter, where python3-dbusmock is, before any other on PATH.
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo(python).isExecutable())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return QStringLiteral("python3 is not installed");
        if (!m_Dir.isValid())
            return QStringLiteral("no temporary folder");

        QFile config(m_Dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the bus configuration");
        // The daemon listens on a socket in the temporary folder, authenticates by the peer's
        // user, and lets anyone send to, own or eavesdrop on any name, so the mock may claim
        // NetworkManager's well-known name.
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" + m_Dir.path().toUtf8() + "</listen>"
                     "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();

        m_Daemon = std::make_unique<QProcess>();
        // --print-address=1 writes the bus address to stdout, and --nofork keeps the daemon as
        // this QProcess rather than a detached child.
        m_Daemon->start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--print-address=1"),
                                 QStringLiteral("--nofork")});
        if (!m_Daemon->waitForStarted(5000))
            return QStringLiteral("dbus-daemon did not start: ") + m_Daemon->errorString();
        // One 10 s deadline covers both the wait for the address here and the later wait for the
        // mock to register its name.
        QDeadlineTimer deadline(10000);
        while (!m_Daemon->canReadLine() && !deadline.hasExpired() && m_Daemon->state() == QProcess::Running)
            m_Daemon->waitForReadyRead(100);
        m_Address = QString::fromUtf8(m_Daemon->readLine()).trimmed();
        if (m_Address.isEmpty())
            return QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(m_Daemon->readAllStandardError());

        // The name includes this object's address, so two instances alive at once open distinct
        // connections.
        m_ConnectionName = QStringLiteral("mock-network-manager-%1").arg(quintptr(this));
        QDBusConnection bus = QDBusConnection::connectToBus(m_Address, m_ConnectionName);
        if (!bus.isConnected())
            return QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();
        // With withNetworkManager false, only the bus runs: the test gets an empty bus on which
        // NetworkManager's name is absent.
        if (!withNetworkManager)
            return {};

        m_Mock = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With --system, dbusmock connects to whatever DBUS_SYSTEM_BUS_ADDRESS names, here the
        // private daemon, so nothing reaches the machine's real system bus.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_Address);
        m_Mock->setProcessEnvironment(environment);
        m_Mock->start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"), QStringLiteral("--template"),
                               QStringLiteral("networkmanager")});
        if (!m_Mock->waitForStarted(5000))
            return QStringLiteral("python3 did not start: ") + m_Mock->errorString();

        // Polled every 20 ms until the name appears, the mock exits, or the shared deadline runs
        // out.
        while (!bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value()) {
            if (m_Mock->state() != QProcess::Running) {
                const QString error = QString::fromUtf8(m_Mock->readAllStandardError()).trimmed();
                // A Python import error for the module is reported as the package missing; any
                // other exit reports the last 300 characters of stderr.
                return error.contains(QLatin1String("No module named")) ? QStringLiteral("python3-dbusmock is not installed")
                                                                         : QStringLiteral("dbusmock ended: ") + error.right(300);
            }
            if (deadline.hasExpired())
                return QStringLiteral("dbusmock's NetworkManager did not appear on the bus");
            QThread::msleep(20);
        }
        return {};
    }

    QString Address() const { return m_Address; }
    // Looks up the connection by the name Start gave it; before Start has connected, this yields a
    // connection that is not connected, and calls on it fail.
    QDBusConnection Bus() const { return QDBusConnection(m_ConnectionName); }

    // Back to the template as loaded: no devices, no connections, no calls.
    void Reset() { MockCall(QString::fromLatin1(kMainPath), QStringLiteral("Reset"), {}); }

    // An Ethernet device (DeviceType 1), its IPv4 configuration when it has one.
    QString AddDevice(const QString& id, const QString& interfaceName, const std::optional<Ip4>& ip4 = {})
    {
        // The template answers with the new device's object path; if the call fails, Answer yields
        // an invalid variant and the path is empty.
        const QString path = Answer(MockCall(QString::fromLatin1(kManagerPath), QStringLiteral("AddEthernetDevice"),
                                             {id, interfaceName, 100}))
                                 .toString();
        // "/" is the empty object path, which leaves Ip4Config pointing at no object when ip4 is
        // not given.
        QString config = QStringLiteral("/");
        if (ip4) {
            config = QStringLiteral("/org/freedesktop/NetworkManager/IP4Config/") + id;
            QList<QVariantMap> addresses, servers;
            for (const auto& [address, prefix] : ip4->addresses)
                addresses.append({{QStringLiteral("address"), address}, {QStringLiteral("prefix"), prefix}});
            for (const QString& server : ip4->nameServers)
                servers.append({{QStringLiteral("address"), server}});
            // The IP4Config object is given the three properties and an empty method list, so it
            // can only be read.
            MockCall(QString::fromLatin1(kManagerPath), QStringLiteral("AddObject"),
                     {config, QStringLiteral("org.freedesktop.NetworkManager.IP4Config"),
                      QVariantMap{{QStringLiteral("AddressData"), QVariant::fromValue(addresses)},
                                  {QStringLiteral("Gateway"), ip4->gateway},
                                  {QStringLiteral("NameserverData"), QVariant::fromValue(servers)}},
                      QVariant::fromValue(QList<MockMethod>())});
        }
        // The value is wrapped in QDBusVariant so it travels as a variant holding an object path,
        // which is the type AddProperty expects for the property's value.
        MockCall(path, QStringLiteral("AddProperty"),
                 {QString::fromLatin1(kDevice), QStringLiteral("Ip4Config"), QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(config))))});
        return path;
    }

    // A wired connection profile: connection id and uuid, a MAC address, and
    // ipv4 as given (with the old "addresses" form beside "address-data", as
    // NetworkManager reports both).
    static Settings WiredSettings(const QString& id, const QString& method, const QList<QPair<QString, uint>>& addresses = {},
                                  const QString& gateway = {}, const QList<quint32>& dns = {}, bool ignoreAutoDns = false)
    {
        // data is the list form "address-data" uses; old is the legacy "addresses" array of uint
        // triples.
        QList<QVariantMap> data;
        QList<QList<uint>> old;
        for (const auto& [address, prefix] : addresses) {
            data.append({{QStringLiteral("address"), address}, {QStringLiteral("prefix"), prefix}});
            old.append({0u, prefix, 0u});
        }
        QList<uint> servers;
        for (quint32 server : dns)
            servers.append(qToBigEndian(server));
        QVariantMap ipv4{{QStringLiteral("method"), method},
                         {QStringLiteral("address-data"), QVariant::fromValue(data)},
                         {QStringLiteral("addresses"), QVariant::fromValue(old)},
                         {QStringLiteral("dns"), QVariant::fromValue(servers)},
                         {QStringLiteral("ignore-auto-dns"), ignoreAutoDns}};
        // The gateway key is left out when none is given, rather than sent as an empty string.
        if (!gateway.isEmpty())
            ipv4.insert(QStringLiteral("gateway"), gateway);
        return {{QStringLiteral("connection"),
                 {{QStringLiteral("id"), id},
                  {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                  {QStringLiteral("type"), QStringLiteral("802-3-ethernet")},
                  {QStringLiteral("timestamp"), QVariant::fromValue(qulonglong(1700000000))}}},
                {QStringLiteral("802-3-ethernet"), {{QStringLiteral("mac-address"), QByteArray::fromHex("78dd08d23d43")}}},
                {QStringLiteral("ipv4"), ipv4}};
    }

    // Adds the connection, makes it the device's only available one and,
    // when active, activates it there.
    QString AddConnection(const QString& device, const Settings& settings, bool active)
    {
        QDBusMessage add = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kSettingsPath),
                                                          QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                                          QStringLiteral("AddConnection"));
        add << QVariant::fromValue(settings);
        // A failed AddConnection gives an empty path, and the Set and ActivateConnection calls
        // that follow are then made with that empty path.
        const QString path = Answer(Bus().call(add)).value<QDBusObjectPath>().path();
        QDBusMessage set = QDBusMessage::createMethodCall(QString::fromLatin1(kService), device, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
        // AvailableConnections is replaced, not appended to, so a second AddConnection on the same
        // device leaves only the newer profile available.
        set << QString::fromLatin1(kDevice) << QStringLiteral("AvailableConnections")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(path)})));
        Bus().call(set);
        if (active) {
            QDBusMessage activate = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kManagerPath),
                                                                   QString::fromLatin1(kService), QStringLiteral("ActivateConnection"));
            // The third argument "/" passes no specific object, as NetworkManager's
            // ActivateConnection allows.
            activate << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(QDBusObjectPath(device))
                     << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
            Bus().call(activate);
        }
        return path;
    }

    // Replaces or adds a method of an object; code is Python (see MockMethod).
    void AddMethod(const QString& path, const QString& interface, const MockMethod& method)
    {
        // The arguments go in the order dbusmock's AddMethod takes: interface, name, in signature,
        // out signature, code.
        MockCall(path, QStringLiteral("AddMethod"), {interface, method.name, method.in, method.out, method.code});
    }

    // GetDevices answers only after delayMs, and nothing else is answered meanwhile.
    void DelayGetDevices(int delayMs)
    {
        AddMethod(QString::fromLatin1(kManagerPath), QString::fromLatin1(kService),
                  {QStringLiteral("GetDevices"), QString(), QStringLiteral("ao"),
                   QStringLiteral("time.sleep(%1); ret = [k for k in objects.keys() if '/Devices' in k]").arg(delayMs / 1000.0)});
    }

    // The calls of one method of an object, oldest first.
    QList<Call> Calls(const QString& path, const QString& method)
    {
        // GetMethodCalls answers with an array of (timestamp, arguments) structs. The timestamp is
        // read only to get past it and is dropped.
        const QDBusMessage reply = MockCall(path, QStringLiteral("GetMethodCalls"), {method});
        QList<Call> calls;
        // An error reply, such as a path the mock does not know, gives an empty list rather than a
        // failure.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return calls;
        const auto list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            Call call;
            list.beginStructure();
            list >> time >> call.arguments;
            list.endStructure();
            calls.append(call);
        }
        list.endArray();
        return calls;
    }

    // Goes through org.freedesktop.DBus.Properties.Set like a real client; the reply is not
    // checked.
    void SetProperty(const QString& path, const QString& interface, const QString& name, const QVariant& value)
    {
        QDBusMessage set = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
        set << interface << name << QVariant::fromValue(QDBusVariant(value));
        Bus().call(set);
    }

    // Forgets the calls recorded on path, so a later Calls sees only those made after it.
    void ClearCalls(const QString& path) { MockCall(path, QStringLiteral("ClearCalls"), {}); }

    QDBusMessage MockCall(const QString& path, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path, QString::fromLatin1(kMock), method);
        call.setArguments(arguments);
        // Blocks for up to 60 s, so a reply delayed by DelayGetDevices still arrives within the
        // call.
        return Bus().call(call, QDBus::Block, 60000);
    }

private:
    static QVariant Answer(const QDBusMessage& reply)
    {
        // The reply's first argument, or an invalid QVariant for an error reply or an empty
        // answer.
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().at(0) : QVariant();
    }

    // Holds bus.conf and the daemon's socket; removed with this object.
    QTemporaryDir m_Dir;
    std::unique_ptr<QProcess> m_Daemon;
    std::unique_ptr<QProcess> m_Mock;
    QString m_Address;
    // Stays empty until Start connects, which tells the destructor whether there is a connection
    // to close.
    QString m_ConnectionName;
};
