#pragma once

#include "platform/udisksclient.h"

#include <QString>
#include <QStringList>
#include <functional>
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
        enum Failure {
            None,
            Refused,        // why: the reason
            NotLocal,       // the folder has no local block device
            UnknownDevice,  // why: the device the disk service does not know
            NoFormatter,    // no disk service, and no right to format without it
            Said,           // why: the words of the disk service or of the program that failed
        };
        bool ok = false;
        Failure failure = None;
        QString why;
        QString mountedAt;  // after a format: where the file system is mounted now
    };

    // What a preparation is doing; reported from the thread it runs on.
    enum class Step { Unmounting, Formatting, Mounting, Emptying };
    using Progress = std::function<void(Step)>;

    virtual ~IDiskPreparer();

    // False when nothing here can make a file system.
    virtual bool CanFormat() const = 0;
    // Why mountPoint must not be prepared; empty when it may be.
    virtual QString Refusal(const QString& mountPoint, const QString& baseDir) const = 0;
    // Unmounts the file system at mountPoint, makes a new one on its device and mounts it again.
    virtual Result Format(const QString& mountPoint, const QString& baseDir, const Progress& progress) = 0;
    // Removes everything below mountPoint; symbolic links are removed, never followed.
    virtual Result Empty(const QString& mountPoint, const QString& baseDir, const Progress& progress) = 0;
};

// Formats through the disk service (udisks2), so that the operator's own
// rights, granted by polkit, are what counts; only when the service is not on
// the bus does root make the file system itself with mkfs.ext4.
class CLinuxDiskPreparer : public IDiskPreparer
{
public:
    // mkfs: the program that makes the file system; empty to look for mkfs.ext4.
    explicit CLinuxDiskPreparer(QString mkfs = {}, CUdisksClient udisks = CUdisksClient());

    bool CanFormat() const override;
    QString Refusal(const QString& mountPoint, const QString& baseDir) const override;
    Result Format(const QString& mountPoint, const QString& baseDir, const Progress& progress) override;
    Result Empty(const QString& mountPoint, const QString& baseDir, const Progress& progress) override;

    // Makes the file system on device (a block device or an image file),
    // unless the device holds a system folder or the base folder.
    Result FormatDevice(const QString& device, const QString& baseDir);
    // Why device must not be formatted; empty when it may be.
    QString DeviceRefusal(const QString& device, const QString& baseDir) const;

    // Called with each folder (relative to the emptied one, "" for itself)
    // after its entries were listed and before they are removed.
    using ListedHook = std::function<void(const QString& folder)>;

    // Removes everything inside folder, which stays. The walk goes from open
    // folder to open folder, so a folder swapped for a link while it runs
    // is never entered: links are removed, never followed, and nothing on
    // another file system is touched.
    static Result EmptyFolder(const QString& folder, const ListedHook& listed = {});

    // The folders whose devices are never prepared.
    static QStringList ProtectedFolders(const QString& baseDir);

private:
    bool CanMkfs() const;
    Result FormatThroughService(const QString& root, const QString& device, const Progress& progress) const;
    Result FormatAsRoot(const QString& root, const QString& device, const QString& baseDir, const Progress& progress);

    QString m_strMkfs;
    CUdisksClient m_udisks;
};

// The preparer the dialogs use (the Linux one unless a test installed another).
IDiskPreparer& DiskPreparer();
// Replaces it; null restores the Linux one.
void SetDiskPreparer(std::unique_ptr<IDiskPreparer> preparer);
