#include "recorderlog.h"

#include "net/remotefiletable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// One character that can neither end a field or a line nor stand as half a pair.
QChar Safe(QChar c)
{
    if (c.isSurrogate())
        return QChar::ReplacementCharacter;
    if (c == u',')
        return u';';
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return u' ';
    return c;
}

} // namespace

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
    // The viewer reads at most 1023 bytes a line, its end included, and the
    // type and time before the field take 11. Counted in UTF-8 and cut only
    // between characters, so that no line runs over into a next one.
    constexpr qsizetype kMaxBytes = 1023 - 11 - 1;
    QString field;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QChar c = pair ? text[i] : Safe(text[i]);
        const qsizetype size = pair ? 4 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        if (bytes + size > kMaxBytes)
            break;
        field += c;
        if (pair)
            field += text[++i];
        bytes += size;
    }
    return field;
}
