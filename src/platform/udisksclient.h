#pragma once

#include <QDBusConnection>
#include <QString>

// The system's disk service (udisks2) on the system bus. It unmounts, formats
// and mounts block devices for an ordinary user once polkit has allowed it,
// asking through the desktop's agent when the rules say so; its refusals come
// back as D-Bus errors whose message is meant for people and is passed on as
// it stands. Every call waits for the answer (run it off the GUI thread), long
// enough for the operator to answer the agent.
class CUdisksClient
{
public:
    struct Reply
    {
        bool ok = false;
        QString value;      // the object path, or the folder mounted at
        QString error;      // the service's own words for a failure
        QString errorName;  // its D-Bus error name
    };

    explicit CUdisksClient(QDBusConnection bus = QDBusConnection::systemBus());

    // True when the service is on the bus or the bus starts it on demand.
    bool IsAvailable() const;
    // The object of the block device device (e.g. /dev/sdb1); a failed reply
    // with no error when the service does not know it.
    Reply FindBlock(const QString& device) const;
    Reply Unmount(const QString& object) const;
    // A new file system of type on the block object, labelled label.
    Reply Format(const QString& object, const QString& type, const QString& label) const;
    // Mounts where the service chooses (the fstab entry, else below /media); value is that folder.
    Reply Mount(const QString& object) const;

private:
    QDBusConnection m_bus;
};
