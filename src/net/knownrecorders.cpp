/*
 * Keeps a text file of peer names and certificate SHA-256 digests, one "name hex" pair per line.
 * Check and Remember both go through Recorded, which rereads the file on each call; Remember
 * refuses a peer already on file and otherwise appends.
 */
#include "net/knownrecorders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString CKnownRecorders::PeerName(const QString& host, quint16 port)
{
    const QString lower = host.toLower();
    // The colon test picks out IPv6 addresses: "FE80::1" and 443 give "[fe80::1]:443", while
    // "Host.Example" and 80 give "host.example:80".
    return (lower.contains(u':') ? u'[' + lower + u']' : lower) + u':' + QString::number(port);
}

QString CKnownRecorders::Fingerprint(const QByteArray& sha256)
{
    // For example, the bytes 0xab 0x01 become "AB:01".
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

QByteArray CKnownRecorders::Recorded(const QString& peer) const
{
    QFile file(m_strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray name = peer.toUtf8();
    while (!file.atEnd()) {
        // A line that does not split into exactly two fields at single spaces is passed over, as
        // is one whose second field does not decode to 32 bytes; the first good match wins.
        const QList<QByteArray> fields = file.readLine(4096).trimmed().split(' ');
        if (fields.size() == 2 && fields[0] == name) {
            const QByteArray digest = QByteArray::fromHex(fields[1]);
            if (digest.size() == 32)
                return digest;
        }
    }
    return {};
}

CKnownRecorders::Result CKnownRecorders::Check(const QString& peer, const QByteArray& sha256, QByteArray* recorded) const
{
    const QByteArray onFile = Recorded(peer);
    if (onFile.isEmpty())
        return Unknown;
    if (onFile == sha256)
        return Matches;
    // Only a Changed result fills recorded.
    if (recorded)
        *recorded = onFile;
    return Changed;
}

bool CKnownRecorders::Remember(const QString& peer, const QByteArray& sha256)
{
    if (!Recorded(peer).isEmpty())
        return false;
    QByteArray content;
    QFile old(m_strPath);
    if (old.open(QIODevice::ReadOnly)) {
        content = old.readAll();
        // Makes the appended entry start on a line of its own.
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += '\n';
    }
    content += peer.toUtf8() + ' ' + sha256.toHex() + '\n';
    QDir().mkpath(QFileInfo(m_strPath).absolutePath());
    QSaveFile file(m_strPath);
    // QSaveFile replaces the file only on commit, so a failed write leaves the old list as it was.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}
