#pragma once

// What the fuzz targets share: the input as Qt types, a scratch folder for
// readers that take a path, and a check that reports a broken promise as a
// crash, so that the fuzzer keeps the input.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A folder of this process, in memory where the system has such a file system;
// ends with '/'. Removed at exit.
inline const QString& ScratchDir()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/dvrfuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/dvrfuzz-XXXXXX"));
    static const QString path = dir.path() + u'/';
    return path;
}

// Writes bytes to name below the scratch folder (creating its folders) and returns the path.
inline QString WriteScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = ScratchDir() + name;
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

#define FUZZ_EXPECT(condition)                                                                \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)

} // namespace fuzz
