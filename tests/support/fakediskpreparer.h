#pragma once

#include "platform/diskpreparer.h"

#include <QStringList>

// Prepares nothing: records what it was asked and answers as the test set it.
class FakeDiskPreparer : public IDiskPreparer
{
public:
    bool canFormat = true;
    Result answer = {true, Result::None, {}, {}};  // to every format and emptying
    QStringList refused;     // mount points it refuses
    QStringList formatted;   // mount points, in order
    QStringList emptied;
    // Runs inside a format or an emptying, on the thread that prepares.
    std::function<void(const Progress&)> during;

    bool CanFormat() const override { return canFormat; }
    QString Refusal(const QString& mountPoint, const QString&) const override
    {
        return refused.contains(mountPoint) ? QStringLiteral("system disk") : QString();
    }
    Result Format(const QString& mountPoint, const QString& baseDir, const Progress& progress) override
    {
        if (!Refusal(mountPoint, baseDir).isEmpty())
            return {false, Result::Refused, QStringLiteral("refused"), {}};
        formatted << mountPoint;
        if (during)
            during(progress);
        return answer;
    }
    Result Empty(const QString& mountPoint, const QString& baseDir, const Progress& progress) override
    {
        if (!Refusal(mountPoint, baseDir).isEmpty())
            return {false, Result::Refused, QStringLiteral("refused"), {}};
        emptied << mountPoint;
        if (during)
            during(progress);
        return answer;
    }
};
