/*
 * Builds the setting catalogue out of the named rows: one array per family, joined lists for
 * pages, and lookups by family, list, position or code, all fixed at compile time.
 * SettingValueText turns a stored text into what the editing page shows, choosing a branch of
 * ReadValue by the row's reading kind and taking captions and the video standard from the caller.
 * Numeric readings first require the whole trimmed text to be a decimal number and return it
 * unchanged otherwise, then read it with the leading-digit readers at the end. The order of
 * kFamilies must follow SettingFamily, since lookups convert between the two by position.
 */
#include "store/settingcatalogue.h"

#include "store/configdatabase.h"
#include "store/convertdatetype.h"
#include "store/framebudget.h"

#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <vector>
#include <limits>
#include <array>

namespace {

namespace S = Setting;

template <std::size_t N>
using Rows = std::array<SettingRow, N>;

// Each family's rows in the recorder's numbering; an initialiser shorter than the array size would
// leave null rows at the end.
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
    // The size is the sum of the parts; the fold copies each part after the previous one in
    // argument order, so kCameraMotion holds the 22 camera rows, then the 9 motion rows at
    // positions 22 to 30.
    Rows<(N + ...)> joined{};
    auto out = joined.begin();
    ((out = std::copy(parts.begin(), parts.end(), out)), ...);
    return joined;
}

constexpr auto kCameraMotion = Join(kCamera, kMotion);
constexpr auto kCameraRecordingControlMotion = Join(kCamera, kRecording, kControl, kMotion);
constexpr auto kSensorUser = Join(kSensor, kUser);
constexpr auto kSystemViewerEvent = Join(kSystem, kViewerEvent);

// Indexed by SettingFamily's value: FamilyRows and FamilyOf convert by position, so this order
// must match the enum's.
constexpr std::array<std::span<const SettingRow>, 8> kFamilies{
    kCamera, kRecording, kSensor, kControl, kMotion, kSystem, kUser, kViewerEvent,
};

// The caller must keep position below the span's size; the check exists only where Q_ASSERT_X is
// compiled in.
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
    // Example: "  -42x" skips two blanks, takes the minus, reads 42 and stops at x, giving -42.
    // Capping at 2^32 each digit keeps a long digit run from overflowing qint64 while still lying
    // outside int, so the callers' clamps apply.
    constexpr qint64 kCeiling = qint64(1) << 32;
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text.at(i).unicode() - u'0'), kCeiling);
    return negative ? -value : value;
}

// "Cam 1, Cam 3–6": runs of three or more numbers as a range.
QString NumberList(const QString& prefix, const std::vector<int>& numbers)
{
    QStringList parts;
    // Example with prefix "Cam" and {1, 3, 4, 5, 6}: at 1 the run ends at once and gives "Cam 1";
    // at 3 it runs to 6, and end - i is 3, giving "Cam 3–6".
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1)
            ++end;
        const QString first = prefix + u' ' + QString::number(numbers[i]);
        // end - i counts the numbers after the first in the run, so 2 or more means at least three
        // numbers; a pair such as {3, 4} is listed one by one.
        if (end - i >= 2) {
            parts << first + QChar(0x2013) + QString::number(numbers[end]);
        } else {
            for (std::size_t k = i; k <= end; ++k)
                parts << prefix + u' ' + QString::number(numbers[k]);
        }
        i = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// Bit n set: item n + 1.
std::vector<int> SetBits(quint64 mask, int bits)
{
    // Example: mask 0b101 with 6 bits gives {1, 3}; bits at or above `bits` are ignored.
    std::vector<int> numbers;
    for (int bit = 0; bit < bits; ++bit)
        if (mask >> bit & 1)
            numbers.push_back(bit + 1);
    return numbers;
}

// None when the trimmed text is not wholly hexadecimal or does not fit in unsigned, so callers
// fall back to the stored text.
std::optional<unsigned> HexNumber(const QString& text)
{
    bool ok = false;
    const unsigned value = text.trimmed().toUInt(&ok, 16);
    return ok ? std::optional<unsigned>(value) : std::nullopt;
}

// Stricter than the leading-digit readers: "12ab" is no number here, so such a text is shown as
// stored rather than read as 12.
bool IsNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

// Whole minutes or seconds shown in the larger unit when they fill it.
QString Duration(int amount, int perLarger, const QString& small, const QString& large)
{
    // Example with 60: 120 gives "2" and the large unit, 90 gives "90" and the small one, and 0
    // stays in the small unit because amount must reach perLarger.
    if (amount >= perLarger && amount % perLarger == 0)
        return QString::number(amount / perLarger) + u' ' + large;
    return QString::number(amount) + u' ' + small;
}

