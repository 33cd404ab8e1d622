#pragma once

#include <QString>

// What a change that must outlive a kill or a power cut needs beyond
// CSafeFolder: a file's content or a folder's entries written through to the
// disk, and a file moved from one folder of a base folder to another, neither
// folder reached through a symbolic link (as CSafeFolder opens them).
class CFileSync
{
public:
    // path: a file, or a folder after names in it were added, renamed or
    // removed; a link in its last part is not followed.
    static bool Sync(const QString& path, QString* why = nullptr);
    // Renames fromName in fromFolder to toName in toFolder, replacing what
    // toName was (a link there is replaced, not followed); both folders are
    // single names below baseDir, on one file system.
    static bool Rename(const QString& baseDir, const QString& fromFolder, const QString& fromName, const QString& toFolder,
                       const QString& toName, QString* why = nullptr);
};
