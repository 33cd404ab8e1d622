#include "platform/diskpreparer.h"

#include "platform/processrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

const QString kLabel = QStringLiteral("DVRDATA");
const QStringList kSbinFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
constexpr int kFormatTimeoutMs = 30 * 60 * 1000;

std::unique_ptr<IDiskPreparer>& installed()
{
    static std::unique_ptr<IDiskPreparer> preparer;
    return preparer;
}

bool StatPath(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The block device's node in sysfs; partitions lie below their disk there.
QString SysfsNode(dev_t dev)
{
    return QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev)).arg(minor(dev))).canonicalFilePath();
}

bool SameOrNested(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || a.startsWith(b + u'/') || b.startsWith(a + u'/');
}

QString Canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// Removes path. A link goes itself, never what it points to; a folder is
// entered only on device, so a file system mounted inside stays whole.
void RemoveTree(const std::filesystem::path& path, dev_t device, QStringList& failed)
{
    namespace fs = std::filesystem;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        failed << QString::fromStdString(path.string());
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (st.st_dev != device) {
            failed << QString::fromStdString(path.string());
            return;
        }
        std::error_code ec;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            RemoveTree(it->path(), device, failed);
    }
    std::error_code ec;
    if (!fs::remove(path, ec) || ec)
        failed << QString::fromStdString(path.string());
}

} // namespace

IDiskPreparer::~IDiskPreparer() = default;

CLinuxDiskPreparer::CLinuxDiskPreparer(QString mkfs)
    : m_strMkfs(mkfs.isEmpty() ? CProcessRunner::FindProgram(QStringLiteral("mkfs.ext4"), kSbinFolders) : std::move(mkfs))
{
}

bool CLinuxDiskPreparer::CanFormat() const
{
    return !m_strMkfs.isEmpty() && QFileInfo(m_strMkfs).isExecutable();
}

QStringList CLinuxDiskPreparer::ProtectedFolders(const QString& baseDir)
{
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
    const QString canonical = Canonical(device);
    struct stat devStat {};
    const bool isBlock = StatPath(canonical, devStat) && S_ISBLK(devStat.st_mode);
    const QString devNode = isBlock ? SysfsNode(devStat.st_rdev) : QString();

    for (const QString& folder : ProtectedFolders(baseDir)) {
        struct stat folderStat {};
        if (!StatPath(folder, folderStat))
            continue;
        const QStorageInfo info(folder);
        if (info.isValid() && Canonical(QString::fromLocal8Bit(info.device())) == canonical)
            return QStringLiteral("%1 holds %2.").arg(device, folder);
        if (isBlock && (devStat.st_rdev == folderStat.st_dev || SameOrNested(devNode, SysfsNode(folderStat.st_dev))))
            return QStringLiteral("%1 holds %2.").arg(device, folder);
    }
    return {};
}

QString CLinuxDiskPreparer::Refusal(const QString& mountPoint, const QString& baseDir) const
{
    if (mountPoint.isEmpty() || !QDir::isAbsolutePath(mountPoint))
        return QStringLiteral("The drive has no folder.");
    const QString root = QFileInfo(mountPoint).canonicalFilePath();
    if (root.isEmpty())
        return QStringLiteral("%1 is gone.").arg(mountPoint);
    const QStorageInfo info(root);
    if (!info.isValid() || !info.isReady() || QFileInfo(info.rootPath()).canonicalFilePath() != root)
        return QStringLiteral("Nothing is mounted at %1.").arg(mountPoint);

    struct stat rootStat {};
    if (!StatPath(root, rootStat))
        return QStringLiteral("%1 cannot be read.").arg(mountPoint);
    for (const QString& folder : ProtectedFolders(baseDir)) {
        struct stat folderStat {};
        if (QFileInfo(folder).canonicalFilePath() == root
            || (StatPath(folder, folderStat) && folderStat.st_dev == rootStat.st_dev))
            return QStringLiteral("%1 holds %2.").arg(mountPoint, folder);
    }
    return DeviceRefusal(QString::fromLocal8Bit(info.device()), baseDir);
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::FormatDevice(const QString& device, const QString& baseDir)
{
    if (const QString why = DeviceRefusal(device, baseDir); !why.isEmpty())
        return {false, why};
    if (!QFileInfo::exists(device))
        return {false, QStringLiteral("%1 does not exist.").arg(device)};
    if (!CanFormat())
        return {false, QStringLiteral("mkfs.ext4 is not installed.")};
    // -F: an image file or a whole disk without partitions is meant; mkfs
    // still refuses a mounted device.
    const ProcessResult run =
        CProcessRunner::Run(m_strMkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-L"), kLabel,
                                        QStringLiteral("--"), device},
                            kFormatTimeoutMs);
    return {run.Succeeded(), run.Succeeded() ? QString() : run.Message()};
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::Format(const QString& mountPoint, const QString& baseDir)
{
    if (const QString why = Refusal(mountPoint, baseDir); !why.isEmpty())
        return {false, why};
    const QString root = QFileInfo(mountPoint).canonicalFilePath();
    const QString device = QString::fromLocal8Bit(QStorageInfo(root).device());
    if (!device.startsWith(QLatin1String("/dev/")))
        return {false, QStringLiteral("%1 is not on a local disk.").arg(mountPoint)};

    const ProcessResult unmount =
        CProcessRunner::Run(CProcessRunner::FindProgram(QStringLiteral("umount"), kSbinFolders), {QStringLiteral("--"), root});
    if (!unmount.Succeeded())
        return {false, unmount.Message()};
    Result made = FormatDevice(device, baseDir);
    // Mounted again whatever happened, so the drive letter keeps its folder.
    const ProcessResult mount = CProcessRunner::Run(CProcessRunner::FindProgram(QStringLiteral("mount"), kSbinFolders),
                                                    {QStringLiteral("--"), device, root});
    if (made.ok && !mount.Succeeded())
        made = {false, mount.Message()};
    return made;
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::Empty(const QString& mountPoint, const QString& baseDir)
{
    if (const QString why = Refusal(mountPoint, baseDir); !why.isEmpty())
        return {false, why};
    return EmptyFolder(QFileInfo(mountPoint).canonicalFilePath());
}

CLinuxDiskPreparer::Result CLinuxDiskPreparer::EmptyFolder(const QString& folder)
{
    namespace fs = std::filesystem;
    struct stat rootStat {};
    if (!StatPath(folder, rootStat) || !S_ISDIR(rootStat.st_mode))
        return {false, QStringLiteral("%1 is no folder.").arg(folder)};
    std::error_code ec;
    const fs::path root(QFile::encodeName(folder).toStdString());
    QStringList failed;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        RemoveTree(it->path(), rootStat.st_dev, failed);
    if (ec)
        return {false, QString::fromStdString(ec.message())};
    if (!failed.isEmpty())
        return {false, QStringLiteral("Not removed: %1").arg(failed.join(QStringLiteral(", ")))};
    return {true, {}};
}

IDiskPreparer& DiskPreparer()
{
    std::unique_ptr<IDiskPreparer>& preparer = installed();
    if (!preparer)
        preparer = std::make_unique<CLinuxDiskPreparer>();
    return *preparer;
}

void SetDiskPreparer(std::unique_ptr<IDiskPreparer> preparer)
{
    installed() = std::move(preparer);
}
