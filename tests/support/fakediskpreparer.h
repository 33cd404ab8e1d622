#pragma once

#include "platform/diskpreparer.h"

#include <QStringList>

// Prepares nothing: records what it was asked and answers as the test set it.
class FakeDiskPreparer : public IDiskPreparer
{
public:
    bool canFormat = true;
    bool succeeds = true;
    QStringList refused;     // mount points it refuses
    QStringList formatted;   // mount points, in order
    QStringList emptied;

    bool CanFormat() const override { return canFormat; }
    QString Refusal(const QString& mountPoint, const QString&) const override
    {
        return refused.contains(mountPoint) ? QStringLiteral("system disk") : QString();
    }
    Result Format(const QString& mountPoint, const QString& baseDir) override
    {
        if (!Refusal(mountPoint, baseDir).isEmpty())
            return {false, QStringLiteral("refused")};
        formatted << mountPoint;
        return {succeeds, {}};
    }
    Result Empty(const QString& mountPoint, const QString& baseDir) override
    {
        if (!Refusal(mountPoint, baseDir).isEmpty())
            return {false, QStringLiteral("refused")};
        emptied << mountPoint;
        return {succeeds, {}};
    }
};
