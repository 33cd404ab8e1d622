#pragma once

#include <QString>
#include <vector>

class CConfigDatabase;
class CScheduleTable;
class CSpecialDayStore;
class CUserDatabase;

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

// Every change staged in the stores and not yet applied: settings (a value
// never stored is in force as the catalogue's default; a camera's motion
// areas are one change, as JoinMotionAreaChanges makes it), the schedule's days
// over the recorder's cameraCount cameras, the special days (before: the
// date when it has a plan in force), then the users. Secret values (marked in
// the catalogue) are never read into a change.
// schedule and specialDays may be null (their page was never opened). Sound
// files are staged outside the stores and are not among them.
std::vector<PendingChange> CollectPendingChanges(CConfigDatabase& config, CUserDatabase& users,
                                                 const CScheduleTable* schedule, int cameraCount,
                                                 const CSpecialDayStore* specialDays);

// The rows of a camera's motion areas, which the motion page edits together,
// joined into one change: code the first area row's, before and after every
// area row's text, one a line, in the catalogue's order; a row without a
// change of its own is what config holds for it.
void JoinMotionAreaChanges(std::vector<PendingChange>& changes, CConfigDatabase& config);

// Unstages one change collected above (a camera's motion areas together):
// the store holds the value in force again. False when the store could not
// be changed, or the change is not kept in these stores (a sound file).
bool DropPendingChange(const PendingChange& change, CConfigDatabase& config, CUserDatabase& users,
                       CScheduleTable* schedule, CSpecialDayStore* specialDays);
