/*
 * Builds an isolated base folder for each test. SetUp creates the config and registry folders,
 * copies in the shipped language file, and points the cache and both QSettings scopes below the
 * temporary folders. The helpers then read and write relative to that base.
 */
#include "corefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

const QByteArray CoreFixture::kMissing = QByteArrayLiteral("<missing>");

QString ShippedLanguageFile()
{
    return QStringLiteral(DVR_SOURCE_DIR "/src/res/language.eng");
}

void CoreFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(m_cache.isValid());
    // This is set in the process environment, so it holds for the rest of the run until the next
    // SetUp replaces it.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("registry"));
    QFile::copy(ShippedLanguageFile(), PathInBase(QStringLiteral("language.eng")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, PathInBase(QStringLiteral("registry")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, PathInBase(QStringLiteral("registry/user")));
}

QString CoreFixture::BaseDir() const
{
    return m_dir.path() + u'/';
}

QString CoreFixture::PathInBase(const QString& rel) const
{
    return BaseDir() + rel;
}

void CoreFixture::WriteFile(const QString& rel, const QByteArray& data) const
{
    const QString path = PathInBase(rel);
    // Parent folders are created first, so a rel such as "config/a/b.dat" can be written where no
    // folder exists yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray CoreFixture::ReadFile(const QString& rel) const
{
    QFile f(PathInBase(rel));
    // An unopenable file reads as kMissing, which keeps it apart from an existing empty file,
    // which reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : kMissing;
}
