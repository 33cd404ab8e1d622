#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Makes a drive ready to hold recordings: a local drive gets a fresh ext4
// file system labelled "DVRDATA", a network drive is emptied. Neither ever
// happens to the system: the device holding "/", the base folder or any of
// the system folders is refused before anything runs.
class IDiskPreparer
{
public:
    struct Result
    {
        bool ok = false;
        QString why;  // for a failure
    };

    virtual ~IDiskPreparer();

    // False when nothing here can make a file system.
    virtual bool CanFormat() const = 0;
    // Why mountPoint must not be prepared; empty when it may be.
    virtual QString Refusal(const QString& mountPoint, const QString& baseDir) const = 0;
    // Unmounts the file system at mountPoint, makes a new one on its device and mounts it again.
    virtual Result Format(const QString& mountPoint, const QString& baseDir) = 0;
    // Removes everything below mountPoint; symbolic links are removed, never followed.
    virtual Result Empty(const QString& mountPoint, const QString& baseDir) = 0;
};

class CLinuxDiskPreparer : public IDiskPreparer
{
public:
    // mkfs: the program that makes the file system; empty to look for mkfs.ext4.
    explicit CLinuxDiskPreparer(QString mkfs = {});

    bool CanFormat() const override;
    QString Refusal(const QString& mountPoint, const QString& baseDir) const override;
    Result Format(const QString& mountPoint, const QString& baseDir) override;
    Result Empty(const QString& mountPoint, const QString& baseDir) override;

    // Makes the file system on device (a block device or an image file),
    // unless the device holds a system folder or the base folder.
    Result FormatDevice(const QString& device, const QString& baseDir);
    // Why device must not be formatted; empty when it may be.
    QString DeviceRefusal(const QString& device, const QString& baseDir) const;

    // Removes everything inside folder, which stays; links are removed, never followed.
    static Result EmptyFolder(const QString& folder);

    // The folders whose devices are never prepared.
    static QStringList ProtectedFolders(const QString& baseDir);

private:
    QString m_strMkfs;
};

// The preparer the dialogs use (the Linux one unless a test installed another).
IDiskPreparer& DiskPreparer();
// Replaces it; null restores the Linux one.
void SetDiskPreparer(std::unique_ptr<IDiskPreparer> preparer);
