/*
 * Talks to one recorder through a Session that owns a private folder, the connection, and the
 * settings, user, schedule and special-day stores fetched into that folder. Connect builds a fresh
 * session and logs in, asking again while the recorder throttles logins and the time allows, and
 * turns each link failure into a Failure with a text naming the peer. Export, Preview and Apply go
 * through OpenStores, which connects when needed and fetches every store afresh. Apply previews,
 * stages, builds an apply set and sends it, closing the stores whatever the outcome so staged
 * changes never pass for the recorder's. Each failure records its kind and text through Fail,
 * which returns false.
 */
#include "net/fleetclient.h"

#include "net/applyset.h"
#include "net/extclientmgr.h"
#include "net/knownrecorders.h"
#include "net/remoteconnectinfo.h"
#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/sessionfolder.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace {

using Failure = CFleetClient::Failure;

// The recorder's special-day folder, read through the client.
class CDayPeer : public CSpecialDayStore::Peer
{
public:
    explicit CDayPeer(CExtClientMgr& client) : m_Client(client) {}
    // True when the client's request for this one file of the special-day folder returned nonzero.
    bool Fetch(const QString& file) override
    {
        return m_Client.ReqConfigFile(QLatin1String(CApplySet::kSpecialDayFolder), file) != 0;
    }

private:
    // The Session declares the client before peer and days, so both are destroyed while the client
    // still exists.
    CExtClientMgr& m_Client;
};

// The files ReqStartup fetches before an import: three from the config folder and the special-day
// list. Built once and returned by reference.
const std::vector<std::pair<QString, QString>>& ImportFiles()
{
    static const std::vector<std::pair<QString, QString>> files = {
        {QStringLiteral("config"), QStringLiteral("config.dat")},
        {QStringLiteral("config"), QStringLiteral("User.dat")},
        {QStringLiteral("config"), QStringLiteral("Schedule.dat")},
        {QLatin1String(CApplySet::kSpecialDayFolder), QLatin1String(CSpecialDayStore::kListFile)},
    };
    return files;
}

} // namespace

// The connection and the private folder of the recorder's copies, with the
// stores an import works on once they were fetched.
struct CFleetClient::Session
{
    // Its Path is the base of every fetched store; an empty path means no folder could be made.
    CSessionFolder folder;
    CExtClientMgr client;
    tagHwInfo board;
    CConfigDatabase config;
    CUserDatabase users;
    CScheduleTable schedule;
    std::unique_ptr<CDayPeer> peer;
    std::unique_ptr<CSpecialDayStore> days;

    // Derived from the board info that ReqStartup fills.
    RecorderCounts Counts() const { return RecorderCounts::Of(board); }
    void CloseStores()
    {
        // Plans staged by an apply would pass for the recorder's at the next reading.
        if (days)
            days->Discard();
        days.reset();
        config.CloseConfigDB();
        users.CloseUserDB();
        // The schedule has no close: a default-constructed table takes its place.
        schedule = CScheduleTable();
    }
};

CFleetClient::CFleetClient(Options options) : m_Options(std::move(options)) {}

CFleetClient::~CFleetClient()
{
    Disconnect();
}

QString CFleetClient::Peer() const
{
    return CKnownRecorders::PeerName(m_Options.address, m_Options.port);
}

// Always returns false, so a caller can end with return Fail(...).
bool CFleetClient::Fail(Failure failure, const QString& why)
{
    m_eFailure = failure;
    m_strError = why;
    return false;
}

