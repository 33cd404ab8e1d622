/*
 * Keeps the plan files of special days in one folder and the state of each date touched until an
 * apply. Dates come from the folder's file names in local mode, or from the fetched list file in
 * remote mode. Stage writes a date's .tmp file and MarkDeleted only marks the date; Save then
 * walks the entries in order, renames or removes files, and moves the dates done into or out of
 * m_Listed and m_ListedSet. m_Entries and m_EntryAt must always agree: Mark appends an entry with
 * its index, and every other change of the vector goes through SetEntries, which rebuilds the
 * index.
 */
#include "store/specialdaystore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// "yyyy-MM-dd" is 10 characters, and a record of the remote list is the same 10 bytes with no
// separator.
constexpr int kDateSize = 10;
constexpr qsizetype kListRecord = kDateSize;

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Callers have checked that every character is an ASCII digit; for example "0512" gives
// ((0*10+5)*10+1)*10+2 = 512.
int Number(QStringView digits)
{
    int value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// A file of the folder named "<date><suffix>", compared byte for byte.
bool IsDayFile(const QString& name, QLatin1StringView suffix)
{
    // The length test comes first, so left(kDateSize) is exactly the part before the suffix; with
    // ".ss" only 13-character names can pass.
    return name.size() == kDateSize + suffix.size() && name.endsWith(suffix, Qt::CaseSensitive)
        && !CSpecialDayStore::DateOf(QStringView(name).left(kDateSize)).isEmpty();
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString CSpecialDayStore::FolderIn(const QString& folder)
{
    return folder + QStringLiteral("Specialday/");
}

QString CSpecialDayStore::DateOf(QStringView text)
{
    // Fixed positions: dashes at 4 and 7, digits everywhere else.
    if (text.size() != kDateSize || text[4] != u'-' || text[7] != u'-')
        return {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!IsAsciiDigit(text[i]))
            return {};
    // QDate rejects a month of 13 or a day past the month's end; the text itself is returned
    // unchanged, so it can safely become part of a path.
    if (!QDate(Number(text.sliced(0, 4)), Number(text.sliced(5, 2)), Number(text.sliced(8, 2))).isValid())
        return {};
    return text.toString();
}

CSpecialDayStore::CSpecialDayStore(QString folder, Peer* peer) : m_strFolder(std::move(folder)), m_pPeer(peer) {}

QStringList CSpecialDayStore::List()
{
    // The entries are replaced outright: anything staged or marked deleted before this call is no
    // longer tracked.
    const QStringList dates = StoredDates();
    std::vector<Entry> entries;
    entries.reserve(size_t(dates.size()));
    for (const QString& date : dates)
        entries.push_back({date, State::Listed});
    SetEntries(std::move(entries));
    SetListed(dates);
    return dates;
}

QStringList CSpecialDayStore::StoredDates() const
{
    QStringList dates;
    if (!IsRemote()) {
        // Only .ss names that parse as dates count; because the names are fixed-width and
        // zero-padded, sorting them by name puts them in date order.
        for (const QString& name : QDir(m_strFolder).entryList(QDir::Files))
            if (IsDayFile(name, QLatin1StringView(".ss")))
                dates << name.left(kDateSize);
        std::sort(dates.begin(), dates.end());
    } else {
        QFile list(m_strFolder + QLatin1String(kListFile));
        // A missing or unreadable list gives an empty result rather than a failure.
        const QByteArray records = list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
        QSet<QString> seen;
        // Only whole records are read: 25 bytes give records at 0 and 10, and the last 5 bytes are
        // ignored. A repeated date keeps its first place.
        for (qsizetype at = 0; at + kListRecord <= records.size(); at += kListRecord) {
            const QString date = DateOf(QString::fromLatin1(records.sliced(at, kListRecord)));
            if (!date.isEmpty() && !seen.contains(date)) {
                seen.insert(date);
                dates << date;
            }
        }
    }
    return dates;
}

bool CSpecialDayStore::ReadPlan(const QString& date, QByteArray& plan)
{
    if (DateOf(date).isEmpty())
        return false;
    // The staged plan wins; only when it does not open is the stored one read.
    QFile file(StagedPlanPath(date));
    if (!file.open(QIODevice::ReadOnly))
        return ReadStoredPlan(date, plan);
    FillPlan(file, plan);
    return true;
}

bool CSpecialDayStore::ReadStoredPlan(const QString& date, QByteArray& plan)
{
    if (DateOf(date).isEmpty())
        return false;
    // In remote mode a failed fetch fails the read, even if an older local copy is still in the
    // folder.
    if (m_pPeer && !m_pPeer->Fetch(date + QStringLiteral(".ss")))
        return false;
    QFile file(StoredPlanPath(date));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FillPlan(file, plan);
    return true;
}

void CSpecialDayStore::FillPlan(QFile& file, QByteArray& plan)
{
    // The plan is grown to kPlanSize with kNewPlanLetter but never shrunk, and a short file
    // overwrites only its own length: a 1000-byte file into an empty plan leaves the bytes from
    // 1000 on as kNewPlanLetter.
    const QByteArray head = file.read(kPlanSize);
    if (plan.size() < kPlanSize)
        plan.resize(kPlanSize, kNewPlanLetter);
    std::memcpy(plan.data(), head.constData(), size_t(head.size()));
}

bool CSpecialDayStore::HasMarker(const QString& date) const
{
    return !DateOf(date).isEmpty() && QFileInfo::exists(m_strFolder + date + QStringLiteral(".spd"));
}

bool CSpecialDayStore::Stage(const QString& date, QByteArrayView plan, QString* why)
{
    auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (DateOf(date).isEmpty())
        return fail(QStringLiteral("%1: not a date").arg(date));
    const QString name = date + QStringLiteral(".tmp");
    // The size is checked before anything on disk is touched.
    if (plan.size() != kPlanSize)
        return fail(QStringLiteral("%1: a plan is %2 bytes, not %3").arg(name, QString::number(kPlanSize), QString::number(plan.size())));
    if (!QDir().mkpath(m_strFolder))
        return fail(QStringLiteral("%1: cannot create the folder %2").arg(name, m_strFolder));
    // QSaveFile writes to a temporary file and renames it at commit, so a failed write leaves any
    // earlier .tmp as it was.
    QSaveFile file(StagedPlanPath(date));
    if (!file.open(QIODevice::WriteOnly) || file.write(plan.data(), plan.size()) != plan.size() || !file.commit())
        return fail(QStringLiteral("%1: %2").arg(name, file.errorString()));
    // The date is marked only after the commit, so a failure marks nothing.
    Mark(date, State::Staged);
    return true;
}

bool CSpecialDayStore::MarkDeleted(const QString& date)
{
    if (DateOf(date).isEmpty())
        return false;
    // No file is removed here; a staged .tmp stays until Save or Revert.
    Mark(date, State::Deleted);
    return true;
}

int CSpecialDayStore::CountChanges() const
{
    // Listed entries are not changes.
    return int(std::count_if(m_Entries.begin(), m_Entries.end(),
                             [](const Entry& e) { return e.state == State::Staged || e.state == State::Deleted; }));
}

bool CSpecialDayStore::Save(QString* why)
{
    QStringList failures;
    std::vector<Entry> left;
    QSet<QString> gone;
    // A failed date is kept with its state for the next apply, while a date done updates the
    // listing.
    for (const Entry& entry : m_Entries) {
        bool done = true;
        if (entry.state == State::Staged)
            done = ApplyStaged(entry.date, failures);
        else if (entry.state == State::Deleted)
            done = ApplyDeleted(entry.date, failures);
        if (!done) {
            left.push_back(entry);
        } else if (entry.state == State::Staged && !m_ListedSet.contains(entry.date)) {
            m_Listed.append(entry.date);
            m_ListedSet.insert(entry.date);
        } else if (entry.state == State::Deleted && m_ListedSet.remove(entry.date)) {
            gone.insert(entry.date);
        }
    }
    m_Listed.removeIf([&gone](const QString& date) { return gone.contains(date); });
    // Rebuilds the index, since the surviving entries have moved.
    SetEntries(std::move(left));
    if (failures.isEmpty())
        return true;
    if (why)
        *why = failures.join(QStringLiteral("; "));
    return false;
}

bool CSpecialDayStore::PeerChanges(std::vector<PeerChange>& changes, QString* why) const
{
    for (const Entry& entry : m_Entries) {
        const QString file = entry.date + QStringLiteral(".ss");
        // A deleted date is sent without content, which tells the recorder to delete the file.
        if (entry.state == State::Deleted) {
            changes.push_back({file, std::nullopt});
            continue;
        }
        if (entry.state != State::Staged)
            continue;
        // A plan whose local step failed at an earlier apply is already the stored one.
        QFile plan(QFileInfo::exists(StagedPlanPath(entry.date)) ? StagedPlanPath(entry.date) : StoredPlanPath(entry.date));
        if (!plan.open(QIODevice::ReadOnly)) {
            if (why)
                *why = QStringLiteral("%1: %2").arg(QFileInfo(plan.fileName()).fileName(), plan.errorString());
            return false;
        }
        // Sends at most kPlanSize bytes; a shorter file is sent as it is.
        changes.push_back({file, plan.read(kPlanSize)});
    }
    return true;
}

bool CSpecialDayStore::ApplyStaged(const QString& date, QStringList& failures)
{
    const QString staged = StagedPlanPath(date);
    const QString stored = StoredPlanPath(date);
    if (QFileInfo::exists(staged)) {
        // One rename replaces the stored plan: there is always one of the two.
        if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(stored).constData()) != 0) {
            failures << QStringLiteral("%1.ss: %2").arg(date, SystemError());
            return false;
        }
    } else if (!QFileInfo::exists(stored)) {
        failures << QStringLiteral("%1.tmp: the staged plan is missing").arg(date);
        return false;
    }
    return true;
}

