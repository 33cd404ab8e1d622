/*
 * Checks whether a file or device holds a RIFF WAVE with integer PCM samples, and reports the
 * format and the data size. Check reads the 12-byte header, then walks the chunks from offset 12
 * by their 8-byte headers until it reaches "data". Any "fmt " chunk on the way is decoded with
 * CheckFormat. A data chunk that comes before any format, is empty or runs past the end counts as
 * Damaged, and the caller's format is filled only on Ok.
 */
#include "platform/wavefile.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatExtensible = 0xFFFE;
constexpr qint64 kFormatBytes = 16;            // the plain format record
constexpr qint64 kExtensibleFormatBytes = 40;  // with valid bits, channel mask and sub-format
// The sub-format of an extensible record: its first two bytes are the plain
// format code, the rest is this fixed tail.
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

quint16 U16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 U32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

CWaveFile::Status CheckFormat(const char* record, qint64 size, CWaveFile::Format& format)
{
    quint16 code = U16(record);
    if (code == kFormatExtensible) {
        // size is the chunk's declared size. Requiring 40 bytes ensures that offsets 24 to 39,
        // which hold the sub-format, were actually read.
        if (size < kExtensibleFormatBytes)
            return CWaveFile::Damaged;
        if (std::memcmp(record + 26, kSubFormatTail, sizeof kSubFormatTail) != 0)
            return CWaveFile::NotPcm;
        // The plain format code is taken from the sub-format's first two bytes and checked against
        // PCM below, like a plain record's code.
        code = U16(record + 24);
    }
    if (code != kFormatPcm)
        return CWaveFile::NotPcm;
    format.channels = U16(record + 2);
    format.sampleRate = int(U32(record + 4));
    format.bitsPerSample = U16(record + 14);
    // Example: 2 channels at 16 bits need a block align of 4 bytes, and 24-bit mono needs 3.
    const int blockAlign = U16(record + 12);
    const int bits = format.bitsPerSample;
    if (format.channels < 1 || format.sampleRate < 1 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        || blockAlign != format.channels * bits / 8)
        return CWaveFile::Damaged;
    return CWaveFile::Ok;
}

} // namespace

CWaveFile::Status CWaveFile::Check(const QString& path, Format* format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable;
    return Check(file, format);
}

CWaveFile::Status CWaveFile::Check(QIODevice& device, Format* format)
{
    Format found;
    // Seeking to 0 lets a device be checked after earlier reads. A device that cannot seek is
    // Unreadable.
    if (!device.seek(0))
        return Unreadable;
    const qint64 end = device.size();
    char header[12];
    const qint64 got = device.read(header, sizeof header);
    if (got < 0)
        return Unreadable;
    // Fewer than 4 bytes or a wrong tag means NotWave. A RIFF tag followed by a short header means
    // Damaged instead.
    if (got < 4 || std::memcmp(header, "RIFF", 4) != 0)
        return NotWave;
    if (got < qint64(sizeof header))
        return Damaged;
    if (std::memcmp(header + 8, "WAVE", 4) != 0)
        return NotWave;

    bool haveFormat = false;
    qint64 pos = sizeof header;
    for (;;) {
        char chunk[8];
        if (!device.seek(pos) || device.read(chunk, sizeof chunk) != qint64(sizeof chunk))
            return Damaged;
        // The size is an unsigned 32-bit field. It is held in qint64 so the position sums below
        // cannot overflow.
        const qint64 size = U32(chunk + 4);
        const qint64 body = pos + qint64(sizeof chunk);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < kFormatBytes)
                return Damaged;
            char record[kExtensibleFormatBytes] = {};
            // At most 40 bytes are read, and the zero-filled buffer covers shorter records. The
            // chunk walk skips the bytes of longer records.
            const qint64 want = qMin(size, kExtensibleFormatBytes);
            if (device.read(record, want) != want)
                return Damaged;
            const Status status = CheckFormat(record, size, found);
            if (status != Ok)
                return status;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Players take the format from before the samples.
            if (!haveFormat || size == 0 || size > end - body)
                return Damaged;
            // dataBytes is the declared size, which the check above keeps within the device.
            found.dataBytes = size;
            if (format)
                *format = found;
            return Ok;
        }
        // Chunks are padded to an even length.
        pos = body + size + (size & 1);
        // Reaching the end without a data chunk means Damaged. Example: a 3-byte chunk at 36 has
        // its body at 44, so the next header is at 48.
        if (pos >= end)
            return Damaged;
    }
}
