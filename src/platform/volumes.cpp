/*
 * Maps drive letters to Linux mount points. C: is always the root, and every other letter is
 * looked up in a DRIVES group of a system-scope QSettings store, which each call opens afresh
 * through DriveTable. MountedRoot accepts a letter only when its folder is itself the root of a
 * mounted file system. GetDriveType then classifies that file system by its type and the block
 * device's sysfs entries, and GetDiskSpace asks statvfs. Volumes creates a CLinuxVolumes on first
 * use in a static holder, which SetVolumes can replace.
 */
#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>

#include <sys/statvfs.h>

namespace {

const QString kDrivesSection = QStringLiteral("DRIVES");

bool isLetter(QChar letter)
{
    // Upper case only; the callers upper-case the letter first.
    return letter >= u'A' && letter <= u'Z';
}

// A table value counts only as an absolute path.
QString cleanMountPoint(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    // cleanPath folds doubled slashes, "." and ".." and drops a trailing slash, so "/media//usb/"
    // compares equal to "/media/usb".
    return QDir::cleanPath(path);
}

QString readFirstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // trimmed drops the trailing newline, so a file holding "1\n" compares equal to "1".
    return QString::fromLatin1(f.readLine()).trimmed();
}

bool isNetworkFileSystem(const QString& type)
{
    static const QStringList kTypes = {
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),          QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),         QStringLiteral("ncpfs"),
        QStringLiteral("9p"),         QStringLiteral("afs"),           QStringLiteral("ceph"),
        QStringLiteral("glusterfs"),  QStringLiteral("fuse.sshfs"),    QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.davfs"), QStringLiteral("fuse.rclone"),   QStringLiteral("davfs"),
    };
    // Type names are matched exactly, so a FUSE type that is not listed is not treated as remote.
    return kTypes.contains(type);
}

class DriveTable
{
public:
    DriveTable(const QString& company, const QString& application)
        : m_settings(QSettings::NativeFormat, QSettings::SystemScope, company, application)
    {
        m_settings.beginGroup(kDrivesSection);
    }

    // A stored value that is not an absolute path reads as empty, as if the letter were free.
    QString Get(QChar letter) { return cleanMountPoint(m_settings.value(QString(letter)).toString()); }

    bool Set(QChar letter, const QString& mountPoint)
    {
        // A first write on a fresh system needs the store's folder.
        QDir().mkpath(QFileInfo(m_settings.fileName()).absolutePath());
        m_settings.setValue(QString(letter), mountPoint);
        // sync writes at once, so status can report a failed write, such as missing permission on
        // the system-wide file.
        m_settings.sync();
        return m_settings.status() == QSettings::NoError;
    }

private:
    QSettings m_settings;
};

std::unique_ptr<IVolumes>& installed()
{
    static std::unique_ptr<IVolumes> volumes;
    return volumes;
}

} // namespace

IVolumes::~IVolumes() = default;

CLinuxVolumes::CLinuxVolumes(QString companyKey, QString applicationKey, QString sysRoot)
    : m_strCompany(std::move(companyKey)), m_strApplication(std::move(applicationKey)), m_strSysRoot(std::move(sysRoot))
{
}

QString CLinuxVolumes::MountPoint(QChar letter) const
{
    letter = letter.toUpper();
    if (!isLetter(letter))
        return {};
    if (letter == u'C')
        return QStringLiteral("/");
    // C is never read from the table, so a table entry for C has no effect here.
    return DriveTable(m_strCompany, m_strApplication).Get(letter);
}

QChar CLinuxVolumes::DriveLetter(const QString& mountPoint) const
{
    const QString wanted = cleanMountPoint(mountPoint);
    if (wanted.isEmpty())
        return {};
    if (wanted == QLatin1String("/"))
        return u'C';
    DriveTable table(m_strCompany, m_strApplication);
    // Letters are tried from A to Z, so when two letters hold the same mount point the earlier
    // letter wins.
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        if (c != u'C' && table.Get(c) == wanted)
            return c;
    }
    return {};
}

QChar CLinuxVolumes::AssignLetter(const QString& mountPoint)
{
    const QString wanted = cleanMountPoint(mountPoint);
    if (wanted.isEmpty())
        return {};
    // DriveLetter maps "/" to C, so the root is never added to the table.
    if (const QChar existing = DriveLetter(wanted); !existing.isNull())
        return existing;
    DriveTable table(m_strCompany, m_strApplication);
    // Example: with D and E taken and F empty, F is written and returned. The search stops at the
    // first empty letter even when writing it fails, and A and B are never assigned.
    for (char16_t c = u'D'; c <= u'Z'; ++c) {
        if (table.Get(c).isEmpty())
            return table.Set(c, wanted) ? QChar(c) : QChar();
    }
    return {};
}

