/*
 * Prepares recording drives. Format and Empty first ask Refusal, which compares the mount point
 * and its device with the protected folders. Format then goes through udisks when the service is
 * present, and otherwise, for root only, unmounts, runs mkfs.ext4 through FormatDevice and mounts
 * again. Empty walks the tree through open descriptors (EmptyAt), entering each folder only after
 * checking it is the one that was looked at. One process-wide preparer, made on first use, is
 * handed out by DiskPreparer and replaced by SetDiskPreparer.
 */
#include "platform/diskpreparer.h"

#include "platform/processrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kLabel = QStringLiteral("DVRDATA");
const QStringList kSbinFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
// The timeout passed to Run for mkfs: 30 minutes, 1 800 000 ms.
constexpr int kFormatTimeoutMs = 30 * 60 * 1000;

// A function-local static, so the slot exists from first use; DiskPreparer and SetDiskPreparer
// both go through it.
std::unique_ptr<IDiskPreparer>& installed()
{
    static std::unique_ptr<IDiskPreparer> preparer;
    return preparer;
}

// True only when stat succeeds; stat follows links, so a device given as a link is judged by its
// target.
bool StatPath(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The block device's node in sysfs; partitions lie below their disk there.
QString SysfsNode(dev_t dev)
{
    // Device 8:1 gives /sys/dev/block/8:1, which canonicalFilePath resolves to its real place in
    // the tree; empty when there is no such node.
    return QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev)).arg(minor(dev))).canonicalFilePath();
}

// True when either path is the other or lies below it; the added slash keeps ".../sda1" from
// matching ".../sda10". An empty path never matches, so an unresolved node never ties two devices.
bool SameOrNested(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || a.startsWith(b + u'/') || b.startsWith(a + u'/');
}

// canonicalFilePath is empty for a path that does not exist; the cleaned path then still lets such
// a device compare by name.
QString Canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// Closes a descriptor when it goes out of scope.
class Fd
{
public:
    // Owns the descriptor; -1 means none. Copying is deleted so it is closed exactly once.
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// O_NOFOLLOW makes the open fail on a symbolic link, O_DIRECTORY on anything that is not a folder.
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in the open folder dirFd, without "." and "..".
bool ListNames(int dirFd, std::vector<std::string>& names)
{
    // The listing reads through a duplicate because closedir closes the descriptor fdopendir took;
    // dirFd stays open for the caller's *at calls.
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    ::rewinddir(dir);
    // Duplicates share one offset, so the rewind above starts the listing at the top; errno is
    // cleared because readdir returns null both at the end and on error.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // readdir leaves errno alone at the end, so a nonzero errno means the listing stopped early
    // and names may be missing.
    const bool complete = errno == 0;
    ::closedir(dir);
    return complete;
}

QString Join(const QString& folder, const std::string& name)
{
    // The decoded name serves only for reporting and for the hook; removal always uses the raw
    // bytes.
    const QString decoded = QFile::decodeName(QByteArray::fromStdString(name));
    return folder.isEmpty() ? decoded : folder + u'/' + decoded;
}

// Removes the entries of the open folder dirFd (at rel below the emptied
// one). Each entry is looked at and opened through dirFd, without following
// a link, so a name that is swapped for a link after the look is not opened
// and one swapped after opening leaves us in the folder that was looked at.
void EmptyAt(int dirFd, dev_t device, const QString& rel, const CLinuxDiskPreparer::ListedHook& listed,
             QStringList& failed)
{
    // A failed listing is reported, yet the names read so far are still removed.
    std::vector<std::string> names;
    if (!ListNames(dirFd, names))
        failed << (rel.isEmpty() ? QStringLiteral(".") : rel);
    // Runs after the listing and before any entry of this folder is removed.
    if (listed)
        listed(rel);
    for (const std::string& name : names) {
        const QString path = Join(rel, name);
        struct stat st {};
        // An entry gone since the listing (ENOENT) is no failure; AT_SYMLINK_NOFOLLOW makes a link
        // show as a link, not as its target.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                failed << path;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // Files, links and other non-folders are unlinked directly; a link's target is never
            // touched.
            if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT)
                failed << path;
            continue;
        }
        // A file system mounted inside stays whole.
        if (st.st_dev != device) {
            failed << path;
            continue;
        }
        // Opened relative to dirFd without following links, then compared by device and inode with
        // what fstatat saw; a folder swapped in between fails the check and is left.
        const Fd sub(::openat(dirFd, name.c_str(), kOpenFolder));
        struct stat opened {};
        if (sub.get() < 0 || ::fstat(sub.get(), &opened) != 0 || opened.st_dev != st.st_dev
            || opened.st_ino != st.st_ino) {
            failed << path;
            continue;
        }
        // Contents go first, then the folder itself; anything left inside makes AT_REMOVEDIR fail,
        // and the folder is listed as well.
        EmptyAt(sub.get(), device, path, listed, failed);
        if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
            failed << path;
    }
}

} // namespace

