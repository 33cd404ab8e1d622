#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

// Bytes of WAVE files for tests of the sound-file check.
namespace wavebytes {

inline QByteArray U16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray U32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray Chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + U32(quint32(body.size())) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

// The plain 16-byte format record.
inline QByteArray Format(quint16 code, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 align = quint16(channels * bits / 8);
    return U16(code) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

// The 40-byte extensible record with the given sub-format code.
inline QByteArray ExtensibleFormat(quint16 subFormat, quint16 channels, quint32 rate, quint16 bits)
{
    static const char tail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    return Format(0xFFFE, channels, rate, bits) + U16(22) + U16(bits) + U32(0) + U16(subFormat) + QByteArray(tail, 14);
}

inline QByteArray Riff(const QByteArray& chunks)
{
    return "RIFF" + U32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// A short 16-bit mono tone at 8 kHz, PCM.
inline QByteArray GoodWave(int samples = 800)
{
    QByteArray data;
    for (int i = 0; i < samples; ++i)
        data += U16(quint16((i % 16) < 8 ? 8000 : -8000));
    return Riff(Chunk("fmt ", Format(1, 1, 8000, 16)) + Chunk("data", data));
}

} // namespace wavebytes
