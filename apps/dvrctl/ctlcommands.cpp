/*
 * Turns a parsed dvrctl command line into work on recorders and an exit status. Run picks one
 * command: Export and Trust deal with the first host alone, while diff, apply and status go
 * through RunFleet. RunFleet builds every recorder's options with Recorders, hands them with the
 * copy that ReadCopy loaded to CFleetRun, and prints one report. Messages go to the error stream
 * with a "dvrctl: " prefix and reports to the output stream, as text or as JSON with --json.
 * Advice appends a next step to failures of trust.
 */
#include "ctlcommands.h"

#include "ctlreport.h"
#include "passwordsource.h"
#include "net/fleetrun.h"
#include "net/knownrecorders.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <iostream>
#include <string>

namespace {

// Indented JSON for the one-object reports of Export and Trust.
QByteArray JsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

CCtlCommands::CCtlCommands(const CCtlOptions& options, QTextStream& out, QTextStream& err)
    : m_Options(options), m_Out(out), m_Err(err)
{
}

// Flushed at once, so the message is out before Trust waits on standard input or the program
// exits.
void CCtlCommands::Error(const QString& text)
{
    m_Err << "dvrctl: " << text << '\n';
    m_Err.flush();
}

// Diff and apply --check both only preview, so both can end in WouldChange; Command::None falls
// through to Usage.
int CCtlCommands::Run()
{
    switch (m_Options.command) {
    case CCtlOptions::Command::Export:
        return Export();
    case CCtlOptions::Command::Diff:
        return Preview();
    case CCtlOptions::Command::Apply:
        return m_Options.check ? Preview() : Apply();
    case CCtlOptions::Command::Status:
        return Status();
    case CCtlOptions::Command::Trust:
        return Trust();
    case CCtlOptions::Command::None:
        break;
    }
    return Usage;
}

// Only NotTrusted and IdentityChanged get a hint, which starts with "; " so it can be appended to
// the error text as it is; every other failure adds nothing.
QString CCtlCommands::Advice(CFleetClient::Failure failure, const QString& host) const
{
    if (failure == CFleetClient::Failure::NotTrusted)
        return QStringLiteral("; run dvrctl trust %1").arg(host);
    if (failure == CFleetClient::Failure::IdentityChanged)
        return QStringLiteral("; if the recorder's certificate was renewed on purpose, remove its line from %1 and run dvrctl trust %2")
            .arg(m_Options.knownFile, host);
    return {};
}

// Duplicates are compared by CKnownRecorders::PeerName, so two spellings of a host that give the
// same peer name count as one recorder and end the run.
bool CCtlCommands::Recorders(std::vector<CFleetClient::Options>& out)
{
    QString password;
    QString why;
    // Hosts first: a wrong one is told before a password is asked for.
    for (const QString& host : m_Options.hosts) {
        CFleetClient::Options o;
        if (!CFleetClient::ParseHost(host, o.address, o.port)) {
            Error(QStringLiteral("%1: not a host[:port]").arg(host));
            return false;
        }
        // Two runs on one recorder at once would each find it unchanged by the other.
        const QString peer = CKnownRecorders::PeerName(o.address, o.port);
        if (std::any_of(out.begin(), out.end(), [&](const CFleetClient::Options& r) {
                return CKnownRecorders::PeerName(r.address, r.port) == peer;
            })) {
            Error(QStringLiteral("%1 is given twice").arg(peer));
            return false;
        }
        o.user = m_Options.user;
        o.knownFile = m_Options.knownFile;
        // Parse keeps timeoutSeconds within 1 to 3600, so at most 3600000 ms, well inside an int.
        o.timeoutMs = m_Options.timeoutSeconds * 1000;
        o.includeUnique = m_Options.includeUnique;
        o.clientName = QStringLiteral("dvrctl");
        out.push_back(o);
    }
    // Read once, after every host passed, then copied into each recorder's options; the callers
    // turn false here into Usage, the "no password" exit status.
    if (!CPasswordSource::Read(m_Options, password, &why)) {
        Error(why);
        return false;
    }
    for (CFleetClient::Options& o : out)
        o.password = password;
    return true;
}

// Maps each archive fault to a phrase about the file: NotJson and WrongKind read alike, and any
// fault not named is reported as damage. failure.where, when set, is added in parentheses.
bool CCtlCommands::ReadCopy(CSettingsArchive::Contents& copy)
{
    CSettingsArchive::Failure failure;
    if (CSettingsArchive::Read(m_Options.file, copy, &failure))
        return true;
    using Fault = CSettingsArchive::Fault;
    QString reason;
    switch (failure.fault) {
    case Fault::Unreadable:
        reason = QStringLiteral("cannot be read");
        break;
    case Fault::TooLarge:
        reason = QStringLiteral("is larger than a settings copy can be");
        break;
    case Fault::NotJson:
    case Fault::WrongKind:
        reason = QStringLiteral("is no settings copy");
        break;
    case Fault::NewerVersion:
        reason = QStringLiteral("is a settings copy of a newer program");
        break;
    default:
        reason = QStringLiteral("is damaged");
        break;
    }
    Error(QStringLiteral("%1 %2%3").arg(m_Options.file, reason,
                                        failure.where.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(failure.where)));
    return false;
}

int CCtlCommands::Export()
{
    std::vector<CFleetClient::Options> recorders;
    if (!Recorders(recorders))
        return Usage;
    // Parse allows export exactly one host, so after Recorders succeeds front() is that host.
    CFleetClient client(recorders.front());
    CSettingsArchive::Contents contents;
    if (!client.Export(contents)) {
        Error(client.LastError() + Advice(client.LastFailure(), m_Options.hosts.front()));
        return Failed;
    }
    const QByteArray text = CSettingsArchive::Encode(contents);
    // An empty output or "-" prints the encoded copy itself, and --json is then not used, since
    // the copy is the output.
    if (m_Options.output.isEmpty() || m_Options.output == QLatin1String("-")) {
        m_Out << QString::fromUtf8(text);
        return Done;
    }
    QString why;
    if (!CSettingsArchive::Write(m_Options.output, contents, &why)) {
        Error(why);
        return Failed;
    }
    // The JSON form gives the absolute path, so a script gets a usable path whatever the working
    // folder.
    if (m_Options.json)
        m_Out << QString::fromUtf8(JsonLine({{QLatin1String("host"), client.Peer()},
                                             {QLatin1String("file"), QFileInfo(m_Options.output).absoluteFilePath()}}));
    else
        m_Out << client.Peer() << ": written to " << m_Options.output << '\n';
    return Done;
}

int CCtlCommands::Preview()
{
    CSettingsArchive::Contents copy;
    if (!ReadCopy(copy))
        return Failed;
    return RunFleet(CFleetRun::Action::Preview, CCtlReport::Kind::Diff, copy);
}

int CCtlCommands::Apply()
{
    CSettingsArchive::Contents copy;
    if (!ReadCopy(copy))
        return Failed;
    return RunFleet(CFleetRun::Action::Apply, CCtlReport::Kind::Apply, copy);
}

int CCtlCommands::Status()
{
    return RunFleet(CFleetRun::Action::Status, CCtlReport::Kind::Status);
}

// Result i is paired with host i, so results are taken to come back one per recorder in the order
// Recorders built them from the hosts.
int CCtlCommands::RunFleet(CFleetRun::Action action, CCtlReport::Kind kind, const CSettingsArchive::Contents& copy)
{
    std::vector<CFleetClient::Options> recorders;
    if (!Recorders(recorders))
        return Usage;
    CFleetRun run(m_Options.jobs);
    std::vector<CFleetRun::Result> results = run.Run(action, recorders, copy);
    bool failed = false;
    bool changes = false;
    for (size_t i = 0; i < results.size(); ++i) {
        results[i].error += Advice(results[i].failure, m_Options.hosts[qsizetype(i)]);
        failed = failed || !results[i].ok;
        changes = changes || results[i].changed;
    }
    // The report is printed before the exit is chosen, so recorders that succeeded are shown even
    // when another failed.
    m_Out << (m_Options.json ? QString::fromUtf8(CCtlReport::Json(kind, results)) : CCtlReport::Text(kind, results));
    // Failure outranks changes: with one recorder failed and another changed, the exit is Failed.
    if (failed)
        return Failed;
    // After an apply, changed means put in force, which is what was asked for.
    return changes && action == CFleetRun::Action::Preview ? WouldChange : Done;
}

// Fetches the certificate hash before looking at the known file. Matches reports pinned and exits
// Done without asking; Changed refuses and leaves the file as it is; only Unknown reaches the
// question and the pinning.
int CCtlCommands::Trust()
{
    const QString host = m_Options.hosts.front();
    QString address;
    quint16 port = 0;
    if (!CFleetClient::ParseHost(host, address, port)) {
        Error(QStringLiteral("%1: not a host[:port]").arg(host));
        return Usage;
    }
    const QString peer = CKnownRecorders::PeerName(address, port);
    QByteArray sha256;
    QString why;
    if (!CFleetClient::PeerCertificate(address, port, m_Options.timeoutSeconds * 1000, sha256, &why)) {
        Error(why);
        return Failed;
    }
    const QString fingerprint = CKnownRecorders::Fingerprint(sha256);
    // Prints one JSON object or one text line, flushed so it appears before any error or exit that
    // follows.
    auto report = [&](bool pinned) {
        if (m_Options.json)
            m_Out << QString::fromUtf8(JsonLine({{QLatin1String("host"), peer},
                                                 {QLatin1String("fingerprint"), fingerprint},
                                                 {QLatin1String("sha256"), QString::fromLatin1(sha256.toHex())},
                                                 {QLatin1String("pinned"), pinned}}));
        else
            m_Out << peer << ": " << (pinned ? "pinned " : "not pinned ") << fingerprint << '\n';
        m_Out.flush();
    };
    CKnownRecorders known(m_Options.knownFile);
    switch (known.Check(peer, sha256)) {
    case CKnownRecorders::Matches:
        report(true);
        return Done;
    case CKnownRecorders::Changed:
        report(false);
        Error(QStringLiteral("%1: identity changed: its certificate is not the one pinned in %2; remove that line to pin the new one")
                  .arg(peer, m_Options.knownFile));
        return Failed;
    case CKnownRecorders::Unknown:
        break;
    }
    // With --yes the question is skipped and the fingerprint is pinned as fetched.
    if (!m_Options.yes) {
        // The question goes where a person reads it, not into the JSON.
        m_Err << peer << " presents the certificate fingerprint\n  " << fingerprint
              << "\nCompare it with `dvr-recorderd --fingerprint` on the recorder. Pin it? [y/N] ";
        m_Err.flush();
        std::string answer;
        std::getline(std::cin, answer);
        // Only "y", "Y" or "yes" pin; an empty line, end of input or any other answer reports not
        // pinned and exits Failed.
        if (answer != "y" && answer != "Y" && answer != "yes") {
            report(false);
            return Failed;
        }
    }
    // The known file's folder is made first, so Remember can write into a config location that
    // does not exist yet.
    QDir().mkpath(QFileInfo(m_Options.knownFile).absolutePath());
    if (!known.Remember(peer, sha256)) {
        Error(QStringLiteral("%1: cannot be written").arg(m_Options.knownFile));
        return Failed;
    }
    report(true);
    return Done;
}
