#include "store/settingcatalogue.h"

#include "store/configdatabase.h"

#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <array>

namespace {

template <std::size_t N>
using Rows = std::array<SettingRow, N>;

constexpr Rows<22> kCamera{{
    {"800000", "50", "Brightness"},
    {"800001", "50", "Hue"},
    {"800002", "50", "Contrast"},
    {"800003", "50", "Saturation"},
    {"000004", "", "Camera position"},
    {"000005", "16777215", "Position color"},
    {"000006", "Arial", "Position font"},
    {"000007", "0", "Link to sensor"},
    {"000008", "0", "Link to control"},
    {"000009", "", "PTZ Device"},
    {"000010", "", "PTZ port"},
    {"000011", "", "PTZ baudrate"},
    {"000012", "", "PTZ parity"},
    {"000013", "", "PTZ ID"},
    {"000014", "", "PTZ comm type"},
    {"000015", "0", "DI Working From"},
    {"000016", "1439", "DI Working To"},
    {"000017", "0", "Full screen mask"},
    {"000018", "3", "Full screen dwelltime"},
    {"800019", "50", "Sharpness"},
    {"800020", "50", "Gamma"},
    {"000021", "0", "Color mask"},
}};

constexpr Rows<33> kRecording{{
    {"100001", "360X240", "Resolution"},
    {"100002", "0", "Frame per sec"},
    {"100003", "Not use", "Audio channel"},
    {"100004", "15", "Audio gain"},
    {"100005", "3", "Image quality"},
    {"100006", "0", "PreAlarm"},
    {"100007", "0", "PostAlarm"},
    {"100008", "0", "Intensive FPS"},
    {"100009", "0", "Intensive time"},
    {"100010", "0", "Intensive quality"},
    {"100011", "0", "Intensive Resolution"},
    {"100012", "0", "Intensive Link mask"},
    {"100013", "0", "Regular Interval time"},
    {"100014", "0", "Syncronized Rec mask"},
    {"100015", "352", "Image width"},
    {"100016", "240", "Image ehight"},
    {"100017", "1", "Use camera"},
    {"100018", "3", "Auto switching time"},
    {"100019", "", "IPSvr Model"},
    {"100020", "", "IPAddress"},
    {"100021", "", "IPSvr Port"},
    {"100022", "", "IPSvr ID"},
    {"100023", "", "IPSvr Password"},
    {"100024", "Not use", "IPSvr Audio Out"},
    {"100025", "0", "IPSvr Audio Out Gain"},
    {"100026", "0", "IPSvr Image Flip"},
    {"100027", "Not use", "IPSvr Use Audio"},
    {"100028", "20", "IPSvr Live frame"},
    {"100029", "1", "IPSvr Use"},
    {"100030", "10", "IPSvr Reconnect Time"},
    {"100031", "0", "IPSvr Codec type"},
    {"100032", "4", "IPSvr Resolution"},
    {"100033", "0", "IPSvr Viewer codec"},
}};

constexpr Rows<6> kSensor{{
    {"300001", "1", "Use sensor"},
    {"300002", "NO", "Sensor type"},
    {"300003", "", "Position"},
    {"300004", "1", "Dwell time"},
    {"300005", "0", "Link to email"},
    {"300006", "0", "Link to wave"},
}};

constexpr Rows<5> kControl{{
    {"400001", "1", "Use control"},
    {"400002", "", "Position"},
    {"400003", "5", "Dwell time"},
    {"400004", "0", "Auto on time"},
    {"400005", "0", "Auto off time"},
}};

constexpr Rows<9> kMotion{{
    {"500001", "0", "Motion mask"},
    {"500002", "", "Motion rect1"},
    {"500003", "", "Motion rect2"},
    {"500004", "", "Motion rect3"},
    {"500005", "", "Motion rect4"},
    {"500006", "", "Motion rect5"},
    {"500007", "0", "Sensitivity"},
    {"500008", "0", "Motion Tracking"},
    {"500009", "60", "Motion Tracking Move time"},
}};

constexpr Rows<36> kSystem{{
    {"700001", "", "Site name"},
    {"700002", "", "Site location"},
    {"700003", "0", "Date type"},
    {"700004", "", "SMTP Server"},
    {"700005", "", "SMTP FROM"},
    {"700006", "", "SMTP TO"},
    {"700007", "", "SMTP CC"},
    {"700008", "", "SMTP User"},
    {"700009", "", "SMTP Password"},
    {"700010", "", "MAIL Notification"},
    {"700011", "", "Notify Interval time"},
    {"700012", "", "Remote port"},
    {"700013", "", "Web port"},
    {"700014", "", "Band width"},
    {"700015", "", "IP Filter usage"},
    {"700016", "", "Filtering IP"},
    {"700017", "", "Videoloss link control"},
    {"700018", "", "Videoloss control no"},
    {"700019", "", "Videoloss use beep"},
    {"700020", "", "Videoloss Activation"},
    {"700021", "", "Videoloss delayed time"},
    {"700022", "", "Videoloss Use timed"},
    {"700023", "", "Videoloss timed"},
    {"700024", "", "Tvout mode"},
    {"700025", "", "Tvout cam mask"},
    {"700026", "", "Tvout switching time"},
    {"700027", "", "Tvout osd font size"},
    {"700028", "", "Tvout osd font name"},
    // The root of the recorder's first drive, written the way the recorder stores it.
    {"700029", "C:\\", "Save path"},
    {"700030", "1", "Save max size"},
    {"700031", "100", "Save cleanup min size"},
    {"700032", "1", "Save cleanup flag"},
    {"700033", "30", "Save archiving size"},
    {"700034", "0", "Save notify use"},
    {"700035", "1", "Save notify size"},
    {"700036", "0", "Save notify flag"},
}};

constexpr Rows<7> kUser{{
    {"900001", "", "user id"},
    {"900002", "", "password"},
    {"900003", "0", "user group"},
    {"900004", "0", "permission"},
    {"900005", "0000000000000000", "Hidden cammask"},
    {"900006", "", "Memo"},
    {"900007", "", "Logoff time"},
}};

constexpr Rows<21> kViewerEvent{{
    {"A00001", "0", "Auto Switching Flag"},
    {"A00002", "0", "Auto Switching Time"},
    {"A00003", "0", "Hide OSD"},
    {"A00004", "1", "Auto Load Setting"},
    {"A00005", "1", "Auto Save Setting"},
    {"A00006", "0", "CMS Log Write"},
    {"A00007", "0", "Beep Mask"},
    {"A00008", "0", "View Event Mask"},
    {"B00001", "", "Motion Event"},
    {"C00001", "", "Sensor Event"},
    {"D00001", "", "Control Event"},
    {"E10001", "", "System Network Connect Fail"},
    {"E10002", "", "System Network Connect"},
    {"E10003", "", "System Network Disconnect"},
    {"E20001", "", "System Cam No Signal"},
    {"E30001", "", "System HDD Disk Fail"},
    {"E40001", "", "System CMS Config Login"},
    {"E40002", "", "System CMS Config Update"},
    {"E40003", "", "System CMS Quit"},
    {"E40004", "", "System CMS Search"},
    {"E40005", "", "System CMS DVR List Update"},
}};

// Lists made of several families hold copies of the rows (the pointers to the
// same texts), so every default is still written down once, above.
template <std::size_t... N>
constexpr auto Join(const Rows<N>&... parts)
{
    Rows<(N + ...)> joined{};
    auto out = joined.begin();
    ((out = std::copy(parts.begin(), parts.end(), out)), ...);
    return joined;
}

constexpr auto kCameraMotion = Join(kCamera, kMotion);
constexpr auto kCameraRecordingControlMotion = Join(kCamera, kRecording, kControl, kMotion);
constexpr auto kSensorUser = Join(kSensor, kUser);
constexpr auto kSystemViewerEvent = Join(kSystem, kViewerEvent);

constexpr std::array<std::span<const SettingRow>, 8> kFamilies{
    kCamera, kRecording, kSensor, kControl, kMotion, kSystem, kUser, kViewerEvent,
};

const SettingRow& RowAt(std::span<const SettingRow> rows, std::size_t position)
{
    Q_ASSERT_X(position < rows.size(), "CatalogueRow", "position outside the row list");
    return rows[position];
}

// Blanks, an optional sign and the leading digits; the magnitude stops
// growing past what 32 bits hold.
qint64 ReadLeading(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    constexpr qint64 kCeiling = qint64(1) << 32;
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text.at(i).unicode() - u'0'), kCeiling);
    return negative ? -value : value;
}

} // namespace

