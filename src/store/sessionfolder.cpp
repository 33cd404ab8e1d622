/*
 * Makes a fresh private folder per run from a template, below the cache location's "remote" folder
 * or, when that cannot be made, below the temporary location; Path is empty when creation failed.
 */
#include "store/sessionfolder.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString FolderTemplate()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString parent = cache.isEmpty() ? QString() : cache + QStringLiteral("/remote");
    if (parent.isEmpty() || !QDir().mkpath(parent))
        return QDir::tempPath() + QStringLiteral("/dvrconfig-session-XXXXXX");
    return parent + QStringLiteral("/session-XXXXXX");
}

} // namespace

CSessionFolder::CSessionFolder() : m_Dir(FolderTemplate()) {}

QString CSessionFolder::Path() const
{
    return m_Dir.isValid() ? m_Dir.path() + u'/' : QString();
}