bool CFleetClient::ParseHost(const QString& text, QString& address, quint16& port)
{
    // Group 1 is a bracketed address, group 2 a host with no spaces, brackets, colons or slashes,
    // group 3 a bare address with a colon, group 4 an optional port of up to five digits.
    // "rec1:8000" gives rec1 and 8000; "[::1]:9000" gives ::1 and 9000.
    static const QRegularExpression form(QStringLiteral(R"(^(?:\[([0-9A-Fa-f:.]+)\]|([^\s\[\]:/]+)|([0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*))(?::(\d{1,5}))?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    // A bare IPv6 address takes no port: its last group would read as one.
    const bool bareV6 = !match.captured(3).isEmpty();
    QString host = match.captured(1) + match.captured(2) + match.captured(3);
    QString portText = match.captured(4);
    // A port split off a bare address is joined back onto it, and the default port is used.
    if (bareV6 && !portText.isEmpty()) {
        host += u':' + portText;
        portText.clear();
    }
    uint number = CRemoteProtocol::kDefaultPort;
    if (!portText.isEmpty()) {
        number = portText.toUInt();
        // Five digits allow up to 99999, so the range is checked: "rec1:0" and "rec1:70000" are
        // rejected.
        if (number == 0 || number > 65535)
            return false;
    }
    // "a:b" fails group 2 (b is no port) and matches group 3 with only one colon, so it is
    // rejected.
    if (host.isEmpty() || (bareV6 && host.count(u':') < 2))
        return false;
    address = host;
    port = quint16(number);
    return true;
}

bool CFleetClient::Connect()
{
    // A live session is kept; anything else is dropped with its folder and stores, and a new
    // session is kept only once connected.
    if (m_pSession && m_pSession->client.IsConnected())
        return true;
    m_pSession.reset();
    m_eFailure = Failure::None;
    m_strError.clear();
    auto session = std::make_unique<Session>();
    const QString base = session->folder.Path();
    if (base.isEmpty())
        return Fail(Failure::Failed, QStringLiteral("no private folder for the recorder's files could be made"));
    // The link reads pins from the client's base folder: it gets a copy, so
    // that nothing is ever written into the known file but by the operator's choice.
    const QString pins = base + QLatin1String(CKnownRecorders::kFileName);
    // A known file that is named but does not exist is passed over here, not treated as an error.
    if (!m_Options.knownFile.isEmpty() && QFile::exists(m_Options.knownFile) && !QFile::copy(m_Options.knownFile, pins))
        return Fail(Failure::Failed, QStringLiteral("the known recorders' file %1 cannot be read").arg(m_Options.knownFile));
    session->client.SetBaseDir(base);

    CRemoteConnectInfo info;
    info.address = m_Options.address;
    info.port = m_Options.port;
    info.user = m_Options.user;
    info.password = m_Options.password;
    info.connectTimeoutMs = m_Options.timeoutMs;
    info.requestTimeoutMs = m_Options.timeoutMs;
    info.clientName = m_Options.clientName;
    _CONNECTINFO record;
    info.ToRecord(record);
    // A recorder busy with other logins says when it checks again: asked
    // again then, as long as that is within the time allowed.
    QElapsedTimer waited;
    waited.start();
    bool connected = session->client.Connect(record) != 0;
    // Asked again only while throttled and while the wait asked for still fits in timeoutMs,
    // counted from the first attempt: 3000 ms spent plus a retry of 8000 ms exceeds 10000, so the
    // throttled failure is reported.
    while (!connected && session->client.LastFailure() == CClientLink::Throttled
           && waited.elapsed() + session->client.RetryAfterMs() <= m_Options.timeoutMs) {
        // At least 50 ms, so that a zero or tiny hint does not turn into a busy loop.
        QThread::msleep(ulong(std::max(session->client.RetryAfterMs(), 50)));
        connected = session->client.Connect(record) != 0;
    }
    // Zeroed once no attempt remains, whether or not the link came up.
    std::memset(record.bytes, 0, sizeof record.bytes);
    if (connected) {
        m_pSession = std::move(session);
        return true;
    }
    const QString peer = Peer();
    switch (session->client.LastFailure()) {
    case CClientLink::Unpinned:
    case CClientLink::NotTrusted:
        return Fail(Failure::NotTrusted, QStringLiteral("%1: not trusted: no fingerprint is pinned for it").arg(peer));
    case CClientLink::CertificateChanged:
        return Fail(Failure::IdentityChanged,
                    QStringLiteral("%1: identity changed: its certificate is not the pinned one; nothing was sent to it").arg(peer));
    case CClientLink::LoginRefused:
        return Fail(Failure::LoginRefused, QStringLiteral("%1: login refused: %2").arg(peer, session->client.LastError()));
    case CClientLink::Throttled:
        // The wait is rounded up to whole seconds: 1500 ms reads as 2 s.
        return Fail(Failure::LoginRefused, QStringLiteral("%1: too many wrong logins; try again in %2 s")
                                               .arg(peer)
                                               .arg((session->client.RetryAfterMs() + 999) / 1000));
    case CClientLink::NoAddress:
    case CClientLink::Network:
    case CClientLink::Timeout:
        return Fail(Failure::Unreachable, QStringLiteral("%1: unreachable: %2").arg(peer, session->client.LastError()));
    default:
        return Fail(Failure::Failed, QStringLiteral("%1: %2").arg(peer, session->client.LastError()));
    }
}

void CFleetClient::Disconnect()
{
    if (!m_pSession)
        return;
    // The stores are closed first, so staged special-day plans are discarded before the link goes
    // down.
    m_pSession->CloseStores();
    m_pSession->client.Disconnect();
    m_pSession.reset();
}

bool CFleetClient::OpenStores()
{
    if (!Connect())
        return false;
    Session& s = *m_pSession;
    // Fetched afresh each time: an apply of this client, or of anyone else, may have changed them.
    s.CloseStores();
    const QString base = s.folder.Path();
    auto requestFailed = [this, &s]() {
        const QString why = QStringLiteral("%1: %2").arg(Peer(), s.client.LastRequestError());
        // A link still up means the recorder answered with a refusal; a dropped link counts as
        // unreachable.
        return Fail(s.client.IsConnected() ? Failure::Refused : Failure::Unreachable, why);
    };
    switch (s.client.ReqStartup(&s.board, ImportFiles())) {
    case CExtClientMgr::Startup::Ok:
        break;
    case CExtClientMgr::Startup::NoBoardInfo:
        // A protocol failure on the board info is reported with the link's own error rather than
        // the request's.
        if (s.client.LastFailure() == CClientLink::Protocol)
            return Fail(Failure::Refused, QStringLiteral("%1: %2").arg(Peer(), s.client.LastError()));
        return requestFailed();
    case CExtClientMgr::Startup::NoFile:
        return requestFailed();
    }
    // Each database is opened on the fetched copy and a transaction begun; any failure leaves the
    // stores partly open until the next CloseStores.
    if (!s.config.OpenConfigDB(base) || !s.config.BeginTran())
        return Fail(Failure::Failed, QStringLiteral("%1: the settings cannot be read: %2").arg(Peer(), s.config.LastError()));
    if (!s.users.OpenUserDB(base) || !s.users.BeginTran())
        return Fail(Failure::Failed, QStringLiteral("%1: the users cannot be read: %2").arg(Peer(), s.users.LastError()));
    s.schedule.Read(CScheduleTable::PathIn(base));
    // The peer is made first because the special-day store keeps its raw pointer; the Session owns
    // both.
    s.peer = std::make_unique<CDayPeer>(s.client);
    s.days = std::make_unique<CSpecialDayStore>(CSpecialDayStore::FolderIn(base), s.peer.get());
    return true;
}

bool CFleetClient::Export(CSettingsArchive::Contents& out)
{
    if (!OpenStores())
        return false;
    Session& s = *m_pSession;
    // Reading the stored days may fetch their plans through the peer, which can drop the link.
    const std::vector<CSettingsArchive::SpecialDay> days = CSettingsArchive::StoredSpecialDays(*s.days);
    // A plan that did not arrive would leave its day out of the copy unsaid.
    if (!s.client.IsConnected())
        return Fail(Failure::Unreachable, QStringLiteral("%1: %2").arg(Peer(), s.client.LastError()));
    // Fewer plans read than dates stored means a fetch failed.
    if (days.size() != size_t(s.days->StoredDates().size()))
        return Fail(Failure::Refused, QStringLiteral("%1: a special day's plan could not be read: %2").arg(Peer(), s.client.LastRequestError()));
    CSettingsArchive::Contents contents;
    QString why;
    if (!CSettingsArchive::Collect(s.config, s.users, s.schedule, days, s.Counts(), contents, &why))
        return Fail(Failure::Failed, QStringLiteral("%1: %2").arg(Peer(), why));
    if (!m_Options.includeUnique)
        CSettingsArchive::LeaveOutUnique(contents);
    out = std::move(contents);
    return true;
}

bool CFleetClient::Preview(const CSettingsArchive::Contents& copy, CSettingsImport::Outcome& out)
{
    if (!OpenStores())
        return false;
    Session& s = *m_pSession;
    // The last argument is the inverse of includeUnique, matching LeaveOutUnique in Export.
    const CSettingsImport import(copy, s.Counts(), !m_Options.includeUnique);
    QString why;
    if (!import.Preview(s.config, s.users, s.schedule, *s.days, out, &why))
        return Fail(s.client.IsConnected() ? Failure::Failed : Failure::Unreachable, QStringLiteral("%1: %2").arg(Peer(), why));
    return true;
}

bool CFleetClient::Apply(const CSettingsArchive::Contents& copy, ApplyOutcome& out)
{
    // Cleared first so that a failed call leaves no fields from an earlier one.
    out = {};
    if (!OpenStores())
        return false;
    Session& s = *m_pSession;
    const CSettingsImport import(copy, s.Counts(), !m_Options.includeUnique);
    QString why;
    auto failed = [&](const QString& text) {
        // Closing the stores discards what was staged before the failure is reported.
        s.CloseStores();
        return Fail(s.client.IsConnected() ? Failure::Failed : Failure::Unreachable, QStringLiteral("%1: %2").arg(Peer(), text));
    };
    // The preview is filled before staging, so out.preview holds it even when staging fails.
    if (!import.Preview(s.config, s.users, s.schedule, *s.days, out.preview, &why)
        || !import.Stage(s.config, s.users, s.schedule, *s.days, &why))
        return failed(why);

    CApplySet set;
    const CApplySet::Sources sources{
        s.config, s.users,
        s.schedule.CountChanges(int(s.board.cameraCount)) > 0 ? &s.schedule : nullptr,
        s.days->CountChanges() > 0 ? s.days.get() : nullptr,
    };
    if (!set.Build(sources, &why))
        return failed(why);
    // The copies hold staged changes from here on: the next call fetches afresh.
    if (set.IsEmpty()) {
        s.CloseStores();
        return true;
    }
    const CExtClientMgr::ApplyResult sent = s.client.SendApplySet(set.Files(), set.Mask());
    // Closed whatever the answer, so the staged copies are never read again.
    s.CloseStores();
    if (sent.applied) {
        out.changed = true;
        return true;
    }
    // The failed parts are taken from the recorder's answer to the set.
    out.failures = set.Failures(sent);
    out.outcomeUnknown = sent.unknown;
    QString text = QStringLiteral("%1: not applied: %2").arg(Peer(), out.failures.join(QStringLiteral("; ")));
    if (sent.unknown)
        text += QStringLiteral(" (no answer to the last step: the apply may or may not be in force)");
    return Fail(s.client.IsConnected() ? Failure::Refused : Failure::Unreachable, text);
}

bool CFleetClient::ReadStatus(Status& out)
{
    // Needs only the login; no stores are fetched.
    if (!Connect())
        return false;
    Session& s = *m_pSession;
    Status status;
    status.peer = Peer();
    if (!s.client.ReqStatusInfo(&status.recorder)) {
        const QString why = QStringLiteral("%1: no status: %2").arg(Peer(), s.client.LastRequestError());
        return Fail(s.client.IsConnected() ? Failure::Refused : Failure::Unreachable, why);
    }
    // On failure out is left as it was.
    out = std::move(status);
    return true;
}

// Uses a client and folder of its own, independent of any instance's options or pins.
bool CFleetClient::PeerCertificate(const QString& address, quint16 port, int timeoutMs, QByteArray& sha256, QString* why)
{
    // A client with no pins of its own is asked about every recorder: the
    // question carries the fingerprint, and the answer "no" ends the
    // connection before anything is sent.
    const CSessionFolder folder;
    if (folder.Path().isEmpty()) {
        if (why)
            *why = QStringLiteral("no private folder could be made");
        return false;
    }
    CExtClientMgr client;
    client.SetBaseDir(folder.Path());
    QString fingerprint;
    // Keeps the fingerprint it was asked about and always answers no, so the connection ends
    // there.
    client.SetTrustDecider([&fingerprint](const CExtClientMgr::TrustQuestion& question, const CClientLink::PendingPtr& answer) {
        fingerprint = question.fingerprint;
        answer->Complete({false, CClientLink::NotTrusted, QStringLiteral("only asked"), {}});
    });
    CRemoteConnectInfo info;
    info.address = address;
    info.port = port;
    info.connectTimeoutMs = timeoutMs;
    info.requestTimeoutMs = timeoutMs;
    _CONNECTINFO record;
    info.ToRecord(record);
    // The result of Connect is not used: success is judged by the fingerprint the question
    // carried.
    client.Connect(record);
    const QByteArray digest = QByteArray::fromHex(fingerprint.remove(u':').toLatin1());
    // With the colons removed and the hex decoded, a SHA-256 is 32 bytes; when no question came
    // the fingerprint is empty, the digest has 0 bytes, and the link's error is reported.
    if (digest.size() != 32) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(CKnownRecorders::PeerName(address, port), client.LastError());
        return false;
    }
    sha256 = digest;
    return true;
}
