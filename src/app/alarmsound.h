#pragma once

#include "platform/wavefile.h"

#include <QString>

class QWidget;

// The alarm sound a page offers the operator: the recorder plays
// "Wave/Motion.wav" or "Wave/Sensor.wav" of its base folder. The operator
// chooses a file, which is taken only when it is a readable PCM WAV, may play
// it, and a local apply copies it over the recorder's file.
class CAlarmSound
{
public:
    // fileName: the recorder's file in the Wave folder, "Motion.wav" or "Sensor.wav".
    explicit CAlarmSound(QString fileName);

    // The Wave folder of the base folder, and the recorder's file in it.
    static QString WaveFolder();
    QString TargetPath() const;

    // On opening the page: makes the Wave folder when it is missing; the
    // wave path becomes the recorder's file when that can be read, else empty.
    void Init();

    // The file "Play" plays and an apply copies; empty when none.
    const QString& WavePath() const { return m_strWavePath; }
    // A file was chosen that only an apply would copy into place.
    bool HasNewSoundFile() const;
    // Drops the file chosen: the wave path is the recorder's file again (or
    // empty when that cannot be read).
    void Revert();

    // "Load wave file": asks for a file through the prompter. A file that is
    // not a readable PCM WAV is refused with a message saying why, and the
    // wave path stays. True when the chosen file became the wave path.
    bool Load(QWidget* parent, const QString& caption);
    // "Play": starts the wave path playing. False when there is none, or no
    // sound can be played on this machine.
    bool Play();
    // Local apply: replaces the recorder's file by the wave path atomically
    // (a failed copy leaves it as it was); the recorder's file is the wave
    // path from then on. False when nothing was copied: no wave path, it is
    // the recorder's file already, or the copy failed.
    bool CopyToRecorder();

    // The caption key of the message that refuses a file of this status.
    static const char* RefusalKey(CWaveFile::Status status);

private:
    QString m_strFileName;
    QString m_strWavePath;
};
