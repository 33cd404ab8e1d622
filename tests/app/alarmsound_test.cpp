/*
 * Checks how CAlarmSound finds, takes, plays and copies an alarm wave. Init looks for the
 * recorder's own file named at construction below "Wave" in the base folder. Load asks the
 * fixture's scripted prompter for a file and takes it only when it is a readable PCM wave,
 * otherwise showing one message box. Play hands the current path to the fake sound player, and
 * CopyToRecorder writes a newly chosen file over the recorder's own. Each object is given Init
 * before any other call.
 */
#include "basefixture.h"
#include "fakesoundplayer.h"
#include "scriptedprompter.h"
#include "wavebytes.h"

#include "app/alarmsound.h"
#include "app/configapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Each test starts from the fixture's prompter and soundPlayer fakes, which record the dialogs,
// message boxes and plays that the code under test asks for.
class AlarmSoundTest : public BaseFixture
{
protected:
    // Chooses rel (below the base folder) with "Load wave file".
    bool Choose(CAlarmSound& sound, const QString& rel)
    {
        // The answer is queued before Load opens its file dialog; a test that queues none, as in
        // CancelledDialogChangesNothing, gets a cancelled dialog.
        prompter->fileAnswers.push_back(PathInBase(rel));
        return sound.Load(nullptr, QStringLiteral("Load wave file"));
    }
};

// Init creates the Wave folder even when it is missing, and takes Wave/<name> only when that file
// exists; a second Init of motion stays empty because each object looks only for its own name.
TEST_F(AlarmSoundTest, OpeningTakesTheRecordersFileWhenThereIsOne)
{
    CAlarmSound motion(QStringLiteral("Motion.wav"));
    motion.Init();
    EXPECT_TRUE(QFileInfo(PathInBase("Wave")).isDir());
    EXPECT_TRUE(motion.WavePath().isEmpty());
    EXPECT_FALSE(motion.HasNewSoundFile());

    WriteFile("Wave/Sensor.wav", wavebytes::GoodWave());
    CAlarmSound sensor(QStringLiteral("Sensor.wav"));
    sensor.Init();
    EXPECT_EQ(sensor.WavePath(), PathInBase("Wave/Sensor.wav"));
    EXPECT_FALSE(sensor.HasNewSoundFile());
    motion.Init();
    EXPECT_TRUE(motion.WavePath().isEmpty());
}

TEST_F(AlarmSoundTest, OnlyReadablePcmWavesAreTakenOthersAreRefusedWithTheReason)
{
    const QByteArray good = wavebytes::GoodWave();
    WriteFile("in/good.wav", good);
    WriteFile("in/truncated.wav", good.left(good.size() - 100));
    WriteFile("in/notes.txt", "Alarm: ring twice.\n");
    WriteFile("in/float.wav", wavebytes::Riff(wavebytes::Chunk("fmt ", wavebytes::Format(3, 1, 8000, 32))
                                              + wavebytes::Chunk("data", QByteArray(64, '\0'))));
    // The taken file comes last, so each refusal is checked while nothing has been taken yet and
    // WavePath must still be empty.
    const struct {
        const char* file;
        const char* refusal;  // message key, or null when taken
    } cases[] = {
        {"in/truncated.wav", "V020004"},
        {"in/notes.txt", "V020002"},
        {"in/float.wav", "V020003"},
        {"in/missing.wav", "V020001"},
        {"in/good.wav", nullptr},
    };
    CAlarmSound sound(QStringLiteral("Motion.wav"));
    sound.Init();
    for (const auto& c : cases) {
        // Cleared for each case, so the single box counted below belongs to this choice alone.
        prompter->boxes.clear();
        const bool taken = Choose(sound, QString::fromLatin1(c.file));
        EXPECT_EQ(taken, c.refusal == nullptr) << c.file;
        if (c.refusal) {
            ASSERT_EQ(prompter->boxes.size(), 1) << c.file;
            EXPECT_EQ(prompter->boxes[0].text, GetLangText(c.refusal)) << c.file;
            // GetLangText falls back to the key itself, so this guards that the language file
            // really holds a text for the refusal.
            EXPECT_NE(prompter->boxes[0].text, QString::fromLatin1(c.refusal)) << "no text in the language file";
            EXPECT_EQ(prompter->boxes[0].caption, GetLangText("A010019"));
            EXPECT_TRUE(sound.WavePath().isEmpty()) << c.file;
        } else {
            EXPECT_TRUE(prompter->boxes.isEmpty());
            EXPECT_EQ(sound.WavePath(), PathInBase("in/good.wav"));
        }
    }
    // A file taken from outside the recorder's own name counts as new until it is copied.
    EXPECT_TRUE(sound.HasNewSoundFile());
    // A refused file later keeps the one taken.
    EXPECT_FALSE(Choose(sound, "in/notes.txt"));
    EXPECT_EQ(sound.WavePath(), PathInBase("in/good.wav"));
}

