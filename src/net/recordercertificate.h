#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// The recorder's TLS identity: a private key and a self-signed certificate,
// created on the recorder's first start and kept in a folder readable by its
// owner only. Clients pin the certificate on first use.
class CRecorderCertificate
{
public:
    static constexpr const char* kKeyFile = "recorder.key";
    static constexpr const char* kCertificateFile = "recorder.crt";

    // Loads the identity from folder, creating it first when there is none.
    bool LoadOrCreate(const QString& folder, QString* why = nullptr);

    const QSslKey& Key() const { return m_Key; }
    const QSslCertificate& Certificate() const { return m_Certificate; }

private:
    bool Create(const QString& folder, QString* why);

    QSslKey m_Key;
    QSslCertificate m_Certificate;
};
