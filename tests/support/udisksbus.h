#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

// A private system bus with the real disk service (udisksd) and polkit on it,
// and a loop device over a 64 MiB image holding an ext4 file system labelled
// "OLD", mounted in the test's folder. polkit runs with one rule of its own
// (in a mount namespace of its own, so the machine's rules stay as they are)
// that lets allowedUser use the disk service. udisksd learns of devices from
// udev; when no udevd runs (a bare test machine), one is started for the
// run. Test runs that use it take turns through a lock file.
class UdisksBus
{
public:
    // folder: made readable by everyone, since the allowed user works in it too.
    UdisksBus(QString folder, QString allowedUser);
    ~UdisksBus();

    enum class Outcome { Running, Missing, Broken };
    // Starts everything. Missing: this machine lacks something the test
    // needs (root, a program, loop devices); Broken: something that is there
    // did not work. why says what.
    Outcome Start(QString& why);

    QString Address() const { return m_strAddress; }
    QDBusConnection Connection() const;
    QString Device() const { return m_strDevice; }
    QString MountPoint() const;
    // The file system's label as blkid reads it from the device.
    QString Label() const;
    // Where the device is mounted now, from the mount table.
    QStringList MountedAt() const;

    // Runs program as user (no groups but the user's own) with the bus's
    // address in its environment; its output, or why it did not run.
    struct Run { bool ran = false; int exitCode = -1; QByteArray output; QString error; };
    static Run RunAs(const QString& user, const QString& program, const QStringList& arguments);

private:
    QProcess* Launch(const QString& program, const QStringList& arguments, const QString& log);
    bool WaitForName(const QString& name, int timeoutMs) const;
    bool WaitForMountedBlock(int timeoutMs) const;
    QString EnsureUdev(Outcome& outcome);
    void Stop();

    QString m_strFolder;
    QString m_strUser;
    QString m_strAddress;
    QString m_strDevice;
    QString m_strConnection;
    int m_lockFd = -1;
    std::vector<std::unique_ptr<QProcess>> m_processes;  // stopped in reverse order
};
