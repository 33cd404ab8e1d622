#pragma once

#include "store/settingcatalogue.h"

#include <QByteArray>
#include <QString>
#include <vector>

class CConfigDatabase;
class CScheduleTable;
class CSpecialDayStore;
class CUserDatabase;
struct tagHwInfo;

// How many of each the recorder has: what sizes a settings copy.
struct RecorderCounts
{
    int cameras = 0;   // 0..64
    int sensors = 0;   // 0..32
    int controls = 0;  // 0..32

    static RecorderCounts Of(const tagHwInfo& info);
    friend bool operator==(const RecorderCounts&, const RecorderCounts&) = default;
};

// A recorder's applied configuration as one file, to set up another recorder
// alike: the settings, the week schedule, the special days and the user
// accounts. Never a secret: no password or password hash, no setting the
// catalogue marks secret. The format is described in the README ("Copying a
// configuration").
class CSettingsArchive
{
public:
    static constexpr const char* kKind = "dvrconfig-settings";
    static constexpr int kVersion = 1;
    // Larger files are refused unread: a full recorder needs about a tenth of it.
    static constexpr qint64 kSizeLimit = 4 * 1024 * 1024;
    // More than a recorder uses; a file with more is refused, as staging
    // each would take minutes and fill the disk with plans.
    static constexpr int kMostSpecialDays = 1000;
    static constexpr int kMostUsers = 1000;

    struct Setting
    {
        QString code;
        int index = 0;
        QString value;
        friend bool operator==(const Setting&, const Setting&) = default;
    };
    struct SpecialDay
    {
        QString date;     // "yyyy-MM-dd"
        QByteArray plan;  // CSpecialDayStore::kPlanSize bytes; rows beyond the recorder's cameras are "N"
        friend bool operator==(const SpecialDay&, const SpecialDay&) = default;
    };
    struct User
    {
        QString id;
        QString group;          // Setting::UserGroup
        QString rights;         // Setting::UserPermission
        QString hiddenCameras;  // Setting::HiddenCameraMask
        QString memo;           // Setting::UserMemo
        QString logoffTime;     // Setting::LogoffTime
        friend bool operator==(const User&, const User&) = default;
    };
    // A row of the file's settings that reading left out.
    struct Ignored
    {
        enum class Why
        {
            UnknownCode,  // no setting of the recorder's settings has this code
            Secret,       // a secret (a password) is never taken from a file
        };
        Why why = Why::UnknownCode;
        QString code;
        int index = 0;
        friend bool operator==(const Ignored&, const Ignored&) = default;
    };

    struct Contents
    {
        RecorderCounts recorder;               // of the recorder the file was made on
        std::vector<Setting> settings;         // in file order
        QByteArray schedule;                   // CScheduleTable::kSize bytes; rows beyond recorder.cameras are "N"
        std::vector<SpecialDay> specialDays;   // in file order
        std::vector<User> users;               // in file order
        std::vector<Ignored> ignored;          // filled by reading only
        // The settings unique to a recorder were left out on purpose: an
        // import keeps the recorder's own instead of their defaults.
        bool uniqueLeftOut = false;
        friend bool operator==(const Contents&, const Contents&) = default;
    };

    // Why a file was refused; nothing of it is used then.
    enum class Fault
    {
        None,
        Unreadable,     // the file cannot be opened or read
        TooLarge,       // larger than kSizeLimit
        NotJson,        // not a JSON object: another format, or cut short
        WrongKind,      // JSON, but not a settings copy of this program
        NewerVersion,   // a settings copy of a later format than this program reads
        Malformed,      // a member missing or of the wrong type, a count out of range, more than
                        // kMostSpecialDays special days or kMostUsers users
        BadSetting,     // an index outside the file's recorder, a value too long or holding a control character
        BadSchedule,    // not 7 days of the recorder's cameras x 24 mode letters
        BadSpecialDay,  // not a real date, or a plan not of the recorder's cameras x 24 mode letters
        BadUser,        // an id the recorder cannot take, a field too long
        Duplicate,      // a setting (code and index), date or user id twice
    };
    struct Failure
    {
        Fault fault = Fault::None;
        QString where;  // the member at fault ("settings[3].index"), for a log; may be empty
    };

    // The row of code when a settings copy carries it: known to the
    // catalogue, not a user's, not secret. Null otherwise.
    static const SettingRow* CopiedRow(const QString& code);
    // A setting each recorder has its own value of, which a copy meant for
    // other recorders leaves out: the site's name and location, the remote
    // and web ports, and the address and port of each IP camera.
    static bool IsUniqueToRecorder(QStringView code);
    // Drops the settings unique to a recorder and marks the copy so.
    static void LeaveOutUnique(Contents& contents);
    // How many indices the family's rows have on a recorder of counts (the
    // viewer's rows: one a camera, 64 whatever the count).
    static int IndexCount(SettingFamily family, RecorderCounts counts);

    // The applied state: current settings rows (none secret), users' current
    // rows (no password), the schedule as last read or written (applied.Saved())
    // and the given stored special-day plans, limited to counts. False, with
    // why, when a database cannot be read or a day is not a real date.
    static bool Collect(CConfigDatabase& config, CUserDatabase& users, const CScheduleTable& applied,
                        const std::vector<SpecialDay>& specialDays, RecorderCounts counts, Contents& out,
                        QString* why = nullptr);
    // The stored plans of the store's stored special days (never its staged
    // ones); a day whose plan does not open is left out.
    static std::vector<SpecialDay> StoredSpecialDays(CSpecialDayStore& store);

    // The file's text. Secret rows and unknown codes are left out whatever contents holds.
    static QByteArray Encode(const Contents& contents);
    // Writes Encode(contents) in one step (temporary file, then rename).
    static bool Write(const QString& path, const Contents& contents, QString* why = nullptr);

    // Checks all of data before anything is kept: on failure out is untouched.
    static bool Decode(const QByteArray& data, Contents& out, Failure* failure = nullptr);
    static bool Read(const QString& path, Contents& out, Failure* failure = nullptr);
};
