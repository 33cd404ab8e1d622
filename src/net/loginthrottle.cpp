#include "net/loginthrottle.h"

#include <QElapsedTimer>

#include <algorithm>

CLoginThrottle::CLoginThrottle(Policy policy, Clock clock)
    : m_Policy(policy), m_Clock(std::move(clock))
{
    if (!m_Clock) {
        m_Clock = [] {
            static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
            return timer.elapsed();
        };
    }
}

int CLoginThrottle::DelayOf(QHash<QString, Record>& records, const QString& key, int64_t now) const
{
    const auto it = records.find(key);
    if (it == records.end())
        return 0;
    if (now - it->last >= m_Policy.forgetAfterMs) {
        records.erase(it);
        return 0;
    }
    int64_t delay = m_Policy.firstDelayMs;
    for (int i = 1; i < it->failures && delay < m_Policy.maxDelayMs; ++i)
        delay *= 2;
    return int(std::min<int64_t>(delay, m_Policy.maxDelayMs));
}

int CLoginThrottle::DelayMs(const QString& address, const QString& account)
{
    const int64_t now = m_Clock();
    return std::max(DelayOf(m_Addresses, address, now), DelayOf(m_Accounts, account, now));
}

void CLoginThrottle::Count(QHash<QString, Record>& records, const QString& key, int64_t now)
{
    auto it = records.find(key);
    if (it == records.end()) {
        if (records.size() >= m_Policy.maxRecords) {
            const auto stalest = std::min_element(records.begin(), records.end(),
                                                  [](const Record& a, const Record& b) { return a.last < b.last; });
            records.erase(stalest);
        }
        it = records.insert(key, Record{});
    } else if (now - it->last >= m_Policy.forgetAfterMs) {
        it->failures = 0;
    }
    ++it->failures;
    it->last = now;
}

void CLoginThrottle::Failed(const QString& address, const QString& account)
{
    const int64_t now = m_Clock();
    Count(m_Addresses, address, now);
    Count(m_Accounts, account, now);
}

void CLoginThrottle::Succeeded(const QString& account)
{
    m_Accounts.remove(account);
}
