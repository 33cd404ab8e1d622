/*
 * Gives a file's or a folder's changes a way to disk and moves a file between two folders without
 * following a link to either. Sync opens the path read-only without following a link in its last
 * part and calls fsync on it. Rename checks the four names, opens the base folder and then both
 * folders by descriptor, and calls renameat between them. Both return false on the first failure,
 * with the path and the system's message in *why. Descriptor closes whatever was opened on every
 * return path, early failures included.
 */
#include "platform/filesync.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Builds "what: system message" from the error number passed in. Callers pass errno right after
// the failing call, before anything can change it, and return this function's false directly.
bool Fail(QString* why, const QString& what, int error)
{
    if (why)
        *why = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

// A single name: anything else would leave the base folder.
bool IsSingle(const QByteArray& name)
{
    // "." would name the base folder itself and ".." its parent, so both are refused along with
    // any name that has a slash.
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

class Descriptor
{
public:
    // Takes ownership of fd. A negative value from a failed open is held but never closed.
    explicit Descriptor(int fd) : m_nFd(fd) {}
    ~Descriptor()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    // Copying is deleted so one descriptor is never closed twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_nFd; }

private:
    int m_nFd;
};

} // namespace

bool CFileSync::Sync(const QString& path, QString* why)
{
    // Non-blocking, so that a FIFO in the place of a file cannot hold the open.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // With O_NOFOLLOW, a link in the last part fails here with ELOOP, and that error is reported
    // as it is.
    if (fd.Get() < 0)
        return Fail(why, path, errno);
    if (::fsync(fd.Get()) != 0)
        return Fail(why, path, errno);
    return true;
}

bool CFileSync::Rename(const QString& baseDir, const QString& fromFolder, const QString& fromName, const QString& toFolder,
                       const QString& toName, QString* why)
{
    // All four names are checked before anything is opened, so a bad name fails with EINVAL and
    // touches nothing; toName "a/b" is refused.
    const QByteArray names[4] = {QFile::encodeName(fromFolder), QFile::encodeName(fromName), QFile::encodeName(toFolder),
                                 QFile::encodeName(toName)};
    for (const QByteArray& name : names) {
        if (!IsSingle(name))
            return Fail(why, QFile::decodeName(name), EINVAL);
    }
    const Descriptor base(::open(QFile::encodeName(baseDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.Get() < 0)
        return Fail(why, baseDir, errno);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const Descriptor from(::openat(base.Get(), names[0].constData(), flags));
    if (from.Get() < 0)
        return Fail(why, fromFolder, errno == ELOOP ? ENOTDIR : errno);
    const Descriptor to(::openat(base.Get(), names[2].constData(), flags));
    if (to.Get() < 0)
        return Fail(why, toFolder, errno == ELOOP ? ENOTDIR : errno);
    // Between file systems renameat fails with EXDEV, which is reported under the destination
    // path.
    if (::renameat(from.Get(), names[1].constData(), to.Get(), names[3].constData()) != 0)
        return Fail(why, toFolder + u'/' + toName, errno);
    return true;
}
