#pragma once

#include "net/fleetrun.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

// What dvrctl prints about its recorders: lines for people, or one JSON
// document for programs ({"recorders": [...]}, see dvrctl(1)).
class CCtlReport
{
public:
    enum class Kind { Diff, Apply, Status };

    static QString Text(Kind kind, const std::vector<CFleetRun::Result>& results);
    static QByteArray Json(Kind kind, const std::vector<CFleetRun::Result>& results);

    // One change or one part left out, as both forms name them.
    static QJsonObject ChangeJson(const PendingChange& change);
    static QString ChangeText(const PendingChange& change);
    static QString SkippedText(const CSettingsImport::Skipped& skipped);
    static QString SkippedWhat(CSettingsImport::Skipped::What what);
    // "2026-12-13T18:00:00Z", empty for 0.
    static QString TimeText(uint64_t msSinceEpoch);
    static QString ResultText(uint32_t lastResult);
};
