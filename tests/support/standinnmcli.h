#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

// A stand-in nmcli first on PATH: it records the argument vector of every
// call in a file of its own, then does what the test's script says.
class StandInNmcli
{
public:
    using Calls = std::vector<QStringList>;

    StandInNmcli() : m_SavedPath(qgetenv("PATH")) {}
    ~StandInNmcli() { qputenv("PATH", m_SavedPath); }

    void Install(const QByteArray& behaviour)
    {
        QFile f(m_Dir.filePath("nmcli"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray dir = m_Dir.path().toUtf8();
        f.write("#!/bin/sh\n"
                "n=$(ls '" + dir + "' | grep -c '^call\\.')\n"
                "printf '%s\\0' \"$@\" > '" + dir + "/call.'$n\n" + behaviour + "\nexit 0\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        qputenv("PATH", dir + ':' + m_SavedPath);
    }

    // Only this folder on PATH: no nmcli at all.
    void Remove() { qputenv("PATH", m_Dir.path().toUtf8()); }

    Calls Recorded() const
    {
        Calls calls;
        for (int n = 0;; ++n) {
            QFile f(m_Dir.filePath(QStringLiteral("call.%1").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                return calls;
            QStringList arguments;
            for (const QByteArray& a : f.readAll().split('\0'))
                arguments << QString::fromUtf8(a);
            arguments.removeLast();  // after the last terminator
            calls.push_back(arguments);
        }
    }

    // The calls that change something, without the queries of a reading.
    Calls Changes() const
    {
        Calls changes;
        for (const QStringList& call : Recorded())
            if (call.value(0) == "connection" && (call.value(1) == "modify" || call.value(1) == "up"))
                changes.push_back(call);
        return changes;
    }

    QString Path() const { return m_Dir.path(); }

private:
    QTemporaryDir m_Dir;
    QByteArray m_SavedPath;
};
