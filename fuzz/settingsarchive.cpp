// A settings copy as the system page's import reads it: a file made
// anywhere, refused whole or taken with every promise the import relies on.
#include "fuzzinput.h"
#include "store/configdatabase.h"
#include "store/recordingmode.h"
#include "store/scheduletable.h"
#include "store/settingsarchive.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QSet>

namespace {

bool AllModes(const QByteArray& plan)
{
    for (const char letter : plan)
        if (!RecordingMode::IsMode(letter))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSettingsArchive::Contents contents;
    CSettingsArchive::Failure failure;
    if (!CSettingsArchive::Decode(fuzz::Bytes(data, size), contents, &failure)) {
        FUZZ_EXPECT(failure.fault != CSettingsArchive::Fault::None);
        FUZZ_EXPECT(contents == CSettingsArchive::Contents());
        return 0;
    }
    FUZZ_EXPECT(failure.fault == CSettingsArchive::Fault::None);
    const RecorderCounts counts = contents.recorder;
    FUZZ_EXPECT(counts.cameras >= 0 && counts.cameras <= 64 && counts.sensors >= 0 && counts.sensors <= 32
                && counts.controls >= 0 && counts.controls <= 32);

    QSet<QPair<QString, int>> rows;
    for (const CSettingsArchive::Setting& setting : contents.settings) {
        const SettingRow* row = CSettingsArchive::CopiedRow(setting.code);
        FUZZ_EXPECT(row && !row->secret);
        FUZZ_EXPECT(setting.index >= 0 && setting.index < CSettingsArchive::IndexCount(*FamilyOf(row->code), counts));
        FUZZ_EXPECT(setting.value.size() <= CConfigDatabase::kValueLimit);
        rows.insert({setting.code, setting.index});
    }
    FUZZ_EXPECT(rows.size() == qsizetype(contents.settings.size()));
    FUZZ_EXPECT(contents.schedule.size() == CScheduleTable::kSize && AllModes(contents.schedule));

    QSet<QString> dates;
    for (const CSettingsArchive::SpecialDay& day : contents.specialDays) {
        // Only a real date, which can become nothing but a file name.
        FUZZ_EXPECT(CSpecialDayStore::DateOf(day.date) == day.date);
        FUZZ_EXPECT(day.plan.size() == CSpecialDayStore::kPlanSize && AllModes(day.plan));
        dates.insert(day.date);
    }
    FUZZ_EXPECT(dates.size() == qsizetype(contents.specialDays.size()));
    QSet<QString> ids;
    for (const CSettingsArchive::User& user : contents.users) {
        FUZZ_EXPECT(CUserDatabase::IsValidUserId(user.id));
        ids.insert(user.id);
    }
    FUZZ_EXPECT(ids.size() == qsizetype(contents.users.size()));

    // What was taken is written again as it was read; what was left out is not written.
    CSettingsArchive::Contents again;
    FUZZ_EXPECT(CSettingsArchive::Decode(CSettingsArchive::Encode(contents), again));
    FUZZ_EXPECT(again.ignored.empty());
    contents.ignored.clear();
    FUZZ_EXPECT(again == contents);
    return 0;
}
