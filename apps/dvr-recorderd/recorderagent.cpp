/*
 * Runs the recorder side of remote setup. Start prepares the base folder: it finishes or drops a
 * staged apply that a stop cut short, clears leftovers and makes sure the fetched files exist. It
 * then loads the certificate, the settings file, the camera adjustments, the weekly schedule and
 * the special days, and starts CRecorderServer listening with a timer at the frame rate. Each tick
 * renders and encodes a picture for each camera a client watches and pushes the packets to the
 * server. Server signals drive the rest: stored or removed files reload what they affect,
 * committed and failed sets are logged and written to m_LastApply, and applied setting groups
 * reload camera adjustments or move the listening port.
 */
#include "recorderagent.h"

#include "net/applystaging.h"
#include "net/knownrecorders.h"
#include "net/remotefiletable.h"
#include "platform/safefolder.h"
#include "store/configdatabase.h"
#include "store/recordingmode.h"
#include "store/settingcatalogue.h"
#include "store/settinggroups.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace {

// The capture-board record's fields as named in the settings file.
const char* const kBoardKeys[15] = {"kind", "reserved1", "boards", "camerasPerBoard", "cameras", "audio", "sensors", "controls",
                                    "motionParam", "defaultFrameRate", "frameBudget", "maxFrameRate", "reserved12", "model",
                                    "videoStandard"};
// Used for keys missing from the settings file, in the same order as kBoardKeys; a fresh file is
// written with them.
const uint32_t kBoardDefaults[15] = {3, 0, 1, 16, 16, 4, 16, 16, 0, 7, 120, 120, 0, 0x11216, 2};

QString IdentityFolder(const QString& baseDir)
{
    // The certificate folder; Start and Fingerprint both use it, so they share one identity.
    return baseDir + QStringLiteral("certs");
}

// "config/config.dat Specialday/2030-01-01.ss; deleted Specialday/2020-12-25.ss"
QString SetText(const QStringList& stored, const QStringList& removed)
{
    // Either list may be empty; with both empty, the text is empty.
    QStringList parts;
    if (!stored.isEmpty())
        parts << stored.join(u' ');
    if (!removed.isEmpty())
        parts << QStringLiteral("deleted ") + removed.join(u' ');
    return parts.join(QStringLiteral("; "));
}

} // namespace

CRecorderAgent::CRecorderAgent(Options options, QObject* parent)
    : QObject(parent), m_Options(std::move(options)), m_Log(m_Options.baseDir), m_LastApply(m_Options.baseDir)
{
    CRecorderServer::Options server;
    server.baseDir = m_Options.baseDir;
    server.throttle = m_Options.throttle;
    m_pServer = std::make_unique<CRecorderServer>(server);

    connect(m_pServer.get(), &CRecorderServer::LoggedIn, this, [this](const QString& user, const QString& address, const QString& client) {
        m_Log.Write(CRecorderLog::System, QStringLiteral("Remote login: %1 from %2 (%3)").arg(user, address, client));
    });
    connect(m_pServer.get(), &CRecorderServer::LoginRefused, this, [this](const QString& user, const QString& address) {
        m_Log.Write(CRecorderLog::System, QStringLiteral("Remote login refused: %1 from %2").arg(user, address));
    });
    // The server answers only after these return: a client that hears "done"
    // finds the file in force.
    // A file of a committed set is told of with its set.
    connect(m_pServer.get(), &CRecorderServer::FileStored, this,
            [this](const QString& user, const QString& folder, const QString& file, int kind, bool inSet) {
        // Files of a committed set are logged and reloaded together by OnCommitted.
        if (inSet)
            return;
        m_Log.Write(CRecorderLog::System, QStringLiteral("Received %1/%2 from %3").arg(folder, file, user));
        Reload(kind);
    });
    connect(m_pServer.get(), &CRecorderServer::FileRemoved, this,
            [this](const QString& user, const QString& folder, const QString& file, int kind, bool inSet) {
        if (inSet)
            return;
        m_Log.Write(CRecorderLog::System, QStringLiteral("Deleted %1/%2 by %3").arg(folder, file, user));
        Reload(kind);
    });
    connect(m_pServer.get(), &CRecorderServer::Committed, this, &CRecorderAgent::OnCommitted);
    connect(m_pServer.get(), &CRecorderServer::CommitFailed, this, [this](const QString& user, const QString& why) {
        // A set that could not be put in force goes to stderr, to the log and to the status record
        // alike.
        Note(QStringLiteral("Apply from %1 not put in force: %2").arg(user, why));
        RecordApply(false, QStringLiteral("from %1: %2").arg(user, why));
    });
    m_pServer->SetStatusSource([this] {
        CRemoteProtocol::RecorderStatus status;
        // Kind 3 and model 0x2a read "board kind 3, model 002a"; a model of more than four hex
        // digits is shown whole.
        status.model = QStringLiteral("board kind %1, model %2").arg(m_HwInfo.boardKind).arg(QString::number(m_HwInfo.boardModel, 16).rightJustified(4, u'0'));
        status.cameras = m_HwInfo.cameraCount;
        status.version = QCoreApplication::applicationVersion();
        status.lastApplyMs = m_LastApply.TimeMs();
        status.lastResult = m_LastApply.Result();
        status.lastText = m_LastApply.Text();
        return status;
    });
    connect(m_pServer.get(), &CRecorderServer::ConfigApplied, this, &CRecorderAgent::OnApplied);
    connect(m_pServer.get(), &CRecorderServer::CameraWanted, this, [this](int camera) {
        // A new viewer should not wait up to a second for its first picture.
        if (camera >= 0 && size_t(camera) < m_Cameras.size() && m_Cameras[size_t(camera)].encoder)
            m_Cameras[size_t(camera)].encoder->ForceKeyFrame();
    });
    // The timer runs only once Start gives it an interval.
    connect(&m_Tick, &QTimer::timeout, this, &CRecorderAgent::Tick);
}

