/*
 * Tests CSpecialDayStore, which keeps one plan file per date in a recorder's special-day folder
 * and stages edits beside those files until Save. Stored plans are "<date>.ss" files and staged
 * plans are "<date>.tmp" files. Without a peer the store lists the folder itself. With a peer it
 * reads the recorder's list from "Special.lst" as 10-byte records and fetches a plan only when one
 * is read. Entries record each touched date with a state. CountChanges counts the pending entries,
 * Save makes them final, Discard drops them, and PeerChanges lists what must be sent to the
 * recorder. Any date must first pass DateOf.
 */
#include "store/specialdaystore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

using S = CSpecialDayStore;
using State = S::State;

// A recorder's "Specialday" folder: files fetched into the local folder are recorded.
class FakePeer : public S::Peer
{
public:
    explicit FakePeer(QString localFolder) : m_strLocal(std::move(localFolder)) {}

    std::map<QString, QByteArray> files;  // the recorder's
    QStringList calls;                    // "fetch <file>"

    // Stands in for copying a file from the recorder. It records every call, fails when the
    // recorder has no such file, and otherwise writes the file into the local folder.
    bool Fetch(const QString& file) override
    {
        calls << "fetch " + file;
        const auto it = files.find(file);
        if (it == files.end())
            return false;
        // The local folder may not exist yet when the first file is fetched.
        QDir().mkpath(m_strLocal);
        QFile f(m_strLocal + file);
        // The fetch counts only if the whole content was written.
        return f.open(QIODevice::WriteOnly) && f.write(it->second) == it->second.size();
    }

private:
    QString m_strLocal;
};

class SpecialDayStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        // The store's folder sits under base/ inside a temporary directory, so a test can watch
        // the files outside it.
        folder = S::FolderIn(m_Dir.path() + "/base/");
        QDir().mkpath(folder);
    }

    void Write(const QString& name, const QByteArray& data) const
    {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    QByteArray Read(const QString& name) const
    {
        QFile f(folder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QStringList Files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    // Returns a whole plan of kPlanSize bytes, all one letter.
    static QByteArray Plan(char letter) { return QByteArray(S::kPlanSize, letter); }

    QTemporaryDir m_Dir;
    QString folder;
};

TEST(SpecialDayDateTest, OnlyRealDatesInAsciiDigits)
{
    struct Case {
        QString text;
        bool date;
    } cases[] = {
        {"2026-01-01", true},
        {"2024-02-29", true},
        {"9999-12-31", true},
        {"2023-02-29", false},
        {"2026-13-45", false},
        {"2026-00-10", false},
        {"0000-01-01", false},
        {"../../evil", false},
        {"2026/01/01", false},
        {"2026-1-01", false},
        {"2026-01-011", false},
        {"2026-01-01/", false},
        {"+026-01-01", false},
        {" 026-01-01", false},
        {"", false},
        {QString::fromUtf8("２０２６-01-01"), false},  // fullwidth digits
        {QString::fromUtf8("٢٠٢٦-01-01"), false},      // Arabic-Indic digits
    };
    // DateOf returns the text unchanged only for a YYYY-MM-DD date in ASCII digits that exists in
    // the calendar, and an empty string otherwise. 2024-02-29 is a leap day but 2023-02-29 is not,
    // and year 0000, months 00 and 13, signs, spaces, extra characters and other digit scripts are
    // all refused.
    for (const Case& c : cases)
        EXPECT_EQ(S::DateOf(c.text), c.date ? c.text : QString()) << c.text.toStdString();
}

TEST_F(SpecialDayStoreTest, ListsStoredPlansOrTheRecordersListAndSkipsWhatIsNoDate)
{
    // Only regular files named "<valid date>.ss" count. Upper case, other extensions, extra
    // suffixes, names that are not dates and a folder named like a plan are all skipped.
    for (const char* name : {"2026-01-01.ss", "2025-12-25.ss", "2026-13-45.ss", "evil.ss", ".ss", "2026-02-02.SS",
                             "2026-03-03.tmp", "2026-04-04.spd", "2026-05-05.ss.bak", "Special.lst"})
        Write(name, Plan('C'));
    Write(QString::fromUtf8("٢٠٢٦-01-01.ss"), Plan('C'));
    QDir().mkpath(folder + "2026-06-06.ss");  // a folder
    S local(folder);
    // Dates come sorted ascending, not in the order the files were written.
    EXPECT_EQ(local.List(), (QStringList{"2025-12-25", "2026-01-01"}));
    ASSERT_EQ(local.Entries().size(), 2u);
    // A day found in the folder starts as Listed, so nothing is pending.
    EXPECT_EQ(local.Entries()[0].state, State::Listed);
    EXPECT_EQ(local.CountChanges(), 0);

    // Records as they come, each once; a cut-off record at the end is none.
    Write("Special.lst", "2026-01-01../../evil2026-13-452026-01-01" + QByteArray("2025-12-25\0\0\0\0\0\0\0\0\0\0", 20) + "2027-07-0");
    FakePeer peer(folder);
    S remote(folder, &peer);
    // The list holds 10-byte records: 2026-01-01, a relative path, an impossible date, 2026-01-01
    // again, 2025-12-25, ten zero bytes and a 9-byte tail. Only the first copy of each real date
    // remains, and reading the list fetches nothing.
    EXPECT_EQ(remote.List(), (QStringList{"2026-01-01", "2025-12-25"}));
    EXPECT_TRUE(peer.calls.isEmpty());
}

TEST_F(SpecialDayStoreTest, AStagedPlanIsShownBeforeTheStoredOneAndAShortFileFillsOnlyItsBytes)
{
    Write("2026-01-01.ss", Plan('S'));
    S store(folder);
    QByteArray plan = Plan('C');
    ASSERT_TRUE(store.ReadPlan("2026-01-01", plan));
    EXPECT_EQ(plan, Plan('S'));
    // The staged .tmp holds only 100 bytes. ReadPlan writes them over the start of the buffer and
    // leaves the rest as the buffer held it, here the 'S' from the previous read.
    Write("2026-01-01.tmp", QByteArray(100, 'A'));
    ASSERT_TRUE(store.ReadPlan("2026-01-01", plan));
    EXPECT_EQ(plan, QByteArray(100, 'A') + QByteArray(S::kPlanSize - 100, 'S'));
    // A date with no plan returns false and leaves the buffer as it was.
    EXPECT_FALSE(store.ReadPlan("2026-01-02", plan));
    EXPECT_EQ(plan.left(100), QByteArray(100, 'A'));

    // Remote: without a staged plan the recorder's is fetched each time.
    FakePeer peer(folder);
    peer.files["2026-02-02.ss"] = Plan('O');
    S remote(folder, &peer);
    // Nothing is staged for this date, so the recorder's file is fetched and read.
    ASSERT_TRUE(remote.ReadPlan("2026-02-02", plan));
    EXPECT_EQ(plan, Plan('O'));
    ASSERT_TRUE(remote.ReadPlan("2026-01-01", plan));  // staged: no fetch
    EXPECT_FALSE(remote.ReadPlan("2026-03-03", plan));  // the recorder has none
    // Only the two dates without a staged plan reached the recorder, each once.
    EXPECT_EQ(peer.calls, (QStringList{"fetch 2026-02-02.ss", "fetch 2026-03-03.ss"}));
}

TEST_F(SpecialDayStoreTest, AddingADayTwiceStagesItOnceAndApplyingLeavesNothingPending)
{
    Write("2026-01-01.ss", Plan('S'));
    Write("2026-05-05.ss", Plan('S'));
    S store(folder);
    store.List();
    // Staging the same new day twice keeps one entry with the later plan.
    ASSERT_TRUE(store.Stage("2026-12-25", Plan('A')));
    ASSERT_TRUE(store.Stage("2026-12-25", Plan('O')));  // added again: the new plan
    ASSERT_TRUE(store.Stage("2026-01-01", Plan('M')));  // a listed day changed
    ASSERT_TRUE(store.MarkDeleted("2026-05-05"));
    ASSERT_TRUE(store.Stage("2026-07-07", Plan('N')));  // added, then deleted before the apply
    ASSERT_TRUE(store.MarkDeleted("2026-07-07"));
    // There are four entries: 2026-12-25, the changed 2026-01-01, the deleted 2026-05-05, and
    // 2026-07-07, which was added and then deleted. Each one counts as a change.
    EXPECT_EQ(store.Entries().size(), 4u);
    EXPECT_EQ(store.CountChanges(), 4);
    EXPECT_EQ(Read("2026-01-01.ss"), Plan('S'));  // nothing final before the apply

    QString why;
    // Save writes staged plans over their .ss files, removes deleted days and clears the entries.
    // 2026-07-07 leaves no file, and no .tmp stays behind.
    ASSERT_TRUE(store.Save(&why)) << why.toStdString();
    EXPECT_EQ(store.CountChanges(), 0);
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_EQ(Files(), (QStringList{"2026-01-01.ss", "2026-12-25.ss"}));
    EXPECT_EQ(Read("2026-12-25.ss"), Plan('O'));
    EXPECT_EQ(Read("2026-01-01.ss"), Plan('M'));
    // A new store that scans the folder sees the result.
    EXPECT_EQ(S(folder).List(), (QStringList{"2026-01-01", "2026-12-25"}));
}

TEST_F(SpecialDayStoreTest, RowsBeyondTheGridKeepTheBytesLastRead)
{
    // Each 24-byte row takes the next of six letters, so neighbouring rows differ. Bytes 0 to 23
    // are C and 24 to 47 are M; byte 400 is in row 16, and 16 % 6 is 4, so it is O.
    QByteArray shown(S::kPlanSize, Qt::Uninitialized);
    for (int i = 0; i < S::kPlanSize; ++i)
        shown[i] = "CMSAON"[i / 24 % 6];
    Write("2026-01-01.ss", shown);
    S store(folder);
    QByteArray plan(S::kPlanSize, S::kNewPlanLetter);
    // The stored file is full size, so ReadPlan replaces every byte of the kNewPlanLetter fill.
    ASSERT_TRUE(store.ReadPlan("2026-01-01", plan));
    // A 16-camera grid copies its rows over the plan's first 16.
    plan.replace(0, 16 * 24, QByteArray(16 * 24, 'S'));
    ASSERT_TRUE(store.Stage("2026-02-02", plan));
    const QByteArray staged = Read("2026-02-02.tmp");
    EXPECT_EQ(staged.left(16 * 24), QByteArray(16 * 24, 'S'));
    // Rows 16 onward, which lie outside the grid, are staged exactly as they were read.
    EXPECT_EQ(staged.mid(16 * 24), shown.mid(16 * 24));
}

TEST_F(SpecialDayStoreTest, ClosingWithoutApplyRemovesStagedPlansOnlyLocallyAndEveryCopyRemotely)
{
    // Three .tmp files are named by dates and notes.tmp is not; the .spd file and Special.lst are
    // other files.
    for (const char* name : {"2026-01-01.ss", "2026-01-01.tmp", "2026-02-02.tmp", "2026-02-02.spd", "notes.tmp", "Special.lst"})
        Write(name, Plan('S'));
    S local(folder);
    local.List();
    ASSERT_TRUE(local.Stage("2026-03-03", Plan('C')));
    // Local Discard removes only the .tmp files of dates, including ones staged before this store
    // existed. Stored plans, Special.lst and notes.tmp stay.
    local.Discard();
    EXPECT_TRUE(local.Entries().empty());
    EXPECT_EQ(Files(), (QStringList{"2026-01-01.ss", "2026-02-02.spd", "Special.lst", "notes.tmp"}));
    EXPECT_EQ(Read("2026-01-01.ss"), Plan('S'));

    FakePeer peer(folder);
    S remote(folder, &peer);
    ASSERT_TRUE(remote.Stage("2026-03-03", Plan('C')));
    // Remote Discard also removes the local .ss copies and Special.lst. The .spd file and
    // notes.tmp stay, and nothing is fetched.
    remote.Discard();
    EXPECT_EQ(Files(), (QStringList{"2026-02-02.spd", "notes.tmp"}));
    EXPECT_TRUE(peer.calls.isEmpty());
}

TEST_F(SpecialDayStoreTest, ARemoteApplySendsEveryStagedAndDeletedDayAndThenOnlyTheLocalCopiesFollow)
{
    FakePeer peer(folder);
    peer.files["2026-05-05.ss"] = Plan('S');
    peer.files["2026-06-06.ss"] = Plan('S');
    // The recorder lists two days, and their plans exist only on the recorder until they are read.
    Write("Special.lst", "2026-05-052026-06-06");
    S store(folder, &peer);
    ASSERT_EQ(store.List(), (QStringList{"2026-05-05", "2026-06-06"}));
    QByteArray plan;
    ASSERT_TRUE(store.ReadPlan("2026-05-05", plan));  // shown: a copy is fetched
    ASSERT_TRUE(store.MarkDeleted("2026-05-05"));
    ASSERT_TRUE(store.MarkDeleted("2026-06-06"));     // never shown: no copy, deleted all the same
    ASSERT_TRUE(store.Stage("2026-12-25", Plan('A')));
    peer.calls.clear();

    std::vector<S::PeerChange> changes;
    QString why;
    // The deletions come with no content, and the staged day comes with its plan.
    ASSERT_TRUE(store.PeerChanges(changes, &why)) << why.toStdString();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].file, "2026-05-05.ss");
    EXPECT_FALSE(changes[0].content);
    EXPECT_EQ(changes[1].file, "2026-06-06.ss");
    EXPECT_FALSE(changes[1].content);
    EXPECT_EQ(changes[2].file, "2026-12-25.ss");
    EXPECT_EQ(changes[2].content, Plan('A'));
    EXPECT_EQ(store.CountChanges(), 3);  // asking changes nothing

    // A remote Save asks the peer for nothing. It only brings the local copies into line: the
    // deleted day's copy is removed and the staged plan becomes its .ss file.
    ASSERT_TRUE(store.Save(&why)) << why.toStdString();
    EXPECT_TRUE(peer.calls.isEmpty());
    EXPECT_EQ(store.CountChanges(), 0);
    EXPECT_EQ(Read("2026-05-05.ss"), "<none>");
    EXPECT_EQ(Read("2026-12-25.ss"), Plan('A'));
    // Dates now lists only the staged day, and both deleted days are gone.
    EXPECT_EQ(store.Dates(), (QStringList{"2026-12-25"}));
}

