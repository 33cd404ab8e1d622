// IP address texts: what the system wrote (read without checks) and what an
// operator typed (checked). An accepted address prints and reads back as
// itself; a refused one comes with a reason.
#include "fuzzinput.h"
#include "platform/iptext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const quint32 read = IpFromText(text);
    FUZZ_EXPECT(IpFromText(IpToText(read)) == read);

    quint32 typed = 0x01020304;
    QString why;
    if (ParseIpText(text, typed, &why)) {
        quint32 again = ~typed;
        FUZZ_EXPECT(ParseIpText(IpToText(typed), again) && again == typed);
    } else {
        FUZZ_EXPECT(typed == 0x01020304 && !why.isEmpty());
    }
    CheckSubnetMask(read);
    if (IsSubnetMask(read))
        FUZZ_EXPECT(MaskPrefixLength(read) >= 1 && read == ~0u << (32 - MaskPrefixLength(read)));
    return 0;
}
