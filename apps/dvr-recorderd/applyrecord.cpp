/*
 * Keeps the outcome of the last committed apply in a small JSON file so that it outlives a
 * restart. The constructor reads the file back and accepts it only when all three fields are
 * sound. Record replaces both the copy in memory and the file.
 */
#include "applyrecord.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

using Status = CRemoteProtocol::RecorderStatus;

// Read cap: a longer file is cut short, fails to parse, and so counts as no apply.
constexpr qint64 kMostBytes = 4096;

} // namespace

CApplyRecord::CApplyRecord(QString baseDir) : m_strPath(baseDir + QLatin1String(kFileName))
{
    QFile file(m_strPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMostBytes));
    const QJsonObject top = document.object();
    const QString result = top.value(QLatin1String("result")).toString();
    const qint64 time = top.value(QLatin1String("time")).toInteger(0);
    const QJsonValue text = top.value(QLatin1String("text"));
    // A non-positive time, a text that is not a string, or an unknown result leaves the defaults:
    // time 0 and no apply.
    if (time <= 0 || !text.isString() || (result != QLatin1String("applied") && result != QLatin1String("failed")))
        return;
    m_nTimeMs = uint64_t(time);
    m_eResult = result == QLatin1String("applied") ? Status::Applied : Status::ApplyFailed;
    m_strText = text.toString().left(CRemoteProtocol::kMaxTextField);
}

bool CApplyRecord::Record(bool applied, const QString& text, QString* why)
{
    m_nTimeMs = uint64_t(QDateTime::currentMSecsSinceEpoch());
    m_eResult = applied ? Status::Applied : Status::ApplyFailed;
    m_strText = text.left(CRemoteProtocol::kMaxTextField);
    const QJsonObject top{{QLatin1String("time"), qint64(m_nTimeMs)},
                          {QLatin1String("result"), applied ? QLatin1String("applied") : QLatin1String("failed")},
                          {QLatin1String("text"), m_strText}};
    const QByteArray data = QJsonDocument(top).toJson(QJsonDocument::Compact);
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // the earlier record on disk.
    QSaveFile file(m_strPath);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (why)
        *why = QStringLiteral("%1: %2").arg(m_strPath, file.errorString());
    return false;
}
