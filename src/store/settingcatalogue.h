#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

class CConfigDatabase;

// A value or a bit of a setting and the language key of its caption.
struct SettingLabel
{
    unsigned value;
    const char* key;
};

// How the page that edits a setting shows its stored text; the review of
// pending changes reads a value back the same way (SettingValueText).
struct SettingReading
{
    enum Kind : std::uint8_t
    {
        Text,         // as stored
        OnOff,        // a check box: "1" ticked
        YesNo,        // whether a camera, sensor or control is used: "1" yes
        Choice,       // a number standing for one of labels
        Flags,        // a decimal mask of check boxes, one of labels a bit
        HexFlags,     // the same written "%04x"
        Sensors,      // a decimal mask, bit n for sensor n + 1
        Controls,     // a decimal mask, bit n for control output n + 1
        CameraWords,  // four "%04x" words of sixteen cameras, word 0 first
        MotionAreas,  // one of a camera's motion rectangles; they read together
        Colour,       // the decimal value of a 0x00BBGGRR colour
        TimeOfDay,    // minutes since midnight
        Seconds,      // a duration in seconds
        Minutes,      // a duration in minutes
        OneBased,     // a list position, shown counted from 1
        PictureSize,  // a resolution index, named as the video standard names it
        DateType,     // one of the nine date forms
        UserGroup,    // "Administrators" or "Users"
        LogoffTime,   // the position in the automatic log-off list
    };
    Kind kind = Text;
    std::span<const SettingLabel> labels = {};  // Choice, Flags, HexFlags
};

// One setting the pages read and write: its six-character code, the value in
// force while none is stored, a descriptive name (the review of pending
// changes shows it), how its value reads, and whether it is a secret (a
// password): its value is never shown and never leaves the recorder in a
// settings copy.
struct SettingRow
{
    const char* code;
    const char* defaultValue;
    const char* name;
    SettingReading reads = {};
    bool secret = false;
};

// The captions of the settings that are lists or masks of named choices.
namespace SettingLabels {
inline constexpr SettingLabel kFullScreen[] = {{0x1, "H010026"}, {0x2, "H010027"}};
inline constexpr SettingLabel kIntensiveLinks[] = {{0x1, "F030007"}, {0x2, "F030008"}};
inline constexpr SettingLabel kMotion[] = {{0x01, "G010002"}, {0x02, "G010004"}, {0x04, "G010005"}, {0x08, "G010006"},
                                           {0x10, "G010007"}, {0x20, "G010003"}, {0x40, "G010009"}};
inline constexpr SettingLabel kMailNotification[] = {{0x01, "D010002"}, {0x02, "D010003"}, {0x04, "D010004"},
                                                     {0x08, "D010005"}, {0x10, "D010007"}, {0x20, "D010008"}};
inline constexpr SettingLabel kVideolossActivation[] = {{0, "F050006"}, {1, "F050007"}};
inline constexpr SettingLabel kTvoutMode[] = {{0, "F040010"}, {1, "F040011"}, {2, "F040012"}};
inline constexpr SettingLabel kRights[] = {{0x001, "A010017"}, {0x002, "A010018"}, {0x004, "A010019"},
                                           {0x008, "A010020"}, {0x010, "A010021"}, {0x020, "A010022"},
                                           {0x040, "A010023"}, {0x080, "A010024"}, {0x100, "A010025"}};
} // namespace SettingLabels

