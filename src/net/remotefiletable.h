#pragma once

#include "net/remoteprotocol.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The files a recorder exchanges with the setup library, and the only ones:
// folder and file names that arrive over the network are matched without
// regard to case against this table and replaced by their one spelling on
// disk, so no name can reach outside the folders below.
//
//   folder       file                  get  put  delete
//   config       config.dat            yes  yes
//   config       User.dat              yes  yes
//   config       Schedule.dat          yes  yes
//   Specialday   YYYY-MM-DD.ss         yes  yes  yes
//   Specialday   Special.lst           yes
//   LOG          YYYYMMDD.log          yes       yes
//   LOG          Log.lst               yes
//
// Both sides store a received file only after checking it (a database must
// pass the store's check of received files, fixed-size files must have their
// size), and then replace the old file atomically: a failed check or a crash
// leaves the old file as it was. Files are read, replaced and removed without
// following symbolic links, and not at all in a folder that is one.
class CRemoteFileTable
{
public:
    enum Operation { Get, Put, Delete };
    enum Kind { SettingsDatabase, UserDatabase, Schedule, SpecialDay, SpecialDayList, DayLog, LogList };

    struct Entry
    {
        QString folder;  // spelling on disk
        QString file;
        Kind kind;
    };

    static constexpr qint64 kScheduleSize = 10752;   // 7 days x 64 cameras x 24 hours
    static constexpr qint64 kSpecialDaySize = 1536;  // 64 cameras x 24 hours
    // Received databases being checked at once in one folder, each in a
    // temporary folder of its own (".incoming-*") beside the database.
    static constexpr int kMaxIncoming = 4;

    // The table's entry for a name as it arrived; none when the name is not in
    // the table, is not plain (separators, "..", drives, absolute paths) or
    // the operation is not allowed on it.
    static std::optional<Entry> Resolve(const QString& folder, const QString& file, Operation op);

    // baseDir ends with '/'.
    static QString Path(const QString& baseDir, const Entry& entry);

    // Checks data and makes it the entry's file below baseDir.
    static CRemoteProtocol::StatusCode Store(const QString& baseDir, const Entry& entry, QByteArrayView data,
                                             QString* why = nullptr);
    // Checks data as Store does and writes it as name into folder (a single
    // name below baseDir, such as a staging folder), where it is in force
    // nowhere; a database written there is ready to be adopted as the entry's
    // file. A file that fails its check is not left there.
    static CRemoteProtocol::StatusCode StoreAside(const QString& baseDir, const QString& folder, const QString& name,
                                                  const Entry& entry, QByteArrayView data, QString* why = nullptr);
    // The entry's file as it is to be sent. A database is sent as a snapshot
    // of its committed state in one self-contained file, never as the bare
    // main file while a write-ahead log holds part of it.
    static CRemoteProtocol::StatusCode Load(const QString& baseDir, const Entry& entry, QByteArray& data,
                                            QString* why = nullptr);
    static CRemoteProtocol::StatusCode Remove(const QString& baseDir, const Entry& entry, QString* why = nullptr);

    // Rewrites a list file ("Special.lst" or "Log.lst") from the files of its folder.
    static bool RefreshList(const QString& baseDir, Kind list);
    // Removes every check folder below baseDir, as left by a process that
    // ended in the middle of a check; for a recorder starting up.
    static void RemoveIncoming(const QString& baseDir);
};
