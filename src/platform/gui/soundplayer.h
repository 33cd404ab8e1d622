#pragma once

#include <QPointer>
#include <QString>

class QSoundEffect;

// Plays alarm sounds for the operator to hear. The pages get it from the
// application object; tests install their own.
class ISoundPlayer
{
public:
    virtual ~ISoundPlayer();

    // Starts playing a WAV file and returns at once; a sound still playing
    // stops first. False when the machine has no audio output or the file is
    // no sound that can be played.
    virtual bool PlayAsync(const QString& path) = 0;
    virtual void Stop() = 0;
};

// Through Qt Multimedia. Without an audio device it plays nothing and says so.
class CQtSoundPlayer : public ISoundPlayer
{
public:
    CQtSoundPlayer();
    ~CQtSoundPlayer() override;

    bool PlayAsync(const QString& path) override;
    void Stop() override;

private:
    // A child of the application, so it never outlives Qt Multimedia.
    QPointer<QSoundEffect> m_pEffect;
};
