/*
 * Builds, as root, a private disk service for tests. A 64 MiB ext4 image is put on a loop device
 * and mounted in the test's folder, and a private system bus carries polkitd and udisksd, with a
 * polkit rule that lets one named user run udisks2 actions. Start checks prerequisites, takes a
 * machine-wide lock and launches the daemons in an order that each later step relies on. It
 * answers Missing when the machine lacks something and Broken when a step fails. Stop, which the
 * destructor also runs, unmounts, detaches and ends every launched process.
 */
#include "udisksbus.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kUdisksd = QStringLiteral("/usr/libexec/udisks2/udisksd");
const QString kPolkitd = QStringLiteral("/usr/lib/polkit-1/polkitd");
const QString kUdevd = QStringLiteral("/lib/systemd/systemd-udevd");
const QString kPolkitRules = QStringLiteral("/etc/polkit-1/rules.d");
const QStringList kSystemFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                                    QStringLiteral("/bin")};
// 64 << 20 = 67,108,864 bytes, made as a sparse file by resize.
constexpr qint64 kImageBytes = qint64(64) << 20;

QString Program(const QString& name)
{
    // An empty string when the program is in none of the system folders. Start treats that as not
    // installed.
    return QStandardPaths::findExecutable(name, kSystemFolders);
}

// Runs a short command; its standard output, or an empty result with why.
bool RunQuick(const QString& program, const QStringList& arguments, QByteArray* output = nullptr, QString* why = nullptr,
              int timeoutMs = 30000)
{
    QProcess p;
    p.start(program, arguments);
    // A timeout, a crash and a nonzero exit code all count as failure. why then gets the command
    // line, its standard error and Qt's error text.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("%1 %2: %3 %4")
                       .arg(program, arguments.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()).trimmed(),
                            p.errorString());
        // Makes sure a timed-out command does not outlive the call.
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

// The bus as the system bus is set up, with the disk service's and polkit's
// own policy files, listening in the test's folder.
QByteArray BusConfig(const QString& socket)
{
    // Method calls are denied by default, except those to the bus daemon itself. Any further sends
    // to the disk service and polkit come from the two included system policy files. %1 becomes
    // the socket path.
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <include>/usr/share/dbus-1/system.d/org.freedesktop.UDisks2.conf</include>
  <include>/usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf</include>
</busconfig>
)")
        .arg(socket)
        .toUtf8();
}

bool WriteFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions)
{
    QFile f(path);
    // A short write counts as failure, just as a failed open does.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    return f.setPermissions(permissions);
}

// Mode 0644: other users, and daemons not running as root, can read the configuration.
constexpr QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ReadOther;
// Mode 0755 for folders, so that the allowed user can reach the mount point.
constexpr QFileDevice::Permissions kOpen = kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                           | QFileDevice::ExeOther;

} // namespace

// The connection name holds this object's address, so that each instance has its own named D-Bus
// connection.
UdisksBus::UdisksBus(QString folder, QString allowedUser)
    : m_strFolder(std::move(folder)), m_strUser(std::move(allowedUser)),
      m_strConnection(QStringLiteral("udisksbus-%1").arg(quintptr(this)))
{
}

UdisksBus::~UdisksBus()
{
    Stop();
}

QDBusConnection UdisksBus::Connection() const
{
    // Looked up by name each time. It is connected only after Start has reached the bus.
    return QDBusConnection(m_strConnection);
}

QString UdisksBus::MountPoint() const
{
    return m_strFolder + QStringLiteral("/mnt");
}

QString UdisksBus::Label() const
{
    QByteArray out;
    // blkid -p probes the device itself. The other options print only the label's value, which is
    // empty when the command fails or there is no label, so the test can see what the file system
    // is labelled now, such as "OLD" after Start.
    RunQuick(Program(QStringLiteral("blkid")), {QStringLiteral("-p"), QStringLiteral("-o"), QStringLiteral("value"),
                                               QStringLiteral("-s"), QStringLiteral("LABEL"), m_strDevice},
             &out);
    return QString::fromUtf8(out).trimmed();
}

