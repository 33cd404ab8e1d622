#pragma once

#include "net/remoteprotocol.h"
#include "store/settingsimport.h"

#include <QByteArray>
#include <QString>
#include <memory>

// One recorder of many, set up without a window: connects to its agent
// (its certificate must be pinned already), logs in, and exports its
// configuration, previews what a settings copy would change there, applies
// a copy, or reads its status. Fetched files go into a private folder of
// its own (owner only, removed with the client); applying builds the same
// set of files the setup window's apply sends (CApplySet), which the
// recorder puts in force all or none and confirms.
//
// Blocking: every call returns when the recorder has answered or the time
// allowed has passed. One client is used by one thread at a time; clients
// of different recorders run side by side (CFleetRun).
class CFleetClient
{
public:
    // Recorder texts, which every copy of the fleet leaves out by default:
    // the site's name and location, the remote and web ports, and the
    // addresses and ports of IP cameras (see
    // CSettingsArchive::IsUniqueToRecorder). Passwords never leave a
    // recorder in a copy and are never changed by one.
    struct Options
    {
        QString address;                  // host name or address (IPv6 without brackets)
        quint16 port = CRemoteProtocol::kDefaultPort;
        QString user = QStringLiteral("administrator");
        QString password;                 // never logged or shown
        QString knownFile;                // pinned fingerprints, lines "host:port <hex sha256>"
        int timeoutMs = 10000;            // connecting and logging in, and each request
        bool includeUnique = false;       // copy the settings unique to a recorder too
        QString clientName = QStringLiteral("fleet");  // written into the recorder's log
    };

    enum class Failure
    {
        None,
        NotTrusted,       // no fingerprint pinned for this recorder: nothing was sent to it
        IdentityChanged,  // its certificate is not the pinned one: nothing was sent to it
        Unreachable,      // no connection, or no answer in time
        LoginRefused,     // wrong user or password, no setup right, or too many wrong logins
        Refused,          // the recorder refused a request or a file (its reason in LastError)
        Failed,           // anything else: a local file, a store, a broken answer
    };

    struct Status
    {
        QString peer;  // "host:port"
        CRemoteProtocol::RecorderStatus recorder;
    };

    struct ApplyOutcome
    {
        CSettingsImport::Outcome preview;  // what the import staged (empty changes: nothing to send)
        bool changed = false;              // the recorder confirmed a set in force
        // The recorder did not confirm: each part that failed, and whether
        // the set may be in force all the same (no answer to the commit).
        QStringList failures;
        bool outcomeUnknown = false;
    };

    explicit CFleetClient(Options options);
    ~CFleetClient();
    CFleetClient(const CFleetClient&) = delete;
    CFleetClient& operator=(const CFleetClient&) = delete;

    const Options& GetOptions() const { return m_Options; }
    // "host:port" as the known file names it.
    QString Peer() const;

    // Connects and logs in unless connected. Refused unless the recorder's
    // certificate is the one pinned for it in the known file.
    bool Connect();
    void Disconnect();

    // The recorder's applied configuration, unique settings left out unless
    // the options include them. Connects first when needed.
    bool Export(CSettingsArchive::Contents& out);
    // What importing the copy would change there, and what it leaves out.
    bool Preview(const CSettingsArchive::Contents& copy, CSettingsImport::Outcome& out);
    // Imports the copy and has the recorder put what changed in force. True
    // when the recorder confirmed it, or nothing needed changing (changed
    // false); a copy applied twice changes nothing the second time.
    bool Apply(const CSettingsArchive::Contents& copy, ApplyOutcome& out);
    // The recorder's model, cameras, program version and last apply.
    bool ReadStatus(Status& out);

    // Why the last call failed; LastError is a text for people naming the recorder's part.
    Failure LastFailure() const { return m_eFailure; }
    QString LastError() const { return m_strError; }

    // The SHA-256 of the certificate the recorder presents, without logging
    // in or sending anything: for the operator to compare and pin.
    static bool PeerCertificate(const QString& address, quint16 port, int timeoutMs, QByteArray& sha256,
                                QString* why);
    // Parses "host", "host:port", "[v6]:port", "v6"; false when it is none of them.
    static bool ParseHost(const QString& text, QString& address, quint16& port);

private:
    struct Session;
    bool Fail(Failure failure, const QString& why);
    // Connects, then fetches the stores an import works on into the private folder.
    bool OpenStores();

    Options m_Options;
    std::unique_ptr<Session> m_pSession;
    Failure m_eFailure = Failure::None;
    QString m_strError;
};
