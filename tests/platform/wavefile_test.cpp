/*
 * Tests CWaveFile::Check, which sorts a file, or an open device, into Ok, Damaged, NotPcm, NotWave
 * or Unreadable, and can fill in a Format. Inputs are built byte by byte with the wavebytes
 * helpers, so each case changes one thing about an otherwise good file.
 */
#include "platform/wavefile.h"

#include "wavebytes.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace wavebytes;

QByteArray Tone(int bytes)
{
    // Only the length matters to these cases; every byte has the same value.
    return QByteArray(bytes, '\x40');
}

struct Case
{
    const char* name;
    QByteArray bytes;
    CWaveFile::Status status;
};

TEST(WaveFile, TableOfFiles)
{
    const QByteArray fmt16 = Chunk("fmt ", Format(1, 1, 8000, 16));
    const QByteArray good = GoodWave();
    // The odd-sized LIST chunk ("INFOabc", 7 bytes) is followed by a pad byte that Check must skip
    // to find the format. Integer format codes 2 and 3 give NotPcm, while an impossible PCM record
    // gives Damaged. Text and empty files, and RIFF files of another kind, give NotWave.
    const Case cases[] = {
        {"16-bit mono", good, CWaveFile::Ok},
        {"8-bit stereo", Riff(Chunk("fmt ", Format(1, 2, 22050, 8)) + Chunk("data", Tone(100))), CWaveFile::Ok},
        {"24-bit extensible PCM", Riff(Chunk("fmt ", ExtensibleFormat(1, 2, 48000, 24)) + Chunk("data", Tone(60))),
         CWaveFile::Ok},
        {"odd-sized chunk before the format",
         Riff(Chunk("LIST", QByteArray("INFOabc")) + fmt16 + Chunk("data", Tone(64))), CWaveFile::Ok},
        {"chunks after the sound data", good + Chunk("LIST", QByteArray("junk")), CWaveFile::Ok},
        {"cut inside the sound data", good.left(good.size() - 1), CWaveFile::Damaged},
        {"cut inside the format", good.left(30), CWaveFile::Damaged},
        {"only the RIFF mark", QByteArray("RIFF"), CWaveFile::Damaged},
        {"no sound data", Riff(fmt16), CWaveFile::Damaged},
        {"empty sound data", Riff(fmt16 + Chunk("data", {})), CWaveFile::Damaged},
        {"sound data before the format", Riff(Chunk("data", Tone(64)) + fmt16), CWaveFile::Damaged},
        {"short format record", Riff(Chunk("fmt ", Format(1, 1, 8000, 16).left(14)) + Chunk("data", Tone(64))),
         CWaveFile::Damaged},
        {"block size not that of the samples",
         Riff(Chunk("fmt ", Format(1, 1, 8000, 16).replace(12, 2, U16(4))) + Chunk("data", Tone(64))),
         CWaveFile::Damaged},
        {"no channels", Riff(Chunk("fmt ", Format(1, 0, 8000, 16)) + Chunk("data", Tone(64))), CWaveFile::Damaged},
        {"12-bit samples", Riff(Chunk("fmt ", Format(1, 2, 8000, 12)) + Chunk("data", Tone(64))), CWaveFile::Damaged},
        {"ADPCM", Riff(Chunk("fmt ", Format(2, 1, 8000, 4)) + Chunk("data", Tone(64))), CWaveFile::NotPcm},
        {"floating point", Riff(Chunk("fmt ", Format(3, 1, 8000, 32)) + Chunk("data", Tone(64))), CWaveFile::NotPcm},
        {"extensible floating point",
         Riff(Chunk("fmt ", ExtensibleFormat(3, 1, 8000, 32)) + Chunk("data", Tone(64))), CWaveFile::NotPcm},
        {"text file", QByteArray("This is not a sound.\nJust text.\n"), CWaveFile::NotWave},
        {"empty file", QByteArray(), CWaveFile::NotWave},
        {"RIFF of another kind", QByteArray("RIFF") + U32(4) + "AVI ", CWaveFile::NotWave},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each case is written to a file named after it, so the path overload of Check is used.
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".wav");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(CWaveFile::Check(path), c.status) << c.name;
    }
}

TEST(WaveFile, FormatOfAGoodFile)
{
    // 800 mono 16-bit samples give 1600 data bytes, as dataBytes checks.
    QByteArray bytes = GoodWave(800);
    // The QBuffer overload checks bytes from an open device and fills format.
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    CWaveFile::Format format;
    ASSERT_EQ(CWaveFile::Check(buffer, &format), CWaveFile::Ok);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.sampleRate, 8000);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.dataBytes, 1600);
}

TEST(WaveFile, MissingFileOrFolderIsUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(CWaveFile::Check(dir.filePath("missing.wav")), CWaveFile::Unreadable);
    // A folder is Unreadable too, not NotWave.
    EXPECT_EQ(CWaveFile::Check(dir.path()), CWaveFile::Unreadable);
}

} // namespace
