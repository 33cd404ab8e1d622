/*
 * Tests CLinuxDiskPreparer: formatting a disk image as labelled ext4, refusing the system and base
 * folders and unusable folders before any formatter runs, and emptying a folder tree. The refusal
 * tests pass a small shell script as the formatter; the script only creates a file named ran, so
 * MkfsRan shows whether a refusal came after the formatter had already started. The emptying tests
 * build real trees with links and check that nothing outside the tree is touched, including when
 * folders are swapped for links during the walk through the optional callback, and that a file
 * system mounted inside stops the emptying.
 */
#include "platform/diskpreparer.h"
#include "platform/processrunner.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class DiskPreparerTest : public ::testing::Test
{
protected:
    // Every path the tests use lies inside this temporary folder, so a folder that could not be
    // made would spoil every test.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const QString& rel) const { return dir.filePath(rel); }

    // A stand-in for mkfs.ext4 that only leaves a mark, so a refusal that
    // came too late shows without harm.
    QString MarkingMkfs() const
    {
        const QString script = Path("mkfs");
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        // The path of the mark is quoted so that a temporary folder with spaces still works.
        f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(Path("ran")).toUtf8());
        f.close();
        // Without the owner's execute bit the script could not be run as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return script;
    }
    bool MkfsRan() const { return QFile::exists(Path("ran")); }

    QTemporaryDir dir;
};

TEST_F(DiskPreparerTest, MakesAnExt4FileSystemLabelledForRecording)
{
    CLinuxDiskPreparer preparer;
    if (!preparer.CanFormat())
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    const QString image = Path("disk.img");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 32 << 20 is 33554432 bytes, 32 MiB; resize only sets the length, so no data blocks are
        // written.
        ASSERT_TRUE(f.resize(qint64(32) << 20));  // sparse
    }
    // The image lies in a folder that is neither base nor system folder.
    const IDiskPreparer::Result result = preparer.FormatDevice(image, Path("base/"));
    ASSERT_TRUE(result.ok) << result.why.toStdString();

    // blkid probes the image itself with -p, and FindProgram also looks in the sbin folders, which
    // are often not on a user's PATH.
    const ProcessResult type = CProcessRunner::Run(CProcessRunner::FindProgram("blkid", {"/usr/sbin", "/sbin"}),
                                                   {"-p", "-o", "value", "-s", "TYPE", image});
    EXPECT_EQ(type.output.trimmed(), "ext4");
    const ProcessResult label = CProcessRunner::Run(CProcessRunner::FindProgram("e2label", {"/usr/sbin", "/sbin"}),
                                                    {image});
    EXPECT_EQ(label.output.trimmed(), "DVRDATA");
}

// Each folder is checked three ways: by folder, by the device QStorageInfo reports behind it, and
// by a full FormatDevice call on that device. The temporary folder counts because it holds the
// base folder. With the marking script, a refusal that came too late leaves only a mark.
TEST_F(DiskPreparerTest, RefusesTheSystemAndTheBaseFolderBeforeRunningAnything)
{
    CLinuxDiskPreparer preparer(MarkingMkfs());
    ASSERT_TRUE(preparer.CanFormat());
    const QString base = Path("base/");
    QDir().mkpath(base);

    for (const QString& folder : {QStringLiteral("/"), QStringLiteral("/usr"), base, dir.path()}) {
        EXPECT_FALSE(preparer.Refusal(folder, base).isEmpty()) << folder.toStdString();
        const QString device = QString::fromLocal8Bit(QStorageInfo(folder).device());
        EXPECT_FALSE(preparer.DeviceRefusal(device, base).isEmpty()) << device.toStdString();
        const IDiskPreparer::Result made = preparer.FormatDevice(device, base);
        EXPECT_FALSE(made.ok);
        EXPECT_FALSE(made.why.isEmpty());
    }
    EXPECT_FALSE(MkfsRan());
}

TEST_F(DiskPreparerTest, RefusesFoldersThatAreGoneOrNoMountPoint)
{
    CLinuxDiskPreparer preparer(MarkingMkfs());
    // The last entry is a base folder that exists but is not a mount point; it is made again on
    // each pass, and an empty base is passed so that only the folder itself is judged.
    for (const QString& folder : {Path("gone"), QString(), QStringLiteral("relative/folder"), Path("base")}) {
        QDir().mkpath(Path("base"));
        EXPECT_FALSE(preparer.Refusal(folder, QString()).isEmpty()) << folder.toStdString();
    }
    EXPECT_FALSE(MkfsRan());
}

