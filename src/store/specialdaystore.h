#pragma once

#include "store/scheduletable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QFile;

// The files of special days, each a one-day recording plan of its own, and
// the changes staged on them until an apply. In the special-day folder
// ("Specialday/" below the base folder; in remote mode below the session's
// own folder):
//
//   <date>.ss     stored plan, 1536 bytes (64 cameras x 24 hours, the layout
//                 of one day of the week schedule), no header
//   <date>.tmp    staged plan, the same layout, until an apply renames it
//   <date>.spd    marker; only its existence is asked
//   Special.lst   remote mode: the recorder's list of special days, one
//                 10-byte record a day holding the date, no separators
//
// <date> is "yyyy-MM-dd". A date is used only when it is a real date in
// ASCII digits: anything else, from a file name or a list record, is skipped
// and never becomes part of a path.
//
// Every date touched is kept with a state until the apply: listed (from a
// stored plan or the recorder's list), staged (a staged plan was written) or
// deleted.
class CSpecialDayStore
{
public:
    enum class State { Staged = 1, Deleted = 2, Listed = 3 };
    struct Entry
    {
        QString date;
        State state;
    };

    // The recorder's folder "Specialday", in remote mode, where plans are read.
    class Peer
    {
    public:
        virtual ~Peer() = default;
        // Stores the recorder's file in the local special-day folder; true on success.
        virtual bool Fetch(const QString& file) = 0;
    };
    // A file of the recorder's folder that an apply puts in force (content)
    // or deletes (no content).
    struct PeerChange
    {
        QString file;
        std::optional<QByteArray> content;
    };

    static constexpr int kPlanSize = CScheduleTable::kDaySize;
    // A new plan records continuously everywhere.
    static constexpr char kNewPlanLetter = 'C';
    static constexpr const char* kListFile = "Special.lst";

    // The special-day folder below a folder of the base layout; both end with '/'.
    static QString FolderIn(const QString& folder);
    // text when it is a real date written "yyyy-MM-dd" in ASCII digits; empty otherwise.
    static QString DateOf(QStringView text);

    // folder ends with '/'. peer: the recorder in remote mode, null in local mode.
    CSpecialDayStore(QString folder, Peer* peer = nullptr);

    bool IsRemote() const { return m_pPeer != nullptr; }
    QString Folder() const { return m_strFolder; }
    QString StoredPlanPath(const QString& date) const { return m_strFolder + date + QStringLiteral(".ss"); }
    QString StagedPlanPath(const QString& date) const { return m_strFolder + date + QStringLiteral(".tmp"); }

    // The special days: local mode, the dates of the stored plans in name
    // order; remote mode, the records of the recorder's list in its order.
    // Each date once. The entries become these dates, listed.
    QStringList List();
    // The same dates, the entries left as they are.
    QStringList StoredDates() const;

    // The plan to show for a date: its staged plan, else its stored plan (in
    // remote mode fetched from the recorder first). Its first kPlanSize bytes
    // replace the start of plan; a shorter file fills it only as far as it
    // goes. False, and plan untouched, when neither opens.
    bool ReadPlan(const QString& date, QByteArray& plan);
    // The date's stored plan, never its staged one (remote mode: fetched
    // from the recorder first); filled as ReadPlan fills it.
    bool ReadStoredPlan(const QString& date, QByteArray& plan);
    bool HasMarker(const QString& date) const;

    // Writes plan (kPlanSize bytes) as the date's staged plan in one step,
    // creating the folder, and marks the date staged. On failure nothing is
    // marked and why names the file and the reason.
    bool Stage(const QString& date, QByteArrayView plan, QString* why = nullptr);
    // Marks the date deleted; its files go at the apply.
    bool MarkDeleted(const QString& date);

    // Dates staged or deleted and not yet applied.
    int CountChanges() const;
    // The date has a plan in force: it was listed, or an apply stored it.
    bool WasListed(const QString& date) const { return m_ListedSet.contains(date); }
    // The special days as they stand with what is staged: those with a plan
    // in force in listing order (an apply's new ones last) and the new ones
    // staged, in the order they were staged; deleted ones left out.
    QStringList Dates() const;
    // Drops what is staged for the date: its staged plan goes, and the date
    // is listed again when it has a plan in force, else it leaves the
    // entries. False for a date with nothing staged.
    bool Revert(const QString& date);
    // Remote mode: what an apply sends the recorder, in the order of the
    // entries: each staged plan as "<date>.ss", each deleted date's "<date>.ss"
    // to go. False, with why naming the file, when a staged plan cannot be read.
    bool PeerChanges(std::vector<PeerChange>& changes, QString* why = nullptr) const;
    // Applies every staged and deleted date in order: a staged plan replaces
    // the stored one; a deleted date loses both plans. In remote mode only
    // the local copies follow: the recorder has confirmed PeerChanges first.
    // Dates done leave the entries; a date whose step failed stays as it
    // was, so the next apply tries it again, and why names each file that
    // failed and the reason. True when all were done.
    bool Save(QString* why = nullptr);
    // What closing without an apply leaves behind: local mode, the staged
    // plans go; remote mode, every copy in the folder (plans fetched or
    // staged, the list). The entries are emptied.
    void Discard();

    const std::vector<Entry>& Entries() const { return m_Entries; }

private:
    static void FillPlan(QFile& file, QByteArray& plan);
    Entry* Find(const QString& date);
    void Mark(const QString& date, State state);
    void SetEntries(std::vector<Entry> entries);
    void SetListed(QStringList dates);
    bool ApplyStaged(const QString& date, QStringList& failures);
    bool ApplyDeleted(const QString& date, QStringList& failures);

    QString m_strFolder;
    Peer* m_pPeer;
    std::vector<Entry> m_Entries;
    QHash<QString, std::size_t> m_EntryAt;  // date -> its entry: thousands of days are looked up one by one
    QStringList m_Listed;                   // dates with a plan in force
    QSet<QString> m_ListedSet;
};
