#pragma once

#include "ctloptions.h"
#include "ctlreport.h"
#include "net/fleetclient.h"
#include "net/fleetrun.h"

#include <QTextStream>
#include <vector>

// Runs one dvrctl command and tells its exit status: 0 done (diff and
// apply --check: nothing would change), 1 something would change, 2 a
// recorder failed or the settings file cannot be used, 3 wrong usage or no
// password.
class CCtlCommands
{
public:
    enum Exit { Done = 0, WouldChange = 1, Failed = 2, Usage = 3 };

    CCtlCommands(const CCtlOptions& options, QTextStream& out, QTextStream& err);

    int Run();

private:
    int Export();
    int Preview();
    int Apply();
    int Status();
    int Trust();
    // The action on every recorder given, its report written in the kind's
    // form; Preview's changes make the exit status WouldChange.
    int RunFleet(CFleetRun::Action action, CCtlReport::Kind kind, const CSettingsArchive::Contents& copy = {});
    // The recorders' options from the hosts given, with the password; false after saying why.
    bool Recorders(std::vector<CFleetClient::Options>& out);
    bool ReadCopy(CSettingsArchive::Contents& copy);
    // A failed recorder's text, with what to do when it is not trusted.
    QString Advice(CFleetClient::Failure failure, const QString& host) const;
    void Error(const QString& text);

    const CCtlOptions& m_Options;
    QTextStream& m_Out;
    QTextStream& m_Err;
};