// A motion rectangle as the motion page keeps it: 24 digits, the last 12
// the panel's left, top, right and bottom; an empty one shows nothing.
bool IsMotionArea(const QString& text)
{
    // Fields are three-digit numbers at characters 12, 15, 18 and 21; a zero-width or zero-height
    // rectangle is empty, and texts under 24 characters never count.
    if (text.size() < 24)
        return false;
    const auto field = [&](int i) { return QStringView(text).mid(12 + 3 * i, 3).toInt(); };
    return field(0) != field(2) && field(1) != field(3);
}

QString ReadValue(const SettingRow& row, const QString& value, const SettingWords& words)
{
    using R = SettingReading;
    // Without a caption function the key itself is shown.
    const auto caption = [&](const char* key) { return words.caption ? words.caption(key) : QString::fromLatin1(key); };
    const QString none = caption("W010019");
    // Names every label whose bits meet the mask, in the labels' order; a mask whose set bits
    // match no label reads as none, and a text that is no number is returned as stored.
    const auto flags = [&](std::optional<unsigned> mask) -> QString {
        if (!mask)
            return value;
        QStringList names;
        for (const SettingLabel& label : row.reads.labels)
            if (*mask & label.value)
                names << caption(label.key);
        return names.isEmpty() ? none : names.join(QStringLiteral(", "));
    };
    // The number is read signed and cast to 32 bits, so "-1" sets every bit and lists items 1 to
    // 32 as one range.
    const auto items = [&](const char* key, int bits) -> QString {
        if (!IsNumber(value))
            return value;
        const std::vector<int> numbers = SetBits(quint32(SignedLeadingNumber(value)), bits);
        return numbers.empty() ? none : NumberList(caption(key), numbers);
    };

    switch (row.reads.kind) {
    case R::Text:
        return value;
    case R::OnOff:
        // Only a trimmed "1" picks the first caption; any other text picks the second. YesNo below
        // works the same way.
        return caption(value.trimmed() == QLatin1String("1") ? "W010031" : "W010032");
    case R::YesNo:
        return caption(value.trimmed() == QLatin1String("1") ? "W010033" : "W010034");
    case R::Choice: {
        if (!IsNumber(value))
            return value;
        const qint64 number = value.trimmed().toLongLong();
        // A number that no label carries is shown as stored.
        for (const SettingLabel& label : row.reads.labels)
            if (qint64(label.value) == number)
                return caption(label.key);
        return value;
    }
    case R::Flags:
        // The signed reading keeps a "%d" mask whose top bit made it negative: "-2147483648"
        // becomes bit 31.
        return flags(IsNumber(value) ? std::optional<unsigned>(unsigned(SignedLeadingNumber(value))) : std::nullopt);
    case R::HexFlags:
        return flags(HexNumber(value));
    case R::Sensors:
        return items("W010014", 32);
    case R::Controls:
        return items("W010015", 32);
    case R::CameraWords: {
        // A shorter text hides no camera.
        std::vector<int> cameras;
        // Example: "0001000100000000" sets bit 0 of words 0 and 1, giving cameras 1 and 17.
        // Characters past the sixteenth are ignored, and any word that is not hexadecimal returns
        // the whole text as stored.
        for (int word = 0; value.size() >= 16 && word < 4; ++word) {
            const std::optional<unsigned> bits = HexNumber(value.mid(4 * word, 4));
            if (!bits)
                return value;
            for (const int camera : SetBits(*bits & 0xFFFF, 16))
                cameras.push_back(16 * word + camera);
        }
        return cameras.empty() ? none : NumberList(caption("W010013"), cameras);
    }
    case R::MotionAreas: {
        // Each line is one rectangle; exactly one usable area takes the singular caption, more
        // take the plural, and none reads as none.
        const auto parts = value.split(u'\n');
        const auto areas = std::count_if(parts.begin(), parts.end(), IsMotionArea);
        if (areas == 0)
            return none;
        return QString::number(areas) + u' ' + caption(areas == 1 ? "W010035" : "W010036");
    }
    case R::Colour: {
        if (!IsNumber(value))
            return value;
        // Bytes are reordered from 0x00BBGGRR to #RRGGBB: 255 gives "#FF0000", and the default
        // 16777215 gives "#FFFFFF".
        const quint32 ref = quint32(SignedLeadingNumber(value));
        return QStringLiteral("#%1%2%3")
            .arg(ref & 0xFF, 2, 16, QChar(u'0'))
            .arg(ref >> 8 & 0xFF, 2, 16, QChar(u'0'))
            .arg(ref >> 16 & 0xFF, 2, 16, QChar(u'0'))
            .toUpper();
    }
    case R::TimeOfDay: {
        if (!IsNumber(value))
            return value;
        // LeadingNumber never goes below 0; 1439 gives "23:59", and 1440 gives "24:00" since hours
        // are not wrapped.
        const int minutes = LeadingNumber(value);
        return QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
    }
    case R::Seconds:
        // Seconds and Minutes both use 60 per larger unit and differ only in their caption pairs.
        return IsNumber(value) ? Duration(LeadingNumber(value), 60, caption("F030012"), caption("F030013")) : value;
    case R::Minutes:
        return IsNumber(value) ? Duration(LeadingNumber(value), 60, caption("D010012"), caption("D010013")) : value;
    case R::OneBased:
        // Widening to qint64 keeps INT_MAX plus one from overflowing; "0" shows as "1".
        return IsNumber(value) ? QString::number(qint64(SignedLeadingNumber(value)) + 1) : value;
    case R::PictureSize: {
        // A number that PictureSizeOf does not know for the caller's video standard leaves the
        // text as stored.
        const PictureSize* size = IsNumber(value) ? PictureSizeOf(SignedLeadingNumber(value), words.videoStandard) : nullptr;
        return size ? QLatin1String(size->text) : value;
    }
    case R::DateType: {
        // Types 0 to 8 are shown as CConvertDateType's form of the pattern yyyyMMdd; -1, which
        // means none was chosen, other numbers and non-numbers stay as stored.
        const int type = IsNumber(value) ? SignedLeadingNumber(value) : -1;
        // The form of the date with its fields named.
        if (type < 0 || type > 8)
            return value;
        return CConvertDateType().GetConvertDate(QStringLiteral("yyyyMMdd"), type);
    }
    case R::UserGroup:
        // Matched exactly, without trimming; any other group text is shown as stored.
        if (value == QLatin1String("Administrators"))
            return caption("A010015");
        return value == QLatin1String("Users") ? caption("A010016") : value;
    case R::LogoffTime: {
        if (!IsNumber(value))
            return value;
        // Entries 0 and 1 have their own captions; entries 2 to 10 show a count one less than the
        // entry, so 3 reads as "2" and the unit caption; anything else stays as stored.
        const int entry = SignedLeadingNumber(value);
        if (entry == 0 || entry == 1)
            return caption(entry == 0 ? "A010032" : "A010033");
        return entry >= 2 && entry <= 10 ? QString::number(entry - 1) + u' ' + caption("A010031") : value;
    }
    }
    // Only a reading kind outside the enumerators gets here.
    return value;
}

} // namespace

