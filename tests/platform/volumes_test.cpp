/*
 * Tests CLinuxVolumes, which maps drive letters to Linux folders. C maps to root. Other letters
 * come from a DRIVES table in system-scope QSettings under the organisation and application names
 * given to the constructor. New folders take free letters from D upward. Drive type and space come
 * from the file system mounted at a letter's folder. VolumesTest writes the table directly through
 * SetTable. ClassifyTest builds a kernel-like block-device tree in a temporary folder and checks
 * the static Classify against pairs of file-system type and device.
 */
#include "corefixture.h"

#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace {

class VolumesTest : public CoreFixture
{
protected:
    // These names must match those SetTable writes under, or the object would read another table.
    CLinuxVolumes volumes{QStringLiteral("RARADOV"), QStringLiteral("CONFIG")};

    void SetTable(const QString& letter, const QString& value)
    {
        // Each key is "DRIVES/" plus the letter, for example DRIVES/E.
        QSettings s(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("RARADOV"), QStringLiteral("CONFIG"));
        s.setValue(QStringLiteral("DRIVES/") + letter, value);
    }
};

TEST_F(VolumesTest, RootIsDriveC)
{
    EXPECT_EQ(volumes.MountPoint(u'C'), QStringLiteral("/"));
    // Letters are matched without regard to case.
    EXPECT_EQ(volumes.MountPoint(u'c'), QStringLiteral("/"));
    EXPECT_EQ(volumes.DriveLetter(QStringLiteral("/")), QChar(u'C'));
    EXPECT_NE(volumes.GetDriveType(u'C'), IVolumes::DriveNoRootDir);

    IVolumes::Space space;
    ASSERT_TRUE(volumes.GetDiskSpace(u'C', space));
    EXPECT_EQ(space.totalBytes, quint64(QStorageInfo::root().bytesTotal()));
    // The expected order is available ≤ free ≤ total.
    EXPECT_LE(space.availableBytes, space.freeBytes);
    EXPECT_LE(space.freeBytes, space.totalBytes);
}

TEST_F(VolumesTest, LettersComeFromTheRegistryTable)
{
    // The trailing slash is expected to be dropped when the letter is read.
    SetTable(QStringLiteral("E"), QStringLiteral("/media/data2/"));
    SetTable(QStringLiteral("F"), QStringLiteral("relative/path"));
    EXPECT_EQ(volumes.MountPoint(u'E'), QStringLiteral("/media/data2"));
    EXPECT_EQ(volumes.DriveLetter(QStringLiteral("/media/data2")), QChar(u'E'));
    EXPECT_TRUE(volumes.MountPoint(u'D').isEmpty());
    EXPECT_TRUE(volumes.MountPoint(u'F').isEmpty()) << "only absolute paths count";
    // Only letters name drives; a digit gives nothing.
    EXPECT_TRUE(volumes.MountPoint(u'1').isEmpty());
    EXPECT_TRUE(volumes.DriveLetter(QStringLiteral("/media/other")).isNull());
}

TEST_F(VolumesTest, NewVolumesTakeTheNextFreeLetterFromD)
{
    // With E taken, the first new folder gets D and the second skips E to F.
    SetTable(QStringLiteral("E"), QStringLiteral("/media/e"));
    EXPECT_EQ(volumes.AssignLetter(QStringLiteral("/media/first")), QChar(u'D'));
    EXPECT_EQ(volumes.AssignLetter(QStringLiteral("/media/second")), QChar(u'F'));
    // The same folder with a trailing slash is recognised and keeps D.
    EXPECT_EQ(volumes.AssignLetter(QStringLiteral("/media/first/")), QChar(u'D')) << "a known volume keeps its letter";
    EXPECT_EQ(volumes.AssignLetter(QStringLiteral("/")), QChar(u'C'));
    EXPECT_TRUE(volumes.AssignLetter(QStringLiteral("not/absolute")).isNull());

    // A fresh object reads what was written.
    CLinuxVolumes again;
    // A default-constructed object reads the same table, so the letters persist.
    EXPECT_EQ(again.MountPoint(u'F'), QStringLiteral("/media/second"));

    // G to Z are 20 letters; together with D, E and F every letter from D to Z is then in use.
    for (char c = 'G'; c <= 'Z'; ++c)
        ASSERT_FALSE(volumes.AssignLetter(QStringLiteral("/media/v%1").arg(c)).isNull());
    // With no free letter left, the result is a null QChar.
    EXPECT_TRUE(volumes.AssignLetter(QStringLiteral("/media/one-too-many")).isNull());
}

TEST_F(VolumesTest, FolderThatIsNotMountedIsNoDrive)
{
    // A plain folder lies on another file system: counting it would count that one twice.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Any absolute path gets a letter, mounted or not.
    const QChar letter = volumes.AssignLetter(folder.path());
    ASSERT_FALSE(letter.isNull());
    // The check below only holds when the folder is not itself a mount point.
    if (QStorageInfo(folder.path()).rootPath() == folder.path())
        GTEST_SKIP() << "the temporary folder is a mount point here";
    EXPECT_EQ(volumes.GetDriveType(letter), IVolumes::DriveNoRootDir);
    IVolumes::Space space;
    EXPECT_FALSE(volumes.GetDiskSpace(letter, space));

    // A path that does not exist still gets a letter, but no drive type.
    const QChar missing = volumes.AssignLetter(folder.path() + QStringLiteral("/gone"));
    EXPECT_EQ(volumes.GetDriveType(missing), IVolumes::DriveNoRootDir);
    // Q was never assigned.
    EXPECT_EQ(volumes.GetDriveType(u'Q'), IVolumes::DriveNoRootDir);
}

