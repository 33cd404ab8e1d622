#include "store/passwordhash.h"

#include <QByteArray>
#include <QRegularExpression>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>

namespace {

// OWASP's recommended scrypt parameters.
constexpr int kLogN = 17;
constexpr int kR = 8;
constexpr int kP = 1;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored text may name other parameters; none may cost more memory or
// passes than these.
constexpr uint64_t kMaxMemory = uint64_t(256) << 20;
constexpr int kMaxP = 4;

constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

struct Parsed
{
    int logN, r, p;
    QByteArray salt, hash;
};

uint64_t MemoryNeeded(int logN, int r, int p)
{
    return 128ULL * uint64_t(r) * ((uint64_t(1) << logN) + uint64_t(p) + 2);
}

std::optional<Parsed> Parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "\\A\\$scrypt\\$ln=(\\d{1,2}),r=(\\d{1,2}),p=(\\d{1,2})\\$([A-Za-z0-9+/]+)\\$([A-Za-z0-9+/]+)\\z"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Parsed parsed{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), {}, {}};
    const auto salt = QByteArray::fromBase64Encoding(m.captured(4).toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(m.captured(5).toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 8 || salt.decoded.size() > 64 || hash.decoded.size() < 16 || hash.decoded.size() > 64)
        return std::nullopt;
    if (parsed.logN < 1 || parsed.r < 1 || parsed.p < 1 || parsed.p > kMaxP || MemoryNeeded(parsed.logN, parsed.r, parsed.p) > kMaxMemory)
        return std::nullopt;
    parsed.salt = salt.decoded;
    parsed.hash = hash.decoded;
    return parsed;
}

QByteArray Derive(const QString& password, const QByteArray& salt, int logN, int r, int p, qsizetype length)
{
    QByteArray secret = password.toUtf8();
    QByteArray key(length, Qt::Uninitialized);
    const int ok = EVP_PBE_scrypt(secret.constData(), size_t(secret.size()),
                                  reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()),
                                  uint64_t(1) << logN, uint64_t(r), uint64_t(p), MemoryNeeded(logN, r, p) + 4096,
                                  reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()));
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    if (ok != 1)
        return {};
    return key;
}

} // namespace

QString CPasswordHash::Hash(const QString& password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return {};
    const QByteArray key = Derive(password, salt, kLogN, kR, kP, kHashBytes);
    if (key.isEmpty())
        return {};
    return QStringLiteral("$scrypt$ln=%1,r=%2,p=%3$%4$%5")
        .arg(kLogN)
        .arg(kR)
        .arg(kP)
        .arg(QString::fromLatin1(salt.toBase64(kBase64)), QString::fromLatin1(key.toBase64(kBase64)));
}

bool CPasswordHash::Verify(const QString& password, const QString& stored)
{
    const std::optional<Parsed> parsed = Parse(stored);
    if (!parsed)
        return false;
    const QByteArray key = Derive(password, parsed->salt, parsed->logN, parsed->r, parsed->p, parsed->hash.size());
    return key.size() == parsed->hash.size()
        && CRYPTO_memcmp(key.constData(), parsed->hash.constData(), size_t(key.size())) == 0;
}

bool CPasswordHash::IsHash(const QString& text)
{
    return Parse(text).has_value();
}
