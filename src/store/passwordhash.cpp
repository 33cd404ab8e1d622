/*
 * Makes and checks self-describing password hash texts. Parse reads a stored text into its
 * algorithm, cost parameters, salt and hash, and refuses any text whose cost exceeds the limits
 * below before anything is derived. Derive runs Argon2id or scrypt on the password's UTF-8 bytes.
 * Hash always writes Argon2id at the fixed parameters; Verify derives again at the stored hash's
 * own length and compares in constant time; NeedsRehash flags texts weaker than what Hash writes
 * now.
 */
#include "store/passwordhash.h"

#include <QByteArray>
#include <QRegularExpression>

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>

namespace {

// OWASP's first choice: Argon2id, 19 MiB, 2 passes, 1 lane.
constexpr uint32_t kMemoryKiB = 19456;
constexpr uint32_t kPasses = 2;
constexpr uint32_t kLanes = 1;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored text may name other parameters; none may cost more memory,
// passes or lanes than these.
constexpr uint64_t kMaxMemory = uint64_t(256) << 20;
constexpr uint32_t kMaxPasses = 8;
constexpr int kMaxLanes = 4;
// Far longer than any hash of ours: a longer text is not looked at.
constexpr qsizetype kMaxText = 256;

// Unpadded: a 16-byte salt takes 22 characters and a 32-byte hash 43.
constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

enum class Kind { Argon2id, Scrypt };

struct Parsed
{
    Kind kind;
    // Argon2id: memory in KiB, passes, lanes. Scrypt: log2 N, r, p.
    uint32_t a, b, c;
    QByteArray salt, hash;
};

// The scrypt memory estimate in bytes, with N = 2^logN.
uint64_t ScryptMemory(uint32_t logN, uint32_t r, uint32_t p)
{
    return 128ULL * r * ((uint64_t(1) << logN) + p + 2);
}

bool Affordable(const Parsed& p)
{
    // Argon2id needs 1 to 4 lanes, 1 to 8 passes, at least 8 KiB per lane and at most 256 MiB. For
    // scrypt, ln=17, r=8, p=1 comes to 134,220,800 bytes and passes, while ln=18 comes to
    // 268,438,528 and is refused.
    if (p.kind == Kind::Argon2id)
        return p.c >= 1 && p.c <= kMaxLanes && p.b >= 1 && p.b <= kMaxPasses && p.a >= 8 * p.c && uint64_t(p.a) * 1024 <= kMaxMemory;
    return p.a >= 1 && p.a <= 40 && p.b >= 1 && p.c >= 1 && p.c <= kMaxLanes && ScryptMemory(p.a, p.b, p.c) <= kMaxMemory;
}

std::optional<Parsed> Parse(const QString& text)
{
    // Both patterns anchor the whole text, accept only version 19 for Argon2id, cap the digits (m
    // up to 9,999,999, the rest up to 99) before conversion, and allow base64 without '='.
    static const QRegularExpression argon2(QStringLiteral(
        "\\A\\$argon2id\\$v=19\\$m=(\\d{1,7}),t=(\\d{1,2}),p=(\\d{1,2})\\$([A-Za-z0-9+/]+)\\$([A-Za-z0-9+/]+)\\z"));
    static const QRegularExpression scrypt(QStringLiteral(
        "\\A\\$scrypt\\$ln=(\\d{1,2}),r=(\\d{1,2}),p=(\\d{1,2})\\$([A-Za-z0-9+/]+)\\$([A-Za-z0-9+/]+)\\z"));
    if (text.size() > kMaxText)
        return std::nullopt;
    Kind kind = Kind::Argon2id;
    QRegularExpressionMatch m = argon2.match(text);
    if (!m.hasMatch()) {
        kind = Kind::Scrypt;
        m = scrypt.match(text);
        if (!m.hasMatch())
            return std::nullopt;
    }
    Parsed parsed{kind, m.captured(1).toUInt(), m.captured(2).toUInt(), m.captured(3).toUInt(), {}, {}};
    // With AbortOnBase64DecodingErrors a malformed field makes the result false; the salt must
    // then decode to 8 to 64 bytes and the hash to 16 to 64.
    const auto salt = QByteArray::fromBase64Encoding(m.captured(4).toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(m.captured(5).toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 8 || salt.decoded.size() > 64 || hash.decoded.size() < 16 || hash.decoded.size() > 64)
        return std::nullopt;
    // The cost is judged before any of the text is kept or used.
    if (!Affordable(parsed))
        return std::nullopt;
    parsed.salt = salt.decoded;
    parsed.hash = hash.decoded;
    return parsed;
}

QByteArray Derive(const QString& password, const Parsed& p, qsizetype length)
{
    QByteArray secret = password.toUtf8();
    QByteArray key(length, Qt::Uninitialized);
    bool ok;
    if (p.kind == Kind::Argon2id) {
        // argon2id_hash_raw takes passes, memory in KiB and lanes in that order, which are b, a
        // and c here.
        ok = argon2id_hash_raw(p.b, p.a, p.c, secret.constData(), size_t(secret.size()), p.salt.constData(),
                               size_t(p.salt.size()), key.data(), size_t(key.size()))
            == ARGON2_OK;
    } else {
        // N is 2^a, with r = b and p = c; the library's memory cap is the same estimate plus 4096
        // bytes.
        ok = EVP_PBE_scrypt(secret.constData(), size_t(secret.size()), reinterpret_cast<const unsigned char*>(p.salt.constData()),
                            size_t(p.salt.size()), uint64_t(1) << p.a, p.b, p.c, ScryptMemory(p.a, p.b, p.c) + 4096,
                            reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()))
            == 1;
    }
    // The UTF-8 copy of the password is wiped whether or not the derivation succeeded.
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    return ok ? key : QByteArray();
}

} // namespace

QString CPasswordHash::Hash(const QString& password)
{
    Parsed p{Kind::Argon2id, kMemoryKiB, kPasses, kLanes, QByteArray(kSaltBytes, Qt::Uninitialized), {}};
    // A failing random source yields an empty text rather than a hash with an unset salt.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(p.salt.data()), kSaltBytes) != 1)
        return {};
    const QByteArray key = Derive(password, p, kHashBytes);
    if (key.isEmpty())
        return {};
    return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=%3$%4$%5")
        .arg(kMemoryKiB)
        .arg(kPasses)
        .arg(kLanes)
        .arg(QString::fromLatin1(p.salt.toBase64(kBase64)), QString::fromLatin1(key.toBase64(kBase64)));
}

bool CPasswordHash::Verify(const QString& password, const QString& stored)
{
    const std::optional<Parsed> parsed = Parse(stored);
    if (!parsed)
        return false;
    // A failed derivation returns an empty key, which can never equal a stored hash of 16 or more
    // bytes.
    const QByteArray key = Derive(password, *parsed, parsed->hash.size());
    return key.size() == parsed->hash.size()
        && CRYPTO_memcmp(key.constData(), parsed->hash.constData(), size_t(key.size())) == 0;
}

bool CPasswordHash::IsHash(const QString& text)
{
    // A text that asks for more work than allowed counts as no hash, just as in Verify.
    return Parse(text).has_value();
}

bool CPasswordHash::NeedsRehash(const QString& stored)
{
    const std::optional<Parsed> p = Parse(stored);
    // The lane count is not compared, and a hash with more memory or passes than Hash uses now is
    // not flagged.
    return !p || p->kind != Kind::Argon2id || p->a < kMemoryKiB || p->b < kPasses || p->salt.size() < kSaltBytes
        || p->hash.size() < kHashBytes;
}
