/*
 * Tests CApplyStaging, which stages file writes and deletions under a hidden ".apply*" entry in a
 * base folder and puts them into force together on commit. Each test starts from a fresh temporary
 * base holding the old set: settings titled Old, the test users, a schedule of 'M' bytes and the
 * special day 2024-12-25. StageNewSet stages the new set, and State reduces the disk to a string
 * compared with kOld and kNew. Staged and Leftovers list the ".apply" entries still present. The
 * tests cover the order of a commit and its change list, restaging and dropping, a stop at every
 * commit and recovery step, finishing an interrupted set, folders that are links, and manifests
 * the recorder did not write.
 */
#include "recorderfixture.h"

#include "net/applystaging.h"
#include "net/remotefiletable.h"
#include "store/userdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using P = CRemoteProtocol;
using Step = CApplyStaging::Step;

// The user file of the tests with one user more.
const QByteArray& UsersWithGuard()
{
    // The lambda runs once. It writes the test user file into a throw-away folder, adds the user
    // "guard" through CUserDatabase, and reads the resulting bytes back.
    static const QByteArray file = [] {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + "/config");
        QFile copy(dir.path() + "/config/User.dat");
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(TestUserFile());
        copy.close();
        {
            // The inner block makes the database's destructor run before the file is read back.
            CUserDatabase users;
            EXPECT_TRUE(users.OpenUserDB(dir.path() + '/'));
            users.BeginTran();
            users.SaveModData("900001", "guard", "guard");
            users.AppayAll();
            users.CommitTran();
        }
        QFile f(dir.path() + "/config/User.dat");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    return file;
}

const QByteArray& Settings(const char* title)
{
    // Both files are built once; any title other than "Old" returns the new settings.
    static const QByteArray oldFile = TestSettingsFile("Old");
    static const QByteArray newFile = TestSettingsFile("New");
    return QByteArray(title) == "Old" ? oldFile : newFile;
}

// The recorder's files as an apply finds them (the old set) and as it leaves
// them (the new set): the settings, the users, the week schedule, a special
// day added and one deleted.
const std::string kOld = "title Old, no guard, schedule M, -, 2024-12-25";
// The fields follow the order State joins them in: title, guard presence, schedule letter, then
// the added and deleted special days.
const std::string kNew = "title New, guard, schedule C, 2025-01-01, -";

class ApplyStagingTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }

    // A fresh base folder holding the old set.
    void Reset()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder, so
        // each Reset starts from an empty base.
        m_pDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_pDir->isValid());
        base = m_pDir->path() + '/';
        Write("config/config.dat", Settings("Old"));
        Write("config/User.dat", TestUserFile());
        // The schedule repeats one byte, so State can report it as that single letter.
        Write("config/Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'M'));
        Write("Specialday/2024-12-25.ss", QByteArray(CRemoteFileTable::kSpecialDaySize, 'N'));
    }

    void Write(const QString& rel, const QByteArray& data) const
    {
        // The parent folders are created first, because QFile does not create missing folders.
        QDir().mkpath(QFileInfo(base + rel).absolutePath());
        QFile f(base + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    void StageNewSet(CApplyStaging& staging) const
    {
        // This order of four puts and then one delete is the order the change list is checked
        // against in the first test.
        ASSERT_EQ(staging.StageFile("config", "config.dat", Settings("New")), P::Ok);
        ASSERT_EQ(staging.StageFile("config", "User.dat", UsersWithGuard()), P::Ok);
        ASSERT_EQ(staging.StageFile("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'C')), P::Ok);
        ASSERT_EQ(staging.StageFile("Specialday", "2025-01-01.ss", QByteArray(CRemoteFileTable::kSpecialDaySize, 'S')), P::Ok);
        ASSERT_EQ(staging.StageDelete("Specialday", "2024-12-25.ss"), P::Ok);
    }

    std::string State() const
    {
        QStringList ids;
        {
            CUserDatabase users;
            // If the user database cannot be opened, ids stays empty and State reports "no guard".
            if (users.OpenUserDB(base))
                users.GetUserIDs(ids);
        }
        QFile schedule(base + "config/Schedule.dat");
        const QByteArray week = schedule.open(QIODevice::ReadOnly) ? schedule.readAll() : QByteArray();
        // The size check comes first, so front() is never called on an empty read. Any file of the
        // wrong size or with mixed bytes is reported as "<mixed>".
        const bool wholeWeek = week.size() == CRemoteFileTable::kScheduleSize && week.count(week.front()) == week.size();
        return QStringList{"title " + TitleIn(base), ids.contains("guard") ? "guard" : "no guard",
                           "schedule " + (wholeWeek ? QString(QChar(week[0])) : QString("<mixed>")),
                           QFile::exists(base + "Specialday/2025-01-01.ss") ? "2025-01-01" : "-",
                           QFile::exists(base + "Specialday/2024-12-25.ss") ? "2024-12-25" : "-"}
            .join(", ")
            .toStdString();
    }

    // What a commit leaves behind it in the base folder.
    QStringList Staged() const
    {
        // Hidden and system entries are included because the staging names start with a dot.
        return QDir(base).entryList({".apply*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    std::string Leftovers() const { return Staged().join(' ').toStdString(); }

    std::unique_ptr<QTemporaryDir> m_pDir;
    QString base;
};

TEST_F(ApplyStagingTest, NothingIsInForceBeforeTheCommitAndAllOfItAfter)
{
    CApplyStaging staging(base);
    StageNewSet(staging);
    EXPECT_EQ(State(), kOld);
    ASSERT_EQ(Staged().size(), 1);
    const QString folder = base + Staged().first();
    // 0x0077 covers the group and other permission bits, so the staging folder must grant nothing
    // to anyone but its owner.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "the staging folder is its owner's only";

    QList<CApplyStaging::Change> changes;
    QString why;
    ASSERT_EQ(staging.Commit(&changes, &why), P::Ok) << why.toStdString();
    EXPECT_EQ(State(), kNew);
    EXPECT_EQ(Leftovers(), "");
    QStringList names;
    // Each change is written as "+folder/file" for a put or "-folder/file" for a removal.
    for (const CApplyStaging::Change& c : changes)
        names << (c.remove ? "-" : "+") + c.entry.folder + '/' + c.entry.file;
    EXPECT_EQ(names.join(' ').toStdString(), "+config/config.dat +config/User.dat +config/Schedule.dat +Specialday/2025-01-01.ss "
                                             "-Specialday/2024-12-25.ss");
    EXPECT_TRUE(staging.IsEmpty());
}

TEST_F(ApplyStagingTest, ALaterStageOfAFileReplacesItsEarlierOneAndADroppedSetLeavesNothing)
{
    // The schedule gets group read so the test can check that the replacement keeps its mode,
    // 0640.
    QFile::setPermissions(base + "config/Schedule.dat", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    {
        // The staging object is destroyed without a commit, which must leave no ".apply" entry and
        // the old set in force.
        CApplyStaging dropped(base);
        StageNewSet(dropped);
    }
    EXPECT_EQ(Leftovers(), "");
    EXPECT_EQ(State(), kOld);

    CApplyStaging staging(base);
    // These stages are contradicted by StageNewSet and by the upper-case SCHEDULE.DAT afterwards.
    // The count of 5 shows each later stage replaced the earlier entry for the same file, with
    // names matched regardless of case.
    ASSERT_EQ(staging.StageDelete("Specialday", "2025-01-01.ss"), P::Ok);
    ASSERT_EQ(staging.StageFile("Specialday", "2024-12-25.ss", QByteArray(CRemoteFileTable::kSpecialDaySize, 'Z')), P::Ok);
    StageNewSet(staging);
    ASSERT_EQ(staging.StageFile("config", "SCHEDULE.DAT", QByteArray(CRemoteFileTable::kScheduleSize, 'C')), P::Ok);
    EXPECT_EQ(staging.Changes().size(), 5);
    ASSERT_EQ(staging.Commit(), P::Ok);
    EXPECT_EQ(State(), kNew);
    EXPECT_EQ(QFile::permissions(base + "config/Schedule.dat") & 0x0777, 0x0640) << "a replaced file keeps its permissions";
    EXPECT_EQ(QFile::permissions(base + "config/User.dat") & 0x0077, 0);
    EXPECT_EQ(Leftovers(), "");
}

// A kill after any step of a commit, then the recovery of a start (itself
// killed after any of its steps, then run again): the old set while nothing
// was decided, the new one once the manifest was written, nothing left over.
TEST_F(ApplyStagingTest, AStopAtAnyStepEndsInTheOldOrTheNewSetAfterRecovery)
{
    QList<Step> steps;
    {
        CApplyStaging staging(base);
        StageNewSet(staging);
        // The hook returns true, so nothing stops; it only records the steps of one full commit.
        staging.SetStepHook([&steps](Step step, const QString&) {
            steps << step;
            return true;
        });
        ASSERT_EQ(staging.Commit(), P::Ok);
        ASSERT_EQ(State(), kNew);
    }
    // There is one Carried step for each of the five changes.
    ASSERT_EQ(steps, (QList<Step>{CApplyStaging::Prepared, CApplyStaging::ManifestWritten, CApplyStaging::Carried, CApplyStaging::Carried,
                                  CApplyStaging::Carried, CApplyStaging::Carried, CApplyStaging::Carried, CApplyStaging::Synced,
                                  CApplyStaging::ManifestRemoved}));

    for (qsizetype stop = 0; stop < steps.size(); ++stop) {
        // Only a stop after Prepared comes before the manifest is written; after any later step,
        // recovery must complete the new set.
        const bool decided = steps[stop] != CApplyStaging::Prepared;
        // recoveryStop grows until a recovery run ends without the hook stopping it, so each
        // recovery step is interrupted once in turn.
        for (int recoveryStop = 0;; ++recoveryStop) {
            SCOPED_TRACE("commit stopped after step " + std::to_string(stop) + ", recovery after step " + std::to_string(recoveryStop));
            Reset();
            {
                CApplyStaging staging(base);
                StageNewSet(staging);
                int calls = 0;
                // The hook returns false on call number stop. For example, stop = 2 lets Prepared
                // and ManifestWritten pass and halts after the first Carried.
                staging.SetStepHook([&calls, stop](Step, const QString&) { return calls++ != stop; });
                ASSERT_EQ(staging.Commit(), P::Failed);
            }
            if (!decided) {
                EXPECT_EQ(State(), kOld);
            }
            EXPECT_NE(Leftovers(), "") << "a stop leaves the disk as a kill would";

            int calls = 0;
            QString why;
            // When the hook halts recovery, why reads "stopped", and a second recovery without a
            // hook must finish the job.
            const bool finished = CApplyStaging::Recover(base, nullptr, &why, [&calls, recoveryStop](Step, const QString&) {
                return calls++ != recoveryStop;
            });
            if (!finished) {
                EXPECT_EQ(why.toStdString(), "stopped");
                ASSERT_TRUE(CApplyStaging::Recover(base, nullptr, &why)) << why.toStdString();
            }
            EXPECT_EQ(State(), decided ? kNew : kOld);
            EXPECT_EQ(Leftovers(), "");
            // A finished run means recoveryStop went past the last step, so larger values would
            // test nothing new.
            if (finished)
                break;
        }
    }
}

TEST_F(ApplyStagingTest, ASetDecidedButCutShortIsFinishedBeforeTheNextCommitsOwn)
{
    {
        CApplyStaging staging(base);
        StageNewSet(staging);
        // The commit stops after the first Carried, when the manifest is already written and the
        // set is decided.
        staging.SetStepHook([](Step step, const QString&) { return step != CApplyStaging::Carried; });
        ASSERT_EQ(staging.Commit(), P::Failed);
    }
    CApplyStaging next(base);
    ASSERT_EQ(next.StageFile("config", "Schedule.dat", QByteArray(CRemoteFileTable::kScheduleSize, 'X')), P::Ok);
    QList<CApplyStaging::Change> changes;
    // The next commit must first finish the earlier set, yet it reports only its own single
    // change.
    ASSERT_EQ(next.Commit(&changes), P::Ok);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(State(), "title New, guard, schedule X, 2025-01-01, -");
    EXPECT_EQ(Leftovers(), "");
}

TEST_F(ApplyStagingTest, AFolderThatIsALinkIsNotWrittenThrough)
{
    QTemporaryDir outside;
    // Specialday is replaced by a link to an outside folder that holds a file the new set deletes.
    ASSERT_TRUE(QDir(base + "Specialday").removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), base + "Specialday"));
    QFile bait(outside.path() + "/2024-12-25.ss");
    ASSERT_TRUE(bait.open(QIODevice::WriteOnly));
    bait.write("bait");
    bait.close();

    CApplyStaging staging(base);
    StageNewSet(staging);
    QString why;
    EXPECT_EQ(staging.Commit(nullptr, &why), P::Failed);
    EXPECT_EQ(why.toStdString(), "cannot use the folder Specialday");
    // The outside file survives and nothing was written into that folder.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "2024-12-25.ss");
    EXPECT_EQ(TitleIn(base), "Old") << "nothing of the set is in force";
    EXPECT_EQ(Leftovers(), "");
}

TEST_F(ApplyStagingTest, AManifestThisRecorderDidNotWriteIsLeftAsItIsAndTouchesNothing)
{
    const QByteArray head = "dvr-apply 1\n";
    const QByteArray folder = "folder .apply-Ab12Cd\n";
    // The manifests include garbage, a bare header, staging folders that leave the base, paths
    // through "..", a case mismatch, a delete of a settings file, an unknown word, a missing final
    // newline and a cut-off header.
    const QByteArray manifests[] = {
        "garbage\n",
        head,
        head + "folder ../config\nput config/config.dat\n",
        head + "folder .apply-Ab12Cd/..\ndelete Specialday/2024-12-25.ss\n",
        head + folder + "put config/../config/config.dat\n",
        head + folder + "put CONFIG/Config.dat\n",
        head + folder + "delete config/config.dat\n",
        head + folder + "rename config/config.dat\n",
        head + folder + "delete Specialday/2024-12-25.ss",
        head.left(5),
    };
    // A real-looking staging folder with new settings exists, so an accepted manifest would change
    // the title and the refusal can be seen.
    QDir().mkpath(base + ".apply-Ab12Cd");
    Write(".apply-Ab12Cd/config_config.dat", Settings("New"));
    for (const QByteArray& text : manifests) {
        SCOPED_TRACE(text.toStdString());
        Write(CApplyStaging::kManifestFile, text);
        QString why;
        EXPECT_FALSE(CApplyStaging::Recover(base, nullptr, &why));
        EXPECT_FALSE(why.isEmpty());
        QFile manifest(base + CApplyStaging::kManifestFile);
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
        // A refused manifest must be left exactly as it was.
        EXPECT_EQ(manifest.readAll(), text);
        EXPECT_EQ(State(), kOld);
    }
    // Nor a link in its place, wherever it leads.
    QFile::remove(base + CApplyStaging::kManifestFile);
    Write("elsewhere", head + folder + "put config/config.dat\n");
    // The manifest path is a link to a well-formed manifest, and Recover must still refuse it.
    ASSERT_TRUE(QFile::link(base + "elsewhere", base + CApplyStaging::kManifestFile));
    EXPECT_FALSE(CApplyStaging::Recover(base));
    EXPECT_EQ(State(), kOld);
}

} // namespace
