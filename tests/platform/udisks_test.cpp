#include "udisksbus.h"

#include "platform/diskpreparer.h"
#include "platform/udisksclient.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Step = IDiskPreparer::Step;
using Result = IDiskPreparer::Result;

// The real disk service and polkit on a private bus, with a loop device over
// an image in the build folder; "nobody" is the ordinary user polkit lets in.
class UdisksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        switch (bus.Start(why)) {
        case UdisksBus::Outcome::Running: break;
        case UdisksBus::Outcome::Missing: GTEST_SKIP() << why.toStdString();
        case UdisksBus::Outcome::Broken: FAIL() << why.toStdString();
        }
    }

    static QString Folder()
    {
        return QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("udisks-%1").arg(::getpid()));
    }
    QString BaseDir() const { return Folder() + QStringLiteral("/base"); }

    // The preparer run as user in a process of its own; its printed answer by name.
    QMap<QString, QString> FormatAs(const QString& user) const
    {
        const UdisksBus::Run run =
            UdisksBus::RunAs(user, QStringLiteral(DVR_UDISKS_CALL), {bus.Address(), bus.MountPoint(), BaseDir()});
        EXPECT_TRUE(run.ran && run.exitCode == 0) << run.error.toStdString();
        QMap<QString, QString> answer;
        for (const QString& line : QString::fromUtf8(run.output).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            if (colon > 0)
                answer.insert(line.left(colon), line.mid(colon + 2));
        }
        return answer;
    }

    UdisksBus bus{Folder(), QStringLiteral("nobody")};
};

TEST_F(UdisksTest, RootFormatsThroughTheServiceAndTheLabelIsRead)
{
    CLinuxDiskPreparer preparer({}, CUdisksClient(bus.Connection()));
    ASSERT_TRUE(preparer.CanFormat());
    QList<Step> steps;
    const auto progress = [&steps](Step step) { steps << step; };

    // The system is refused before the service is asked anything.
    const Result refused = preparer.Format(QStringLiteral("/"), BaseDir(), progress);
    EXPECT_EQ(refused.failure, Result::Refused);
    EXPECT_TRUE(steps.isEmpty());

    const Result result = preparer.Format(bus.MountPoint(), BaseDir(), progress);
    ASSERT_TRUE(result.ok) << result.why.toStdString();
    EXPECT_EQ(steps, QList<Step>({Step::Unmounting, Step::Formatting, Step::Mounting}));
    EXPECT_EQ(bus.Label(), "DVRDATA");
    // The service mounts it where it chooses, and that is what the answer says.
    EXPECT_EQ(bus.MountedAt(), QStringList{result.mountedAt});
    EXPECT_EQ(result.mountedAt, "/media/root/DVRDATA");
}

TEST_F(UdisksTest, AnOrdinaryUserFormatsWhenPolkitAllowsIt)
{
    const QMap<QString, QString> answer = FormatAs(QStringLiteral("nobody"));
    ASSERT_EQ(answer.value("ok"), "1") << answer.value("why").toStdString();
    EXPECT_EQ(answer.value("steps"), "Unmounting,Formatting,Mounting");
    EXPECT_EQ(bus.Label(), "DVRDATA");
    EXPECT_EQ(answer.value("mountedAt"), "/media/nobody/DVRDATA");
    EXPECT_EQ(bus.MountedAt(), QStringList{"/media/nobody/DVRDATA"});
}

TEST_F(UdisksTest, RefusalsComeBackInTheServicesOwnWords)
{
    // polkit lets "daemon" do nothing here: the first step is refused and the drive stays as it was.
    const QMap<QString, QString> answer = FormatAs(QStringLiteral("daemon"));
    EXPECT_EQ(answer.value("ok"), "0");
    EXPECT_EQ(answer.value("failure").toInt(), int(Result::Said));
    EXPECT_EQ(answer.value("why"), "Not authorized to perform operation");
    EXPECT_EQ(answer.value("steps"), "Unmounting");
    EXPECT_EQ(bus.Label(), "OLD");
    EXPECT_EQ(bus.MountedAt(), QStringList{bus.MountPoint()});

    // A device the service does not know, and an object it does not have.
    const CUdisksClient udisks(bus.Connection());
    const CUdisksClient::Reply unknown = udisks.FindBlock(QStringLiteral("/dev/dvr-no-such-disk"));
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.error.isEmpty());
    const CUdisksClient::Reply gone = udisks.Unmount(QStringLiteral("/org/freedesktop/UDisks2/block_devices/dvrnone"));
    EXPECT_FALSE(gone.ok);
    EXPECT_FALSE(gone.error.isEmpty());
    EXPECT_FALSE(gone.errorName.isEmpty());
}

} // namespace
