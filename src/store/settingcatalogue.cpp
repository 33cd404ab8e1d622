#include "store/settingcatalogue.h"

#include "store/configdatabase.h"

#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <array>

namespace {

namespace S = Setting;

template <std::size_t N>
using Rows = std::array<SettingRow, N>;

constexpr Rows<22> kCamera{{
    S::Brightness, S::Hue, S::Contrast, S::Saturation, S::CameraPosition, S::PositionColor, S::PositionFont,
    S::LinkToSensor, S::LinkToControl, S::PtzDevice, S::PtzPort, S::PtzBaudRate, S::PtzParity, S::PtzId,
    S::PtzCommType, S::SensorWorkingFrom, S::SensorWorkingTo, S::FullScreenMask, S::FullScreenDwellTime,
    S::Sharpness, S::Gamma, S::ColorMask,
}};

constexpr Rows<33> kRecording{{
    S::RecordingResolution, S::RecordingFrameRate, S::AudioChannel, S::AudioGain, S::ImageQuality,
    S::PreAlarm, S::PostAlarm, S::IntensiveFrameRate, S::IntensiveTime, S::IntensiveQuality,
    S::IntensiveResolution, S::IntensiveLinkMask, S::RegularIntervalTime, S::SyncronizedRecMask,
    S::ImageWidth, S::ImageHeight, S::UseCamera, S::AutoSwitchingTime, S::IpServerModel, S::IpServerAddress,
    S::IpServerPort, S::IpServerId, S::IpServerPassword, S::IpServerAudioOut, S::IpServerAudioOutGain,
    S::IpServerImageFlip, S::IpServerUseAudio, S::IpServerLiveFrame, S::IpServerUse, S::IpServerReconnectTime,
    S::IpServerCodecType, S::IpServerResolution, S::IpServerViewerCodec,
}};

constexpr Rows<6> kSensor{{
    S::UseSensor, S::SensorType, S::SensorPosition, S::SensorDwellTime, S::SensorLinkToEmail,
    S::SensorLinkToWave,
}};

constexpr Rows<5> kControl{{
    S::UseControl, S::ControlPosition, S::ControlDwellTime, S::ControlAutoOnTime, S::ControlAutoOffTime,
}};

constexpr Rows<9> kMotion{{
    S::MotionMask, S::MotionRect1, S::MotionRect2, S::MotionRect3, S::MotionRect4, S::MotionRect5,
    S::MotionSensitivity, S::MotionTracking, S::MotionTrackingMoveTime,
}};

constexpr Rows<37> kSystem{{
    S::SiteName, S::SiteLocation, S::DateType, S::SmtpServer, S::SmtpFrom, S::SmtpTo, S::SmtpCc, S::SmtpUser,
    S::SmtpPassword, S::MailNotification, S::NotifyIntervalTime, S::RemotePort, S::WebPort, S::BandWidth,
    S::IpFilterUsage, S::FilteringIp, S::VideolossLinkControl, S::VideolossControlNo, S::VideolossUseBeep,
    S::VideolossActivation, S::VideolossDelayedTime, S::VideolossUseTimed, S::VideolossTimed, S::TvoutMode,
    S::TvoutCameraMask, S::TvoutSwitchingTime, S::TvoutOsdFontSize, S::TvoutOsdFontName, S::SavePath,
    S::SaveMaxSize, S::SaveCleanupMinSize, S::SaveCleanupFlag, S::SaveArchivingSize, S::SaveNotifyUse,
    S::SaveNotifySize, S::SaveNotifyFlag, S::SmtpRequireTls,
}};

constexpr Rows<7> kUser{{
    S::UserId, S::UserPassword, S::UserGroup, S::UserPermission, S::HiddenCameraMask, S::UserMemo,
    S::LogoffTime,
}};

constexpr Rows<21> kViewerEvent{{
    S::AutoSwitchingFlag, S::ViewerSwitchingTime, S::HideOsd, S::AutoLoadSetting, S::AutoSaveSetting,
    S::CmsLogWrite, S::BeepMask, S::ViewEventMask, S::MotionEvent, S::SensorEvent, S::ControlEvent,
    S::NetworkConnectFail, S::NetworkConnect, S::NetworkDisconnect, S::CameraNoSignal, S::HddDiskFail,
    S::CmsConfigLogin, S::CmsConfigUpdate, S::CmsQuit, S::CmsSearch, S::CmsDvrListUpdate,
}};
// Families and lists hold copies of the named rows (the pointers to the same
// texts), so every code and default is still written down once, in the header.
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

std::optional<SettingFamily> FamilyOf(std::string_view code)
{
    for (std::size_t family = 0; family < kFamilies.size(); ++family) {
        const std::span<const SettingRow> rows = kFamilies[family];
        if (std::any_of(rows.begin(), rows.end(), [code](const SettingRow& row) { return row.code == code; }))
            return static_cast<SettingFamily>(family);
    }
    return std::nullopt;
}

std::optional<QString> StoredSetting(CConfigDatabase& db, const SettingRow& row, int index)
{
    QString value;
    if (db.GetModData(QLatin1String(row.code), index, value))
        return value;
    return std::nullopt;
}

QString ReadSetting(CConfigDatabase& db, const SettingRow& row, int index)
{
    return StoredSetting(db, row, index).value_or(QLatin1String(row.defaultValue));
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