TEST_F(AlarmSoundTest, CancelledDialogChangesNothing)
{
    WriteFile("Wave/Motion.wav", wavebytes::GoodWave());
    CAlarmSound sound(QStringLiteral("Motion.wav"));
    sound.Init();
    EXPECT_FALSE(sound.Load(nullptr, QStringLiteral("Load wave file")));
    EXPECT_EQ(prompter->fileDialogs, QStringList{QStringLiteral("Load wave file")});
    EXPECT_TRUE(prompter->boxes.isEmpty());
    EXPECT_EQ(sound.WavePath(), PathInBase("Wave/Motion.wav"));
}

// With no file, Play returns false and the player is never called; after a file is taken, Play
// reaches the player both times, and the false comes from the player reporting no output.
TEST_F(AlarmSoundTest, PlayPlaysTheWavePathAndSaysWhenNothingCanPlay)
{
    CAlarmSound sound(QStringLiteral("Sensor.wav"));
    sound.Init();
    EXPECT_FALSE(sound.Play());
    EXPECT_TRUE(soundPlayer->played.isEmpty());

    WriteFile("in/good.wav", wavebytes::GoodWave());
    ASSERT_TRUE(Choose(sound, "in/good.wav"));
    EXPECT_TRUE(sound.Play());
    soundPlayer->hasOutput = false;
    EXPECT_FALSE(sound.Play());
    EXPECT_EQ(soundPlayer->played, QStringList(2, PathInBase("in/good.wav")));
}

TEST_F(AlarmSoundTest, ApplyCopiesTheChosenFileWhole)
{
    // Larger than one piece of the copy, and not a multiple of it.
    const QByteArray sound = wavebytes::GoodWave(5000);
    WriteFile("in/long.wav", sound);
    WriteFile("Wave/Motion.wav", wavebytes::GoodWave(10));
    CAlarmSound motion(QStringLiteral("Motion.wav"));
    motion.Init();
    ASSERT_TRUE(Choose(motion, "in/long.wav"));

    EXPECT_TRUE(motion.CopyToRecorder());
    EXPECT_EQ(ReadFile("Wave/Motion.wav"), sound);
    // Only the one wave is left in the folder after the copy, with no extra file beside it.
    EXPECT_EQ(QDir(PathInBase("Wave")).entryList(QDir::Files), QStringList{"Motion.wav"});
    // The recorder's file now holds the sound: nothing new, nothing to copy again.
    EXPECT_FALSE(motion.HasNewSoundFile());
    EXPECT_EQ(motion.WavePath(), PathInBase("Wave/Motion.wav"));
    // A second copy has nothing new to write, so it returns false.
    EXPECT_FALSE(motion.CopyToRecorder());
}

TEST_F(AlarmSoundTest, NothingIsCopiedWithoutAFileOrForTheRecordersOwn)
{
    CAlarmSound sound(QStringLiteral("Sensor.wav"));
    sound.Init();
    EXPECT_FALSE(sound.CopyToRecorder());
    EXPECT_FALSE(QFile::exists(PathInBase("Wave/Sensor.wav")));

    WriteFile("Wave/Sensor.wav", wavebytes::GoodWave());
    // Choosing the recorder's own file takes it but marks nothing new, so the copy is skipped and
    // the file's bytes are unchanged.
    ASSERT_TRUE(Choose(sound, "Wave/Sensor.wav"));
    EXPECT_FALSE(sound.HasNewSoundFile());
    EXPECT_FALSE(sound.CopyToRecorder());
    EXPECT_EQ(ReadFile("Wave/Sensor.wav"), wavebytes::GoodWave());
}

TEST_F(AlarmSoundTest, FailedCopyLeavesTheRecordersFileAsItWas)
{
    const QByteArray old = wavebytes::GoodWave(10);
    WriteFile("Wave/Motion.wav", old);
    WriteFile("in/new.wav", wavebytes::GoodWave(900));
    CAlarmSound sound(QStringLiteral("Motion.wav"));
    sound.Init();
    ASSERT_TRUE(Choose(sound, "in/new.wav"));

    // The chosen file is gone by the time of the apply.
    QFile::remove(PathInBase("in/new.wav"));
    EXPECT_FALSE(sound.CopyToRecorder());
    EXPECT_EQ(ReadFile("Wave/Motion.wav"), old);
    // The failed copy leaves the choice pending, so a later apply can try again.
    EXPECT_TRUE(sound.HasNewSoundFile());

    // The recorder's name is taken by something that cannot be replaced.
    WriteFile("in/new.wav", wavebytes::GoodWave(900));
    QFile::remove(PathInBase("Wave/Motion.wav"));
    // A folder now sits at the target name, so the copy cannot replace it.
    WriteFile("Wave/Motion.wav/keep", "kept");
    EXPECT_FALSE(sound.CopyToRecorder());
    EXPECT_EQ(ReadFile("Wave/Motion.wav/keep"), QByteArray("kept"));
    // The folder holds only the blocking entry: the failed copy leaves no partial or hidden file
    // behind.
    EXPECT_EQ(QDir(PathInBase("Wave")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Motion.wav"});
}

} // namespace
