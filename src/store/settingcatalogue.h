#pragma once

#include <QString>
#include <cstddef>
#include <span>
#include <string_view>

class CConfigDatabase;

// One setting the pages read and write: its six-character code, the value in
// force while none is stored, and a descriptive name (documentation only).
struct SettingRow
{
    const char* code;
    const char* defaultValue;
    const char* name;
};

// The first character of a code names its family; the family fixes what the
// index argument of a read or write means.
enum class SettingFamily
{
    Camera,       // camera number (0-based); codes 8000xx and 0000xx
    Recording,    // camera number; 1xxxxx
    Sensor,       // sensor input number; 3xxxxx
    Control,      // control output number; 4xxxxx
    Motion,       // camera number; 5xxxxx
    System,       // always 0; 7xxxxx
    User,         // no index: kept per user id in the user database; 9xxxxx
    ViewerEvent,  // A to E codes, used by the viewer, not by these pages
};

// The row list of each page, made of whole families. Pages address their
// settings by position in their own list, so the order is fixed.
enum class SettingList
{
    PanTilt,         // camera
    Camera,          // camera
    RecordingFrame,  // recording
    Intensive,       // recording
    Regular,         // recording
    Motion,          // camera, then motion
    Sensor,          // sensor
    Control,         // control
    VideoLoss,       // system
    Email,           // system
    EmailNotify,     // system
    Network,         // system
    System,          // system
    TvOut,           // system
    DateType,        // system
    User,            // user
    // Combined lists kept with the catalogue; no page uses them.
    CameraRecordingControlMotion,
    SensorUser,
    SystemViewerEvent,
};

std::span<const SettingRow> FamilyRows(SettingFamily family);
std::span<const SettingRow> ListRows(SettingList list);

// Row by position; the position must lie inside the family or list.
const SettingRow& CatalogueRow(SettingFamily family, std::size_t position);
const SettingRow& CatalogueRow(SettingList list, std::size_t position);

// Null when no row has that code.
const SettingRow* FindSettingRow(std::string_view code);

// The staged or current value of row for index, or the row's default when the
// store holds none. A stored empty text is a value and stays empty.
QString ReadSetting(CConfigDatabase& db, const SettingRow& row, int index);

// Stages value for row and index, passing the row's default along; this is the
// same write that SaveSetting makes on the application's database.
bool WriteSetting(CConfigDatabase& db, const SettingRow& row, int index, const QString& value);

// A stored text read as the recorder reads numbers: blanks, an optional sign
// and the leading decimal digits; 0 when there are none. The numbers stored
// for counts, rates, sizes, times and list positions are never negative: a
// negative text reads as 0, so that it can neither lower a sum nor slip
// under a bound.
int LeadingNumber(const QString& text);

// A port as the recorder takes it from a stored text ("700012", "700013"):
// decimal digits only, blanks around them allowed, from 1 to 65535. 0 when
// the text is no port.
quint16 PortNumber(const QString& text);

// The same reading with the sign kept, for the settings that may be stored
// negative: masks written as "%d" of 32 bits (the highest bit makes the text
// negative) and the date type ("-1" when none was chosen).
int SignedLeadingNumber(const QString& text);