TEST_F(VolumesTest, MountedRamDiskIsFound)
{
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    // The test needs /dev/shm to be its own tmpfs mount, not a folder on another file system.
    if (!shm.isValid() || shm.rootPath() != QLatin1String("/dev/shm") || shm.fileSystemType() != "tmpfs")
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    const QChar letter = volumes.AssignLetter(QStringLiteral("/dev/shm"));
    EXPECT_EQ(volumes.GetDriveType(letter), IVolumes::DriveRamDisk);
    IVolumes::Space space;
    EXPECT_TRUE(volumes.GetDiskSpace(letter, space));
}

// A block-device tree laid out as the kernel's: class/block/<name> links to
// the device folder, partitions sit inside their disk's folder.
class ClassifyTest : public ::testing::Test
{
protected:
    // sda and nvme0n1 are fixed, sdb and sr0 removable; sr0 has no partition.
    void SetUp() override
    {
        ASSERT_TRUE(sys.isValid());
        AddDisk(QStringLiteral("sda"), false, {QStringLiteral("sda1")});
        AddDisk(QStringLiteral("sdb"), true, {QStringLiteral("sdb1")});
        AddDisk(QStringLiteral("sr0"), true, {});
        AddDisk(QStringLiteral("nvme0n1"), false, {QStringLiteral("nvme0n1p2")});
    }

    void AddDisk(const QString& disk, bool removable, const QStringList& partitions)
    {
        QDir root(sys.path());
        // The device folder of the disk, which partitions sit inside.
        const QString devices = QStringLiteral("devices/pci0/") + disk;
        root.mkpath(devices);
        root.mkpath(QStringLiteral("class/block"));
        root.mkpath(QStringLiteral("block/") + disk);
        // block/<disk>/removable holds the disk's removable flag as "1" or "0".
        Write(QStringLiteral("block/") + disk + QStringLiteral("/removable"), removable ? "1\n" : "0\n");
        // class/block/<disk> is a symlink to the device folder, as in the kernel tree.
        QFile::link(sys.filePath(devices), sys.filePath(QStringLiteral("class/block/") + disk));
        for (const QString& part : partitions) {
            root.mkpath(devices + u'/' + part);
            // A partition is marked by a "partition" file in its own folder inside the disk's.
            Write(devices + u'/' + part + QStringLiteral("/partition"), "1\n");
            QFile::link(sys.filePath(devices + u'/' + part), sys.filePath(QStringLiteral("class/block/") + part));
        }
    }

    void Write(const QString& rel, const QByteArray& data)
    {
        QFile f(sys.filePath(rel));
        // The ASSERT returns only from Write, not from the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    QTemporaryDir sys;
};

TEST_F(ClassifyTest, KindOfDrive)
{
    struct Case
    {
        const char* fsType;
        const char* device;
        IVolumes::DriveType expected;
    };
    // The cases show the device can decide the kind (sr0 with ext4 is a CD, /dev/ram0 a RAM disk)
    // and so can the file system (udf on sdb1 is a CD). unknown9 has no entry in the tree and
    // counts as fixed; empty strings give unknown.
    const Case cases[] = {
        {"ext4", "/dev/sda1", IVolumes::DriveFixed},
        {"ext4", "/dev/nvme0n1p2", IVolumes::DriveFixed},
        {"vfat", "/dev/sdb1", IVolumes::DriveRemovable},
        {"ext4", "/dev/sdb", IVolumes::DriveRemovable},
        {"iso9660", "/dev/sr0", IVolumes::DriveCdRom},
        {"udf", "/dev/sdb1", IVolumes::DriveCdRom},
        {"ext4", "/dev/sr0", IVolumes::DriveCdRom},
        {"nfs4", "server:/export", IVolumes::DriveRemote},
        {"cifs", "//server/share", IVolumes::DriveRemote},
        {"fuse.sshfs", "user@host:", IVolumes::DriveRemote},
        {"tmpfs", "tmpfs", IVolumes::DriveRamDisk},
        {"ext2", "/dev/ram0", IVolumes::DriveRamDisk},
        {"overlay", "overlay", IVolumes::DriveFixed},
        {"ext4", "/dev/unknown9", IVolumes::DriveFixed},
        {"", "", IVolumes::DriveUnknown},
    };
    for (const Case& c : cases) {
        // The temporary tree is passed as the root that Classify looks up devices in.
        EXPECT_EQ(CLinuxVolumes::Classify(QString::fromLatin1(c.fsType), QString::fromLatin1(c.device), sys.path()),
                  c.expected)
            << c.fsType << " on " << c.device;
    }
}

} // namespace
