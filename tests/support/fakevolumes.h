#pragma once

#include "platform/volumes.h"

#include <QString>
#include <map>

// Drives without disks: each letter has a kind and a size set by the test.
class FakeVolumes : public IVolumes
{
public:
    struct Drive
    {
        DriveType type = DriveFixed;
        quint64 totalBytes = 0;
    };

    std::map<char16_t, Drive> drives;

    void AddDrive(char letter, DriveType type, quint64 megabytes)
    {
        drives[char16_t(letter)] = {type, megabytes << 20};
    }

    QString MountPoint(QChar letter) const override
    {
        return drives.count(letter.unicode()) ? QStringLiteral("/media/") + letter : QString();
    }
    QChar DriveLetter(const QString& mountPoint) const override
    {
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
        if (it == drives.end() || it->second.type == DriveNoRootDir)
            return false;
        space.totalBytes = it->second.totalBytes;
        space.freeBytes = space.availableBytes = it->second.totalBytes / 2;
        return true;
    }
};
