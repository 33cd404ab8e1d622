#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

// Bounds how fast passwords of one account can be guessed, however many
// connections or addresses the guesses come from, without locking out the
// account's owner.
//
// Each account has one lane of password checks: one check at a time, and
// after failures the next one only after a wait that doubles with each
// failure up to a ceiling. An attempt that finds the lane busy is not held:
// it is told at once how long to wait. No place is kept for it, with one
// exception: the next check is held for the address that has asked least
// often, for a short while after it is due, so that addresses which keep
// asking cannot crowd out one that comes for the first time. Any other
// attempt after the wait may take the check. A right password does not
// clear the account's failures, as guessing elsewhere may go on; addresses
// from which it was given get a lane of their own, which guessing elsewhere
// does not slow. Each address is also slowed by its own
// failures, for all accounts. Records are forgotten some time after their
// last use.
class CLoginThrottle
{
public:
    struct Policy
    {
        int firstDelayMs = 1000;        // after the first failure
        int maxDelayMs = 30000;
        int forgetAfterMs = 15 * 60 * 1000;
        int maxRecords = 4096;          // per kind; the stalest go first
        int holdMs = 10000;             // how long the next check waits for the address it is held for
        int checkMs = 100;              // the wait told while a check runs
        int maxAskers = 64;             // addresses remembered per lane; the stalest go first
        int64_t rememberLoginMs = int64_t(30) * 24 * 3600 * 1000;  // how long an address that logged in is known
    };
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    // What an attempt may do now.
    struct Turn
    {
        bool check = false;  // check the password now, then report Checked
        int waitMs = 0;      // otherwise: come back after this long
        QString lane;
    };

    explicit CLoginThrottle(Policy policy, Clock clock = {});

    Turn Ask(const QString& address, const QString& account);
    // The check that Ask allowed ended; ok: the password was right.
    void Checked(const Turn& turn, const QString& address, const QString& account, bool ok);
    // The check that Ask allowed was not made after all.
    void Abandoned(const Turn& turn);
    // True when a login from address succeeded not long ago.
    bool IsKnownAddress(const QString& address);

    const Policy& GetPolicy() const { return m_Policy; }

private:
    struct Asker
    {
        int asked = 0;  // attempts since its last check
        int64_t lastAsked = 0;
    };
    struct Lane
    {
        int failures = 0;
        int64_t lastFailure = 0;
        int64_t nextAt = 0;    // no check starts earlier
        int checking = 0;
        QString heldFor;       // the next check is held for this address...
        int64_t heldAt = 0;    // ...from this time, for holdMs
        int heldAsked = 0;     // what it had asked when the check was held for it
        QHash<QString, Asker> askers;
        int64_t lastUsed = 0;
    };
    struct Address
    {
        int failures = 0;
        int64_t lastFailure = 0;
    };

    int64_t DelayAfter(int failures) const;
    Lane& LaneOf(const QString& key, int64_t now);
    int64_t HoldMs(const Lane& lane) const;
    void Tidy(Lane& lane, int64_t now) const;
    Asker& AskerOf(Lane& lane, const QString& address, int64_t now) const;
    int64_t AddressWait(const QString& address, int64_t now);

    Policy m_Policy;
    Clock m_Clock;
    QHash<QString, Lane> m_Lanes;
    QHash<QString, Address> m_Addresses;
    QHash<QString, int64_t> m_KnownLogins;     // account + '\n' + address
    QHash<QString, int64_t> m_KnownAddresses;
};