// The tree holds a link to a folder outside, a link to a folder inside that outside folder, and a
// link to a file there. The emptying must remove the links themselves and leave the tree folder
// present and empty, with the outside file kept.
TEST_F(DiskPreparerTest, EmptyingRemovesLinksWithoutFollowingThem)
{
    namespace fs = std::filesystem;
    const fs::path tree = Path("share").toStdString();
    const fs::path outside = Path("outside").toStdString();
    fs::create_directories(tree / "rec" / "day");
    fs::create_directories(outside / "kept");
    for (const fs::path& file : {tree / "top.dat", tree / "rec" / "day" / "cam1.dat", outside / "kept" / "file"}) {
        QFile f(QString::fromStdString(file.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    fs::create_directory_symlink(outside, tree / "link");
    fs::create_directory_symlink(outside / "kept", tree / "rec" / "inner");
    fs::create_symlink(outside / "kept" / "file", tree / "rec" / "filelink");

    const IDiskPreparer::Result result = CLinuxDiskPreparer::EmptyFolder(QString::fromStdString(tree.string()));
    ASSERT_TRUE(result.ok) << result.why.toStdString();

    EXPECT_TRUE(fs::is_directory(tree));
    EXPECT_TRUE(fs::is_empty(tree));
    EXPECT_TRUE(fs::exists(outside / "kept" / "file"));
}

TEST_F(DiskPreparerTest, EmptyingNeverEntersAFolderSwappedForALinkMeanwhile)
{
    namespace fs = std::filesystem;
    // Whoever controls the share swaps a folder for a link to an outside
    // folder after the walker has listed the folder holding it.
    struct Case { const char* listed; const char* swapped; };
    // An empty listed name stands for the top of the tree; the callback is expected to get folder
    // names relative to the tree, as its comparison with listed shows.
    const Case cases[] = {{"", "rec"}, {"rec", "rec/day"}};
    for (const Case& c : cases) {
        const fs::path tree = Path("share").toStdString();
        const fs::path outside = Path("outside").toStdString();
        // Each case starts from scratch, because the previous case left a link in the tree and the
        // moved folder in away.
        fs::remove_all(tree);
        fs::remove_all(outside);
        fs::remove_all(Path("away").toStdString());
        fs::create_directories(tree / "rec" / "day");
        fs::create_directories(outside);
        for (const fs::path& file : {tree / "rec" / "day" / "cam1.dat", outside / "precious"}) {
            QFile f(QString::fromStdString(file.string()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        int swaps = 0;
        const auto swap = [&](const QString& folder) {
            if (folder != QLatin1String(c.listed))
                return;
            // The real folder is moved aside before the link takes its name, so the walker meets a
            // link where it listed a folder.
            fs::rename(tree / c.swapped, Path("away").toStdString());
            fs::create_directory_symlink(outside, tree / c.swapped);
            ++swaps;
        };

        const IDiskPreparer::Result result = CLinuxDiskPreparer::EmptyFolder(QString::fromStdString(tree.string()), swap);
        EXPECT_TRUE(result.ok) << c.swapped << ": " << result.why.toStdString();
        // Exactly one swap shows the callback ran for the listed folder; the outside file must
        // survive, and the link left in the tree must itself be removed.
        EXPECT_EQ(swaps, 1) << c.swapped;
        EXPECT_TRUE(fs::exists(outside / "precious")) << c.swapped;
        EXPECT_TRUE(fs::is_empty(tree)) << c.swapped;
    }
}

TEST_F(DiskPreparerTest, EmptyingLeavesAFileSystemMountedInsideWhole)
{
    namespace fs = std::filesystem;
    const fs::path tree = Path("share").toStdString();
    fs::create_directories(tree / "nested");
    const QString nested = QString::fromStdString((tree / "nested").string());
    const QString mount = CProcessRunner::FindProgram("mount", {"/usr/bin", "/bin"});
    // Mounting needs privileges, so the test skips instead of failing when the mount command does
    // not succeed.
    if (!CProcessRunner::Run(mount, {"-t", "tmpfs", "none", nested}).Succeeded())
        GTEST_SKIP() << "no right to mount";
    // The guard is made only after the mount succeeded, and it unmounts even when an assertion
    // below ends the test early.
    const auto unmount = qScopeGuard([&] {
        CProcessRunner::Run(CProcessRunner::FindProgram("umount", {"/usr/bin", "/bin"}), {nested});
    });
    {
        QFile f(nested + "/recording");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The emptying must report failure and leave the file on the mounted file system in place.
    const IDiskPreparer::Result result = CLinuxDiskPreparer::EmptyFolder(QString::fromStdString(tree.string()));
    EXPECT_FALSE(result.ok) << "the mounted folder cannot go";
    EXPECT_TRUE(QFile::exists(nested + "/recording"));
}

} // namespace
