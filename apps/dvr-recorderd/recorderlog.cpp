#include "recorderlog.h"

#include "net/remotefiletable.h"
#include "store/daylogfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool CRecorderLog::Write(Type type, const QString& detail)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = m_strBaseDir + QStringLiteral("LOG");
    const QString path = folder + u'/' + CDayLogFile::Stem(now.date()) + QStringLiteral(".log");
    if (!QDir().mkpath(folder))
        return false;
    const bool newDay = !QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line = CDayLogFile::Line(type, now.time(), detail);
    const bool written = file.write(line) == line.size() && file.flush();
    file.close();
    if (newDay)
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
