/*
 * Checks that CPasswordHash reads stored password texts strictly. IsHash accepts only well-formed
 * argon2id or scrypt encodings with bounded parameters and lengths, and Verify refuses anything
 * else. Hash writes argon2id with its default parameters and a fresh salt. NeedsRehash asks for
 * replacement of scrypt, weaker argon2id and non-hashes. Each form is completed by substituting a
 * fixed salt and hash fragment.
 */
#include "store/passwordhash.h"

#include <gtest/gtest.h>

namespace {

// Substituted for %1 and %2 in every form; with these two the well-formed forms pass the length
// checks.
const QString kSalt = QStringLiteral("4CvJTN4TyntrzF0NUaL+cw");
const QString kHash = QStringLiteral("qbX1pGpikO4B6YiZDZRhq7jCSSsCVebsyY5AWa93NKo");

// Texts read from a file may be damaged or forged; none of them may be taken
// for a hash, and none may make us allocate or compute without bound.
TEST(PasswordHashTest, OnlyWellFormedAffordableHashesAreRecognised)
{
    struct Case
    {
        QString form;  // %1 salt, %2 hash
        bool isHash;
    };
    // argon2id is accepted only with version 19, nonzero passes and lanes, and memory neither huge
    // nor too small per lane. Padding "==", leading spaces, trailing newlines and overlong tails
    // are all refused, since nothing is trimmed.
    const Case cases[] = {
        {QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$%1$%2"), true},
        {QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$%1$%2"), true},
        {QStringLiteral("$argon2id$v=19$m=524288,t=2,p=1$%1$%2"), false},  // 512 MiB
        {QStringLiteral("$argon2id$v=19$m=19456,t=9,p=1$%1$%2"), false},   // 9 passes
        {QStringLiteral("$argon2id$v=19$m=19456,t=0,p=1$%1$%2"), false},
        {QStringLiteral("$argon2id$v=19$m=19456,t=2,p=8$%1$%2"), false},   // 8 lanes
        {QStringLiteral("$argon2id$v=19$m=16,t=2,p=4$%1$%2"), false},      // less than 8 KiB a lane
        {QStringLiteral("$argon2id$v=16$m=19456,t=2,p=1$%1$%2"), false},   // another version
        {QStringLiteral("$argon2i$v=19$m=19456,t=2,p=1$%1$%2"), false},
        {QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$%1$%2=="), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2"), true},
        {QStringLiteral("$scrypt$ln=14,r=8,p=1$%1$%2"), true},
        {QString(), false},
        {QStringLiteral("secret"), false},
        {QStringLiteral("$scrypt$ln=20,r=8,p=1$%1$%2"), false},   // 1 GiB
        {QStringLiteral("$scrypt$ln=17,r=99,p=1$%1$%2"), false},  // 1.6 GiB
        {QStringLiteral("$scrypt$ln=17,r=8,p=16$%1$%2"), false},  // 16 passes
        {QStringLiteral("$scrypt$ln=17,r=8,p=0$%1$%2"), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2=="), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$"), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$AAAA$%2"), false},  // salt too short
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$AAAA"), false},  // hash too short
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2") + QString(200, u'A'), false},
        {QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$%1$%2") + QString(20 << 20, u'A'), false},
        {QStringLiteral("$pbkdf2$ln=17,r=8,p=1$%1$%2"), false},
        {QStringLiteral(" $scrypt$ln=17,r=8,p=1$%1$%2"), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2\n"), false},
    };
    for (const Case& c : cases) {
        // Plain replace leaves forms without placeholders, such as "secret", unchanged.
        const QString text = QString(c.form).replace(QLatin1String("%1"), kSalt).replace(QLatin1String("%2"), kHash);
        // Only the first 80 characters are shown so the 20-million-character case does not flood
        // failure messages.
        const std::string shown = text.left(80).toStdString();
        EXPECT_EQ(CPasswordHash::IsHash(text), c.isHash) << shown;
        if (!c.isHash) {
            // A text that is not a hash must not be compared as plain text: "secret" stored as is
            // does not verify the password "secret".
            EXPECT_FALSE(CPasswordHash::Verify(QStringLiteral("secret"), text)) << shown;
        }
    }
}

TEST(PasswordHashTest, NewHashesAreArgon2idEachWithItsOwnSalt)
{
    const QString password = QStringLiteral("pässwörd");
    const QString first = CPasswordHash::Hash(password);
    // Two calls on one password must differ, since each gets its own salt, yet either verifies.
    const QString second = CPasswordHash::Hash(password);
    ASSERT_TRUE(first.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$"))) << first.toStdString();
    ASSERT_TRUE(CPasswordHash::IsHash(first));
    EXPECT_NE(first, second);
    EXPECT_TRUE(CPasswordHash::Verify(password, second));
    // Differs from the hashed password in one letter only.
    EXPECT_FALSE(CPasswordHash::Verify(QStringLiteral("passwörd"), first));
    EXPECT_FALSE(CPasswordHash::NeedsRehash(first));
}

TEST(PasswordHashTest, TheEncodingIsTheStandardOneOfArgon2)
{
    // As the reference implementation's encoder writes "password" with salt
    // "somesalt", 64 MiB, 2 passes, 4 lanes and a 24-byte hash.
    const QString reference = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=4$c29tZXNhbHQ$F1jG2CV3/Nr+yRuIsPKw0J9r4s7cJHBU");
    EXPECT_TRUE(CPasswordHash::Verify(QStringLiteral("password"), reference));
    EXPECT_FALSE(CPasswordHash::Verify(QStringLiteral("Password"), reference));
}

TEST(PasswordHashTest, HashesOfAnOlderKindOrWeakerParametersAskToBeReplaced)
{
    struct Case
    {
        QString form;
        bool rehash;
    };
    // Lower memory or fewer passes than the default ask for a rehash; higher ones do not, and
    // scrypt always does.
    const Case cases[] = {
        {QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$%1$%2"), false},
        {QStringLiteral("$argon2id$v=19$m=65536,t=3,p=1$%1$%2"), false},  // stronger
        {QStringLiteral("$argon2id$v=19$m=4096,t=2,p=1$%1$%2"), true},
        {QStringLiteral("$argon2id$v=19$m=19456,t=1,p=1$%1$%2"), true},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2"), true},
        {QStringLiteral("not a hash"), true},
    };
    for (const Case& c : cases) {
        const QString text = QString(c.form).replace(QLatin1String("%1"), kSalt).replace(QLatin1String("%2"), kHash);
        EXPECT_EQ(CPasswordHash::NeedsRehash(text), c.rehash) << text.toStdString();
    }
}

} // namespace
