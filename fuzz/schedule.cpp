// "Schedule.dat" of any length and content: the week table reads its first
// bytes over the unread table, counts what an edit changed against it for
// every camera count a record allows, and writes back exactly what it read.
#include "fuzzinput.h"
#include "store/scheduletable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::WriteScratch(QStringLiteral("config/Schedule.dat"), bytes);
    CScheduleTable table;
    FUZZ_EXPECT(table.Read(path));
    const qsizetype read = std::min<qsizetype>(bytes.size(), CScheduleTable::kSize);
    FUZZ_EXPECT(table.Table().size() == CScheduleTable::kSize);
    FUZZ_EXPECT(table.Table().left(read) == bytes.left(read));
    FUZZ_EXPECT(table.Table().mid(read) == QByteArray(CScheduleTable::kSize - read, CScheduleTable::kUnread));
    for (int cameras : {-1, 0, 1, 16, 64, 65})
        FUZZ_EXPECT(table.CountChanges(cameras) == 0);

    // An edit of the first day's rows from the file's own bytes.
    table.SetRows(0, QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), CScheduleTable::kDaySize)), 64);
    FUZZ_EXPECT(table.CountChanges(64) >= 0);
    return 0;
}
