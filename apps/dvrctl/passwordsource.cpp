/*
 * Finds the recorder password for dvrctl from one source, chosen in the order file, standard
 * input, environment variable. A password file given therefore wins over --password-stdin, and
 * both win over any variable. A file is read only after checks on the very descriptor that is
 * read, and only its first line is kept, without a trailing carriage return. Every failure returns
 * false with a message in why.
 */
#include "passwordsource.h"

#include "ctloptions.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// More than any password the recorder takes; a longer first line is refused.
constexpr qint64 kMostBytes = 1024;

// Takes everything up to the first newline, drops one trailing carriage return and decodes UTF-8,
// so "abc\r\nrest" gives "abc".
QString FirstLine(const QByteArray& data)
{
    QByteArray line = data.left(data.indexOf('\n') < 0 ? data.size() : data.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool Fail(QString* why, const QString& text)
{
    *why = text;
    return false;
}

} // namespace

bool CPasswordSource::ReadOwnerOnlyFile(const QString& path, QString& password, QString* why)
{
    // Checked on the file opened, so that what is read is what was checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(why, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    QString refusal;
    if (::fstat(fd, &info) != 0)
        refusal = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        refusal = QStringLiteral("not a regular file");
    else if (info.st_uid != ::geteuid())
        refusal = QStringLiteral("refused: not owned by you");
    else if ((info.st_mode & 077) != 0)
        refusal = QStringLiteral("refused: readable or writable by others (chmod 600 it)");
    QByteArray data;
    if (refusal.isEmpty()) {
        // One byte more than kMostBytes is read, so a file of exactly 1024 bytes passes while a
        // longer first line with no newline in its first 1025 bytes is refused; interrupted reads
        // are retried.
        data.resize(kMostBytes + 1);
        qint64 got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        data.resize(got);
    }
    ::close(fd);
    if (!refusal.isEmpty())
        return Fail(why, QStringLiteral("%1: %2").arg(path, refusal));
    if (data.size() > kMostBytes && data.indexOf('\n') < 0)
        return Fail(why, QStringLiteral("%1: the first line is too long").arg(path));
    password = FirstLine(data);
    if (password.isEmpty())
        return Fail(why, QStringLiteral("%1: the first line is empty").arg(path));
    return true;
}

bool CPasswordSource::Read(const CCtlOptions& options, QString& password, QString* why)
{
    if (!options.passwordFile.isEmpty())
        return ReadOwnerOnlyFile(options.passwordFile, password, why);
    if (options.passwordStdin) {
        // std::getline stops at the newline, so only the first line is read; a line holding a lone
        // carriage return becomes empty after FirstLine and is refused too.
        std::string line;
        if (!std::getline(std::cin, line) || line.empty())
            return Fail(why, QStringLiteral("no password on standard input"));
        password = FirstLine(QByteArray::fromStdString(line));
        return !password.isEmpty() || Fail(why, QStringLiteral("no password on standard input"));
    }
    const QString variable = options.passwordEnv.isEmpty() ? QLatin1String(kDefaultVariable) : options.passwordEnv;
    const QByteArray value = qgetenv(variable.toLocal8Bit().constData());
    // A variable set to an empty value counts as not set.
    if (!value.isEmpty()) {
        password = QString::fromUtf8(value);
        return true;
    }
    if (!options.passwordEnv.isEmpty())
        return Fail(why, QStringLiteral("the environment variable %1 is not set").arg(variable));
    return Fail(why, QStringLiteral("no password: set %1, or give --password-env, --password-file or --password-stdin")
                         .arg(variable));
}
