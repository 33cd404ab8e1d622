#pragma once

#include <QString>
#include <cstdint>

// The bits of the change mask that CheckChanged reports and the recorder
// receives after an apply. The recorder reloads the groups whose bits are
// set, so a bit, once given to a group, keeps its meaning.
namespace SettingGroup {

constexpr uint32_t kCamera = 0x001;        // 8000xx, 0000xx
constexpr uint32_t kRecording = 0x002;     // 1xxxxx
constexpr uint32_t kSchedule = 0x004;      // schedule or special days; added by the main dialog only
constexpr uint32_t kSensor = 0x008;        // 3xxxxx
constexpr uint32_t kControl = 0x010;       // 4xxxxx
constexpr uint32_t kMotion = 0x020;        // 5xxxxx
constexpr uint32_t kSystem = 0x040;        // 7xxxxx
constexpr uint32_t kViewerEvent = 0x080;   // A, B, C, D, E codes
constexpr uint32_t kOther = 0x100;         // any code outside the families above
constexpr uint32_t kUsersOnClose = 0x200;  // users changed, when closing; added by the main dialog only
constexpr uint32_t kUsers = 0x400;         // the user database

// The group of a settings code, from its family letter.
constexpr uint32_t OfCode(QChar family)
{
    switch (family.unicode()) {
    case u'8':
    case u'0':
        return kCamera;
    case u'1':
        return kRecording;
    case u'3':
        return kSensor;
    case u'4':
        return kControl;
    case u'5':
        return kMotion;
    case u'7':
        return kSystem;
    case u'A':
    case u'B':
    case u'C':
    case u'D':
    case u'E':
        return kViewerEvent;
    default:
        return kOther;
    }
}

inline uint32_t OfCode(const QString& code)
{
    return code.isEmpty() ? kOther : OfCode(code.front());
}

} // namespace SettingGroup
