#pragma once

#include "store/framebudget.h"
#include "store/hwinfo.h"

#include <QString>
#include <span>
#include <vector>

class CConfigDatabase;
struct SettingRow;

// What a page's "Copy to" offers to carry from the item it shows (a camera,
// on the sensor page a sensor) to others of the same kind.
enum class CopyGroup
{
    PictureAdjustment,  // brightness, hue, contrast, saturation
    TitleStyle,         // the title's colour and font (not its text)
    Links,              // a camera's links to sensors (with their working time) and to controls
    RecordingRates,     // picture size, frame rate and quality; judged against the frame budgets
    MotionAreas,        // the five motion rectangles
    SensorSettings,     // use, contact type, dwell time and alarm wave (not the position text)
    SensorLinks,        // which cameras the sensor concerns
};

// One setting a group carries. A setting of the item's own family goes from
// the source's index to the target's; an item bit is a mask kept per camera
// whose bit n stands for item n (a camera's link to sensor n + 1): at every
// camera the target's bit becomes the source's.
struct CopiedSetting
{
    const SettingRow* row;
    bool itemBit = false;
};

std::span<const CopiedSetting> CopyGroupSettings(CopyGroup group);
// What is in force for row while nothing is stored for it: the catalogue's
// default, except the saturation of the board that shows full colour at 100.
QString UnstoredValue(const SettingRow& row, const tagHwInfo& hw);
// The language key of the group's caption.
const char* CopyGroupKey(CopyGroup group);

// How a copy went: the targets staged, and those a frame budget refused, each
// with the rate it would have recorded at and why.
struct SettingsCopyOutcome
{
    struct Refusal
    {
        int target = 0;
        int rate = 0;
        FrameRateVerdict verdict;
    };
    std::vector<int> copied;
    std::vector<Refusal> refused;
    bool stored = true;  // false: the store failed and nothing of the copy is staged
};

// Stages, for each target in turn, the groups' settings as the store holds
// them for source (staged, else in force, else the default), like any edit of
// a page: a value equal to the one in force is no change. Recording rates
// are judged with the cameras as the copies before left them; a target whose
// rate the capture boards cannot deliver gets nothing of the copy. Indexes
// outside the recorder's cameras (items: cameras, or sensors when a group is
// a sensor's), the source itself and repeats are skipped.
SettingsCopyOutcome StageSettingsCopy(CConfigDatabase& db, const tagHwInfo& hw, int source,
                                      std::span<const int> targets, std::span<const CopyGroup> groups);
