/*
 * Looks along PATH for the desktops' date-and-time programs in a fixed order and launches the
 * first one found.
 */
#include "platform/datetimesettings.h"

#include "platform/processrunner.h"

namespace {

// A program name and the arguments that open it on its date-and-time panel; an empty list starts
// it as is.
struct Candidate
{
    const char* name;
    QStringList arguments;
};

// Each desktop's settings program, opened on its date-and-time panel.
const Candidate kCandidates[] = {
    {"gnome-control-center", {QStringLiteral("datetime")}},
    {"systemsettings", {QStringLiteral("kcm_clock")}},
    {"systemsettings5", {QStringLiteral("clock")}},
    {"cinnamon-settings", {QStringLiteral("calendar")}},
    {"time-admin", {}},
};

} // namespace

std::optional<CDateTimeSettings::Program> CDateTimeSettings::Find()
{
    // Table order decides: on a machine with several desktops the earliest entry found wins.
    for (const Candidate& candidate : kCandidates) {
        const QString path = CProcessRunner::FindProgram(QLatin1String(candidate.name));
        if (!path.isEmpty())
            return Program{path, candidate.arguments};
    }
    return std::nullopt;
}

bool CDateTimeSettings::Open(QString* why)
{
    const std::optional<Program> program = Find();
    if (!program) {
        if (why)
            *why = QStringLiteral("No date and time settings program is installed.");
        return false;
    }
    // Any Launch result other than Failed counts as success.
    return CProcessRunner::StartOnce(program->path, program->arguments, why) != CProcessRunner::Launch::Failed;
}
