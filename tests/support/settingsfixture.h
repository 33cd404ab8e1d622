#pragma once

#include "basefixture.h"

#include <QString>

// Open settings and user databases below the test's base folder, and one
// meaning for each way a test looks at a setting. Settings are named by their
// codes, as the recorder knows them.
class SettingsFixture : public BaseFixture
{
protected:
    void SetUp() override;

    // What Stored gives when the store holds nothing for the setting.
    static const QString kNone;

    // Stages a value, as a page's store step does (always a change).
    static void Stage(const char* code, int index, const QString& value);
    // A value in force, as the recorder last applied it.
    static void Preset(const char* code, int index, const QString& value);

    // The staged value, else the applied one, else kNone.
    static QString Stored(const char* code, int index = 0);
    // What a page reads: the stored value, else the catalogue's default.
    static QString Value(const char* code, int index = 0);
};