CRecorderAgent::~CRecorderAgent() = default;

bool CRecorderAgent::PrepareBase(QString* why)
{
    const QString base = m_Options.baseDir;
    // Each folder is made together with any missing parents; the first one that fails ends the
    // start.
    for (const char* folder : {"config", "Specialday", "LOG"}) {
        if (!QDir().mkpath(base + QLatin1String(folder))) {
            *why = QStringLiteral("cannot create %1%2").arg(base, QLatin1String(folder));
            return false;
        }
    }
    // A staged apply that a stop cut short: finished once decided, else dropped.
    QList<CApplyStaging::Change> finished;
    // Recover fills finished with the changes it completed; on failure why holds its reason, which
    // is wrapped here.
    if (!CApplyStaging::Recover(base, &finished, why)) {
        *why = QStringLiteral("cannot finish the apply a stop cut short: %1").arg(*why);
        return false;
    }
    if (!finished.isEmpty()) {
        QStringList stored, removed;
        for (const CApplyStaging::Change& c : std::as_const(finished))
            (c.remove ? removed : stored) << c.entry.folder + u'/' + c.entry.file;
        Note(QStringLiteral("Finished the apply a stop cut short: %1").arg(SetText(stored, removed)));
    }
    // Received files whose check a crash cut short, and the new files of
    // replacements a stop cut short before their rename.
    CRemoteFileTable::RemoveIncoming(base);
    // CSafeFolder's leftovers in each folder are removed before the agent reads anything there.
    for (const char* folder : {"config", "Specialday", "LOG"}) {
        CSafeFolder files(base, QLatin1String(folder));
        for (const QString& name : files.Leftovers())
            files.Remove(name);
    }
    // The files a setup run fetches must all exist, even on a fresh recorder.
    CConfigDatabase settings;
    CUserDatabase users;
    // If either database fails to open, the start stops with its last error.
    if (!settings.OpenConfigDB(base)) {
        *why = settings.LastError();
        return false;
    }
    if (!users.OpenUserDB(base)) {
        *why = users.LastError();
        return false;
    }
    const auto schedule = CRemoteFileTable::Resolve(QStringLiteral("config"), QStringLiteral("Schedule.dat"), CRemoteFileTable::Put);
    // A missing Schedule.dat is stored as kScheduleSize bytes of 'M' through the same Store call a
    // received file uses; an existing file is left alone.
    if (!QFile::exists(CRemoteFileTable::Path(base, *schedule))
        && CRemoteFileTable::Store(base, *schedule, QByteArray(CRemoteFileTable::kScheduleSize, 'M'), why) != CRemoteProtocol::Ok)
        return false;
    // Refreshes the special-day and log lists for this base folder.
    CRemoteFileTable::RefreshList(base, CRemoteFileTable::SpecialDayList);
    CRemoteFileTable::RefreshList(base, CRemoteFileTable::LogList);
    return true;
}