QString CLinuxVolumes::MountedRoot(QChar letter) const
{
    const QString mountPoint = MountPoint(letter);
    if (mountPoint.isEmpty())
        return {};
    const QStorageInfo info(mountPoint);
    if (!info.isValid() || !info.isReady())
        return {};
    // A folder that is not itself a mount point would report the sizes of
    // the file system it lies on, counting that one twice.
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    // Example: E maps to /media/usb while nothing is mounted there. QStorageInfo then reports the
    // enclosing root file system, the canonical paths differ, and the drive counts as absent.
    if (canonical.isEmpty() || canonical != QFileInfo(info.rootPath()).canonicalFilePath())
        return {};
    return mountPoint;
}

IVolumes::DriveType CLinuxVolumes::GetDriveType(QChar letter) const
{
    const QString root = MountedRoot(letter);
    if (root.isEmpty())
        return DriveNoRootDir;
    const QStorageInfo info(root);
    // The type and the device come from the mount table entry that QStorageInfo found for root.
    return Classify(QString::fromUtf8(info.fileSystemType()), QString::fromUtf8(info.device()), m_strSysRoot);
}

bool CLinuxVolumes::GetDiskSpace(QChar letter, Space& space) const
{
    const QString root = MountedRoot(letter);
    if (root.isEmpty())
        return false;
    struct statvfs fs {};
    if (statvfs(QFile::encodeName(root).constData(), &fs) != 0)
        return false;
    // f_frsize is the unit of the block counts, and f_bsize stands in when it is 0. The 64-bit
    // products keep large volumes from overflowing.
    const quint64 unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    space.totalBytes = quint64(fs.f_blocks) * unit;
    space.freeBytes = quint64(fs.f_bfree) * unit;
    space.availableBytes = quint64(fs.f_bavail) * unit;
    return true;
}

IVolumes::DriveType CLinuxVolumes::Classify(const QString& fsType, const QString& device, const QString& sysRoot)
{
    if (fsType.isEmpty())
        return DriveUnknown;
    // Network types are checked before the device, because their device field is a remote source
    // rather than a /dev path.
    if (isNetworkFileSystem(fsType))
        return DriveRemote;
    if (fsType == QLatin1String("tmpfs") || fsType == QLatin1String("ramfs"))
        return DriveRamDisk;
    if (fsType == QLatin1String("iso9660") || fsType == QLatin1String("udf"))
        return DriveCdRom;
    if (!device.startsWith(QLatin1String("/dev/")))
        return DriveFixed;  // overlay and other local file systems without a block device of their own

    // /dev/mapper/... and /dev/disk/by-... are links to the kernel's name.
    const QString resolved = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(resolved.isEmpty() ? device : resolved).fileName();
    QString disk = name;
    // A partition's sysfs entry lies inside its disk's entry. Example: /dev/sdb1 resolves through
    // class/block/sdb1 to .../block/sdb/sdb1, which has a partition file, so disk becomes sdb.
    const QString node = QFileInfo(sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
    if (!node.isEmpty() && QFileInfo::exists(node + QStringLiteral("/partition")))
        disk = QFileInfo(QFileInfo(node).absolutePath()).fileName();

    if (disk.startsWith(QLatin1String("sr")))
        return DriveCdRom;
    if (disk.startsWith(QLatin1String("ram")) || disk.startsWith(QLatin1String("zram")))
        return DriveRamDisk;
    // The removable flag is read for the whole disk. A missing or unreadable file reads as empty
    // and yields Fixed.
    if (readFirstLine(sysRoot + QStringLiteral("/block/") + disk + QStringLiteral("/removable")) == QLatin1String("1"))
        return DriveRemovable;
    return DriveFixed;
}

IVolumes& Volumes()
{
    std::unique_ptr<IVolumes>& volumes = installed();
    // SetVolumes(nullptr) empties the holder, so the next call creates the Linux volumes again.
    if (!volumes)
        volumes = std::make_unique<CLinuxVolumes>();
    return *volumes;
}

void SetVolumes(std::unique_ptr<IVolumes> volumes)
{
    // The previous instance is destroyed here, so references that Volumes returned earlier no
    // longer refer to a live object.
    installed() = std::move(volumes);
}