std::span<const SettingRow> FamilyRows(SettingFamily family)
{
    return kFamilies[static_cast<std::size_t>(family)];
}

std::span<const SettingRow> ListRows(SettingList list)
{
    switch (list) {
    case SettingList::PanTilt:
    case SettingList::Camera:
        return kCamera;
    case SettingList::RecordingFrame:
    case SettingList::Intensive:
    case SettingList::Regular:
        return kRecording;
    case SettingList::Motion:
        return kCameraMotion;
    case SettingList::Sensor:
        return kSensor;
    case SettingList::Control:
        return kControl;
    case SettingList::VideoLoss:
    case SettingList::Email:
    case SettingList::EmailNotify:
    case SettingList::Network:
    case SettingList::System:
    case SettingList::TvOut:
    case SettingList::DateType:
        return kSystem;
    case SettingList::User:
        return kUser;
    case SettingList::CameraRecordingControlMotion:
        return kCameraRecordingControlMotion;
    case SettingList::SensorUser:
        return kSensorUser;
    case SettingList::SystemViewerEvent:
        return kSystemViewerEvent;
    }
    Q_UNREACHABLE();
    return {};
}

const SettingRow& CatalogueRow(SettingFamily family, std::size_t position)
{
    return RowAt(FamilyRows(family), position);
}

const SettingRow& CatalogueRow(SettingList list, std::size_t position)
{
    return RowAt(ListRows(list), position);
}

const SettingRow* FindSettingRow(std::string_view code)
{
    for (std::span<const SettingRow> family : kFamilies) {
        const auto it = std::find_if(family.begin(), family.end(),
                                     [code](const SettingRow& row) { return row.code == code; });
        if (it != family.end())
            return &*it;
    }
    return nullptr;
}

QString ReadSetting(CConfigDatabase& db, const SettingRow& row, int index)
{
    QString value;
    if (db.GetModData(QLatin1String(row.code), index, value))
        return value;
    return QLatin1String(row.defaultValue);
}

bool WriteSetting(CConfigDatabase& db, const SettingRow& row, int index, const QString& value)
{
    return db.SaveModData(QLatin1String(row.code), index, value, QLatin1String(row.defaultValue));
}

int LeadingNumber(const QString& text)
{
    return static_cast<int>(std::clamp<qint64>(ReadLeading(text), 0, std::numeric_limits<int>::max()));
}

int SignedLeadingNumber(const QString& text)
{
    return static_cast<int>(std::clamp<qint64>(ReadLeading(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

quint16 PortNumber(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const uint port = digits.toUInt();
    return port <= 0xffff ? quint16(port) : 0;
}
