// The date conversion with any text and type: the display form of an
// internal date reverts to it, for every type the setting can hold.
#include "fuzzinput.h"
#include "store/convertdatetype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int type = int(int8_t(data[0]));
    const QString text = QString::fromUtf8(fuzz::Bytes(data + 1, size - 1));
    const CConvertDateType convert;
    const QString shown = convert.GetConvertDate(text, type);
    convert.GetRevertDate(text, type);
    if (text.size() == 8) {
        FUZZ_EXPECT(shown.size() == 10);
        FUZZ_EXPECT(convert.GetRevertDate(shown, type >= 0 && type <= 8 ? type : 0) == text);
    } else {
        FUZZ_EXPECT(shown.isEmpty());
    }
    return 0;
}
