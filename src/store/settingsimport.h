#pragma once

#include "store/pendingchange.h"
#include "store/settingsarchive.h"

#include <QString>
#include <QStringList>
#include <vector>

// Stages a settings copy (CSettingsArchive) on this recorder, as far as it
// fits: what the file holds for cameras, sensors or controls this recorder
// does not have is skipped, and so is whatever would unlock a protected
// account. Nothing is applied: the staged changes wait for the apply like
// any other.
//
// What the copy covers replaces what is here: settings the file's recorder
// had at their default (no row in the file) go back to the default, and
// special days the file lacks are deleted. What it does not cover is kept:
// settings and schedule rows of cameras, sensors and controls beyond the
// file's recorder, secret settings, passwords, and users the file lacks
// (removing them could lock the operator out). A user new to this recorder
// gets no password and cannot log in until one is set.
class CSettingsImport
{
public:
    // Part of the file that is not staged, for the operator to read.
    struct Skipped
    {
        enum class What
        {
            CameraSettings,     // settings of cameras first..last, which this recorder lacks
            SensorSettings,     // settings of sensor inputs first..last
            ControlSettings,    // settings of control outputs first..last
            ScheduleCameras,    // week schedule rows of cameras first..last
            SpecialDayCameras,  // special-day plan rows of cameras first..last
            UnknownCodes,       // codes: settings this program does not know
            SecretCodes,        // codes: secrets, which are never taken from a file
            ProtectedAccount,   // key: the account; codes: its user fields left as they are
            UniqueCodes,        // codes: settings unique to a recorder, this one's kept
        };
        What what = What::CameraSettings;
        int first = -1;  // 0-based numbers of the cameras, inputs or outputs; -1 where none apply
        int last = -1;
        int rows = 0;    // rows of the file left out (settings rows, day rows, plans, fields)
        QStringList codes;  // the setting codes concerned, each once, in file order
        QString key;
        friend bool operator==(const Skipped&, const Skipped&) = default;
    };

    struct Outcome
    {
        // In this order: settings, schedule days, special days staged then
        // deleted, users. A setting's and a user field's `before` is the value
        // staged or in force now (the default when nothing is stored); a new
        // user's is empty. A special day's key is its date; its `before` is
        // empty when the day is new, else the date, and `after` is the date;
        // `cells` counts the hours that change over this recorder's cameras.
        std::vector<PendingChange> changes;
        std::vector<Skipped> skipped;
        // The file's users who will have no password after the import: the
        // new ones, and those here without one. They cannot log in until
        // one is set.
        QStringList withoutPassword;
    };

    // here: this recorder's counts. keepUnique: the settings unique to a
    // recorder (CSettingsArchive::IsUniqueToRecorder) stay as they are here,
    // as they do whenever the file left them out.
    CSettingsImport(CSettingsArchive::Contents contents, RecorderCounts here, bool keepUnique = false);

    // What Stage would change, compared with what is staged or in force now.
    // schedule: the table being edited. The special days present now are
    // the store's stored days (StoredDates: in remote mode the recorder's
    // list must have been fetched) with its staged ones, less those marked
    // deleted. False, with why, when a store cannot be read.
    bool Preview(CConfigDatabase& config, CUserDatabase& users, const CScheduleTable& schedule,
                 CSpecialDayStore& specialDays, Outcome& out, QString* why = nullptr) const;

    // Stages exactly what Preview lists for the same state. All or nothing
    // for the settings, the users and the schedule; special days are staged
    // last, and a failure among them leaves the days staged before it
    // staged (their plans replace the ones staged before) while everything
    // else is taken back. False, with why, on failure.
    bool Stage(CConfigDatabase& config, CUserDatabase& users, CScheduleTable& schedule, CSpecialDayStore& specialDays,
               QString* why = nullptr) const;

private:
    struct Plan;
    bool MakePlan(CConfigDatabase& config, CUserDatabase& users, const CScheduleTable& schedule,
                  CSpecialDayStore& specialDays, Plan& plan, QString* why) const;

    CSettingsArchive::Contents m_Contents;
    RecorderCounts m_Here;
    bool m_bKeepUnique;
};
