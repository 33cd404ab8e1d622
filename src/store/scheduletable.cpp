/*
 * Loads, saves and compares the week's recording plan, a flat byte table addressed through Offset.
 * Read and Save both reset the saved copy to equal the edited table, so change counts and day
 * reverts always compare against the last file state. Edits through Set and SetRows touch only
 * m_Table.
 */
#include "store/scheduletable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

QString CScheduleTable::PathIn(const QString& folder)
{
    return folder + QStringLiteral("config/Schedule.dat");
}

// m_Saved is declared after m_Table, so it is initialised as a copy of the all-'M' table.
CScheduleTable::CScheduleTable() : m_Table(kSize, kUnread), m_Saved(m_Table) {}

bool CScheduleTable::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_Table.fill(kUnread);
        m_Saved = m_Table;
        return false;
    }
    const QByteArray head = file.read(kSize);
    // Bytes past kSize in the file are never read; a shorter file copies only head.size() bytes.
    std::memcpy(m_Table.data(), head.constData(), size_t(head.size()));
    m_Saved = m_Table;
    return true;
}

bool CScheduleTable::Save(const QString& path, QString* why)
{
    const QFileInfo info(path);
    auto fail = [&](const QString& reason) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(info.fileName(), reason);
        return false;
    };
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(info.absolutePath()));
    QSaveFile file(path);
    // A short write counts as failure; without commit, QSaveFile leaves the existing file
    // untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_Table) != kSize || !file.commit())
        return fail(file.errorString());
    m_Saved = m_Table;
    return true;
}

int CScheduleTable::CountChanges(int cameraCount) const
{
    int count = 0;
    for (int day = 0; day < kDays; ++day)
        count += CountDayChanges(day, cameraCount);
    return count;
}

int CScheduleTable::CountDayChanges(int day, int cameraCount) const
{
    if (day < 0 || day >= kDays)
        return 0;
    // Example: cameraCount 4 compares the day's first 96 bytes (cameras 0-3), and 100 is clamped
    // to 64, the whole 1536-byte day.
    const int cameras = std::clamp(cameraCount, 0, kCameras);
    const char* table = m_Table.constData();
    const char* saved = m_Saved.constData();
    const int start = Offset(day, 0, 0);
    int count = 0;
    for (int i = start; i < start + cameras * kHours; ++i)
        count += table[i] != saved[i];
    return count;
}

void CScheduleTable::RevertDay(int day)
{
    if (day < 0 || day >= kDays)
        return;
    // The whole day is copied back, including cameras beyond the recorder's count.
    std::memcpy(m_Table.data() + Offset(day, 0, 0), m_Saved.constData() + Offset(day, 0, 0), size_t(kDaySize));
}

void CScheduleTable::SetRows(int day, QByteArrayView rows, int cameras)
{
    if (day < 0 || day >= kDays)
        return;
    // Example: cameras 4 with 1536 bytes of rows copies 96 bytes; rows of only 50 bytes copy 50,
    // ending two bytes into camera 2's row.
    const qsizetype bytes = std::min<qsizetype>(qsizetype(std::clamp(cameras, 0, kCameras)) * kHours, rows.size());
    std::memcpy(m_Table.data() + Offset(day, 0, 0), rows.data(), size_t(bytes));
}
