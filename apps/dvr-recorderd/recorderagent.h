#pragma once

#include "applyrecord.h"
#include "camerainput.h"
#include "camerapicture.h"
#include "recorderlog.h"

#include "net/liveencoder.h"
#include "net/recordercertificate.h"
#include "net/recorderserver.h"
#include "store/scheduletable.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

// The recorder agent: serves a base folder of the library's layout to the
// setup library in remote mode, reports its capture-board record, sends
// live video of the cameras clients ask for, reloads what an apply changed
// (the week schedule, special-day plans and users as soon as they arrive or
// their staged set is committed) and writes every remote login, change and
// reload into its daily log. A staged set that a stop cut short is finished,
// or dropped when it was not yet decided, before anything is served. It
// answers a status request with its capture board, cameras, program version
// and the time and result of the last committed set (CApplyRecord).
//
// Its own settings are in "Recorder.ini" in the base folder (made with
// defaults on the first start): [board] the capture-board record, [video]
// width, height, fps and encoder, [sources] cameraN=<file, RTSP URL or
// /dev/videoN> for camera N (1-based; others show a test pattern).
//
// Unless a port is given on the command line it listens on the remote port
// of the settings ("700012"), also after an apply that changes it; a stored
// text that is no port is refused in the log and the port in use is kept.
class CRecorderAgent : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kSettingsFile = "Recorder.ini";

    struct Options
    {
        QString baseDir;  // ends with '/'
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 7000;
        bool portFromSettings = false;  // port is only the fallback
        CLoginThrottle::Policy throttle;
    };

    explicit CRecorderAgent(Options options, QObject* parent = nullptr);
    ~CRecorderAgent() override;

    bool Start(QString* why);
    quint16 Port() const { return m_pServer->serverPort(); }

    // Sets a user's password in the base folder's user database; creates
    // "administrator" (group Administrators, every right) when missing.
    static bool SetPassword(const QString& baseDir, const QString& user, const QString& password, QString* why);
    // The SHA-256 fingerprint of the agent's certificate as a client shows it
    // at a first connection; the identity is made first when there is none.
    static bool Fingerprint(const QString& baseDir, QString& fingerprint, QString* why);

private:
    struct Camera
    {
        std::unique_ptr<CCameraPicture> picture;
        std::unique_ptr<CCameraInput> input;
        std::unique_ptr<CLiveEncoder> encoder;
    };

    bool PrepareBase(QString* why);
    void LoadSettings();
    void LoadCameraSettings();
    void Tick();
    void OnApplied(const QString& user, quint32 mask);
    void OnCommitted(const QString& user, const QStringList& stored, const QStringList& removed);
    // Keeps a commit's time and result for status requests, across restarts.
    void RecordApply(bool applied, const QString& text);
    // The remote port of the settings; current when none is stored or the stored one is no port.
    quint16 SettingsPort(quint16 current);
    void Relisten(quint16 port);
    // A line for the service's log and the recorder's daily log.
    void Note(const QString& line);
    // A received or deleted file of this kind (CRemoteFileTable::Kind) takes effect.
    void Reload(int kind);
    void LoadSchedule();
    void LoadSpecialDays();
    // Each camera's recording mode now: today's special-day plan, else the week's.
    QString RecordingNow() const;

    Options m_Options;
    std::unique_ptr<CRecorderServer> m_pServer;
    CRecorderCertificate m_Identity;
    CRecorderLog m_Log;
    CApplyRecord m_LastApply;
    tagHwInfo m_HwInfo;
    int m_nWidth = 704;
    int m_nHeight = 480;
    int m_nFps = 15;
    QString m_strEncoder;
    std::vector<Camera> m_Cameras;
    CScheduleTable m_Schedule;
    QStringList m_SpecialDays;
    QTimer m_Tick;
    int m_nFrame = 0;
};
