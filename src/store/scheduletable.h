#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The week's recording plan, "config/Schedule.dat": one mode letter (see
// recordingmode.h) for every day of the week (0 = Sunday), camera (0..63)
// and hour (0..23), nothing before or after. It keeps the table being
// edited and the table as last read or written, so that what changed is
// found by comparing the two rather than by a flag that can drift.
//
// Cameras at or beyond the recorder's camera count are never edited here:
// their bytes are written back exactly as they were read.
class CScheduleTable
{
public:
    static constexpr int kDays = 7;
    static constexpr int kCameras = 64;
    static constexpr int kHours = 24;
    static constexpr int kDaySize = kCameras * kHours;  // one day; also the layout of a special-day plan
    static constexpr int kSize = kDays * kDaySize;      // 10752
    // What the table holds where no file said otherwise: motion recording.
    static constexpr char kUnread = 'M';

    static constexpr int Offset(int day, int camera, int hour) { return day * kDaySize + camera * kHours + hour; }
    // The file below a folder of the base layout (ends with '/').
    static QString PathIn(const QString& folder);

    // Both tables all "M".
    CScheduleTable();

    // When the file opens, its first kSize bytes replace the start of the
    // table being edited (a shorter file leaves the rest as it was), and the
    // table as read becomes a copy of it. When it does not open, both tables
    // are all "M" and false is returned; a missing file is no error to report.
    bool Read(const QString& path);
    // Writes the edited table in one step (temporary file, then rename), so
    // that a crash leaves the old week or the new, never a mix; creates the
    // folder if missing. On success the edited table becomes the table as
    // written. On failure nothing changes (the change count stays) and why
    // names the file and the reason.
    bool Save(const QString& path, QString* why = nullptr);

    // Bytes of days 0-6, cameras 0 to cameraCount - 1 and hours 0-23 in which
    // the edited table differs from the table as last read or written.
    int CountChanges(int cameraCount) const;
    // The same for one day.
    int CountDayChanges(int day, int cameraCount) const;
    // Day `day` of the edited table becomes the day as last read or written.
    void RevertDay(int day);

    char At(int day, int camera, int hour) const { return m_Table[Offset(day, camera, hour)]; }
    void Set(int day, int camera, int hour, char letter) { m_Table[Offset(day, camera, hour)] = letter; }
    // One day of the edited table: 64 rows of 24 letters.
    QByteArrayView Day(int day) const { return QByteArrayView(m_Table).sliced(day * kDaySize, kDaySize); }
    // Copies the first `cameras` rows of 24 letters from rows into day `day`;
    // the day's later rows keep their bytes.
    void SetRows(int day, QByteArrayView rows, int cameras);

    const QByteArray& Table() const { return m_Table; }
    const QByteArray& Saved() const { return m_Saved; }

private:
    QByteArray m_Table;
    QByteArray m_Saved;
};
