/*
 * Stages a page's "Copy to" in the configuration store. Each CopyGroup names a fixed table of
 * CopiedSetting rows; PlanGroup turns one group into the writes for one source and target, and
 * StageSettingsCopy runs those writes target by target inside one savepoint. Plain rows copy the
 * source's index to the target's, while item-bit rows change one bit of a mask at every camera.
 * When RecordingRates is among the groups, each target is first judged against the frame budgets
 * using cameras read back from the store, so the targets staged earlier in the same copy count.
 */
#include "store/settingscopy.h"

#include "store/configdatabase.h"
#include "store/settingcatalogue.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

using namespace Setting;

// Each table lists the rows one group carries, in the order their writes are staged.
constexpr CopiedSetting kPictureAdjustment[] = {{&Brightness}, {&Hue}, {&Contrast}, {&Saturation}};
constexpr CopiedSetting kTitleStyle[] = {{&PositionColor}, {&PositionFont}};
constexpr CopiedSetting kLinks[] = {{&LinkToSensor}, {&SensorWorkingFrom}, {&SensorWorkingTo}, {&LinkToControl}};
// The picture size goes with its width and height, as the frame page stores them.
constexpr CopiedSetting kRecordingRates[] = {{&RecordingResolution}, {&ImageWidth}, {&ImageHeight},
                                             {&RecordingFrameRate}, {&ImageQuality}};
constexpr CopiedSetting kMotionAreas[] = {{&MotionRect1}, {&MotionRect2}, {&MotionRect3}, {&MotionRect4},
                                          {&MotionRect5}};
constexpr CopiedSetting kSensorSettings[] = {{&UseSensor}, {&SensorType}, {&SensorDwellTime}, {&SensorLinkToWave}};
// The same row as in kLinks, but as an item bit: what moves is one sensor's bit in every camera's
// mask, not a camera's whole mask.
constexpr CopiedSetting kSensorLinks[] = {{&LinkToSensor, true}};

// The board model for which UnstoredValue gives saturation "100" instead of the catalogue default.
constexpr uint32_t kModelFullSaturation = 0x10412;

// Masks of item bits hold 32 items.
constexpr int kMaskBits = 32;

// Only these groups copy between sensors; every other group copies between cameras, and that
// choice sets the count the indices are checked against.
bool OfSensors(CopyGroup group)
{
    return group == CopyGroup::SensorSettings || group == CopyGroup::SensorLinks;
}

struct Write
{
    const SettingRow* row;
    int index;
    QString value;
};

// What copying the group from source to target writes, read from the store as it is now.
void PlanGroup(CConfigDatabase& db, const tagHwInfo& hw, CopyGroup group, int source, int target,
               std::vector<Write>& writes)
{
    for (const CopiedSetting& setting : CopyGroupSettings(group)) {
        // A plain row takes the source's stored value, or else what is in force with nothing
        // stored, so an unedited source still carries its default over a target's edit.
        if (!setting.itemBit) {
            const std::optional<QString> stored = StoredSetting(db, *setting.row, source);
            writes.push_back({setting.row, target, stored.value_or(UnstoredValue(*setting.row, hw))});
            continue;
        }
        // A 32-bit mask has no bit for item 32 or above, so a source or target there copies
        // nothing of this row.
        if (source >= kMaskBits || target >= kMaskBits)
            continue;
        const quint32 targetBit = 1u << target;
        for (int camera = 0; camera < int(hw.cameraCount); ++camera) {
            // The stored text is read as a signed number and reinterpreted as 32 bits, so bit 31
            // survives as a negative value.
            const quint32 mask = quint32(SignedLeadingNumber(ReadSetting(db, *setting.row, camera)));
            // Example: mask 5 (bits 0 and 2), source 0, target 1: bit 0 is set, so bit 1 is set
            // and 7 is written; with source 1 bit 1 is cleared, the mask stays 5 and nothing is
            // written.
            const quint32 copied = mask >> source & 1u ? mask | targetBit : mask & ~targetBit;
            if (copied != mask)
                writes.push_back({setting.row, camera, QString::number(qint32(copied))});
        }
    }
}

// The recorder's cameras as the frame budgets see them, read from the store.
std::vector<FrameCamera> StoredFrameCameras(CConfigDatabase& db, int cameraCount)
{
    std::vector<FrameCamera> cameras(std::size_t(std::max(cameraCount, 0)));
    for (int i = 0; i < int(cameras.size()); ++i) {
        FrameCamera& c = cameras[std::size_t(i)];
        c.resolution = ReadSetting(db, Setting::RecordingResolution, i);
        c.rate = LeadingNumber(ReadSetting(db, Setting::RecordingFrameRate, i));
        c.quality = LeadingNumber(ReadSetting(db, Setting::ImageQuality, i));
        // A camera counts as in use unless its UseCamera reads exactly "0".
        c.inUse = ReadSetting(db, Setting::UseCamera, i) != QLatin1String("0");
        c.intensiveRate = LeadingNumber(ReadSetting(db, Setting::IntensiveFrameRate, i));
        c.intensiveResolution = LeadingNumber(ReadSetting(db, Setting::IntensiveResolution, i));
    }
    return cameras;
}

} // namespace

