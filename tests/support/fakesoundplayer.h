#pragma once

#include "platform/gui/soundplayer.h"

#include <QStringList>

// Plays nothing; records what it was asked to play. With no output set, it
// answers as a machine without an audio device does.
class FakeSoundPlayer : public ISoundPlayer
{
public:
    bool PlayAsync(const QString& path) override
    {
        played << path;
        return hasOutput;
    }
    void Stop() override { ++stops; }

    bool hasOutput = true;
    QStringList played;
    int stops = 0;
};