IDiskPreparer::~IDiskPreparer() = default;

// An empty mkfs means searching for mkfs.ext4 in /usr/sbin and /sbin; CanMkfs catches a search
// that found nothing.
CLinuxDiskPreparer::CLinuxDiskPreparer(QString mkfs, CUdisksClient udisks)
    : m_strMkfs(mkfs.isEmpty() ? CProcessRunner::FindProgram(QStringLiteral("mkfs.ext4"), kSbinFolders) : std::move(mkfs)),
      m_udisks(std::move(udisks))
{
}

bool CLinuxDiskPreparer::CanMkfs() const
{
    return !m_strMkfs.isEmpty() && QFileInfo(m_strMkfs).isExecutable();
}

bool CLinuxDiskPreparer::CanFormat() const
{
    // With udisks the service judges the rights; without it only root with an executable mkfs can
    // format.
    return m_udisks.IsAvailable() || (::geteuid() == 0 && CanMkfs());
}

QStringList CLinuxDiskPreparer::ProtectedFolders(const QString& baseDir)
{
    // The base folder, when given, is added after the system folders.
    QStringList folders = {QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/var"),
                           QStringLiteral("/home"), QStringLiteral("/boot")};
    if (!baseDir.isEmpty())
        folders << baseDir;
    return folders;
}

QString CLinuxDiskPreparer::DeviceRefusal(const QString& device, const QString& baseDir) const
{
    if (device.isEmpty())
        return QStringLiteral("No device.");
    // Links such as /dev/disk/by-label names are resolved, so two names of one device compare
    // equal.
    const QString canonical = Canonical(device);
    struct stat devStat {};
    const bool isBlock = StatPath(canonical, devStat) && S_ISBLK(devStat.st_mode);
    // Only a real block device has a sysfs node; an image file is judged by the mount table alone.
    const QString devNode = isBlock ? SysfsNode(devStat.st_rdev) : QString();

    for (const QString& folder : ProtectedFolders(baseDir)) {
        struct stat folderStat {};
        // A protected folder that does not exist on this machine is skipped.
        if (!StatPath(folder, folderStat))
            continue;
        const QStorageInfo info(folder);
        // Refused when the mount table names this device for the folder's file system.
        if (info.isValid() && Canonical(QString::fromLocal8Bit(info.device())) == canonical)
            return QStringLiteral("%1 holds %2.").arg(device, folder);
        // Also refused when the folder's file system is on this device, a partition of it, or the
        // disk it belongs to: formatting /dev/sda is refused when / lies on /dev/sda2.
        if (isBlock && (devStat.st_rdev == folderStat.st_dev || SameOrNested(devNode, SysfsNode(folderStat.st_dev))))
            return QStringLiteral("%1 holds %2.").arg(device, folder);
    }
    return {};
}

