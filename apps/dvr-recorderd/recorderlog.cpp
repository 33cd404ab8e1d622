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
    QString field;
    field.reserve(text.size());
    for (const QChar c : text)
        field += c == u',' ? u';' : c.unicode() < 0x20 || c.unicode() == 0x7f ? u' ' : c;
    // One line of the agent's output; the log line itself keeps within the viewer's limit (CDayLogFile::Line).
    return field.left(400);
}
