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

int64_t CLoginThrottle::HoldMs(const Lane& lane) const
{
    // Without failures checks follow each other quickly: a latecomer holds up little.
    return lane.failures > 0 ? m_Policy.holdMs : m_Policy.checkMs;
}

void CLoginThrottle::Tidy(Lane& lane, int64_t now) const
{
    // A check held for an address that did not come in time is free for anyone.
    if (!lane.heldFor.isEmpty() && now > lane.heldAt + HoldMs(lane))
        lane.heldFor.clear();
    if (lane.failures > 0 && now - lane.lastFailure >= m_Policy.forgetAfterMs) {
        lane.failures = 0;
        lane.nextAt = 0;
    }
    lane.askers.removeIf([&](const auto& it) { return now - it.value().lastAsked >= m_Policy.forgetAfterMs; });
}

CLoginThrottle::Asker& CLoginThrottle::AskerOf(Lane& lane, const QString& address, int64_t now) const
{
    auto it = lane.askers.find(address);
    if (it == lane.askers.end()) {
        MakeRoom(lane.askers, m_Policy.maxAskers, [](const Asker& a) { return a.lastAsked; });
        it = lane.askers.insert(address, Asker{});
    }
    it->lastAsked = now;
    return *it;
}

CLoginThrottle::Lane& CLoginThrottle::LaneOf(const QString& key, int64_t now)
{
    auto it = m_Lanes.find(key);
    if (it == m_Lanes.end()) {
        // Lanes in use are the last to go: a lane with a check running or held counts as used now.
        MakeRoom(m_Lanes, m_Policy.maxRecords, [now](const Lane& lane) {
            return lane.checking > 0 || !lane.heldFor.isEmpty() ? now : lane.lastUsed;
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
    if (addressWait > 0) {
        // Its own failures hold it back; it claims nothing meanwhile.
        turn.waitMs = int(addressWait);
        return turn;
    }
    Asker& me = AskerOf(lane, address, now);
    // The next check is held for whoever has asked least often: addresses
    // that keep coming back cannot keep it from one that comes for the first
    // time, and one that does not come back holds it up for holdMs at most.
    const bool mine = lane.heldFor.isEmpty() || lane.heldFor == address || me.asked < lane.heldAsked;
    if (mine && lane.checking == 0 && now >= lane.nextAt) {
        lane.heldFor.clear();
        lane.askers.remove(address);
        ++lane.checking;
        turn.check = true;
        return turn;
    }
    int64_t at = std::max(now, lane.nextAt);
    if (lane.checking > 0)
        at = std::max(at, now + m_Policy.checkMs);  // then told how long its failure makes the wait
    if (mine) {
        if (lane.heldFor != address)
            lane.heldAsked = me.asked;
        lane.heldFor = address;
        lane.heldAt = at;
    } else {
        // When the check held for another is taken, or that one stayed away.
        at = std::max(at, lane.heldAt + HoldMs(lane) + 1);
    }
    ++me.asked;
    turn.waitMs = int(std::max<int64_t>(1, at - now));
    return turn;
}

void CLoginThrottle::Checked(const Turn& turn, const QString& address, const QString& account, bool ok)
{
    const int64_t now = m_Clock();
    Lane& lane = LaneOf(turn.lane, now);
    lane.checking = std::max(0, lane.checking - 1);
    if (ok) {
        // The account's lane keeps its failures, since guessing from elsewhere
        // may go on; a lane of the address's own is cleared.
        if (turn.lane != account) {
            lane.failures = 0;
            lane.nextAt = 0;
        }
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
