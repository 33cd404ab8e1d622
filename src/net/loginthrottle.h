#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

// Slows down guessing: after failed logins, every further attempt from the
// same address, or for the same account, waits before it is checked. The
// wait doubles with each failure up to a ceiling, and a record is forgotten
// some time after its last failure.
class CLoginThrottle
{
public:
    struct Policy
    {
        int firstDelayMs = 1000;        // after the first failure
        int maxDelayMs = 30000;
        int forgetAfterMs = 15 * 60 * 1000;
        int maxRecords = 4096;          // per kind; the stalest go first
    };
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    explicit CLoginThrottle(Policy policy, Clock clock = {});

    // How long an attempt for account from address waits before it is checked.
    int DelayMs(const QString& address, const QString& account);
    void Failed(const QString& address, const QString& account);
    // The account's record is cleared; the address's fades with time, so that
    // one good login does not clear the way for guessing at other accounts.
    void Succeeded(const QString& account);

    const Policy& GetPolicy() const { return m_Policy; }

private:
    struct Record
    {
        int failures = 0;
        int64_t last = 0;
    };
    int DelayOf(QHash<QString, Record>& records, const QString& key, int64_t now) const;
    void Count(QHash<QString, Record>& records, const QString& key, int64_t now);

    Policy m_Policy;
    Clock m_Clock;
    QHash<QString, Record> m_Addresses;
    QHash<QString, Record> m_Accounts;
};
