#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// One folder of a base folder, held open as itself: the folder and every
// file in it are reached without following a symbolic link, so a link
// planted there cannot lead a read, a replacement or a deletion elsewhere.
// A file is replaced by writing a new one beside it and renaming it over
// the old name, which replaces a link by the file rather than writing
// through it.
class CSafeFolder
{
public:
    enum Result { Ok, NotFound, TooLarge, Failed };

    // folder: one name below baseDir (which may itself be reached through
    // links, as its owner set it up). Not open when folder is a link, is no
    // folder or does not exist.
    CSafeFolder(const QString& baseDir, const QString& folder);
    ~CSafeFolder();
    CSafeFolder(const CSafeFolder&) = delete;
    CSafeFolder& operator=(const CSafeFolder&) = delete;

    bool IsOpen() const { return m_nFd >= 0; }
    // Why the last operation (or the opening) failed.
    QString Error() const { return m_strError; }

    // A regular file's content; NotFound also for a link or anything else
    // that is no regular file, TooLarge beyond maxSize bytes.
    Result Read(const QString& name, qint64 maxSize, QByteArray& data);
    // Replaces (or creates) name with data, keeping an old file's permissions.
    Result Write(const QString& name, QByteArrayView data);
    // Adds data to the end of a regular file, creating it when missing;
    // Failed for a link (dangling or not) or anything else.
    Result Append(const QString& name, QByteArrayView data);
    // Removes a regular file; NotFound for a link or anything else.
    Result Remove(const QString& name);
    // True when name is a regular file (not a link to one).
    bool IsFile(const QString& name) const;
    // The regular files of the folder, sorted by name.
    QStringList Files() const;
    // The temporary files a replacement cut short left behind (".name.xyz",
    // regular files only), sorted by name.
    QStringList Leftovers() const;

private:
    Result Fail(Result result, const QString& what, int error);
    QStringList RegularFiles(bool leftovers) const;

    int m_nFd = -1;
    QString m_strError;
};