TEST_F(SpecialDayStoreTest, AStagedPlanThatCannotBeReadStopsTheRemoteApplyNamingIt)
{
    FakePeer peer(folder);
    S store(folder, &peer);
    ASSERT_TRUE(store.Stage("2026-12-25", Plan('A')));
    // With its staged file gone the plan cannot be read, so PeerChanges fails and why starts with
    // the file name the recorder would receive.
    QFile::remove(folder + "2026-12-25.tmp");
    std::vector<S::PeerChange> changes;
    QString why;
    EXPECT_FALSE(store.PeerChanges(changes, &why));
    EXPECT_TRUE(why.startsWith("2026-12-25.ss: ")) << why.toStdString();
}

TEST_F(SpecialDayStoreTest, ALocalStepThatFailsStaysPendingAndSaysWhichFile)
{
    S store(folder);
    ASSERT_TRUE(store.Stage("2026-01-01", Plan('A')));
    ASSERT_TRUE(store.Stage("2026-02-02", Plan('S')));
    // A non-empty folder at the stored plan's path blocks that day's step.
    QDir().mkpath(folder + "2026-01-01.ss/in-the-way");  // a folder where the stored plan goes
    QString why;
    // Save still finishes 2026-02-02. Only the failed day stays, Staged with its .tmp intact, so a
    // later Save can retry it.
    EXPECT_FALSE(store.Save(&why));
    EXPECT_TRUE(why.startsWith("2026-01-01.ss: ")) << why.toStdString();
    ASSERT_EQ(store.Entries().size(), 1u);
    EXPECT_EQ(store.Entries()[0].date, "2026-01-01");
    EXPECT_EQ(store.Entries()[0].state, State::Staged);
    EXPECT_EQ(Read("2026-01-01.tmp"), Plan('A'));
    EXPECT_EQ(Read("2026-02-02.ss"), Plan('S'));

    QDir(folder + "2026-01-01.ss").removeRecursively();
    // Once the folder is gone, the retry completes the pending day.
    ASSERT_TRUE(store.Save(&why)) << why.toStdString();
    EXPECT_EQ(Read("2026-01-01.ss"), Plan('A'));
}

