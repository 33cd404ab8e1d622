#include "net/knownrecorders.h"
#include "net/loginthrottle.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using Turn = CLoginThrottle::Turn;

class LoginThrottleTest : public ::testing::Test
{
protected:
    static CLoginThrottle::Policy Policy()
    {
        CLoginThrottle::Policy p;
        p.firstDelayMs = 100;
        p.maxDelayMs = 1000;
        p.forgetAfterMs = 60000;
        p.maxRecords = 3;
        p.holdMs = 500;
        return p;
    }
    // One attempt that is checked at once and fails.
    void FailOnce(const QString& address, const QString& account)
    {
        const Turn turn = throttle.Ask(address, account);
        ASSERT_TRUE(turn.check) << address.toStdString() << " waits " << turn.waitMs;
        throttle.Checked(turn, address, account, false);
    }
    int64_t now = 0;
    CLoginThrottle throttle{Policy(), [this] { return now; }};
};

TEST_F(LoginThrottleTest, EachFailureDoublesTheWaitUpToTheCeiling)
{
    const int expected[] = {100, 200, 400, 800, 1000, 1000};
    for (int wait : expected) {
        FailOnce("10.0.0.1", "administrator");
        const Turn turn = throttle.Ask("10.0.0.1", "administrator");
        EXPECT_FALSE(turn.check);
        EXPECT_EQ(turn.waitMs, wait);
        now += turn.waitMs;
    }
}

TEST_F(LoginThrottleTest, AnAccountIsSlowedForEveryAddressAndAnAddressForEveryAccount)
{
    FailOnce("10.0.0.1", "administrator");
    now += 10;
    struct Case {
        const char* address;
        const char* account;
        int wait;  // 0: checked at once
    } cases[] = {
        {"10.0.0.3", "operator", 0},
        {"10.0.0.2", "administrator", 90},  // guessing from elsewhere
        {"10.0.0.1", "operator", 90},       // another account from the same address
    };
    for (const Case& c : cases) {
        const Turn turn = throttle.Ask(c.address, c.account);
        EXPECT_EQ(turn.check, c.wait == 0) << c.address << " " << c.account;
        EXPECT_EQ(turn.waitMs, c.wait) << c.address << " " << c.account;
        if (turn.check)
            throttle.Abandoned(turn);
    }
}

// Guessers run as events on the fake clock: each asks, is checked (which
// takes checkMs) or waits the announced time, and asks again at once.
struct Guessing
{
    Guessing(CLoginThrottle& t, int64_t& clock) : throttle(t), now(clock) {}

    CLoginThrottle& throttle;
    int64_t& now;
    int checkMs = 50;
    int64_t stopAt = INT64_MAX;  // guessers give up then
    std::multimap<int64_t, std::function<void()>> events;
    QList<int64_t> checks;  // when each check of a guesser started

    void Guess(const QString& address, bool newAddressEachTime, int serial = 0)
    {
        if (now >= stopAt)
            return;
        const QString from = newAddressEachTime ? address + QString::number(serial) : address;
        const Turn turn = throttle.Ask(from, "administrator");
        if (!turn.check) {
            events.emplace(now + turn.waitMs, [=, this] { Guess(address, newAddressEachTime, serial + 1); });
            return;
        }
        checks << now;
        events.emplace(now + checkMs, [=, this] {
            throttle.Checked(turn, from, "administrator", false);
            Guess(address, newAddressEachTime, serial + 1);
        });
    }
    // One wrong password from address, answered (checked or told to wait), and never again.
    void GuessOnce(const QString& address)
    {
        const Turn turn = throttle.Ask(address, "administrator");
        if (turn.check) {
            checks << now;
            events.emplace(now + checkMs, [=, this] { throttle.Checked(turn, address, "administrator", false); });
        }
    }
    // The right password from address, coming back after every announced
    // wait; admitted: when its check ended.
    void Owner(const QString& address, int64_t* admitted)
    {
        const Turn turn = throttle.Ask(address, "administrator");
        if (!turn.check) {
            events.emplace(now + turn.waitMs, [=, this] { Owner(address, admitted); });
            return;
        }
        events.emplace(now + checkMs, [=, this] {
            throttle.Checked(turn, address, "administrator", true);
            *admitted = now;
        });
    }
    void RunUntil(int64_t end)
    {
        while (!events.empty() && events.begin()->first < end) {
            auto event = events.extract(events.begin());
            now = event.key();
            event.mapped()();
        }
        now = end;
    }
};