void CRecorderAgent::LoadSettings()
{
    QSettings ini(m_Options.baseDir + QLatin1String(kSettingsFile), QSettings::IniFormat);
    // A file with no groups counts as fresh, and each value read below is then written back, so
    // the file shows the defaults.
    const bool fresh = ini.childGroups().isEmpty();
    uint32_t fields[15];
    ini.beginGroup(QStringLiteral("board"));
    for (int i = 0; i < 15; ++i) {
        const QString key = QLatin1String(kBoardKeys[i]);
        // The model field is kept as hex text, so "2a" reads as 42; unreadable text gives 0.
        if (i == 13)
            fields[i] = ini.value(key, QString::number(kBoardDefaults[i], 16)).toString().toUInt(nullptr, 16);
        else
            fields[i] = ini.value(key, kBoardDefaults[i]).toUInt();
        if (fresh)
            ini.setValue(key, i == 13 ? QVariant(QString::number(fields[i], 16)) : QVariant(fields[i]));
    }
    ini.endGroup();
    // The fifteen fields are copied in order into m_HwInfo, whose size must match them exactly.
    static_assert(sizeof fields == sizeof m_HwInfo);
    std::memcpy(&m_HwInfo, fields, sizeof fields);

    ini.beginGroup(QStringLiteral("video"));
    // Clamped and made even for the 4:2:0 pictures, so 705 becomes 704 and 2000 becomes 1920. The
    // default height follows videoStandard: 480 when it is 2, and 576 otherwise.
    m_nWidth = std::clamp(ini.value(QStringLiteral("width"), 704).toInt(), 16, 1920) & ~1;
    m_nHeight = std::clamp(ini.value(QStringLiteral("height"), m_HwInfo.videoStandard == 2 ? 480 : 576).toInt(), 16, 1080) & ~1;
    m_nFps = std::clamp(ini.value(QStringLiteral("fps"), 15).toInt(), 1, 30);
    m_strEncoder = ini.value(QStringLiteral("encoder"), QStringLiteral("libx264")).toString();
    if (fresh) {
        ini.setValue(QStringLiteral("width"), m_nWidth);
        ini.setValue(QStringLiteral("height"), m_nHeight);
        ini.setValue(QStringLiteral("fps"), m_nFps);
        ini.setValue(QStringLiteral("encoder"), m_strEncoder);
    }
    ini.endGroup();

    // Clearing first ends the old inputs, whose destructors stop and join their threads.
    m_Cameras.clear();
    // At most 128 cameras, whatever cameraCount says.
    m_Cameras.resize(std::min<uint32_t>(m_HwInfo.cameraCount, 128));
    ini.beginGroup(QStringLiteral("sources"));
    for (size_t c = 0; c < m_Cameras.size(); ++c) {
        m_Cameras[c].picture = std::make_unique<CCameraPicture>(int(c), m_nWidth, m_nHeight);
        // Sources are keyed camera1, camera2 and so on, counting from 1; a camera without one
        // shows the test pattern.
        const QString url = ini.value(QStringLiteral("camera%1").arg(c + 1)).toString();
        if (!url.isEmpty())
            m_Cameras[c].input = std::make_unique<CCameraInput>(url, m_nWidth, m_nHeight);
    }
    ini.endGroup();
}