// A recorder's list with records that are not dates: nothing outside the
// special-day folder is read, written or removed, and the recorder is asked
// only about real dates.
TEST_F(SpecialDayStoreTest, HostileDatesTouchNothingOutsideTheFolder)
{
    // outside is the temporary directory itself, which holds base/ and, inside it, the store's
    // folder.
    const QString outside = m_Dir.path() + '/';
    QDir().mkpath(outside + "evil");
    // Sentinel files sit where a path built from a bad record could land, both beside base/ and
    // inside it.
    for (const char* name : {"evil", "evil.ss", "evil.tmp", "evil/x.ss", "base/evil.ss", "base/evil.tmp", "base/2026-13-45.tmp"}) {
        QFile f(outside + name);
        if (QFileInfo(f).isDir())
            continue;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sentinel");
    }
    // Lists every path under outside except the store's folder, together with each file's content,
    // so any write, removal or new file shows up as a difference.
    auto outsideTree = [&] {
        QStringList tree;
        QDirIterator it(outside, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(folder))
                continue;
            QFile f(path);
            tree << path + ' ' + (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<folder>"));
        }
        tree.sort();
        return tree;
    };
    const QStringList before = outsideTree();

    const QStringList hostile = {"../../evil", "..\\..\\evi", "/tmp/evil/", "../evil.s", "2026-13-45", "../base/..", "evil\0\0\0\0\0\0"};
    QByteArray list;
    for (const QString& record : hostile)
        list += record.toLatin1().leftJustified(10, '\0', true);
    list += "2026-01-01";
    Write("Special.lst", list);
    FakePeer peer(folder);
    peer.files["2026-01-01.ss"] = Plan('S');
    S store(folder, &peer);
    // Only the one real date survives listing.
    EXPECT_EQ(store.List(), QStringList{"2026-01-01"});

    QByteArray plan = Plan('C');
    // Every call with a record that is not a date is refused, and the buffer keeps its C fill.
    for (const QString& date : hostile) {
        EXPECT_FALSE(store.ReadPlan(date, plan)) << date.toStdString();
        EXPECT_FALSE(store.HasMarker(date));
        EXPECT_FALSE(store.Stage(date, Plan('N')));
        EXPECT_FALSE(store.MarkDeleted(date));
    }
    EXPECT_EQ(plan, Plan('C'));
    // Real dates still work beside the refused ones: one fetch, one deletion and one staged day.
    ASSERT_TRUE(store.ReadPlan("2026-01-01", plan));
    ASSERT_TRUE(store.MarkDeleted("2026-01-01"));
    ASSERT_TRUE(store.Stage("2026-02-02", Plan('A')));
    EXPECT_EQ(store.CountChanges(), 2);
    std::vector<S::PeerChange> changes;
    ASSERT_TRUE(store.PeerChanges(changes));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].file, "2026-01-01.ss");
    EXPECT_EQ(changes[1].file, "2026-02-02.ss");
    ASSERT_TRUE(store.Save());
    store.Discard();

    // The only fetch is the one for the real date read above.
    EXPECT_EQ(peer.calls, (QStringList{"fetch 2026-01-01.ss"}));
    EXPECT_EQ(outsideTree(), before);
}

} // namespace

