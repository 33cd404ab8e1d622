#pragma once

#include "corefixture.h"

class FakeSoundPlayer;
class ScriptedPrompter;

// What the application object is given in place of the real prompter and
// sound player; it owns both.
struct ApplicationFakes
{
    ScriptedPrompter* prompter = nullptr;
    FakeSoundPlayer* soundPlayer = nullptr;
};

// Puts the application object back to its load-time state on baseDir and
// installs the fakes; ReleaseApplication closes what a test opened.
ApplicationFakes ResetApplication(const QString& baseDir);
void ReleaseApplication();
// Opens both databases of the application object below baseDir.
void OpenApplicationDatabases(const QString& baseDir);

// A core fixture whose base folder the application object uses.
class BaseFixture : public CoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens both databases of the application object below the base folder.
    void OpenDatabases();

    ScriptedPrompter* prompter = nullptr;     // owned by the application object
    FakeSoundPlayer* soundPlayer = nullptr;   // likewise
};
