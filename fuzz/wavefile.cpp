// An alarm sound file of any content through the WAVE check; a file it
// accepts has a playable format and all its sound data.
#include "fuzzinput.h"
#include "platform/wavefile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = fuzz::Bytes(data, size);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    CWaveFile::Format format;
    if (CWaveFile::Check(device, &format) == CWaveFile::Ok) {
        FUZZ_EXPECT(format.channels >= 1 && format.sampleRate >= 1);
        FUZZ_EXPECT(format.bitsPerSample % 8 == 0 && format.bitsPerSample >= 8 && format.bitsPerSample <= 32);
        FUZZ_EXPECT(format.dataBytes > 0 && format.dataBytes <= bytes.size());
    }
    return 0;
}
