/*
 * Holds one subfolder open by descriptor and does every file operation relative to it with the
 * openat family of calls and O_NOFOLLOW, so each name is resolved inside that folder and never
 * through a symbolic link. The constructor opens the base folder only long enough to open the
 * single-component leaf beneath it. Every later call first checks m_nFd and IsSingle and records
 * its message in m_strError through Fail. Write goes through a randomly named hidden temporary
 * file that is synced and then renamed over the target, and Leftovers finds such temporaries by
 * their name pattern.
 */
#include "platform/safefolder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Name(const QString& name)
{
    // Converts the name to the byte form the system calls take, using Qt's file-name encoding,
    // which RegularFiles reverses with decodeName.
    return QFile::encodeName(name);
}

// A name of a single component; anything else would leave the folder.
bool IsSingle(const QByteArray& name)
{
    // Rejecting any slash also rejects absolute paths. "." and ".." are the only single components
    // that name the folder itself or its parent.
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

// The name Write gives the new file before renaming it over the old one.
QByteArray TemporaryName(const QByteArray& leaf)
{
    // Example: leaf "log.txt" gives ".log.txt." followed by a random 64-bit value in base 36. That
    // value has at most 13 digits, since 36^13 exceeds 2^64, and this is the shape IsTemporaryName
    // matches.
    return '.' + leaf + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

bool IsTemporaryName(const QString& name)
{
    // Matches a dot, a character other than a dot, anything, then a dot and 1 to 13 lower-case
    // base-36 digits. An ordinary hidden file of that shape also matches.
    static const QRegularExpression form(QStringLiteral("\\A\\.[^.].*\\.[0-9a-z]{1,13}\\z"));
    return form.match(name).hasMatch();
}

} // namespace

CSafeFolder::CSafeFolder(const QString& baseDir, const QString& folder)
{
    const QByteArray leaf = Name(folder);
    // baseDir is opened following links, unlike the leaf. This descriptor is needed only for the
    // openat below and is closed on every path after this point.
    const int base = ::open(Name(baseDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) {
        Fail(Failed, baseDir, errno);
        return;
    }
    if (!IsSingle(leaf)) {
        m_strError = QStringLiteral("%1 is no single folder name").arg(folder);
    } else {
        m_nFd = ::openat(base, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // With O_NOFOLLOW, ELOOP means the leaf is a symbolic link. It is reported as ENOTDIR, so
        // the message says the name is no folder.
        if (m_nFd < 0)
            Fail(Failed, folder, errno == ELOOP ? ENOTDIR : errno);
    }
    ::close(base);
}

CSafeFolder::~CSafeFolder()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

CSafeFolder::Result CSafeFolder::Fail(Result result, const QString& what, int error)
{
    // Only failures set the message, and a later success does not clear it. The result is passed
    // through so callers can write "return Fail(...)".
    m_strError = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
    return result;
}

CSafeFolder::Result CSafeFolder::Read(const QString& name, qint64 maxSize, QByteArray& data)
{
    const QByteArray leaf = Name(name);
    if (m_nFd < 0 || !IsSingle(leaf))
        return Fail(Failed, name, EINVAL);
    // Non-blocking, so that a FIFO left in the folder cannot hold the read.
    const int fd = ::openat(m_nFd, leaf.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno == ENOENT || errno == ELOOP ? NotFound : Failed, name, errno);
    struct stat st {};
    Result result = Ok;
    if (::fstat(fd, &st) != 0) {
        result = Fail(Failed, name, errno);
    } else if (!S_ISREG(st.st_mode)) {
        // A FIFO, device or folder that was opened without blocking ends up here and counts as
        // NotFound.
        result = Fail(NotFound, name, EINVAL);
    } else if (st.st_size > maxSize) {
        result = Fail(TooLarge, name, EFBIG);
    } else {
        // The buffer is sized from fstat. A file that shrinks afterwards ends the loop early, and
        // a file that grows is read only up to the stat size.
        QByteArray content(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < content.size()) {
            const ssize_t n = ::read(fd, content.data() + done, size_t(content.size() - done));
            // EINTR retries the read. Any other error, or end of file, stops the loop, and the
            // shortfall check below reports it as Failed with EIO.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // data is assigned only on full success, so the caller's buffer is untouched on every
        // failure.
        if (done != content.size())
            result = Fail(Failed, name, EIO);
        else
            data = std::move(content);
    }
    ::close(fd);
    return result;
}

CSafeFolder::Result CSafeFolder::Write(const QString& name, QByteArrayView data)
{
    const QByteArray leaf = Name(name);
    if (m_nFd < 0 || !IsSingle(leaf))
        return Fail(Failed, name, EINVAL);
    struct stat old {};
    // The old mode is kept only when the name is a regular file now. A link or a missing name
    // leaves the new file with 0666 less the umask.
    const bool keepMode = ::fstatat(m_nFd, leaf.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    QByteArray temporary;
    int fd = -1;
    // Up to 8 random names are tried. Only EEXIST moves on to another name; any other open error
    // ends the loop and is reported.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = TemporaryName(leaf);
        fd = ::openat(m_nFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Fail(Failed, name, errno);
    // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file-type bits
    // of st_mode.
    bool ok = !keepMode || ::fchmod(fd, old.st_mode & 07777) == 0;
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 ends the loop as a failure instead of retrying.
        ok = n > 0;
        done += ok ? n : 0;
    }
    // The fsync puts the content on disk before the rename gives it the name. writeError takes
    // errno before close can change it.
    ok = ok && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    // renameat replaces a symbolic link at the name rather than writing through it. On either
    // failure the temporary file is removed. The reported error is the write-phase errno when that
    // phase failed, otherwise the rename's errno.
    if (!ok || ::renameat(m_nFd, temporary.constData(), m_nFd, leaf.constData()) != 0) {
        const int error = ok ? errno : writeError;
        ::unlinkat(m_nFd, temporary.constData(), 0);
        return Fail(Failed, name, error);
    }
    return Ok;
}

CSafeFolder::Result CSafeFolder::Append(const QString& name, QByteArrayView data)
{
    const QByteArray leaf = Name(name);
    if (m_nFd < 0 || !IsSingle(leaf))
        return Fail(Failed, name, EINVAL);
    // O_NOFOLLOW refuses a dangling link as well, so nothing is created through one.
    const int fd = ::openat(m_nFd, leaf.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail(Failed, name, errno);
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    int error = errno;
    // The type is checked only after opening. O_NONBLOCK keeps the open from waiting on a FIFO,
    // which is then refused here.
    if (ok && !S_ISREG(st.st_mode)) {
        ok = false;
        error = EINVAL;
    }
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        // A zero-byte write sets no errno, so it is reported as EIO.
        error = ok ? 0 : (n < 0 ? errno : EIO);
        done += ok ? n : 0;
    }
    ::close(fd);
    return ok ? Ok : Fail(Failed, name, error);
}

CSafeFolder::Result CSafeFolder::Remove(const QString& name)
{
    // Checking IsFile first makes links and non-regular entries NotFound without unlinking them.
    // It also covers a closed folder and a name with more than one component.
    if (!IsFile(name))
        return Fail(NotFound, name, ENOENT);
    if (::unlinkat(m_nFd, Name(name).constData(), 0) != 0)
        return Fail(errno == ENOENT ? NotFound : Failed, name, errno);
    return Ok;
}

bool CSafeFolder::IsFile(const QString& name) const
{
    const QByteArray leaf = Name(name);
    struct stat st {};
    return m_nFd >= 0 && IsSingle(leaf) && ::fstatat(m_nFd, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode);
}

QStringList CSafeFolder::Files() const
{
    return RegularFiles(false);
}

QStringList CSafeFolder::Leftovers() const
{
    return RegularFiles(true);
}

QStringList CSafeFolder::RegularFiles(bool leftovers) const
{
    QStringList names;
    if (m_nFd < 0)
        return names;
    // The listing needs a descriptor of its own: closedir closes it.
    const int fd = ::openat(m_nFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        // Leftovers are confirmed with fstatat. For plain files the readdir type is trusted, and
        // fstatat is used only when the file system reports DT_UNKNOWN. Either way, links are left
        // out.
        if (leftovers ? IsTemporaryName(name) && IsFile(name)
                      : entry->d_type == DT_REG || (entry->d_type == DT_UNKNOWN && IsFile(name)))
            names.append(name);
    }
    ::closedir(dir);
    // The order readdir returns is unspecified, hence the sort. QStringList compares code units,
    // so the sort is case-sensitive.
    std::sort(names.begin(), names.end());
    return names;
}
