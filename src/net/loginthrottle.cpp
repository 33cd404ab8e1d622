#include "net/loginthrottle.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// Makes room for one more record by dropping the one whose time is oldest.
template <class Map, class Time>
void MakeRoom(Map& map, int maxRecords, Time timeOf)
{
    if (map.size() < maxRecords)
        return;
    auto stalest = map.begin();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (timeOf(it.value()) < timeOf(stalest.value()))
            stalest = it;
    }
    map.erase(stalest);
}

QString KnownKey(const QString& account, const QString& address)
{
    return account + u'\n' + address;
}

} // namespace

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

int64_t CLoginThrottle::DelayAfter(int failures) const
{
    if (failures <= 0)
        return 0;
    int64_t delay = m_Policy.firstDelayMs;
    for (int i = 1; i < failures && delay < m_Policy.maxDelayMs; ++i)
        delay *= 2;
    return std::min<int64_t>(delay, m_Policy.maxDelayMs);
}

void CLoginThrottle::Tidy(Lane& lane, int64_t now) const
{
    // A turn not taken within the hold time is lost; its time is not given back.
    while (!lane.turns.empty() && lane.turns.front().at + m_Policy.holdMs < now)
        lane.turns.pop_front();
    if (lane.failures > 0 && now - lane.lastFailure >= m_Policy.forgetAfterMs) {
        lane.failures = 0;
        lane.nextAt = 0;
    }
}

CLoginThrottle::Lane& CLoginThrottle::LaneOf(const QString& key, int64_t now)
{
    auto it = m_Lanes.find(key);
    if (it == m_Lanes.end()) {
        // Lanes in use are the last to go: a lane with a check or turns pending counts as used now.
        MakeRoom(m_Lanes, m_Policy.maxRecords, [now](const Lane& lane) {
            return lane.checking > 0 || !lane.turns.empty() ? now : lane.lastUsed;
        });
        it = m_Lanes.insert(key, Lane{});
    }
    it->lastUsed = now;
    Tidy(*it, now);
    return *it;
}

int64_t CLoginThrottle::AddressWait(const QString& address, int64_t now)
{
    const auto it = m_Addresses.find(address);
    if (it == m_Addresses.end())
        return 0;
    if (now - it->lastFailure >= m_Policy.forgetAfterMs) {
        m_Addresses.erase(it);
        return 0;
    }
    return std::max<int64_t>(0, it->lastFailure + DelayAfter(it->failures) - now);
}

CLoginThrottle::Turn CLoginThrottle::Ask(const QString& address, const QString& account)
{
    const int64_t now = m_Clock();
    Turn turn;
    const auto known = m_KnownLogins.constFind(KnownKey(account, address));
    turn.lane = known != m_KnownLogins.cend() && now - *known < m_Policy.rememberLoginMs ? known.key() : account;
    Lane& lane = LaneOf(turn.lane, now);
    const int64_t addressWait = AddressWait(address, now);

    const auto mine = std::find_if(lane.turns.begin(), lane.turns.end(), [&](const Waiting& w) { return w.address == address; });
    if (mine != lane.turns.end()) {
        if (now >= mine->at && addressWait == 0) {
            lane.turns.erase(mine);
            ++lane.checking;
            turn.check = true;
            return turn;
        }
        turn.waitMs = int(std::max(mine->at - now, addressWait));
        return turn;
    }
    if (addressWait == 0 && lane.checking == 0 && lane.turns.empty() && now >= lane.nextAt) {
        ++lane.checking;
        turn.check = true;
        return turn;
    }
    // After the turns already announced, each as far from the one before as
    // if every check before it failed.
    const int pending = lane.checking + int(lane.turns.size());
    int64_t at = std::max(now + addressWait, lane.nextAt);
    if (!lane.turns.empty())
        at = std::max(at, lane.turns.back().at + DelayAfter(lane.failures + pending));
    else if (lane.checking > 0)
        at = std::max(at, now + DelayAfter(lane.failures + pending));
    if (int(lane.turns.size()) < m_Policy.maxTurnsAhead)
        lane.turns.push_back({address, at});
    turn.waitMs = int(std::max<int64_t>(1, at - now));
    return turn;
}

void CLoginThrottle::Checked(const Turn& turn, const QString& address, const QString& account, bool ok)
{
    const int64_t now = m_Clock();
    Lane& lane = LaneOf(turn.lane, now);
    lane.checking = std::max(0, lane.checking - 1);
    if (ok) {
        lane.failures = 0;
        lane.nextAt = 0;
        // The address's own record fades with time, so that one good login
        // does not clear the way for guessing at other accounts.
        MakeRoom(m_KnownLogins, m_Policy.maxRecords, [](int64_t t) { return t; });
        m_KnownLogins.insert(KnownKey(account, address), now);
        MakeRoom(m_KnownAddresses, m_Policy.maxRecords, [](int64_t t) { return t; });
        m_KnownAddresses.insert(address, now);
        return;
    }
    ++lane.failures;
    lane.lastFailure = now;
    lane.nextAt = std::max(lane.nextAt, now + DelayAfter(lane.failures));
    auto it = m_Addresses.find(address);
    if (it == m_Addresses.end()) {
        MakeRoom(m_Addresses, m_Policy.maxRecords, [](const Address& a) { return a.lastFailure; });
        it = m_Addresses.insert(address, Address{});
    } else if (now - it->lastFailure >= m_Policy.forgetAfterMs) {
        it->failures = 0;
    }
    ++it->failures;
    it->lastFailure = now;
}

void CLoginThrottle::Abandoned(const Turn& turn)
{
    const auto it = m_Lanes.find(turn.lane);
    if (it != m_Lanes.end())
        it->checking = std::max(0, it->checking - 1);
}

bool CLoginThrottle::IsKnownAddress(const QString& address)
{
    const auto it = m_KnownAddresses.find(address);
    if (it == m_KnownAddresses.end())
        return false;
    if (m_Clock() - *it < m_Policy.rememberLoginMs)
        return true;
    m_KnownAddresses.erase(it);
    return false;
}