CLoginThrottle::Policy RealPolicy()
{
    return CLoginThrottle::Policy();  // 1 s after the first failure, doubling up to 30 s
}

TEST(LoginThrottleGuessingTest, SixteenParallelGuessersGetNoMoreChecksAMinuteThanOne)
{
    // One guesser alone, failures back to back: checks start at 0, 1.05, 3.1, 7.15, 15.2 and 31.25 s.
    struct Case {
        const char* name;
        int guessers;
        bool ownAddresses;
        bool newAddressEachTime;
        int atLeast;
    } cases[] = {
        {"one guesser", 1, false, false, 6},
        {"16 on one address", 16, false, false, 5},
        {"16 on 16 addresses", 16, true, false, 5},
        // Turns announced to addresses that never come back are lost.
        {"16 on a new address at every attempt", 16, true, true, 1},
    };
    for (const Case& c : cases) {
        int64_t now = 0;
        CLoginThrottle throttle(RealPolicy(), [&now] { return now; });
        Guessing guessing(throttle, now);
        for (int g = 0; g < c.guessers; ++g) {
            const QString address = c.ownAddresses ? QStringLiteral("10.1.%1.").arg(g) : QStringLiteral("10.0.0.1");
            guessing.events.emplace(g, [&guessing, address, c] { guessing.Guess(address, c.newAddressEachTime); });
        }
        guessing.RunUntil(60000);
        EXPECT_LE(guessing.checks.size(), 6) << c.name;
        EXPECT_GE(guessing.checks.size(), c.atLeast) << c.name << ": the guessing went on";
        for (qsizetype i = 1; i < guessing.checks.size(); ++i)
            EXPECT_GE(guessing.checks[i] - guessing.checks[i - 1], 1000) << c.name << " check " << i;
    }
}

TEST(LoginThrottleGuessingTest, AUserWhoWaitsOutTheAnnouncedTimeIsChecked)
{
    int64_t now = 0;
    CLoginThrottle throttle(RealPolicy(), [&now] { return now; });
    Guessing guessing(throttle, now);
    for (int g = 0; g < 16; ++g) {
        const QString address = QStringLiteral("10.1.%1.1").arg(g);
        guessing.events.emplace(g, [&guessing, address] { guessing.Guess(address, false); });
    }
    guessing.RunUntil(20000);
    // The owner comes, from an address of its own, while the guessing goes on.
    Turn turn = throttle.Ask("192.168.1.5", "administrator");
    ASSERT_FALSE(turn.check);
    EXPECT_LE(turn.waitMs, 17 * 30000) << "behind at most one turn per guessing address";
    guessing.RunUntil(now + turn.waitMs);
    turn = throttle.Ask("192.168.1.5", "administrator");
    ASSERT_TRUE(turn.check) << "told to wait again: " << turn.waitMs;
    throttle.Checked(turn, "192.168.1.5", "administrator", true);
    EXPECT_TRUE(throttle.IsKnownAddress("192.168.1.5"));

    // Guessers from ever-new addresses can fill every announced turn; the
    // address that logged in before has a lane of its own.
    for (int g = 0; g < 16; ++g)
        guessing.events.emplace(now + g, [&guessing, g] { guessing.Guess(QStringLiteral("10.2.%1.").arg(g), true); });
    guessing.RunUntil(now + 60000);
    turn = throttle.Ask("192.168.1.5", "administrator");
    EXPECT_TRUE(turn.check);
    EXPECT_FALSE(throttle.IsKnownAddress("10.2.0.1"));
}

