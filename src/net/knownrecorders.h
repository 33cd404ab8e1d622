#pragma once

#include <QByteArray>
#include <QString>

// The certificates of the recorders this client has logged in to, one line
// per recorder ("host:port" and the SHA-256 of its certificate in hex), kept
// in a file below the client's base folder. The first successful login
// records a recorder's certificate; a different one later is refused (trust
// on first use).
class CKnownRecorders
{
public:
    static constexpr const char* kFileName = "KnownRecorders.lst";

    explicit CKnownRecorders(QString filePath) : m_strPath(std::move(filePath)) {}

    enum Result { Unknown, Matches, Changed };
    // recorded: the digest on file when the result is Changed.
    Result Check(const QString& peer, const QByteArray& sha256, QByteArray* recorded = nullptr) const;
    // Records the digest of a recorder not yet on file.
    bool Remember(const QString& peer, const QByteArray& sha256);
    // The digest on file for peer; empty when none is.
    QByteArray Pinned(const QString& peer) const { return Recorded(peer); }

    const QString& FilePath() const { return m_strPath; }

    // "host:port", the host in lower case, an IPv6 address in brackets.
    static QString PeerName(const QString& host, quint16 port);
    // "AB:CD:..." as certificate viewers show it.
    static QString Fingerprint(const QByteArray& sha256);

private:
    QByteArray Recorded(const QString& peer) const;

    QString m_strPath;
};
