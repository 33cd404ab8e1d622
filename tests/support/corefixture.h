#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Gives a test its own base folder (with the shipped language file copied in),
// its own registry below it and its own cache location beside it. Nothing a
// test does touches the real system locations.
class CoreFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    QString BaseDir() const;                  // ends with '/'
    QString PathInBase(const QString& rel) const;
    void WriteFile(const QString& rel, const QByteArray& data) const;
    // The file's bytes, or kMissing when it cannot be read.
    QByteArray ReadFile(const QString& rel) const;

    static const QByteArray kMissing;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_cache;  // the user's cache location, where remote sessions keep their copies
};

// The repository's shipped language file.
QString ShippedLanguageFile();