void CRecorderAgent::LoadCameraSettings()
{
    CConfigDatabase settings;
    // Without the database, the pictures keep their current title and adjustments.
    if (!settings.OpenConfigDB(m_Options.baseDir))
        return;
    // Each adjustment falls back to its setting's default when it is not stored or is not a
    // number; "abc", for example, gives the default.
    auto value = [&settings](const SettingRow& setting, int camera) {
        const int fallback = QString::fromLatin1(setting.defaultValue).toInt();
        QString text;
        bool ok = false;
        const int v = settings.GetModData(QLatin1String(setting.code), camera, text) ? text.toInt(&ok) : fallback;
        return ok ? v : fallback;
    };
    for (size_t c = 0; c < m_Cameras.size(); ++c) {
        const int camera = int(c);
        QString title;
        settings.GetModData(QLatin1String(Setting::CameraPosition.code), camera, title);
        m_Cameras[c].picture->SetTitle(title);
        m_Cameras[c].picture->SetAdjust({value(Setting::Brightness, camera), value(Setting::Hue, camera),
                                         value(Setting::Contrast, camera), value(Setting::Saturation, camera)});
    }
}

bool CRecorderAgent::Start(QString* why)
{
    if (!PrepareBase(why))
        return false;
    if (!m_Identity.LoadOrCreate(IdentityFolder(m_Options.baseDir), why))
        return false;
    LoadSettings();
    // Must follow LoadSettings, because it indexes the pictures LoadSettings made.
    LoadCameraSettings();
    LoadSchedule();
    LoadSpecialDays();
    m_pServer->SetIdentity(m_Identity.Key(), m_Identity.Certificate());
    m_pServer->SetBoardInfo(m_HwInfo);
    // The port comes from the settings only when --listen gave none; a bad stored value keeps the
    // current port.
    if (m_Options.portFromSettings)
        m_Options.port = SettingsPort(m_Options.port);
    if (!m_pServer->listen(m_Options.address, m_Options.port)) {
        *why = QStringLiteral("cannot listen on %1 port %2: %3").arg(m_Options.address.toString(), QString::number(m_Options.port), m_pServer->errorString());
        return false;
    }
    // One tick per frame: 15 fps gives 1000 / 15 = 66 ms.
    m_Tick.start(1000 / m_nFps);
    return true;
}

void CRecorderAgent::OnApplied(const QString& user, quint32 mask)
{
    // Only the groups named in mask are reloaded: the camera adjustments, and the port when it
    // comes from the settings.
    if (mask & SettingGroup::kCamera)
        LoadCameraSettings();
    m_Log.Write(CRecorderLog::System, QStringLiteral("Settings applied by %1 (groups 0x%2)").arg(user, QString::number(mask, 16)));
    if ((mask & SettingGroup::kSystem) && m_Options.portFromSettings) {
        const quint16 port = SettingsPort(m_Options.port);
        if (port != m_Options.port)
            Relisten(port);
    }
}