namespace {

// What the page lists follows staging, deletion, apply and reverting: a
// date with a plan in force goes back to its stored plan, a new one leaves.
TEST_F(SpecialDayStoreTest, DatesAndRevertFollowWhatIsInForce)
{
    Write("2026-01-01.ss", Plan('M'));
    Write("2026-02-02.ss", Plan('M'));
    S store(folder);
    store.List();
    ASSERT_TRUE(store.Stage("2026-03-03", Plan('C')));
    ASSERT_TRUE(store.MarkDeleted("2026-01-01"));
    // 2026-01-01 is hidden once marked deleted, and the staged new day shows beside the stored
    // one.
    EXPECT_EQ(store.Dates(), (QStringList{"2026-02-02", "2026-03-03"}));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.Dates(), (QStringList{"2026-02-02", "2026-03-03"}));
    // After Save the new day counts as listed and the deleted one no longer does.
    EXPECT_TRUE(store.WasListed("2026-03-03"));
    EXPECT_FALSE(store.WasListed("2026-01-01"));

    // Applied days are in force now: reverting a new edit keeps them listed.
    ASSERT_TRUE(store.Stage("2026-03-03", Plan('N')));
    ASSERT_TRUE(store.Stage("2026-04-04", Plan('N')));
    // Reverting a day in force drops its staged edit and leaves its stored C plan. Reverting a new
    // day drops it from the dates. A second revert of the same day has nothing to undo and returns
    // false.
    ASSERT_TRUE(store.Revert("2026-03-03"));
    ASSERT_TRUE(store.Revert("2026-04-04"));
    EXPECT_FALSE(store.Revert("2026-04-04"));
    EXPECT_EQ(store.Dates(), (QStringList{"2026-02-02", "2026-03-03"}));
    EXPECT_EQ(Read("2026-03-03.ss"), Plan('C'));
    // Reverting also removes the staged .tmp files.
    EXPECT_EQ(Files(), (QStringList{"2026-02-02.ss", "2026-03-03.ss"}));
    EXPECT_EQ(store.CountChanges(), 0);
}