bool CSpecialDayStore::ApplyDeleted(const QString& date, QStringList& failures)
{
    const QString stored = StoredPlanPath(date);
    bool done = true;
    // Both files are tried even when the first one fails, and each failure is named.
    for (const QString& path : {stored, StagedPlanPath(date)}) {
        QFile file(path);
        if (QFileInfo::exists(path) && !file.remove()) {
            failures << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.errorString());
            done = false;
        }
    }
    return done;
}

void CSpecialDayStore::Discard()
{
    // Files whose names are not day files are left alone, except for the list in remote mode.
    for (const QString& name : QDir(m_strFolder).entryList(QDir::Files)) {
        const bool staged = IsDayFile(name, QLatin1StringView(".tmp"));
        const bool copy = IsRemote() && (IsDayFile(name, QLatin1StringView(".ss")) || name == QLatin1String(kListFile));
        if (staged || copy)
            QFile::remove(m_strFolder + name);
    }
    // m_Listed is kept, so WasListed still answers for plans that were in force.
    SetEntries({});
}

QStringList CSpecialDayStore::Dates() const
{
    QStringList dates;
    // Dates with a plan in force come first, in listing order, skipping those marked deleted; new
    // staged dates follow in entry order.
    for (const QString& date : m_Listed) {
        const auto it = m_EntryAt.constFind(date);
        if (it == m_EntryAt.cend() || m_Entries[*it].state != State::Deleted)
            dates << date;
    }
    for (const Entry& entry : m_Entries)
        if (entry.state == State::Staged && !m_ListedSet.contains(entry.date))
            dates << entry.date;
    return dates;
}

