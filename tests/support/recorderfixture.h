#pragma once

#include "corefixture.h"

#include "store/hwinfo.h"
#include "net/extclientmgr.h"
#include "net/framereader.h"
#include "net/recordercertificate.h"
#include "net/recorderserver.h"
#include "net/remoteprotocol.h"

#include <QHash>
#include <QMutex>
#include <QSslSocket>
#include <QThread>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <memory>

// Users of every recorder these tests start (user id, password):
//   "administrator" / "admin-pw"   group Administrators
//   "operator"      / "op-pw"      group Users, rights 0004 (Setup)
//   "viewer"        / "view-pw"    group Users, rights 0041 (Search, Remote access)
// Hashing is slow by design, so the user file is made once and copied.
QByteArray TestUserFile();

// A settings database ("config.dat") whose only value is camera 1's title ("000004").
QByteArray TestSettingsFile(const QString& title);
// That title as a settings database below base holds it.
QString TitleIn(const QString& baseDir);

// One setting value as a recorder in service holds it.
struct StoredSetting
{
    const char* code;
    int index;
    QString value;
};
// The values in force and committed in the settings database below baseDir;
// false when it cannot be opened.
bool StoreSettings(const QString& baseDir, std::initializer_list<StoredSetting> values);

// One recorder identity for all tests (key generation is not what they test).
const CRecorderCertificate& TestIdentity();
// Another, as a reinstalled recorder (or one posing as it) presents.
const CRecorderCertificate& OtherIdentity();
QByteArray Digest(const CRecorderCertificate& identity);
// Trusts every recorder it is asked about, for clients of tests about other things.
void TrustEveryRecorder(const CExtClientMgr::TrustQuestion& question, const CClientLink::PendingPtr& answer);

// A recorder on 127.0.0.1 (an ephemeral port) serving its own temporary base
// folder, which lies inside a parent folder of its own, so that tests can
// see whether anything outside the base folder was touched. The client's base
// folder is the fixture's own.
class RecorderFixture : public CoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Whether the client's base folder has the recorder's certificate pinned
    // when it starts, as after an earlier login (else a first connection
    // needs the operator's yes).
    enum class Pin { Pinned, Unpinned };
    // Starts the recorder on a thread of its own (the client's requests block
    // the test's thread); options.baseDir is filled in. Started again after
    // StopServer, it listens on the same port.
    void StartServer(CRecorderServer::Options options = FastOptions(), Pin pin = Pin::Pinned);
    // Ends the recorder and its connections, as when its program stops.
    void StopServer();
    // The identity the recorder presents from its next start; TestIdentity() until set.
    void UseIdentity(const CRecorderCertificate& identity) { m_pIdentity = &identity; }
    static CRecorderServer::Options FastOptions();
    // Runs f on the recorder's thread and waits for it.
    void OnServer(const std::function<void(CRecorderServer&)>& f);
    void PushFrame(int camera, int width, int height, int codec, bool keyFrame, const QByteArray& data);
    bool IsCameraWanted(int camera);
    // What the recorder reported through its signals, in order:
    // "login <user> <address> <client>", "refused <user>", "stored <folder>/<file>",
    // "removed <folder>/<file>", "applied <user> <mask in hex>", "wanted <camera>",
    // "committed <user> <number of files in the set>", "commit failed <user>".
    QStringList Events(const QString& prefix = QString()) const;

    QString RecorderBase() const { return m_Parent.path() + "/recorder/"; }
    QString ClientBase() const { return BaseDir(); }
    QString Parent() const { return m_Parent.path(); }
    quint16 Port() const { return m_nPort; }
    void WriteRecorderFile(const QString& rel, const QByteArray& data) const;
    QByteArray ReadFile(const QString& path) const;

    // A connection record for this recorder.
    _CONNECTINFO Record(const QString& user, const QString& password) const;

    tagHwInfo m_Board;

private:
    QTemporaryDir m_Parent;
    QThread m_ServerThread;
    const CRecorderCertificate* m_pIdentity = &TestIdentity();
    QObject* m_pServerContext = nullptr;  // lives on the recorder's thread
    CRecorderServer* m_pServer = nullptr;
    quint16 m_nPort = 0;
    mutable QMutex m_EventLock;
    QStringList m_Events;
};

// A client speaking the protocol by hand, for what the real client never sends.
class RawClient
{
public:
    // from: the local address to connect from (any of 127.0.0.0/8), or the system's choice.
    bool Connect(quint16 port, const QString& from = QString());
    // Sends one message and returns its id.
    uint32_t Send(uint16_t type, const QByteArray& payload);
    // Waits for the answer with this id (frames are skipped); an empty message when none came.
    CRemoteProtocol::Message Wait(uint32_t id, int timeoutMs = 5000);
    // The next answer as it comes, frames skipped; for a client that reads
    // nothing but in order. An empty message when none came.
    CRemoteProtocol::Message Next(int timeoutMs = 5000);
    CRemoteProtocol::Message Call(uint16_t type, const QByteArray& payload, int timeoutMs = 5000)
    {
        return Wait(Send(type, payload), timeoutMs);
    }
    static uint32_t Status(const CRemoteProtocol::Message& reply);
    bool Login(const QString& user, const QString& password);
    // True when the recorder ended the connection within the time.
    bool WaitClosed(int timeoutMs = 5000);
    QSslSocket& Socket() { return m_Socket; }

private:
    QSslSocket m_Socket;
    CFrameReader m_Reader;
    QHash<uint32_t, CRemoteProtocol::Message> m_Early;  // answers read while waiting for another
    uint32_t m_nNextId = 1;
};

// Folder and file names that try to leave the folders of the file table.
const QList<std::pair<QString, QString>>& TraversalNames();

// A decoded-size check without a display: the mean absolute difference of two byte buffers.
double MeanDifference(const QByteArray& a, const QByteArray& b);
