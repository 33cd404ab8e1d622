// The special days from the recorder: its "Special.lst" as the client's
// special-day store lists it and as the client checks it on arrival, and a
// day's plan file as the store reads it. The first byte says which.
#include "fuzzinput.h"
#include "net/remotefiletable.h"
#include "store/specialdaystore.h"

#include <QSet>

namespace {

// The recorder, with its files already in the folder.
class Present : public CSpecialDayStore::Peer
{
public:
    bool Fetch(const QString&) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    const QString folder = CSpecialDayStore::FolderIn(fuzz::ScratchDir());
    Present recorder;
    CSpecialDayStore store(folder, &recorder);

    if (data[0] & 1) {
        fuzz::WriteScratch(QStringLiteral("Specialday/Special.lst"), bytes);
        const QStringList dates = store.List();
        FUZZ_EXPECT(QSet<QString>(dates.begin(), dates.end()).size() == dates.size());
        for (const QString& date : dates) {
            // Only real dates, which can become nothing but a file name.
            FUZZ_EXPECT(CSpecialDayStore::DateOf(date) == date);
            FUZZ_EXPECT(!date.contains(u'/') && !date.contains(u'.'));
        }
        const auto list = CRemoteFileTable::Resolve(QStringLiteral("Specialday"), QStringLiteral("Special.lst"), CRemoteFileTable::Get);
        CRemoteFileTable::Store(fuzz::ScratchDir() + QStringLiteral("checked/"), *list, bytes);
        // Any ten characters as a date.
        CSpecialDayStore::DateOf(QString::fromUtf8(bytes.left(10)));
    } else {
        fuzz::WriteScratch(QStringLiteral("Specialday/2024-12-25.ss"), bytes);
        QByteArray plan;
        FUZZ_EXPECT(store.ReadPlan(QStringLiteral("2024-12-25"), plan));
        const qsizetype read = std::min<qsizetype>(bytes.size(), CSpecialDayStore::kPlanSize);
        FUZZ_EXPECT(plan.size() == CSpecialDayStore::kPlanSize && plan.left(read) == bytes.left(read));
    }
    return 0;
}