// Every row by name: the one place where setting codes and their defaults are
// written. Pages name the rows they read and write here.
namespace Setting {

// The camera family; index: camera number.
inline constexpr SettingRow Brightness{"800000", "50", "Brightness"};
inline constexpr SettingRow Hue{"800001", "50", "Hue"};
inline constexpr SettingRow Contrast{"800002", "50", "Contrast"};
inline constexpr SettingRow Saturation{"800003", "50", "Saturation"};
inline constexpr SettingRow CameraPosition{"000004", "", "Camera position"};
inline constexpr SettingRow PositionColor{"000005", "16777215", "Position color", {SettingReading::Colour}};
inline constexpr SettingRow PositionFont{"000006", "Arial", "Position font"};
inline constexpr SettingRow LinkToSensor{"000007", "0", "Link to sensor", {SettingReading::Sensors}};
inline constexpr SettingRow LinkToControl{"000008", "0", "Link to control", {SettingReading::Controls}};
inline constexpr SettingRow PtzDevice{"000009", "", "PTZ Device"};
inline constexpr SettingRow PtzPort{"000010", "", "PTZ port"};
inline constexpr SettingRow PtzBaudRate{"000011", "", "PTZ baudrate"};
inline constexpr SettingRow PtzParity{"000012", "", "PTZ parity"};
inline constexpr SettingRow PtzId{"000013", "", "PTZ ID"};
inline constexpr SettingRow PtzCommType{"000014", "", "PTZ comm type"};
inline constexpr SettingRow SensorWorkingFrom{"000015", "0", "DI Working From", {SettingReading::TimeOfDay}};
inline constexpr SettingRow SensorWorkingTo{"000016", "1439", "DI Working To", {SettingReading::TimeOfDay}};
inline constexpr SettingRow FullScreenMask{"000017", "0", "Full screen mask", {SettingReading::Flags, SettingLabels::kFullScreen}};
inline constexpr SettingRow FullScreenDwellTime{"000018", "3", "Full screen dwelltime"};
inline constexpr SettingRow Sharpness{"800019", "50", "Sharpness"};
inline constexpr SettingRow Gamma{"800020", "50", "Gamma"};
inline constexpr SettingRow ColorMask{"000021", "0", "Color mask"};

// The recording family; index: camera number.
inline constexpr SettingRow RecordingResolution{"100001", "360X240", "Resolution"};
inline constexpr SettingRow RecordingFrameRate{"100002", "0", "Frame per sec"};
inline constexpr SettingRow AudioChannel{"100003", "Not use", "Audio channel"};
inline constexpr SettingRow AudioGain{"100004", "15", "Audio gain"};
inline constexpr SettingRow ImageQuality{"100005", "3", "Image quality"};
inline constexpr SettingRow PreAlarm{"100006", "0", "PreAlarm"};
inline constexpr SettingRow PostAlarm{"100007", "0", "PostAlarm"};
inline constexpr SettingRow IntensiveFrameRate{"100008", "0", "Intensive FPS"};
inline constexpr SettingRow IntensiveTime{"100009", "0", "Intensive time", {SettingReading::Seconds}};
inline constexpr SettingRow IntensiveQuality{"100010", "0", "Intensive quality", {SettingReading::OneBased}};
inline constexpr SettingRow IntensiveResolution{"100011", "0", "Intensive Resolution", {SettingReading::PictureSize}};
inline constexpr SettingRow IntensiveLinkMask{"100012", "0", "Intensive Link mask", {SettingReading::HexFlags, SettingLabels::kIntensiveLinks}};
inline constexpr SettingRow RegularIntervalTime{"100013", "0", "Regular Interval time", {SettingReading::Seconds}};
inline constexpr SettingRow SyncronizedRecMask{"100014", "0", "Syncronized Rec mask"};
inline constexpr SettingRow ImageWidth{"100015", "352", "Image width"};
inline constexpr SettingRow ImageHeight{"100016", "240", "Image ehight"};
inline constexpr SettingRow UseCamera{"100017", "1", "Use camera", {SettingReading::YesNo}};
inline constexpr SettingRow AutoSwitchingTime{"100018", "3", "Auto switching time"};
inline constexpr SettingRow IpServerModel{"100019", "", "IPSvr Model"};
inline constexpr SettingRow IpServerAddress{"100020", "", "IPAddress"};
inline constexpr SettingRow IpServerPort{"100021", "", "IPSvr Port"};
inline constexpr SettingRow IpServerId{"100022", "", "IPSvr ID"};
inline constexpr SettingRow IpServerPassword{"100023", "", "IPSvr Password", {}, true};
inline constexpr SettingRow IpServerAudioOut{"100024", "Not use", "IPSvr Audio Out"};
inline constexpr SettingRow IpServerAudioOutGain{"100025", "0", "IPSvr Audio Out Gain"};
inline constexpr SettingRow IpServerImageFlip{"100026", "0", "IPSvr Image Flip"};
inline constexpr SettingRow IpServerUseAudio{"100027", "Not use", "IPSvr Use Audio"};
inline constexpr SettingRow IpServerLiveFrame{"100028", "20", "IPSvr Live frame"};
inline constexpr SettingRow IpServerUse{"100029", "1", "IPSvr Use"};
inline constexpr SettingRow IpServerReconnectTime{"100030", "10", "IPSvr Reconnect Time"};
inline constexpr SettingRow IpServerCodecType{"100031", "0", "IPSvr Codec type"};
inline constexpr SettingRow IpServerResolution{"100032", "4", "IPSvr Resolution"};
inline constexpr SettingRow IpServerViewerCodec{"100033", "0", "IPSvr Viewer codec"};

// The sensor family; index: sensor input number.
inline constexpr SettingRow UseSensor{"300001", "1", "Use sensor", {SettingReading::YesNo}};
inline constexpr SettingRow SensorType{"300002", "NO", "Sensor type"};
inline constexpr SettingRow SensorPosition{"300003", "", "Position"};
inline constexpr SettingRow SensorDwellTime{"300004", "1", "Dwell time"};
inline constexpr SettingRow SensorLinkToEmail{"300005", "0", "Link to email", {SettingReading::OnOff}};
inline constexpr SettingRow SensorLinkToWave{"300006", "0", "Link to wave", {SettingReading::OnOff}};

// The control family; index: control output number.
inline constexpr SettingRow UseControl{"400001", "1", "Use control", {SettingReading::YesNo}};
inline constexpr SettingRow ControlPosition{"400002", "", "Position"};
inline constexpr SettingRow ControlDwellTime{"400003", "5", "Dwell time"};
inline constexpr SettingRow ControlAutoOnTime{"400004", "0", "Auto on time", {SettingReading::TimeOfDay}};
inline constexpr SettingRow ControlAutoOffTime{"400005", "0", "Auto off time", {SettingReading::TimeOfDay}};

// The motion family; index: camera number.
inline constexpr SettingRow MotionMask{"500001", "0", "Motion mask", {SettingReading::Flags, SettingLabels::kMotion}};
inline constexpr SettingRow MotionRect1{"500002", "", "Motion rect1", {SettingReading::MotionAreas}};
inline constexpr SettingRow MotionRect2{"500003", "", "Motion rect2", {SettingReading::MotionAreas}};
inline constexpr SettingRow MotionRect3{"500004", "", "Motion rect3", {SettingReading::MotionAreas}};
inline constexpr SettingRow MotionRect4{"500005", "", "Motion rect4", {SettingReading::MotionAreas}};
inline constexpr SettingRow MotionRect5{"500006", "", "Motion rect5", {SettingReading::MotionAreas}};
inline constexpr SettingRow MotionSensitivity{"500007", "0", "Sensitivity"};
inline constexpr SettingRow MotionTracking{"500008", "0", "Motion Tracking"};
inline constexpr SettingRow MotionTrackingMoveTime{"500009", "60", "Motion Tracking Move time"};

// The system family; index always 0.
inline constexpr SettingRow SiteName{"700001", "", "Site name"};
inline constexpr SettingRow SiteLocation{"700002", "", "Site location"};
inline constexpr SettingRow DateType{"700003", "0", "Date type", {SettingReading::DateType}};
inline constexpr SettingRow SmtpServer{"700004", "", "SMTP Server"};
inline constexpr SettingRow SmtpFrom{"700005", "", "SMTP FROM"};
inline constexpr SettingRow SmtpTo{"700006", "", "SMTP TO"};
inline constexpr SettingRow SmtpCc{"700007", "", "SMTP CC"};
inline constexpr SettingRow SmtpUser{"700008", "", "SMTP User"};
inline constexpr SettingRow SmtpPassword{"700009", "", "SMTP Password", {}, true};
inline constexpr SettingRow MailNotification{"700010", "", "MAIL Notification", {SettingReading::HexFlags, SettingLabels::kMailNotification}};
inline constexpr SettingRow NotifyIntervalTime{"700011", "", "Notify Interval time", {SettingReading::Minutes}};
inline constexpr SettingRow RemotePort{"700012", "", "Remote port"};
inline constexpr SettingRow WebPort{"700013", "", "Web port"};
inline constexpr SettingRow BandWidth{"700014", "", "Band width"};
inline constexpr SettingRow IpFilterUsage{"700015", "", "IP Filter usage"};
inline constexpr SettingRow FilteringIp{"700016", "", "Filtering IP"};
inline constexpr SettingRow VideolossLinkControl{"700017", "", "Videoloss link control", {SettingReading::OnOff}};
inline constexpr SettingRow VideolossControlNo{"700018", "", "Videoloss control no"};
inline constexpr SettingRow VideolossUseBeep{"700019", "", "Videoloss use beep", {SettingReading::OnOff}};
inline constexpr SettingRow VideolossActivation{"700020", "", "Videoloss Activation", {SettingReading::Choice, SettingLabels::kVideolossActivation}};
inline constexpr SettingRow VideolossDelayedTime{"700021", "", "Videoloss delayed time"};
inline constexpr SettingRow VideolossUseTimed{"700022", "", "Videoloss Use timed", {SettingReading::OnOff}};
inline constexpr SettingRow VideolossTimed{"700023", "", "Videoloss timed"};
inline constexpr SettingRow TvoutMode{"700024", "", "Tvout mode", {SettingReading::Choice, SettingLabels::kTvoutMode}};
inline constexpr SettingRow TvoutCameraMask{"700025", "", "Tvout cam mask", {SettingReading::CameraWords}};
inline constexpr SettingRow TvoutSwitchingTime{"700026", "", "Tvout switching time"};
inline constexpr SettingRow TvoutOsdFontSize{"700027", "", "Tvout osd font size"};
inline constexpr SettingRow TvoutOsdFontName{"700028", "", "Tvout osd font name"};
// The root of the recorder's first drive, written the way the recorder stores it.
inline constexpr SettingRow SavePath{"700029", "C:\\", "Save path"};
inline constexpr SettingRow SaveMaxSize{"700030", "1", "Save max size"};
inline constexpr SettingRow SaveCleanupMinSize{"700031", "100", "Save cleanup min size"};
inline constexpr SettingRow SaveCleanupFlag{"700032", "1", "Save cleanup flag"};
inline constexpr SettingRow SaveArchivingSize{"700033", "30", "Save archiving size"};
inline constexpr SettingRow SaveNotifyUse{"700034", "0", "Save notify use"};
inline constexpr SettingRow SaveNotifySize{"700035", "1", "Save notify size"};
inline constexpr SettingRow SaveNotifyFlag{"700036", "0", "Save notify flag"};
// Mail only over an encrypted connection: a configuration that never chose
// gets the safe side.
inline constexpr SettingRow SmtpRequireTls{"700037", "1", "SMTP require TLS", {SettingReading::OnOff}};

// The user family; kept per user id in the user database.
inline constexpr SettingRow UserId{"900001", "", "user id"};
inline constexpr SettingRow UserPassword{"900002", "", "password", {}, true};
inline constexpr SettingRow UserGroup{"900003", "0", "user group", {SettingReading::UserGroup}};
inline constexpr SettingRow UserPermission{"900004", "0", "permission", {SettingReading::HexFlags, SettingLabels::kRights}};
inline constexpr SettingRow HiddenCameraMask{"900005", "0000000000000000", "Hidden cammask", {SettingReading::CameraWords}};
inline constexpr SettingRow UserMemo{"900006", "", "Memo"};
inline constexpr SettingRow LogoffTime{"900007", "", "Logoff time", {SettingReading::LogoffTime}};

// The viewer and event family; used by the viewer, not by these pages.
inline constexpr SettingRow AutoSwitchingFlag{"A00001", "0", "Auto Switching Flag"};
inline constexpr SettingRow ViewerSwitchingTime{"A00002", "0", "Auto Switching Time"};
inline constexpr SettingRow HideOsd{"A00003", "0", "Hide OSD"};
inline constexpr SettingRow AutoLoadSetting{"A00004", "1", "Auto Load Setting"};
inline constexpr SettingRow AutoSaveSetting{"A00005", "1", "Auto Save Setting"};
inline constexpr SettingRow CmsLogWrite{"A00006", "0", "CMS Log Write"};
inline constexpr SettingRow BeepMask{"A00007", "0", "Beep Mask"};
inline constexpr SettingRow ViewEventMask{"A00008", "0", "View Event Mask"};
inline constexpr SettingRow MotionEvent{"B00001", "", "Motion Event"};
inline constexpr SettingRow SensorEvent{"C00001", "", "Sensor Event"};
inline constexpr SettingRow ControlEvent{"D00001", "", "Control Event"};
inline constexpr SettingRow NetworkConnectFail{"E10001", "", "System Network Connect Fail"};
inline constexpr SettingRow NetworkConnect{"E10002", "", "System Network Connect"};
inline constexpr SettingRow NetworkDisconnect{"E10003", "", "System Network Disconnect"};
inline constexpr SettingRow CameraNoSignal{"E20001", "", "System Cam No Signal"};
inline constexpr SettingRow HddDiskFail{"E30001", "", "System HDD Disk Fail"};
inline constexpr SettingRow CmsConfigLogin{"E40001", "", "System CMS Config Login"};
inline constexpr SettingRow CmsConfigUpdate{"E40002", "", "System CMS Config Update"};
inline constexpr SettingRow CmsQuit{"E40003", "", "System CMS Quit"};
inline constexpr SettingRow CmsSearch{"E40004", "", "System CMS Search"};
inline constexpr SettingRow CmsDvrListUpdate{"E40005", "", "System CMS DVR List Update"};

} // namespace Setting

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

// The row list of each page, made of whole families. A row's position in its
// list is the recorder's numbering of it, so the order is fixed; pages name
// their rows (Setting::...) rather than count them.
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
// The family of a code; none when no row has it.
std::optional<SettingFamily> FamilyOf(std::string_view code);

// The staged or current value of row for index; none when the store holds
// neither. A stored empty text is a value.
std::optional<QString> StoredSetting(CConfigDatabase& db, const SettingRow& row, int index);
// The same, or the row's default when the store holds none.
QString ReadSetting(CConfigDatabase& db, const SettingRow& row, int index);

// The words a reading is made of, in the caller's language: the text of a
// caption key; and the video standard (2 NTSC, 1 PAL) picture sizes are named in.
struct SettingWords
{
    std::function<QString(const char* key)> caption;
    uint32_t videoStandard = 2;
};

// A stored value as the page that edits the setting shows it ("On",
// "Cam 2, Cam 5", "3 areas"). An empty text, and a text the reading cannot
// read, stay as they are. Motion areas read the camera's rectangles
// together, one a line.
QString SettingValueText(const SettingRow& row, const QString& value, const SettingWords& words);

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