TEST(LoginThrottleGuessingTest, ANewAddressWithTheRightPasswordIsCheckedSoonWhateverTheGuessersDo)
{
    // Guessers start at 0 s; the owner's new addresses come at ownerAt, each
    // one second after the one before.
    struct Case {
        const char* name;
        int oneShot;        // addresses that send one wrong password each and go
        int guessers;       // addresses that keep guessing, coming back when told
        int64_t guessUntil;
        int64_t ownerAt;
        int owners;
        int64_t withinMs;   // from its first attempt until its check ended
    } cases[] = {
        {"64 single wrong logins, owner 1 s later", 64, 0, 0, 1000, 1, 35000},
        {"64 single wrong logins, owner at once", 64, 0, 0, 100, 1, 35000},
        {"owner 5 s into 16 guessers", 0, 16, 60000, 5000, 1, 35000},
        {"owner 20 s into 16 guessers", 0, 16, 60000, 20000, 1, 35000},
        {"owner as 16 guessers stop after a minute", 0, 16, 60000, 60000, 1, 35000},
        {"32 owners at once", 0, 0, 0, 0, 32, 10000},
    };
    for (const Case& c : cases) {
        int64_t now = 0;
        CLoginThrottle throttle(RealPolicy(), [&now] { return now; });
        Guessing guessing(throttle, now);
        for (int g = 0; g < c.oneShot; ++g)
            guessing.events.emplace(g, [&guessing, g] { guessing.GuessOnce(QStringLiteral("10.3.0.%1").arg(g)); });
        for (int g = 0; g < c.guessers; ++g) {
            const QString address = QStringLiteral("10.1.%1.1").arg(g);
            guessing.events.emplace(g, [&guessing, address] { guessing.Guess(address, false); });
        }
        std::vector<int64_t> admitted(c.owners, -1);
        for (int o = 0; o < c.owners; ++o) {
            guessing.events.emplace(c.ownerAt + o, [&guessing, &admitted, o] {
                guessing.Owner(QStringLiteral("192.168.1.%1").arg(o), &admitted[o]);
            });
        }
        guessing.stopAt = c.guessUntil;
        guessing.RunUntil(std::max(c.guessUntil, c.ownerAt) + 600000);
        for (int o = 0; o < c.owners; ++o) {
            EXPECT_GE(admitted[o], 0) << c.name << " owner " << o;
            EXPECT_LE(admitted[o] - (c.ownerAt + o), c.withinMs) << c.name << " owner " << o;
        }
        EXPECT_LE(guessing.checks.size(), 6) << c.name << ": wrong passwords checked";
    }
}

TEST_F(LoginThrottleTest, TheNextCheckIsHeldOnlyForAWhileAndRecordsAreForgottenAndBounded)
{
    FailOnce("10.0.0.1", "a");
    Turn turn = throttle.Ask("10.0.0.2", "a");
    ASSERT_EQ(turn.waitMs, 100);
    // The check at 100 ms is held for 10.0.0.2 until 600 ms...
    now += 250;
    EXPECT_EQ(throttle.Ask("10.0.0.3", "a").waitMs, 600 + 1 - 250);
    now += 300;
    EXPECT_FALSE(throttle.Ask("10.0.0.3", "a").check);
    // ...and then it is anyone's: an attempt that did not come back in time costs the next one nothing.
    now += 51;
    turn = throttle.Ask("10.0.0.3", "a");
    EXPECT_TRUE(turn.check);
    throttle.Abandoned(turn);

    now += 60000;
    FailOnce("10.0.0.9", "b");  // everything of "a" is forgotten by now
    EXPECT_TRUE(throttle.Ask("10.0.0.1", "a").check);
    throttle.Abandoned({true, 0, "a"});

    // Spraying accounts does not grow the tables without bound: the stalest make room.
    for (int i = 0; i < 10; ++i) {
        now += 10;
        const Turn t = throttle.Ask("10.0.1." + QString::number(i), "user" + QString::number(i));
        ASSERT_TRUE(t.check);
        throttle.Checked(t, "10.0.1." + QString::number(i), "user" + QString::number(i), false);
    }
    EXPECT_TRUE(throttle.Ask("10.0.1.0", "user0").check);
    EXPECT_EQ(throttle.Ask("10.0.1.9", "user9").waitMs, 100);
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