// A day found again after an earlier one left the entries is the same day,
// in its place: staging it again adds no second entry, reverting it removes it.
TEST_F(SpecialDayStoreTest, DaysAfterARevertedOneAreFoundAsThemselves)
{
    Write("2026-01-01.ss", Plan('M'));
    S store(folder);
    store.List();
    for (const char* date : {"2026-02-02", "2026-03-03", "2026-04-04"})
        ASSERT_TRUE(store.Stage(date, Plan('C')));
    // Reverting 2026-02-02 removes its entry. The later days must still be found, so staging
    // 2026-04-04 again updates its existing entry.
    ASSERT_TRUE(store.Revert("2026-02-02"));
    ASSERT_TRUE(store.Stage("2026-04-04", Plan('A')));
    ASSERT_TRUE(store.MarkDeleted("2026-01-01"));
    // Three changes are pending: 2026-03-03, 2026-04-04 and the deletion of 2026-01-01.
    EXPECT_EQ(store.CountChanges(), 3);
    EXPECT_EQ(store.Dates(), (QStringList{"2026-03-03", "2026-04-04"}));
    ASSERT_TRUE(store.Revert("2026-04-04"));
    // Reverting the deletion brings 2026-01-01 back. 2026-04-04 was already reverted, so the third
    // revert fails.
    ASSERT_TRUE(store.Revert("2026-01-01"));
    EXPECT_FALSE(store.Revert("2026-04-04"));
    EXPECT_EQ(store.Dates(), (QStringList{"2026-01-01", "2026-03-03"}));
    ASSERT_TRUE(store.Save());
    // Only the stored day and the remaining staged day are written.
    EXPECT_EQ(Files(), (QStringList{"2026-01-01.ss", "2026-03-03.ss"}));
}

} // namespace
