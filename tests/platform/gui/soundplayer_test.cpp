#include "platform/gui/soundplayer.h"

#include "wavebytes.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Whatever the machine has: with an audio device the sound plays, without one
// the player says so; neither hangs nor crashes.
TEST(QtSoundPlayer, PlaysOnlyGoodWaves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = Write(dir, "good.wav", wavebytes::GoodWave(8000));  // one second
    const QString text = Write(dir, "notes.wav", "not a sound\n");
    const bool hasOutput = !QMediaDevices::defaultAudioOutput().isNull();

    CQtSoundPlayer player;
    EXPECT_EQ(player.PlayAsync(good), hasOutput);
    EXPECT_FALSE(player.PlayAsync(text));
    EXPECT_FALSE(player.PlayAsync(dir.filePath("missing.wav")));
    EXPECT_EQ(player.PlayAsync(good), hasOutput);
    // Events of the playback run and the player goes away while it plays.
    QTest::qWait(50);
    player.Stop();
    player.Stop();
}

} // namespace
