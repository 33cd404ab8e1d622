// A private-profile file (the language file, "Pantilt.dat") through the
// questions the program asks of one: its sections, a section's keys, a key's
// value within the buffer, and the pan/tilt page's model list.
#include "fuzzinput.h"
#include "platform/profilereader.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every question reads the whole file again, so few are asked: the
    // first sections, their first and last keys.
    const QString path = fuzz::WriteScratch(QStringLiteral("profile.ini"), fuzz::Bytes(data, size));
    const QStringList sections = CProfileReader::GetSections(path);
    for (const QString& section : sections.mid(0, 3)) {
        const QStringList keys = CProfileReader::GetKeys(path, section);
        if (keys.isEmpty())
            continue;
        for (const QString& key : {keys.first(), keys.last()}) {
            const QString value = CProfileReader::GetString(path, section, key, QStringLiteral("-"));
            FUZZ_EXPECT(value.size() < CProfileReader::kDefaultBuffer);
        }
        const int buffer = int(size % 4);
        FUZZ_EXPECT(CProfileReader::GetString(path, section, keys.first(), QStringLiteral("-"), buffer).size() <= std::max(buffer - 1, 0));
        // The pan/tilt page: a count, then Ptz1 .. PtzN.
        const QString count = CProfileReader::GetString(path, section, QStringLiteral("Count"), QStringLiteral("0"));
        CProfileReader::GetString(path, section, QStringLiteral("Ptz%1").arg(count.left(3)));
    }
    // A question about what is not there gives the default.
    FUZZ_EXPECT(CProfileReader::GetString(path, QStringLiteral("\x01missing"), QStringLiteral("key"), QStringLiteral("d")) == QStringLiteral("d"));
    return 0;
}
