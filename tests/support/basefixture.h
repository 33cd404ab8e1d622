#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class FakeSoundPlayer;
class ScriptedPrompter;

// Gives a test its own base folder (with the shipped language file copied in),
// its own registry below it and its own cache location beside it, and puts
// the application object back to its load-time state. Nothing a test does
// touches the real system locations.
class BaseFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString BaseDir() const;                  // ends with '/'
    QString PathInBase(const QString& rel) const;
    void WriteFile(const QString& rel, const QByteArray& data) const;
    // Opens both databases of the application object below the base folder.
    void OpenDatabases();

    ScriptedPrompter* prompter = nullptr;     // owned by the application object
    FakeSoundPlayer* soundPlayer = nullptr;   // likewise

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_cache;  // the user's cache location, where remote sessions keep their copies
};

// The repository's shipped language file.
QString ShippedLanguageFile();
