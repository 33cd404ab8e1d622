#pragma once

#include <QString>

class QIODevice;

// Whether a file is an alarm sound the recorder can play: a RIFF/WAVE file of
// PCM samples (8, 16, 24 or 32 bits, plain or in the extensible format) whose
// format comes before its sound data and whose sound data is all there.
// Only the chunk headers and the format are read, never the samples.
class CWaveFile
{
public:
    enum Status {
        Ok,
        Unreadable,  // cannot be opened or read
        NotWave,     // not a RIFF/WAVE file at all
        NotPcm,      // a WAVE file of compressed or floating-point sound
        Damaged,     // a WAVE file cut short, without sound data or with a format that cannot be
    };

    struct Format
    {
        int channels = 0;
        int sampleRate = 0;
        int bitsPerSample = 0;
        qint64 dataBytes = 0;
    };

    static Status Check(const QString& path, Format* format = nullptr);
    // From the device's start; the device must be open for reading and seekable.
    static Status Check(QIODevice& device, Format* format = nullptr);
};
