/*
 * Generates a throw-away P-256 certificate authority and a server certificate signed by it, then
 * writes the server's chain and key as PEM files for a test. NewKey makes the EC keys.
 * NewCertificate builds and signs a version 3 certificate from a list of extension configuration
 * strings. Pem turns a certificate or key into text through a memory BIO, and Write stores bytes
 * through QSaveFile. MakeTestCertificates calls these in order: both keys, the self-signed
 * authority, the server certificate signed with the authority's key, then the outputs. It returns
 * a short error text at the first failure and an empty string on success.
 */
#include "testcertificates.h"

#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Extensions = std::vector<std::pair<int, QByteArray>>;

Key NewKey()
{
    // EVP_EC_gen returns null on failure, so MakeTestCertificates checks both keys before using
    // either.
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// Signs a certificate for key with issuerKey; a null issuer makes it self-signed.
Certificate NewCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                           const Extensions& extensions)
{
    Certificate cert(X509_new(), &X509_free);
    X509* x = cert.get();
    // The calls are chained with && so the first failure skips the rest. Validity runs from an
    // hour before now to a day after, so a verifier whose clock is up to an hour behind still
    // accepts the certificate. The issuer name is copied from the issuer's subject, or from the
    // certificate's own subject when issuer is null.
    bool ok = X509_set_version(x, X509_VERSION_3) && ASN1_INTEGER_set(X509_get_serialNumber(x), serial)
        && X509_gmtime_adj(X509_getm_notBefore(x), -3600) && X509_gmtime_adj(X509_getm_notAfter(x), 86400)
        && X509_set_pubkey(x, key)
        && X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0)
        && X509_set_issuer_name(x, X509_get_subject_name(issuer ? issuer : x));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context names the issuer certificate so that "keyid:always" in the authority key
    // identifier can read the issuer's subject key identifier; a self-signed certificate names
    // itself.
    X509V3_set_ctx(&context, issuer ? issuer : x, x, nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        // Each value is an OpenSSL extension configuration string such as "critical,CA:TRUE". A
        // null extension or a failed add marks the certificate as failed, but the loop keeps going
        // so every built extension is still freed; X509_add_ext stores its own copy.
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
        ok = ok && extension && X509_add_ext(x, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // X509_sign returns the signature length, so anything above zero means success.
    ok = ok && X509_sign(x, issuerKey, EVP_sha256()) > 0;
    // On any failure the caller gets an empty pointer instead of a half-built certificate.
    if (!ok)
        cert.reset();
    return cert;
}

QByteArray Pem(X509* cert)
{
    // BIO_get_mem_data points into the BIO's own buffer. The QByteArray constructor copies those
    // bytes before the BIO is freed on return.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

QByteArray Pem(EVP_PKEY* key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // No cipher and no password are given, so the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

bool Write(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the path only on commit. A short write
    // returns false before commit, so a partial file never appears at the path.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace

QString MakeTestCertificates(const QString& folder, const QStringList& dnsNames, TestCertificates& out)
{
    const Key authorityKey = NewKey();
    const Key serverKey = NewKey();
    if (!authorityKey || !serverKey)
        return QStringLiteral("cannot generate keys");
    // The authority is self-signed (null issuer, signed with its own key) and marked as a critical
    // CA with keyCertSign, which lets it sign the server certificate.
    const Certificate authority =
        NewCertificate(authorityKey.get(), "Mail Test Authority", 1, nullptr, authorityKey.get(),
                       {{NID_basic_constraints, "critical,CA:TRUE"},
                        {NID_key_usage, "critical,keyCertSign,cRLSign"},
                        {NID_subject_key_identifier, "hash"}});
    if (!authority)
        return QStringLiteral("cannot make the authority's certificate");

    // Each name becomes "DNS:name" and the list is joined with commas. For example, {"localhost",
    // "mail.test"} gives "DNS:localhost,DNS:mail.test".
    QStringList altNames;
    for (const QString& name : dnsNames)
        altNames.append(QStringLiteral("DNS:") + name);
    // The server certificate has serial 2, names the authority as issuer, is signed with the
    // authority's key, and is limited to CA:FALSE and serverAuth use.
    const Certificate server =
        NewCertificate(serverKey.get(), "mail test server", 2, authority.get(), authorityKey.get(),
                       {{NID_basic_constraints, "critical,CA:FALSE"},
                        {NID_key_usage, "critical,digitalSignature"},
                        {NID_ext_key_usage, "serverAuth"},
                        {NID_subject_alt_name, altNames.join(u',').toUtf8()},
                        {NID_subject_key_identifier, "hash"},
                        {NID_authority_key_identifier, "keyid:always"}});
    if (!server)
        return QStringLiteral("cannot make the server's certificate");

    out.authority = QSslCertificate(Pem(authority.get()), QSsl::Pem);
    out.serverChainPath = folder + QStringLiteral("/server-chain.pem");
    out.serverKeyPath = folder + QStringLiteral("/server-key.pem");
    // The chain file holds the server certificate first and the authority's second. Because of the
    // short-circuit, the key file is not written if writing the chain fails.
    if (!Write(out.serverChainPath, Pem(server.get()) + Pem(authority.get()))
        || !Write(out.serverKeyPath, Pem(serverKey.get())))
        return QStringLiteral("cannot write the certificate files");
    return {};
}