QString SettingValueText(const SettingRow& row, const QString& value, const SettingWords& words)
{
    // Tested before any reading, so an empty motion-area or mask text stays empty instead of
    // reading as none.
    return value.isEmpty() ? value : ReadValue(row, value, words);
}

std::span<const SettingRow> FamilyRows(SettingFamily family)
{
    return kFamilies[static_cast<std::size_t>(family)];
}

std::span<const SettingRow> ListRows(SettingList list)
{
    // Several pages share one family's span; Motion alone puts the camera rows first, so its
    // motion rows sit at positions 22 onward.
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
    // Only a value outside SettingList's enumerators gets here.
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
    // Searches the families, not the joined lists, so the pointer always points into a family
    // array; the scan covers up to 140 rows and returns the first whose whole code matches.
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
    // The family's position becomes the enum value, which relies on kFamilies following
    // SettingFamily's order.
    for (std::size_t family = 0; family < kFamilies.size(); ++family) {
        const std::span<const SettingRow> rows = kFamilies[family];
        if (std::any_of(rows.begin(), rows.end(), [code](const SettingRow& row) { return row.code == code; }))
            return static_cast<SettingFamily>(family);
    }
    return std::nullopt;
}

std::optional<QString> StoredSetting(CConfigDatabase& db, const SettingRow& row, int index)
{
    // The value is taken only when GetModData reports one, so an empty stored text is a value, not
    // none.
    QString value;
    if (db.GetModData(QLatin1String(row.code), index, value))
        return value;
    return std::nullopt;
}

QString ReadSetting(CConfigDatabase& db, const SettingRow& row, int index)
{
    // The default is used only when StoredSetting has none, never for a stored empty text.
    return StoredSetting(db, row, index).value_or(QLatin1String(row.defaultValue));
}

int LeadingNumber(const QString& text)
{
    // Example: "-5" reads -5 and clamps to 0; "99999999999" is capped at 2^32 and clamps to
    // INT_MAX; "abc" reads 0.
    return static_cast<int>(std::clamp<qint64>(ReadLeading(text), 0, std::numeric_limits<int>::max()));
}

int SignedLeadingNumber(const QString& text)
{
    // Example: "-1" stays -1, so a mask cast to unsigned gets all 32 bits; "4294967295" clamps to
    // INT_MAX.
    return static_cast<int>(std::clamp<qint64>(ReadLeading(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

quint16 PortNumber(const QString& text)
{
    // The length and digit checks come before toUInt, so signs, inner blanks and overlong texts
    // give 0: " 8080 " gives 8080, "+80" and "65536" give 0, and "0" also gives 0.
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