bool CSpecialDayStore::Revert(const QString& date)
{
    Entry* entry = Find(date);
    if (!entry || entry->state == State::Listed)
        return false;
    // Removing a .tmp that is absent does no harm.
    QFile::remove(StagedPlanPath(date));
    if (WasListed(date)) {
        entry->state = State::Listed;
        return true;
    }
    // The entries after it move up one: their index follows.
    std::vector<Entry> entries = std::move(m_Entries);
    // Moving the vector keeps its buffer, so the entry pointer still points into entries and gives
    // the right offset.
    entries.erase(entries.begin() + (entry - entries.data()));
    SetEntries(std::move(entries));
    return true;
}

CSpecialDayStore::Entry* CSpecialDayStore::Find(const QString& date)
{
    const auto it = m_EntryAt.constFind(date);
    return it == m_EntryAt.cend() ? nullptr : &m_Entries[*it];
}

void CSpecialDayStore::Mark(const QString& date, State state)
{
    if (Entry* entry = Find(date)) {
        entry->state = state;
    } else {
        // The new entry's index is the size before the push.
        m_EntryAt.insert(date, m_Entries.size());
        m_Entries.push_back({date, state});
    }
}

void CSpecialDayStore::SetEntries(std::vector<Entry> entries)
{
    m_Entries = std::move(entries);
    m_EntryAt.clear();
    m_EntryAt.reserve(qsizetype(m_Entries.size()));
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        m_EntryAt.insert(m_Entries[i].date, i);
}

void CSpecialDayStore::SetListed(QStringList dates)
{
    m_Listed = std::move(dates);
    // The set mirrors m_Listed, so WasListed and Save can look dates up without scanning the list.
    m_ListedSet = QSet<QString>(m_Listed.begin(), m_Listed.end());
}
