#pragma once

#include "recorderonthread.h"
#include "net/knownrecorders.h"
#include "net/remotefiletable.h"
#include "store/configdatabase.h"

#include <QDate>
#include <QFile>
#include <QDir>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstring>

// A recorder with a full set of files as a setup run meets it: settings for
// the given number of cameras, an administrator, a week schedule, the
// special-day and log lists and, when logBytes is not 0, yesterday's log of
// about that size.
class BenchRecorder
{
public:
    static constexpr const char* kPassword = "bench-password";

    // realHash: the password is stored the way the recorder does (a
    // memory-hard hash that is slow on purpose); otherwise a cheap hash of
    // the older kind, stored again before each run with StoreCheapHash,
    // leaves the protocol's own share.
    BenchRecorder(bool realHash, int cameras, qsizetype logBytes = 0)
        : m_Server(realHash ? QString::fromLatin1(kPassword) : QString(), [cameras](CRecorderServer& server) {
              tagHwInfo board;
              board.cameraCount = uint32_t(cameras);
              server.SetBoardInfo(board);
          })
    {
        const QString base = m_Server.Base();
        CConfigDatabase settings;
        settings.OpenConfigDB(base);
        settings.BeginTran();
        for (int camera = 0; camera < cameras; ++camera) {
            for (int row = 0; row < 30; ++row)
                settings.SaveModData(QStringLiteral("8000%1").arg(row, 2, 10, QChar(u'0')), camera, QStringLiteral("60"), QStringLiteral("50"));
        }
        settings.AppayAll();
        settings.CommitTran();
        settings.CloseConfigDB();
        if (!realHash)
            StoreCheapHash();
        const auto schedule = CRemoteFileTable::Resolve("config", "Schedule.dat", CRemoteFileTable::Put);
        CRemoteFileTable::Store(base, *schedule, QByteArray(CRemoteFileTable::kScheduleSize, 'M'));
        if (logBytes > 0)
            WriteLogDay(logBytes);
        CRemoteFileTable::RefreshList(base, CRemoteFileTable::SpecialDayList);
        CRemoteFileTable::RefreshList(base, CRemoteFileTable::LogList);
    }

    quint16 Port() const { return m_Server.Port(); }
    const QSslCertificate& Certificate() const { return m_Server.Certificate(); }
    // Pins the recorder's certificate for a client whose base folder is
    // clientBase, reaching it on port of 127.0.0.1: no first-use question.
    void PinFor(const QString& clientBase, quint16 port) const
    {
        CKnownRecorders(clientBase + QLatin1String(CKnownRecorders::kFileName))
            .Remember(CKnownRecorders::PeerName(QStringLiteral("127.0.0.1"), port), Certificate().digest(QCryptographicHash::Sha256));
    }
    // The name of the log day written, "YYYYMMDD.log".
    static QString LogDayFile() { return QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd")) + ".log"; }

    // The store's older form of hash at a tiny cost: what is left is the
    // protocol's time. A login replaces it by a current hash, so it is stored
    // again before each run.
    void StoreCheapHash()
    {
        const QString userFile = m_Server.Base() + "config/User.dat";
        const QByteArray salt("bench-salt-00000");
        QByteArray key(32, Qt::Uninitialized);
        EVP_PBE_scrypt(kPassword, strlen(kPassword), reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()),
                       256, 8, 1, 0, reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()));
        const auto b64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;
        const QByteArray hash = "$scrypt$ln=8,r=8,p=1$" + salt.toBase64(b64) + '$' + key.toBase64(b64);
        sqlite3* db = nullptr;
        sqlite3_open(userFile.toUtf8().constData(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO current(user_id, code, value) VALUES('administrator', '900002', ?1)", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, hash.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

private:
    // A busy day: an entry every few seconds, of each type.
    void WriteLogDay(qsizetype bytes)
    {
        QDir().mkpath(m_Server.Base() + "LOG");
        QFile log(m_Server.Base() + "LOG/" + LogDayFile());
        log.open(QIODevice::WriteOnly);
        QByteArray text;
        for (int n = 0; text.size() < bytes; ++n) {
            const int second = (n * 3) % 86400;
            text += QStringLiteral("%1,%2:%3:%4,Camera %5 motion detected in area %6\n")
                        .arg(1 + n % 3)
                        .arg(second / 3600, 2, 10, QChar(u'0'))
                        .arg(second / 60 % 60, 2, 10, QChar(u'0'))
                        .arg(second % 60, 2, 10, QChar(u'0'))
                        .arg(1 + n % 16)
                        .arg(n % 9)
                        .toLatin1();
        }
        log.write(text);
    }

    RecorderOnThread m_Server;
};