QString CLinuxDiskPreparer::Refusal(const QString& mountPoint, const QString& baseDir) const
{
    // An empty or relative mount point is refused before anything is resolved.
    if (mountPoint.isEmpty() || !QDir::isAbsolutePath(mountPoint))
        return QStringLiteral("The drive has no folder.");
    const QString root = QFileInfo(mountPoint).canonicalFilePath();
    if (root.isEmpty())
        return QStringLiteral("%1 is gone.").arg(mountPoint);
    const QStorageInfo info(root);
    // The folder must be the root of a mounted, ready file system; a plain folder inside one fails
    // the rootPath comparison and is refused.
    if (!info.isValid() || !info.isReady() || QFileInfo(info.rootPath()).canonicalFilePath() != root)
        return QStringLiteral("Nothing is mounted at %1.").arg(mountPoint);

    struct stat rootStat {};
    if (!StatPath(root, rootStat))
        return QStringLiteral("%1 cannot be read.").arg(mountPoint);
    for (const QString& folder : ProtectedFolders(baseDir)) {
        struct stat folderStat {};
        // Refused when the mount point is a protected folder or shares its file system, e.g. a
        // mount point at /home.
        if (QFileInfo(folder).canonicalFilePath() == root
            || (StatPath(folder, folderStat) && folderStat.st_dev == rootStat.st_dev))
            return QStringLiteral("%1 holds %2.").arg(mountPoint, folder);
    }
    // Last, the device behind the mount is checked too, which catches another partition of a disk
    // that holds a protected folder.
    return DeviceRefusal(QString::fromLocal8Bit(info.device()), baseDir);
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::FormatDevice(const QString& device, const QString& baseDir)
{
    // FormatDevice is public and also called with a device directly, so the device check runs here
    // as well.
    if (const QString why = DeviceRefusal(device, baseDir); !why.isEmpty())
        return {false, Result::Refused, why, {}};
    // For a path that does not exist, why carries the path itself.
    if (!QFileInfo::exists(device))
        return {false, Result::UnknownDevice, device, {}};
    if (!CanMkfs())
        return {false, Result::NoFormatter, {}, {}};
    // -F: an image file or a whole disk without partitions is meant; mkfs
    // still refuses a mounted device.
    const ProcessResult run =
        CProcessRunner::Run(m_strMkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-L"), kLabel,
                                        QStringLiteral("--"), device},
                            kFormatTimeoutMs);
    // A failed run hands the program's words back as Said.
    if (!run.Succeeded())
        return {false, Result::Said, run.Message(), {}};
    return {true, Result::None, {}, {}};
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::Format(const QString& mountPoint, const QString& baseDir,
                                                      const Progress& progress)
{
    if (const QString why = Refusal(mountPoint, baseDir); !why.isEmpty())
        return {false, Result::Refused, why, {}};
    const QString root = QFileInfo(mountPoint).canonicalFilePath();
    const QString device = QString::fromLocal8Bit(QStorageInfo(root).device());
    // A folder whose device is not under /dev/ cannot be formatted; it can only be emptied.
    if (!device.startsWith(QLatin1String("/dev/")))
        return {false, Result::NotLocal, {}, {}};
    // The service is used whenever it is on the bus, even for root; only its absence leads to the
    // direct path, and then for uid 0 only.
    if (m_udisks.IsAvailable())
        return FormatThroughService(root, device, progress);
    if (::geteuid() != 0)
        return {false, Result::NoFormatter, {}, {}};
    return FormatAsRoot(root, device, baseDir, progress);
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::FormatThroughService(const QString& root, const QString& device,
                                                                    const Progress& progress) const
{
    // A failed lookup with no error text means the service does not know the device; with text,
    // the service's words are returned.
    const CUdisksClient::Reply block = m_udisks.FindBlock(device);
    if (!block.ok) {
        if (block.error.isEmpty())
            return {false, Result::UnknownDevice, device, {}};
        return {false, Result::Said, block.error, {}};
    }
    // progress is called without a check before each step, so it must hold a target.
    progress(Step::Unmounting);
    if (const CUdisksClient::Reply unmounted = m_udisks.Unmount(block.value); !unmounted.ok)
        return {false, Result::Said, unmounted.error, {}};
    progress(Step::Formatting);
    const CUdisksClient::Reply formatted = m_udisks.Format(block.value, QStringLiteral("ext4"), kLabel);
    // Mounted again whatever happened: a refused format leaves the old file system.
    progress(Step::Mounting);
    const CUdisksClient::Reply mounted = m_udisks.Mount(block.value);
    // A failed format still reports where the mount landed, so the caller knows where the old file
    // system is.
    if (!formatted.ok)
        return {false, Result::Said, formatted.error, mounted.value};
    if (!mounted.ok)
        return {false, Result::Said, mounted.error, {}};
    // When the service names no mount point, the old one is assumed.
    return {true, Result::None, {}, mounted.value.isEmpty() ? root : mounted.value};
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::FormatAsRoot(const QString& root, const QString& device,
                                                            const QString& baseDir, const Progress& progress)
{
    progress(Step::Unmounting);
    // Any failure to unmount stops before the device is touched.
    const ProcessResult unmount =
        CProcessRunner::Run(CProcessRunner::FindProgram(QStringLiteral("umount"), kSbinFolders), {QStringLiteral("--"), root});
    if (!unmount.Succeeded())
        return {false, Result::Said, unmount.Message(), {}};
    progress(Step::Formatting);
    // FormatDevice repeats the device refusal and the mkfs checks; its result, good or bad, is
    // then amended by the mount outcome.
    Result made = FormatDevice(device, baseDir);
    // Mounted again whatever happened, so the drive letter keeps its folder.
    progress(Step::Mounting);
    const ProcessResult mount = CProcessRunner::Run(CProcessRunner::FindProgram(QStringLiteral("mount"), kSbinFolders),
                                                    {QStringLiteral("--"), device, root});
    // A successful mount records root even after a failed format; a failed mount overrides only a
    // successful format, so a format error is never hidden by a mount error.
    if (mount.Succeeded())
        made.mountedAt = root;
    else if (made.ok)
        made = {false, Result::Said, mount.Message(), {}};
    return made;
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::Empty(const QString& mountPoint, const QString& baseDir,
                                                     const Progress& progress)
{
    if (const QString why = Refusal(mountPoint, baseDir); !why.isEmpty())
        return {false, Result::Refused, why, {}};
    // Nothing is unmounted: the entries are removed in place through the mount.
    progress(Step::Emptying);
    return EmptyFolder(QFileInfo(mountPoint).canonicalFilePath());
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::EmptyFolder(const QString& folder, const ListedHook& listed)
{
    // O_NOFOLLOW refuses a folder that is itself a link; the device of the opened folder bounds
    // the walk.
    const Fd root(::open(QFile::encodeName(folder).constData(), kOpenFolder));
    struct stat rootStat {};
    if (root.get() < 0 || ::fstat(root.get(), &rootStat) != 0)
        return {false, Result::Said, QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(::strerror(errno))), {}};
    QStringList failed;
    EmptyAt(root.get(), rootStat.st_dev, QString(), listed, failed);
    // The walk never stops at the first failure; every path left behind is named in one
    // comma-joined message.
    if (!failed.isEmpty())
        return {false, Result::Said, QStringLiteral("Not removed: %1").arg(failed.join(QStringLiteral(", "))), {}};
    return {true, Result::None, {}, {}};
}

IDiskPreparer& DiskPreparer()
{
    std::unique_ptr<IDiskPreparer>& preparer = installed();
    // Made on first call, so a test can install its own before any use; after
    // SetDiskPreparer(nullptr) the next call makes a fresh Linux one.
    if (!preparer)
        preparer = std::make_unique<CLinuxDiskPreparer>();
    return *preparer;
}

void SetDiskPreparer(std::unique_ptr<IDiskPreparer> preparer)
{
    // The previous preparer is destroyed here, so a reference taken earlier from DiskPreparer no
    // longer holds.
    installed() = std::move(preparer);
}