void CRecorderAgent::OnCommitted(const QString& user, const QStringList& stored, const QStringList& removed)
{
    const qsizetype count = stored.size() + removed.size();
    m_Log.Write(CRecorderLog::System, QStringLiteral("Applied %1 %2 from %3: %4")
                                          .arg(count)
                                          .arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files"), user, SetText(stored, removed)));
    // The status record holds just the count and the user, as in "2 files from <user>", without
    // the file names.
    RecordApply(true, QStringLiteral("%1 %2 from %3").arg(count).arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files"), user));
    // Each kind once.
    QList<int> kinds;
    // Names have the form folder/file; each resolves to its kind, and names that do not resolve
    // are passed over.
    for (const QString& name : stored + removed) {
        const auto entry = CRemoteFileTable::Resolve(name.section(u'/', 0, 0), name.section(u'/', 1), CRemoteFileTable::Get);
        if (entry && !kinds.contains(entry->kind))
            kinds << entry->kind;
    }
    // Today's plan may come from either kind: each line tells what the whole set records.
    if (kinds.contains(CRemoteFileTable::SpecialDay))
        LoadSpecialDays();
    // Reloaded in this fixed order, each at most once; the special days were loaded above, so the
    // schedule's log line already sees them.
    for (const int kind : {CRemoteFileTable::Schedule, CRemoteFileTable::SpecialDay, CRemoteFileTable::UserDatabase}) {
        if (kinds.contains(kind))
            Reload(kind);
    }
}

void CRecorderAgent::RecordApply(bool applied, const QString& text)
{
    QString why;
    // A failed write is only noted; the record in memory still answers status requests.
    if (!m_LastApply.Record(applied, text, &why))
        Note(QStringLiteral("The last apply's record cannot be kept: %1").arg(why));
}

quint16 CRecorderAgent::SettingsPort(quint16 current)
{
    CConfigDatabase settings;
    QString text;
    // Keeps the current port when the database or the setting cannot be read.
    if (!settings.OpenConfigDB(m_Options.baseDir) || !settings.GetModData(QStringLiteral("700012"), 0, text))
        return current;
    // PortNumber gives 0 for anything outside 1 to 65535.
    const quint16 port = PortNumber(text);
    if (port == 0) {
        // Shown as far as a port number could go: the stored text may be of any length.
        const QString shown = text.size() > 16 ? text.left(16) + QStringLiteral("...") : text;
        Note(QStringLiteral("Remote port setting \"%1\" refused: not a port number from 1 to 65535; keeping port %2")
                 .arg(shown, QString::number(current)));
        return current;
    }
    return port;
}

void CRecorderAgent::Relisten(quint16 port)
{
    // Clients already connected keep their connections; only new ones use the new port.
    const quint16 previous = m_Options.port;
    // Closing first frees the listening socket. If the new port fails, the old one is taken again;
    // if that also fails, the server no longer listens.
    m_pServer->close();
    if (m_pServer->listen(m_Options.address, port)) {
        m_Options.port = port;
        Note(QStringLiteral("Remote port changed from %1 to %2").arg(previous).arg(port));
        // The same line main prints, so whatever reads stdout learns the new port.
        QTextStream(stdout) << "listening on " << m_Options.address.toString() << ':' << port << Qt::endl;
        return;
    }
    const QString why = m_pServer->errorString();
    const bool kept = m_pServer->listen(m_Options.address, previous);
    Note(QStringLiteral("Remote port %1 refused: cannot listen on it (%2); %3 port %4")
             .arg(QString::number(port), why, kept ? QStringLiteral("keeping") : QStringLiteral("cannot listen again on"),
                  QString::number(previous)));
}

void CRecorderAgent::Note(const QString& line)
{
    // The line passes through CRecorderLog::Field first, and that same text goes to both stderr
    // and the log.
    const QString safe = CRecorderLog::Field(line);
    QTextStream(stderr) << safe << Qt::endl;
    m_Log.Write(CRecorderLog::System, safe);
}

void CRecorderAgent::Reload(int kind)
{
    switch (kind) {
    case CRemoteFileTable::Schedule:
        LoadSchedule();
        // RecordingNow gives one mode character per camera for the current hour.
        m_Log.Write(CRecorderLog::System, QStringLiteral("Reloaded Schedule.dat; recording now: %1").arg(RecordingNow()));
        break;
    case CRemoteFileTable::SpecialDay: {
        LoadSpecialDays();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        m_Log.Write(CRecorderLog::System, QStringLiteral("Reloaded special days: %1 in all; today %2; recording now: %3")
                                              .arg(m_SpecialDays.size())
                                              .arg(m_SpecialDays.contains(today) ? QStringLiteral("among them") : QStringLiteral("not among them"),
                                                   RecordingNow()));
        break;
    }
    case CRemoteFileTable::UserDatabase: {
        // Every login is checked against the file itself; this says what it now holds.
        CUserDatabase users;
        QStringList ids;
        if (users.OpenUserDB(m_Options.baseDir))
            users.GetUserIDs(ids);
        m_Log.Write(CRecorderLog::System, QStringLiteral("Reloaded User.dat: %1 users").arg(ids.size()));
        break;
    }
    default:
        break;  // settings wait for the apply that names their groups
    }
}

void CRecorderAgent::LoadSchedule()
{
    m_Schedule.Read(CScheduleTable::PathIn(m_Options.baseDir));
}

void CRecorderAgent::LoadSpecialDays()
{
    // Only the list of dates is kept; a day's plan is read from its file when RecordingNow needs
    // it.
    m_SpecialDays = CSpecialDayStore(CSpecialDayStore::FolderIn(m_Options.baseDir)).List();
}

QString CRecorderAgent::RecordingNow() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString today = now.date().toString(Qt::ISODate);
    QByteArray plan;
    // A special day's plan replaces the weekday's; if today is listed but its plan reads empty,
    // the weekly schedule is used.
    if (m_SpecialDays.contains(today))
        CSpecialDayStore(CSpecialDayStore::FolderIn(m_Options.baseDir)).ReadPlan(today, plan);
    if (plan.isEmpty())
        plan = m_Schedule.Day(now.date().dayOfWeek() % 7).toByteArray();
    const int hour = now.time().hour();
    QString modes;
    for (size_t camera = 0; camera < m_Cameras.size() && camera < size_t(CScheduleTable::kCameras); ++camera)
        modes += QChar::fromLatin1(RecordingMode::Shown(plan[qsizetype(camera) * CScheduleTable::kHours + hour]));
    return modes;
}

void CRecorderAgent::Tick()
{
    // The frame counter that moves the test pattern's stripe.
    ++m_nFrame;
    std::vector<CLiveEncoder::Packet> packets;
    for (size_t c = 0; c < m_Cameras.size(); ++c) {
        Camera& camera = m_Cameras[c];
        if (!m_pServer->IsCameraWanted(int(c))) {
            // Nobody watches: no encoding, and a new viewer starts with a fresh stream.
            camera.encoder.reset();
            continue;
        }
        if (!camera.encoder) {
            camera.encoder = std::make_unique<CLiveEncoder>();
            // An encoder that will not open is dropped and tried again on the next tick.
            if (!camera.encoder->Open(m_nWidth, m_nHeight, m_nFps, m_strEncoder)) {
                camera.encoder.reset();
                continue;
            }
        }
        const QImage source = camera.input ? camera.input->Latest() : QImage();
        // A source that has not delivered a picture yet gets the test pattern.
        if (!camera.picture->Render(source.isNull() ? nullptr : &source, m_nFrame, camera.encoder->Picture()))
            continue;
        // packets is reused across cameras; clearing it ensures each camera pushes only its own
        // packets.
        packets.clear();
        camera.encoder->Encode(packets);
        for (const CLiveEncoder::Packet& p : packets)
            m_pServer->PushFrame(int(c), m_nWidth, m_nHeight, camera.encoder->Codec(), p.keyFrame, p.data);
    }
}

bool CRecorderAgent::Fingerprint(const QString& baseDir, QString& fingerprint, QString* why)
{
    CRecorderCertificate identity;
    if (!identity.LoadOrCreate(IdentityFolder(baseDir), why))
        return false;
    // The SHA-256 of the certificate, formatted as the setup window shows it.
    fingerprint = CKnownRecorders::Fingerprint(identity.Certificate().digest(QCryptographicHash::Sha256));
    return true;
}

bool CRecorderAgent::SetPassword(const QString& baseDir, const QString& user, const QString& password, QString* why)
{
    if (password.isEmpty()) {
        *why = QStringLiteral("the password must not be empty");
        return false;
    }
    CUserDatabase users;
    if (!users.OpenUserDB(baseDir)) {
        *why = users.LastError();
        return false;
    }
    QStringList ids;
    users.GetUserIDs(ids);
    const bool exists = ids.contains(user);
    // Only "administrator" may be created here; any other user must already exist.
    if (!exists && user != QLatin1String("administrator")) {
        *why = QStringLiteral("there is no user \"%1\"").arg(user);
        return false;
    }
    // All the writes share one transaction; if the password, AppayAll or the commit fails, it is
    // rolled back, so a new administrator is not left without a password.
    users.BeginTran();
    if (!exists) {
        users.SaveModData(QLatin1String(Setting::UserId.code), user, user);
        users.SaveModData(QLatin1String(Setting::UserGroup.code), user, QStringLiteral("Administrators"));
        // A new administrator gets the Administrators group and the permission "01ff".
        users.SaveModData(QLatin1String(Setting::UserPermission.code), user, QStringLiteral("01ff"));
    }
    if (!users.SaveModData(QLatin1String(Setting::UserPassword.code), user, password) || !users.AppayAll() || !users.CommitTran()) {
        users.RollbackTran();
        *why = QStringLiteral("cannot store the password");
        return false;
    }
    return true;
}
