#include "net/knownrecorders.h"
#include "net/loginthrottle.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LoginThrottleTest : public ::testing::Test
{
protected:
    CLoginThrottle::Policy Policy() const
    {
        CLoginThrottle::Policy p;
        p.firstDelayMs = 100;
        p.maxDelayMs = 1000;
        p.forgetAfterMs = 60000;
        p.maxRecords = 3;
        return p;
    }
    int64_t now = 0;
    CLoginThrottle throttle{Policy(), [this] { return now; }};
};

TEST_F(LoginThrottleTest, EachFailureDoublesTheWaitUpToTheCeiling)
{
    const int expected[] = {0, 100, 200, 400, 800, 1000, 1000};
    for (int failures = 0; failures < 7; ++failures) {
        EXPECT_EQ(throttle.DelayMs("10.0.0.1", "administrator"), expected[failures]) << failures;
        throttle.Failed("10.0.0.1", "administrator");
    }
}

TEST_F(LoginThrottleTest, AddressAndAccountAreSlowedEachOnItsOwn)
{
    throttle.Failed("10.0.0.1", "administrator");
    throttle.Failed("10.0.0.1", "administrator");
    struct Case {
        const char* address;
        const char* account;
        int delay;
    } cases[] = {
        {"10.0.0.1", "administrator", 200},
        {"10.0.0.2", "administrator", 200},  // guessing from elsewhere
        {"10.0.0.1", "operator", 200},       // another account from the same address
        {"10.0.0.2", "operator", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(throttle.DelayMs(c.address, c.account), c.delay) << c.address << " " << c.account;

    // A good login clears its account, not the address it came from.
    throttle.Succeeded("administrator");
    EXPECT_EQ(throttle.DelayMs("10.0.0.2", "administrator"), 0);
    EXPECT_EQ(throttle.DelayMs("10.0.0.1", "operator"), 200);
}

TEST_F(LoginThrottleTest, RecordsAreForgottenAfterAWhileAndTheirNumberIsBounded)
{
    throttle.Failed("10.0.0.1", "a");
    now += 59999;
    EXPECT_EQ(throttle.DelayMs("10.0.0.1", "a"), 100);
    now += 1;
    EXPECT_EQ(throttle.DelayMs("10.0.0.1", "a"), 0);

    // Spraying accounts does not grow the table without bound: the stalest make room.
    for (int i = 0; i < 10; ++i) {
        now += 10;
        throttle.Failed("10.0.0." + QString::number(i), "user" + QString::number(i));
    }
    EXPECT_EQ(throttle.DelayMs("10.0.0.0", "user0"), 0);
    EXPECT_EQ(throttle.DelayMs("10.0.0.9", "user9"), 100);
}

TEST(KnownRecordersTest, TheFirstCertificateIsPinnedAndAnotherOneIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/KnownRecorders.lst";
    CKnownRecorders known(path);
    const QByteArray a(32, '\x11'), b(32, '\x22');
    const QString peer = CKnownRecorders::PeerName("Recorder.LAN", 7000);
    EXPECT_EQ(peer, "recorder.lan:7000");
    EXPECT_EQ(CKnownRecorders::PeerName("::1", 7001), "[::1]:7001");

    EXPECT_EQ(known.Check(peer, a), CKnownRecorders::Unknown);
    EXPECT_TRUE(known.Remember(peer, a));
    EXPECT_FALSE(known.Remember(peer, b));  // a pin is never silently replaced
    EXPECT_TRUE(known.Remember("other:7000", b));
    QByteArray recorded;
    EXPECT_EQ(known.Check(peer, a), CKnownRecorders::Matches);
    EXPECT_EQ(known.Check(peer, b, &recorded), CKnownRecorders::Changed);
    EXPECT_EQ(recorded, a);
    EXPECT_EQ(known.Check("other:7000", b), CKnownRecorders::Matches);
    EXPECT_EQ(CKnownRecorders::Fingerprint(QByteArray::fromHex("ab01")), "AB:01");

    // A damaged line is no pin.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("third:7000 nothex\n");
    f.close();
    EXPECT_EQ(known.Check("third:7000", a), CKnownRecorders::Unknown);
}

} // namespace
