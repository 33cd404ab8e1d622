#pragma once

#include <QString>

// One change an apply would make, as the review of pending changes and the
// preview of an imported configuration list it. Values are the stored texts;
// a password's are never carried (secret), only the fact that it changes.
struct PendingChange
{
    enum class Kind
    {
        Setting,            // code, index: a row of the settings
        ScheduleDay,        // index: day of the week (0 = Sunday); cells: hours changed over the cameras
        SpecialDayStaged,   // key: date "yyyy-MM-dd"; before empty when the day is new
        SpecialDayDeleted,  // key: date
        SoundFile,          // key: the recorder's file ("Motion.wav"); after: the file chosen
        UserAdded,          // key: user id
        UserField,          // key: user id; code: the user setting (group, rights, hidden cameras, ...)
        UserRemoved,        // key: user id
    };

    Kind kind = Kind::Setting;
    QString code;
    int index = 0;
    QString key;
    QString before;  // the value in force; empty when there is none
    QString after;   // the value staged
    int cells = 0;
    bool secret = false;

    friend bool operator==(const PendingChange&, const PendingChange&) = default;
};
