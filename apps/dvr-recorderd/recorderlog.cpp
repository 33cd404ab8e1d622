#include "recorderlog.h"

#include "net/remotefiletable.h"
#include "platform/safefolder.h"
#include "store/daylogfile.h"

#include <QDateTime>
#include <QDir>

bool CRecorderLog::Write(Type type, const QString& detail)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = CDayLogFile::Stem(now.date()) + QStringLiteral(".log");
    if (!QDir().mkpath(m_strBaseDir + QStringLiteral("LOG")))
        return false;
    // Reached as the file requests reach it: a link planted as the day's log
    // leads no line (and no user id a client chose) into another file.
    CSafeFolder folder(m_strBaseDir, QStringLiteral("LOG"));
    const bool newDay = !folder.IsFile(name);
    const bool written = folder.Append(name, CDayLogFile::Line(type, now.time(), detail)) == CSafeFolder::Ok;
    if (newDay && written)
        CRemoteFileTable::RefreshList(m_strBaseDir, CRemoteFileTable::LogList);
    return written;
}

QString CRecorderLog::Field(const QString& text)
{
    // The detail exactly as a line of the log holds it.
    const QByteArray prefix = CDayLogFile::Line(System, QTime(0, 0), QString());
    const QByteArray line = CDayLogFile::Line(System, QTime(0, 0), text);
    return QString::fromUtf8(line.mid(prefix.size() - 1, line.size() - prefix.size()));
}
