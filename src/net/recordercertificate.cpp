/*
 * Gives the recorder a long-lived, self-signed TLS identity on disk. LoadOrCreate creates the key
 * and certificate files when the certificate file is missing, then loads both into QSslKey and
 * QSslCertificate. Create generates a P-256 key with OpenSSL and builds and signs an X.509 v3
 * certificate for it. It encodes both as PEM in memory and writes them through QSaveFile, with the
 * key readable only by its owner. OpenSSL objects sit in unique_ptrs with their matching free
 * function, so each early return releases them. Errors return false, with a reason in *why when
 * why is given.
 */
#include "net/recordercertificate.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// Binds an OpenSSL free function at compile time, so each pointer alias needs no stored deleter.
template <typename T, void (*Free)(T*)>
struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

// 20 × 365 days, with leap days ignored: 630,720,000 seconds.
constexpr long kValidSeconds = 20L * 365 * 24 * 3600;

QByteArray BioText(BIO* bio)
{
    char* data = nullptr;
    // BIO_get_mem_data points data at the BIO's own buffer and returns its length. The QByteArray
    // copies it, so the text outlives the BIO.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

bool Fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

bool WriteFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    // The steps short-circuit, and without commit the file at path is left as it was.
    return file.open(QIODevice::WriteOnly) && file.setPermissions(permissions) && file.write(data) == data.size()
        && file.commit();
}

bool AddExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, as a self-signed certificate needs.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

} // namespace

bool CRecorderCertificate::LoadOrCreate(const QString& folder, QString* why)
{
    const QString keyPath = folder + u'/' + QLatin1String(kKeyFile);
    const QString certPath = folder + u'/' + QLatin1String(kCertificateFile);
    // An existing certificate is never regenerated here. A missing one leads to a fresh pair that
    // replaces any key file already present.
    if (!QFile::exists(certPath) && !Create(folder, why))
        return false;

    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return Fail(why, QStringLiteral("cannot read the recorder's key and certificate in %1").arg(folder));
    // The key is read as an EC private key in PEM form. Contents that do not parse give a null key
    // or certificate, which the check below catches.
    m_Key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    m_Certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    if (m_Key.isNull() || m_Certificate.isNull())
        return Fail(why, QStringLiteral("the recorder's key or certificate in %1 is damaged").arg(folder));
    return true;
}

bool CRecorderCertificate::Create(const QString& folder, QString* why)
{
    // The folder is limited to its owner.
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return Fail(why, QStringLiteral("cannot create the folder %1").arg(folder));

    const PKey key(EVP_EC_gen("P-256"));
    const Cert cert(X509_new());
    if (!key || !cert)
        return Fail(why, QStringLiteral("cannot create a key"));

    // A random serial number, so that a recreated identity is never mistaken for the old one.
    BIGNUM* serial = BN_new();
    // 120 random bits keep the serial positive and short.
    bool ok = serial && BN_rand(serial, 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1
        && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(serial);

    // The host name is cut to 64 characters, the common-name limit, before encoding.
    const QByteArray name = QStringLiteral("Recorder %1").arg(QHostInfo::localHostName()).left(64).toUtf8();
    X509_NAME* subject = X509_get_subject_name(cert.get());
    // Version 2 means X.509 v3, since the field counts from zero. notBefore is set an hour back so
    // peers whose clocks run slightly behind still accept the certificate. Issuer equals subject
    // because the certificate is self-signed. Signing comes last, because the signature covers
    // every field set before it.
    ok = ok && X509_set_version(cert.get(), 2) == 1
        && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr
        && X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds) != nullptr
        && X509_set_pubkey(cert.get(), key.get()) == 1
        && X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name.constData()), -1, -1, 0) == 1
        && X509_set_issuer_name(cert.get(), subject) == 1
        && AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE")
        && AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature")
        && AddExtension(cert.get(), NID_ext_key_usage, "serverAuth")
        && X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    if (!ok)
        return Fail(why, QStringLiteral("cannot create the certificate"));

    const Bio keyBio(BIO_new(BIO_s_mem()));
    const Bio certBio(BIO_new(BIO_s_mem()));
    // The key is written as PEM without a cipher or passphrase; only the file permissions set
    // below limit who can read it.
    if (!keyBio || !certBio || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1
        || PEM_write_bio_X509(certBio.get(), cert.get()) != 1)
        return Fail(why, QStringLiteral("cannot encode the key and certificate"));

    // The certificate is written last: its presence says the pair is complete.
    if (!WriteFile(folder + u'/' + QLatin1String(kKeyFile), BioText(keyBio.get()), QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !WriteFile(folder + u'/' + QLatin1String(kCertificateFile), BioText(certBio.get()),
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return Fail(why, QStringLiteral("cannot write the key and certificate to %1").arg(folder));
    return true;
}
