/*
 * Serves drive letters from a map the test fills. A known letter mounts at /media/ plus the
 * letter, while an unknown letter has no mount point and reads as DriveNoRootDir. Disk space comes
 * from each drive's sizes.
 */
#pragma once

#include "platform/volumes.h"

#include <QString>
#include <map>
#include <optional>

// Drives without disks: each letter has a kind and a size set by the test;
// half of it is free unless the test says how much.
class FakeVolumes : public IVolumes
{
public:
    struct Drive
    {
        DriveType type = DriveFixed;
        quint64 totalBytes = 0;
        // When empty, half of totalBytes is reported free.
        std::optional<quint64> freeBytes;
    };

    std::map<char16_t, Drive> drives;

    void AddDrive(char letter, DriveType type, quint64 megabytes)
    {
        // Megabytes shift into bytes, e.g. 100 gives 104857600. Adding a letter again replaces it
        // and drops any free size set before.
        drives[char16_t(letter)] = {type, megabytes << 20, {}};
    }
    // Setting space on a letter not yet added creates it as a fixed drive.
    void SetSpace(char letter, quint64 totalBytes, quint64 freeBytes)
    {
        drives[char16_t(letter)].totalBytes = totalBytes;
        drives[char16_t(letter)].freeBytes = freeBytes;
    }

    QString MountPoint(QChar letter) const override
    {
        return drives.count(letter.unicode()) ? QStringLiteral("/media/") + letter : QString();
    }
    QChar DriveLetter(const QString& mountPoint) const override
    {
        // Searches the letters in ascending order; a mount point that matches none gives a null
        // QChar.
        for (const auto& [letter, drive] : drives)
            if (MountPoint(letter) == mountPoint)
                return letter;
        return {};
    }
    QChar AssignLetter(const QString&) override { return {}; }
    DriveType GetDriveType(QChar letter) const override
    {
        const auto it = drives.find(letter.unicode());
        return it == drives.end() ? DriveNoRootDir : it->second.type;
    }
    bool GetDiskSpace(QChar letter, Space& space) const override
    {
        const auto it = drives.find(letter.unicode());
        // A drive added as DriveNoRootDir reports no space, just as an unknown letter does.
        if (it == drives.end() || it->second.type == DriveNoRootDir)
            return false;
        space.totalBytes = it->second.totalBytes;
        // Free and available space are always equal, e.g. a 1000-byte drive with no free size
        // reports 500 of each.
        space.freeBytes = space.availableBytes = it->second.freeBytes.value_or(it->second.totalBytes / 2);
        return true;
    }
};