QStringList UdisksBus::MountedAt() const
{
    QByteArray out;
    RunQuick(Program(QStringLiteral("findmnt")), {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("TARGET"),
                                                 QStringLiteral("--source"), m_strDevice},
             &out);
    // One line per mount point. The list is empty when the device is not mounted, since findmnt
    // then fails and leaves out empty.
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

QProcess* UdisksBus::Launch(const QString& program, const QStringList& arguments, const QString& log)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Before the bus runs, the address is empty, so udevd and dbus-daemon get the plain
    // environment. polkitd and udisksd, launched later, find the private bus through this
    // variable.
    if (!m_strAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_strAddress);
    process->setProcessEnvironment(env);
    // Standard output and standard error share one log file in the folder. Without a log, both
    // stay readable through pipes, as dbus-daemon's printed address needs.
    if (!log.isEmpty()) {
        process->setStandardOutputFile(m_strFolder + u'/' + log);
        process->setStandardErrorFile(m_strFolder + u'/' + log);
    }
    process->start(program, arguments);
    // The unique_ptr frees the process that did not start, so nothing is kept for Stop.
    if (!process->waitForStarted(5000))
        return nullptr;
    // The process is owned here until Stop pops it. The returned pointer is valid until then.
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

bool UdisksBus::WaitForName(const QString& name, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Polls the private bus every 50 ms, not the machine's system bus.
        if (Connection().interface()->isServiceRegistered(name).value())
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The disk service knows the loop device and sees it mounted.
bool UdisksBus::WaitForMountedBlock(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    const QString service = QStringLiteral("org.freedesktop.UDisks2");
    while (!deadline.hasExpired()) {
        QDBusMessage resolve = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                                                              QStringLiteral("org.freedesktop.UDisks2.Manager"),
                                                              QStringLiteral("ResolveDevice"));
        // ResolveDevice takes a map with the device path and an empty options map. It answers a
        // list of object paths.
        resolve.setArguments({QVariantMap{{QStringLiteral("path"), m_strDevice}}, QVariantMap()});
        const QDBusMessage found = Connection().call(resolve);
        // An error reply has no arguments, so the list stays empty and the loop polls again.
        const auto objects = found.arguments().isEmpty()
                                 ? QList<QDBusObjectPath>()
                                 : qdbus_cast<QList<QDBusObjectPath>>(found.arguments().constFirst());
        if (!objects.isEmpty()) {
            QDBusMessage get = QDBusMessage::createMethodCall(service, objects.constFirst().path(),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get.setArguments({QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("MountPoints")});
            const QDBusMessage mounts = Connection().call(get);
            if (mounts.type() == QDBusMessage::ReplyMessage && !mounts.arguments().isEmpty()) {
                // The property arrives as a variant that wraps an array of byte strings, one per
                // mount point.
                const QDBusArgument points = qvariant_cast<QDBusVariant>(mounts.arguments().constFirst()).variant()
                                                 .value<QDBusArgument>();
                // At least one mount point known to udisksd is enough.
                if (!qdbus_cast<QByteArrayList>(points).isEmpty())
                    return true;
            }
        }
        QThread::msleep(100);
    }
    return false;
}

// udisksd sees only devices udev has handled, and hears of changes from it.
QString UdisksBus::EnsureUdev(Outcome& outcome)
{
    const QString udevadm = Program(QStringLiteral("udevadm"));
    if (udevadm.isEmpty() || !QFileInfo(kUdevd).isExecutable()) {
        outcome = Outcome::Missing;
        return QStringLiteral("udev is not installed");
    }
    const QStringList ping = {QStringLiteral("control"), QStringLiteral("--ping"), QStringLiteral("--timeout=2")};
    // A udevd already running on the machine answers the ping, and outcome is left alone.
    if (RunQuick(udevadm, ping))
        return {};
    // The folder's lock is held by now, so only one test process starts its own udevd.
    QProcess* udevd = Launch(kUdevd, {}, QStringLiteral("udevd.log"));
    const QDeadlineTimer deadline(10000);
    // The loop stops early if udevd exits or never started. It pings every 100 ms for up to 10 s.
    while (udevd && udevd->state() == QProcess::Running && !deadline.hasExpired()) {
        if (RunQuick(udevadm, ping))
            return {};
        QThread::msleep(100);
    }
    // A container without a writable /sys or the kernel's device events.
    outcome = Outcome::Missing;
    // The log explains why udevd failed, and it becomes part of the message.
    QFile log(m_strFolder + QStringLiteral("/udevd.log"));
    log.open(QIODevice::ReadOnly);
    return QStringLiteral("no udevd runs and none can be started here: %1").arg(QString::fromLocal8Bit(log.readAll()));
}

UdisksBus::Outcome UdisksBus::Start(QString& why)
{
    // Loop devices, mount and the system daemons all need root, so a non-root run is Missing
    // rather than Broken.
    if (::geteuid() != 0) {
        why = QStringLiteral("loop devices and the disk service's daemons need root");
        return Outcome::Missing;
    }
    for (const QString& program : {kUdisksd, kPolkitd, Program(QStringLiteral("dbus-daemon")), Program(QStringLiteral("losetup")),
                                   Program(QStringLiteral("unshare")), Program(QStringLiteral("mkfs.ext4")),
                                   Program(QStringLiteral("blkid")), Program(QStringLiteral("findmnt")),
                                   Program(QStringLiteral("setpriv"))}) {
        // Program gives an empty path for a tool it did not find. That is reported without a name.
        if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
            why = QStringLiteral("not installed: %1 (needs udisks2, polkitd, dbus-daemon, util-linux, e2fsprogs)")
                      .arg(program.isEmpty() ? QStringLiteral("a program") : program);
            return Outcome::Missing;
        }
    }
    if (!QFile::exists(QStringLiteral("/dev/loop-control"))) {
        why = QStringLiteral("no loop devices here (/dev/loop-control)");
        return Outcome::Missing;
    }
    // Mode 0755, so that the allowed user can reach the mount point below it.
    if (!QDir().mkpath(m_strFolder) || !QFile::setPermissions(m_strFolder, kOpen)) {
        why = QStringLiteral("cannot make %1").arg(m_strFolder);
        return Outcome::Broken;
    }

    // One disk service with its own udevd at a time on this machine.
    m_lockFd = ::open(QFile::encodeName(QDir::tempPath() + QStringLiteral("/dvr-udisks-tests.lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock file is opened close-on-exec, so the daemons launched later do not inherit the
    // descriptor. flock waits while another test process holds the lock, and Stop's close releases
    // it.
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX) != 0) {
        why = QStringLiteral("cannot take the lock for the disk service");
        return Outcome::Broken;
    }
    Outcome outcome = Outcome::Broken;
    // EnsureUdev sets outcome only on failure. An empty why means udev is ready.
    if (why = EnsureUdev(outcome); !why.isEmpty())
        return outcome;

    // The image gets its file system before it is a device, so udev finds it at once.
    const QString image = m_strFolder + QStringLiteral("/disk.img");
    {
        QFile f(image);
        // resize on an empty file makes it 64 MiB without writing data.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(kImageBytes)) {
            why = QStringLiteral("cannot make %1").arg(image);
            return Outcome::Broken;
        }
    }
    // -F makes mkfs accept a regular file. The label "OLD" is what Label reads until something
    // changes it.
    if (!RunQuick(Program(QStringLiteral("mkfs.ext4")),
                  {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-L"), QStringLiteral("OLD"), image}, nullptr,
                  &why))
        return Outcome::Broken;
    QByteArray device;
    // --show prints the name of the device it attached, which is read below. No free device counts
    // as Missing.
    if (!RunQuick(Program(QStringLiteral("losetup")), {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device,
                  &why)) {
        why = QStringLiteral("no free loop device: %1").arg(why);
        return Outcome::Missing;
    }
    m_strDevice = QString::fromLocal8Bit(device).trimmed();

    const QString rules = m_strFolder + QStringLiteral("/rules.d");
    // Grants every action whose id begins with "org.freedesktop.udisks2." to the one allowed user.
    // %1 becomes that user's name.
    const QByteArray rule = QStringLiteral(R"(polkit.addRule(function(action, subject) {
    if (action.id.indexOf("org.freedesktop.udisks2.") == 0 && subject.user == "%1")
        return polkit.Result.YES;
});
)")
                                .arg(m_strUser)
                                .toUtf8();
    const QString socket = m_strFolder + QStringLiteral("/system_bus_socket");
    // A socket file left over from an earlier run would make dbus-daemon's bind fail.
    QFile::remove(socket);
    if (!QDir().mkpath(rules) || !QFile::setPermissions(rules, kOpen)
        || !WriteFile(rules + QStringLiteral("/50-dvr-test.rules"), rule, kReadable)
        || !WriteFile(m_strFolder + QStringLiteral("/bus.conf"), BusConfig(socket), kReadable)) {
        why = QStringLiteral("cannot write the bus configuration into %1").arg(m_strFolder);
        return Outcome::Broken;
    }

    // --print-address=1 writes the bus address to standard output, so no log is given and the pipe
    // stays readable.
    QProcess* bus = Launch(Program(QStringLiteral("dbus-daemon")),
                           {QStringLiteral("--config-file=") + m_strFolder + QStringLiteral("/bus.conf"),
                            QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                           {});
    // The first line of output is the address. Waiting for it also waits until the bus listens.
    if (!bus || !bus->waitForReadyRead(5000)) {
        why = QStringLiteral("dbus-daemon did not start: %1").arg(bus ? QString::fromLocal8Bit(bus->readAllStandardError())
                                                                      : QStringLiteral("no process"));
        return Outcome::Broken;
    }
    m_strAddress = QString::fromLocal8Bit(bus->readLine()).trimmed();
    // The test's own connection, named so that Connection() finds it.
    if (!QDBusConnection::connectToBus(m_strAddress, m_strConnection).isConnected()) {
        why = QStringLiteral("cannot connect to %1").arg(m_strAddress);
        return Outcome::Broken;
    }

    // polkitd reads its rules from a fixed folder; it sees the test's in its
    // own mount namespace. It starts before the device is mounted, which
    // would otherwise stay mounted in that namespace and keep the device busy.
    if (!Launch(Program(QStringLiteral("unshare")),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                 QStringLiteral("-c"), QStringLiteral("mount --bind \"$1\" \"$2\" && exec \"$3\""), QStringLiteral("sh"),
                 rules, kPolkitRules, kPolkitd},
                QStringLiteral("polkitd.log"))
        || !WaitForName(QStringLiteral("org.freedesktop.PolicyKit1"), 10000)) {
        why = QStringLiteral("polkitd did not start on the private bus (see %1/polkitd.log)").arg(m_strFolder);
        return Outcome::Broken;
    }
    // The device is mounted at the test's mount point in the test's own namespace, with the folder
    // at 0755.
    if (!QDir().mkpath(MountPoint()) || !QFile::setPermissions(MountPoint(), kOpen)
        || !RunQuick(Program(QStringLiteral("mount")), {m_strDevice, MountPoint()}, nullptr, &why))
        return Outcome::Broken;

    // udisksd starts from what udev has found out about the new device.
    RunQuick(Program(QStringLiteral("udevadm")), {QStringLiteral("settle"), QStringLiteral("--timeout=10")});
    if (!Launch(kUdisksd, {}, QStringLiteral("udisksd.log"))
        || !WaitForName(QStringLiteral("org.freedesktop.UDisks2"), 15000)) {
        why = QStringLiteral("udisksd did not start on the private bus (see %1/udisksd.log)").arg(m_strFolder);
        return Outcome::Broken;
    }
    // The daemon registering its name is not enough: the test needs it to know the mount.
    if (!WaitForMountedBlock(15000)) {
        why = QStringLiteral("udisksd does not see %1 mounted").arg(m_strDevice);
        return Outcome::Broken;
    }
    return Outcome::Running;
}

void UdisksBus::Stop()
{
    // It becomes false if any unmount fails, and then the folder is kept below.
    bool unmounted = true;
    if (!m_strDevice.isEmpty()) {
        // Covers every mount of the device, including those udisksd made under /media during the
        // test.
        for (const QString& target : MountedAt()) {
            // The unmount runs first, so every target is tried even after a failure.
            unmounted = RunQuick(Program(QStringLiteral("umount")), {target}) && unmounted;
            // The disk service's own folders go with its mounts.
            if (target.startsWith(QLatin1String("/media/"))) {
                QDir().rmdir(target);
                // rmdir removes only empty folders, so the parent under /media goes only when
                // nothing else is in it.
                QDir().rmdir(QFileInfo(target).path());  // only when empty
            }
        }
        // The loop device is detached, and the cleared name makes a second Stop skip this part.
        RunQuick(Program(QStringLiteral("losetup")), {QStringLiteral("-d"), m_strDevice});
        m_strDevice.clear();
    }
    // The connection is dropped before the bus daemon is ended.
    QDBusConnection::disconnectFromBus(m_strConnection);
    // Processes end in reverse order of launch: udisksd, then polkitd, dbus-daemon and the test's
    // udevd if there is one. Each gets 5 s after terminate before kill.
    while (!m_processes.empty()) {
        QProcess* p = m_processes.back().get();
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(2000);
        }
        m_processes.pop_back();
    }
    // Its logs stay when something is still mounted in it.
    if (unmounted && m_lockFd >= 0)
        QDir(m_strFolder).removeRecursively();
    // Closing releases the flock for other test processes. The -1 makes the destructor's second
    // Stop skip it.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

UdisksBus::Run UdisksBus::RunAs(const QString& user, const QString& program, const QStringList& arguments)
{
    Run run;
    // An unknown user fails before anything runs, with ran left false.
    const passwd* pw = ::getpwnam(user.toLocal8Bit().constData());
    if (!pw) {
        run.error = QStringLiteral("no user %1").arg(user);
        return run;
    }
    QProcess p;
    // setpriv sets both the real and effective uid and gid to the user's, with no supplementary
    // groups, and then runs program with the given arguments.
    p.start(Program(QStringLiteral("setpriv")),
            QStringList{QStringLiteral("--reuid=%1").arg(pw->pw_uid), QStringLiteral("--regid=%1").arg(pw->pw_gid),
                        QStringLiteral("--clear-groups"), program}
                + arguments);
    // Only a timeout or a crash leaves ran false. After 60 s the program is killed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        run.error = QStringLiteral("%1 did not end: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
        p.kill();
        p.waitForFinished(1000);
        return run;
    }
    // A nonzero exit code still counts as ran. The caller reads exitCode, output and error.
    run.ran = true;
    run.exitCode = p.exitCode();
    run.output = p.readAllStandardOutput();
    run.error = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}
