#include "recorderlog.h"

#include "net/remotefiletable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool CRecorderLog::Write(Type type, const QString& detail)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = m_strBaseDir + QStringLiteral("LOG");
    const QString path = folder + u'/' + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    if (!QDir().mkpath(folder))
        return false;
    const bool newDay = !QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line = QStringLiteral("%1,%2,%3\n").arg(int(type)).arg(now.toString(QStringLiteral("HH:mm:ss")), Field(detail)).toUtf8();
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
    // The viewer reads at most 1023 bytes a line.
    return field.left(400);
}
