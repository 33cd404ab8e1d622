#pragma once

#include "net/remotefiletable.h"
#include "net/remoteprotocol.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QTemporaryDir;

// One connection's staged apply: the files it puts and deletes, put in force
// together by a commit, so that a kill at any moment leaves the recorder with
// the files it had or with the new set, never with a mix of both.
//
// Staged files wait, checked, in a folder of the set's own below the base
// folder (".apply-XXXXXX", its owner's only, on the same file system, so that
// they are renamed into place). A commit first writes a manifest of the set
// (".apply-manifest" in the base folder) through to the disk: from then on
// the set is decided. It then puts each file in place (a database is
// adopted, its old log folded in first), deletes what the set deletes, syncs
// the folders and removes the manifest, then the staging folder. Each step
// can be done again: a staged file that is gone was put in place, a deleted
// file that is gone was deleted. A recorder that starts finishes a manifest it
// finds, and removes every staging folder left without one.
class CApplyStaging
{
public:
    using Entry = CRemoteFileTable::Entry;
    using Status = CRemoteProtocol::StatusCode;

    static constexpr const char* kManifestFile = ".apply-manifest";

    struct Change
    {
        Entry entry;
        bool remove = false;
        qint64 size = 0;  // bytes staged
    };

    // The steps of a commit, each followed by a call of the step hook.
    enum Step {
        Prepared,         // the set is staged and synced; nothing of it decided
        ManifestWritten,  // the set is decided
        Carried,          // one file put in place or deleted
        Synced,           // the folders the set changed are synced
        ManifestRemoved,  // the set is in force; its staging folder is left to remove
    };
    // Returns false to end the commit there as a kill would, leaving the disk
    // as it is. For tests.
    using StepHook = std::function<bool(Step step, const QString& file)>;

    // baseDir ends with '/'. Beyond maxFiles files or maxBytes of content
    // the set is refused.
    explicit CApplyStaging(QString baseDir, int maxFiles = CRemoteProtocol::kMaxStagedFiles,
                           qint64 maxBytes = CRemoteProtocol::kMaxStagedBytes);
    // Drops the set.
    ~CApplyStaging();
    CApplyStaging(const CApplyStaging&) = delete;
    CApplyStaging& operator=(const CApplyStaging&) = delete;

    // Adds a file to put or delete to the set, by the names that arrived:
    // only names PutFile or DeleteFile allow, a file checked as PutFile checks
    // it. A stage that is refused, and every stage after it, refuses the set;
    // so does a set beyond its limits. A later stage of a file replaces the
    // earlier one.
    Status StageFile(const QString& folder, const QString& file, QByteArrayView data, QString* why = nullptr);
    Status StageDelete(const QString& folder, const QString& file, QString* why = nullptr);
    // A stage refused before it reached the set, as a malformed request is.
    void Refuse();

    bool IsEmpty() const { return m_Changes.isEmpty() && !m_bRefused; }
    // In the order of each file's last stage.
    const QList<Change>& Changes() const { return m_Changes; }

    // Puts the set in force: Ok, with what it changed; Incomplete when the set
    // was refused; Failed when it could not (the files as they were, unless a
    // disk failed after the set was decided: then the next commit or start
    // finishes it). A set decided before and not finished goes first. The set
    // is empty afterwards, whatever the answer.
    Status Commit(QList<Change>* changes = nullptr, QString* why = nullptr);
    // Forgets the set and removes its staged files.
    void Drop();

    void SetStepHook(StepHook hook) { m_Hook = std::move(hook); }

    // For a recorder starting, before it serves anything: finishes the set a
    // manifest names (finished: what it changed) and removes the staging
    // folders of sets never committed. False when a manifest is there and
    // cannot be carried out; it is left as it is.
    static bool Recover(const QString& baseDir, QList<Change>* finished = nullptr, QString* why = nullptr,
                        const StepHook& hook = {});

private:
    // Marks the set refused.
    Status Refused(Status status);
    // The index of the set's change of entry's file, or -1.
    qsizetype IndexOf(const Entry& entry) const;
    bool MakeFolder(QString* why);
    // Leaves the staging folder on the disk, as a manifest or a stop needs it.
    void Abandon();

    QString m_strBaseDir;
    int m_nMaxFiles;
    qint64 m_nMaxBytes;
    std::unique_ptr<QTemporaryDir> m_pFolder;
    QString m_strFolder;  // the staging folder's name in the base folder
    QList<Change> m_Changes;
    qint64 m_nBytes = 0;
    bool m_bRefused = false;
    StepHook m_Hook;
};