std::span<const CopiedSetting> CopyGroupSettings(CopyGroup group)
{
    switch (group) {
    case CopyGroup::PictureAdjustment: return kPictureAdjustment;
    case CopyGroup::TitleStyle: return kTitleStyle;
    case CopyGroup::Links: return kLinks;
    case CopyGroup::RecordingRates: return kRecordingRates;
    case CopyGroup::MotionAreas: return kMotionAreas;
    case CopyGroup::SensorSettings: return kSensorSettings;
    case CopyGroup::SensorLinks: return kSensorLinks;
    }
    // Reached only for a value outside the enumerators: no rows.
    return {};
}

QString UnstoredValue(const SettingRow& row, const tagHwInfo& hw)
{
    // Codes are compared by content; only this board's saturation differs from the catalogue
    // default.
    if (std::string_view(row.code) == Setting::Saturation.code && hw.boardModel == kModelFullSaturation)
        return QStringLiteral("100");
    return QLatin1String(row.defaultValue);
}

const char* CopyGroupKey(CopyGroup group)
{
    switch (group) {
    case CopyGroup::PictureAdjustment: return "H020006";
    case CopyGroup::TitleStyle: return "H020007";
    case CopyGroup::Links: return "H020008";
    case CopyGroup::RecordingRates: return "H020009";
    case CopyGroup::MotionAreas: return "H020010";
    case CopyGroup::SensorSettings: return "H020011";
    case CopyGroup::SensorLinks: return "H020012";
    }
    return "";
}

SettingsCopyOutcome StageSettingsCopy(CConfigDatabase& db, const tagHwInfo& hw, int source,
                                      std::span<const int> targets, std::span<const CopyGroup> groups)
{
    SettingsCopyOutcome outcome;
    // No groups means nothing to copy: an empty outcome with stored still true.
    if (groups.empty())
        return outcome;
    // Items of the kind the groups copy between: sensors or cameras (both: the fewer).
    int items = -1;
    // Example: PictureAdjustment with SensorLinks on 16 cameras and 8 sensors gives items 8, so
    // indices 8 to 15 are out of range as source and target.
    for (const CopyGroup group : groups) {
        const int count = int(OfSensors(group) ? hw.sensorCount : hw.cameraCount);
        items = items < 0 ? count : std::min(items, count);
    }
    const bool judged = std::find(groups.begin(), groups.end(), CopyGroup::RecordingRates) != groups.end();
    // An out-of-range source returns before the savepoint: nothing copied, stored still true.
    if (source < 0 || source >= items)
        return outcome;

    // All targets or none: a store that fails half-way takes back the ones before.
    if (!db.Savepoint("copy_settings")) {
        outcome.stored = false;
        return outcome;
    }
    for (const int target : targets) {
        const auto wasRefused = [&outcome, target] {
            return std::any_of(outcome.refused.begin(), outcome.refused.end(),
                               [target](const SettingsCopyOutcome::Refusal& r) { return r.target == target; });
        };
        // Out-of-range indices, the source and any target already copied or refused are skipped
        // without appearing in either list.
        if (target < 0 || target >= items || target == source
            || std::find(outcome.copied.begin(), outcome.copied.end(), target) != outcome.copied.end() || wasRefused())
            continue;
        if (judged) {
            // The target records as the source does, every other camera as the copies before left it.
            std::vector<FrameCamera> cameras = StoredFrameCameras(db, int(hw.cameraCount));
            // The store is read again for every target; RecordingRates is a camera group, so
            // source and target are below the camera count and index this vector.
            FrameCamera& copy = cameras[std::size_t(target)];
            copy.resolution = cameras[std::size_t(source)].resolution;
            copy.quality = cameras[std::size_t(source)].quality;
            // Only resolution and quality are set on the copy; the rate goes to JudgeFrameRate as
            // an argument and is kept in any refusal.
            const int rate = cameras[std::size_t(source)].rate;
            const FrameRateVerdict verdict = JudgeFrameRate(hw, cameras, target, rate);
            if (!verdict.Accepted()) {
                outcome.refused.push_back({target, rate, verdict});
                continue;
            }
        }
        std::vector<Write> writes;
        for (const CopyGroup group : groups)
            PlanGroup(db, hw, group, source, target, writes);
        for (const Write& w : writes) {
            // Any failed write rolls back every target staged so far, and the outcome then lists
            // none.
            if (!db.SaveModData(QLatin1String(w.row->code), w.index, w.value, UnstoredValue(*w.row, hw))) {
                db.RollbackToSavepoint("copy_settings");
                return {{}, {}, false};
            }
        }
        outcome.copied.push_back(target);
    }
    // Releasing keeps all targets' writes together; if it fails, they are rolled back as well.
    if (!db.ReleaseSavepoint("copy_settings")) {
        db.RollbackToSavepoint("copy_settings");
        return {{}, {}, false};
    }
    return outcome;
}
