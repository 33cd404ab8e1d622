#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <memory>

// Drive letters over mount points. The recorder's settings and pages speak of
// drives A: to Z:; here C: is the root file system and every other letter is
// a mount point recorded in the shared registry (section "DRIVES", entry =
// letter, value = mount point), so the recorder application and this library
// agree on what "E:" is.
class IVolumes
{
public:
    // Numbered as the settings and pages know them.
    enum DriveType : int {
        DriveUnknown = 0,
        DriveNoRootDir = 1,  // no such drive, or nothing mounted there
        DriveRemovable = 2,
        DriveFixed = 3,
        DriveRemote = 4,
        DriveCdRom = 5,
        DriveRamDisk = 6,
    };

    struct Space
    {
        quint64 totalBytes = 0;
        quint64 freeBytes = 0;       // free on the file system
        quint64 availableBytes = 0;  // free for an ordinary user
    };

    virtual ~IVolumes();

    // The folder behind letter ('A' to 'Z', either case); empty when the letter has none.
    virtual QString MountPoint(QChar letter) const = 0;
    // The letter of mountPoint; a null QChar when it has none.
    virtual QChar DriveLetter(const QString& mountPoint) const = 0;
    // Gives mountPoint the first free letter from D: on (an existing letter is
    // kept); a null QChar when every letter is taken or the table cannot be written.
    virtual QChar AssignLetter(const QString& mountPoint) = 0;
    virtual DriveType GetDriveType(QChar letter) const = 0;
    // False when the drive has no mounted file system to ask.
    virtual bool GetDiskSpace(QChar letter, Space& space) const = 0;
};

// The Linux volumes: the letter table in the registry, the kind of drive from
// the file system type and /sys/block, sizes from statvfs.
class CLinuxVolumes : public IVolumes
{
public:
    // companyKey/applicationKey: where the shared registry lives (the
    // application's registry helper uses the same pair). sysRoot: the sysfs mount.
    explicit CLinuxVolumes(QString companyKey = QStringLiteral("RARADOV"),
                           QString applicationKey = QStringLiteral("CONFIG"),
                           QString sysRoot = QStringLiteral("/sys"));

    QString MountPoint(QChar letter) const override;
    QChar DriveLetter(const QString& mountPoint) const override;
    QChar AssignLetter(const QString& mountPoint) override;
    DriveType GetDriveType(QChar letter) const override;
    bool GetDiskSpace(QChar letter, Space& space) const override;

    // The kind of a mounted file system of type fsType on device (as the mount
    // table names it), using the block-device tree below sysRoot.
    static DriveType Classify(const QString& fsType, const QString& device, const QString& sysRoot);

private:
    // The mount point of letter when something is mounted right there.
    QString MountedRoot(QChar letter) const;

    QString m_strCompany;
    QString m_strApplication;
    QString m_strSysRoot;
};

// The volumes the pages use (the Linux ones unless a test installed others).
IVolumes& Volumes();
// Replaces them; null restores the Linux ones.
void SetVolumes(std::unique_ptr<IVolumes> volumes);
