#include "store/passwordhash.h"

#include <gtest/gtest.h>

namespace {

// Texts read from a file may be damaged or forged; none of them may be taken
// for a hash, and none may make us allocate or compute without bound.
TEST(PasswordHashTest, OnlyWellFormedAffordableHashesAreRecognised)
{
    const QString salt = QStringLiteral("4CvJTN4TyntrzF0NUaL+cw");
    const QString hash = QStringLiteral("qbX1pGpikO4B6YiZDZRhq7jCSSsCVebsyY5AWa93NKo");
    struct Case
    {
        QString text;
        bool isHash;
    };
    const Case cases[] = {
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2").arg(salt, hash), true},
        {QStringLiteral("$scrypt$ln=14,r=8,p=1$%1$%2").arg(salt, hash), true},
        {QString(), false},
        {QStringLiteral("secret"), false},
        {QStringLiteral("$scrypt$ln=20,r=8,p=1$%1$%2").arg(salt, hash), false},   // 1 GiB
        {QStringLiteral("$scrypt$ln=17,r=99,p=1$%1$%2").arg(salt, hash), false},  // 1.6 GiB
        {QStringLiteral("$scrypt$ln=17,r=8,p=16$%1$%2").arg(salt, hash), false},  // 16 passes
        {QStringLiteral("$scrypt$ln=17,r=8,p=0$%1$%2").arg(salt, hash), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2==").arg(salt, hash), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$").arg(salt), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$AAAA$%1").arg(hash), false},        // salt too short
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$AAAA").arg(salt), false},        // hash too short
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2").arg(salt, QString(200, u'A')), false},
        {QStringLiteral("$pbkdf2$ln=17,r=8,p=1$%1$%2").arg(salt, hash), false},
        {QStringLiteral(" $scrypt$ln=17,r=8,p=1$%1$%2").arg(salt, hash), false},
        {QStringLiteral("$scrypt$ln=17,r=8,p=1$%1$%2\n").arg(salt, hash), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPasswordHash::IsHash(c.text), c.isHash) << c.text.toStdString();
        if (!c.isHash)
            EXPECT_FALSE(CPasswordHash::Verify(QStringLiteral("secret"), c.text)) << c.text.toStdString();
    }
}

TEST(PasswordHashTest, EachHashHasItsOwnSalt)
{
    const QString password = QStringLiteral("pässwörd");
    const QString first = CPasswordHash::Hash(password);
    const QString second = CPasswordHash::Hash(password);
    ASSERT_TRUE(CPasswordHash::IsHash(first)) << first.toStdString();
    EXPECT_NE(first, second);
    EXPECT_TRUE(CPasswordHash::Verify(password, second));
    EXPECT_FALSE(CPasswordHash::Verify(QStringLiteral("passwörd"), first));
}

} // namespace
