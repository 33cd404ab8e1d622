/*
 * Stages a remote apply and puts it in force. Each stage writes a checked file into a per-set
 * temporary folder beside the table's folders and records it in a change list; a later stage of
 * the same file replaces the earlier one. Commit first finishes any manifest an earlier set left
 * behind. It then syncs the staged files and their folder, writes the manifest, and hands both the
 * manifest and the staging folder to Carry. Carry renames or adopts each file, deletes what the
 * set deletes, syncs, and removes the manifest before the staging folder. Carry skips any step
 * already done, so Recover and a later Commit run the same Carry on a manifest that a kill
 * interrupted.
 */
#include "net/applystaging.h"

#include "net/failwith.h"
#include "platform/filesync.h"
#include "platform/safefolder.h"
#include "store/dvrdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

using Change = CApplyStaging::Change;
using Entry = CRemoteFileTable::Entry;
using Status = CRemoteProtocol::StatusCode;
using Step = CApplyStaging::Step;

// Prefix of every staging folder. Decode accepts only this prefix followed by letters and digits,
// and Recover removes every hidden folder whose name starts with it.
const QString kFolderPrefix = QStringLiteral(".apply-");
// First line of every manifest; Decode rejects a file that starts with anything else, so a file of
// another form is never carried out.
const QByteArray kManifestHead = QByteArrayLiteral("dvr-apply 1");
// 64 KiB. ReadManifest reads one byte more than this, so a longer manifest can be told apart from
// one of exactly this size.
constexpr qint64 kMaxManifest = 64 << 10;

// Names of the table are ASCII without '_' in their folders, so no two
// entries share a staged name.
QString StagedName(const Entry& entry)
{
    // Example: folder A and file b.txt are staged as A_b.txt, a flat name inside the one staging
    // folder.
    return entry.folder + u'_' + entry.file;
}

QString Name(const Entry& entry)
{
    // The spelling written to the manifest and passed to the step hook, e.g. A/b.txt; Decode
    // splits it again at the first slash.
    return entry.folder + u'/' + entry.file;
}

bool IsDatabase(const Entry& entry)
{
    // Database files are placed by CDvrDatabase::AdoptFile rather than renamed, and they get no
    // copied permissions when staged.
    return entry.kind == CRemoteFileTable::SettingsDatabase || entry.kind == CRemoteFileTable::UserDatabase;
}

QString ManifestPath(const QString& baseDir)
{
    return baseDir + QLatin1String(CApplyStaging::kManifestFile);
}

bool ManifestExists(const QString& baseDir)
{
    const QFileInfo info(ManifestPath(baseDir));
    // QFileInfo::exists is false for a dangling link, but such a link still counts here, so
    // ReadManifest refuses it instead of a commit passing over it.
    return info.exists() || info.isSymLink();
}

// A decided set: its staging folder and its changes.
struct Manifest
{
    // Only the staging folder's name, relative to the base folder.
    QString folder;
    // Decoded changes always have size 0, as the manifest records no sizes.
    QList<Change> changes;
};

QByteArray Encode(const Manifest& manifest)
{
    // Example output: "dvr-apply 1", "folder .apply-a1B2c3", "put A/b.txt", "delete C/d", each
    // line ended by a newline, the last one too.
    QByteArray text = kManifestHead + "\nfolder " + manifest.folder.toLatin1() + '\n';
    for (const Change& c : manifest.changes)
        text += (c.remove ? "delete " : "put ") + Name(c.entry).toLatin1() + '\n';
    return text;
}

bool Decode(const QByteArray& text, Manifest& manifest, QString* why)
{
    static const QRegularExpression folderForm(QStringLiteral("\\A\\.apply-[A-Za-z0-9]+\\z"));
    // Text that ends in a newline splits with an empty last element. takeLast removes it, and a
    // non-empty last element marks a cut-short or foreign file. split always yields at least one
    // element, so takeLast always has one to take.
    QList<QByteArray> lines = text.split('\n');
    if (lines.takeLast() != "" || lines.size() < 2 || lines[0] != kManifestHead || !lines[1].startsWith("folder "))
        return Fail(why, QStringLiteral("the apply manifest is not one this recorder writes"));
    // 7 is the length of "folder ".
    manifest.folder = QString::fromLatin1(lines[1].mid(7));
    // The anchored pattern allows no slash or dot after the prefix, so the named folder can only
    // be a direct child of the base folder.
    if (!folderForm.match(manifest.folder).hasMatch())
        return Fail(why, QStringLiteral("the apply manifest names no staging folder"));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const bool remove = lines[i].startsWith("delete ");
        if (!remove && !lines[i].startsWith("put "))
            return Fail(why, QStringLiteral("line %1 of the apply manifest is neither a put nor a deletion").arg(i + 1));
        // 7 and 4 are the lengths of "delete " and "put ".
        const QString name = QString::fromLatin1(lines[i].mid(remove ? 7 : 4));
        const qsizetype slash = name.indexOf(u'/');
        // A name without a slash names no entry; otherwise the name is resolved in the same mode a
        // delete or put stage would use.
        const auto entry = slash < 0 ? std::nullopt
                                     : CRemoteFileTable::Resolve(name.left(slash), name.mid(slash + 1),
                                                                 remove ? CRemoteFileTable::Delete : CRemoteFileTable::Put);
        // Only what this recorder writes: names of the table in their one spelling.
        if (!entry || Name(*entry) != name)
            return Fail(why, QStringLiteral("line %1 of the apply manifest names no file of the table").arg(i + 1));
        manifest.changes.append({*entry, remove, 0});
    }
    // The same cap as a staging set's default file limit.
    if (manifest.changes.size() > CRemoteProtocol::kMaxStagedFiles)
        return Fail(why, QStringLiteral("the apply manifest names too many files"));
    return true;
}

bool ReadManifest(const QString& baseDir, Manifest& manifest, QString* why)
{
    const QString path = ManifestPath(baseDir);
    // A link is refused even when it points at a regular file, so the manifest is read only as a
    // file in the base folder itself.
    if (QFileInfo(path).isSymLink() || !QFileInfo(path).isFile())
        return Fail(why, QStringLiteral("the apply manifest is no file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(why, QStringLiteral("cannot read the apply manifest: %1").arg(file.errorString()));
    const QByteArray text = file.read(kMaxManifest + 1);
    if (text.size() > kMaxManifest)
        return Fail(why, QStringLiteral("the apply manifest is too large"));
    return Decode(text, manifest, why);
}

// Stopped means the step hook returned false; the disk stays as the last finished step left it.
enum class Outcome { Done, Stopped, Failed };

// Carries out a decided set from its first step, whichever of its steps were
// done before.
Outcome Carry(const QString& baseDir, const Manifest& manifest, const CApplyStaging::StepHook& hook, QString* why)
{
    // Without a hook, every step goes on.
    const auto go = [&hook](Step step, const QString& file) { return !hook || hook(step, file); };
    QStringList folders;
    for (const Change& c : manifest.changes) {
        const Entry& e = c.entry;
        // Collects each distinct target folder once, in first-seen order, to be synced after all
        // changes.
        if (!folders.contains(e.folder))
            folders << e.folder;
        CSafeFolder target(baseDir, e.folder);
        if (c.remove) {
            // A folder that is gone or a link holds nothing of ours to delete.
            if (target.IsOpen() && target.Remove(e.file) == CSafeFolder::Failed) {
                Fail(why, target.Error());
                return Outcome::Failed;
            }
        } else if (CSafeFolder(baseDir, manifest.folder).IsFile(StagedName(e))) {
            if (!target.IsOpen()) {
                Fail(why, target.Error());
                return Outcome::Failed;
            }
            const bool placed = IsDatabase(e)
                ? CDvrDatabase::AdoptFile(baseDir + manifest.folder + u'/' + StagedName(e), CRemoteFileTable::Path(baseDir, e), why)
                : CFileSync::Rename(baseDir, manifest.folder, StagedName(e), e.folder, e.file, why);
            if (!placed)
                return Outcome::Failed;
        }
        if (!go(CApplyStaging::Carried, Name(e)))
            return Outcome::Stopped;
    }
    // The staging folder too: a rename out of it is undone by a power cut unless both folders are synced.
    folders << manifest.folder;
    // Folders that are gone, or are links, are skipped rather than followed.
    for (const QString& folder : std::as_const(folders)) {
        const QFileInfo info(baseDir + folder);
        if (info.isDir() && !info.isSymLink() && !CFileSync::Sync(info.filePath(), why))
            return Outcome::Failed;
    }
    if (!go(CApplyStaging::Synced, {}))
        return Outcome::Stopped;
    // A failed remove counts as done when the manifest is already gone, so a rerun after this step
    // goes on.
    if (!QFile::remove(ManifestPath(baseDir)) && ManifestExists(baseDir)) {
        Fail(why, QStringLiteral("cannot remove the apply manifest"));
        return Outcome::Failed;
    }
    // Syncing the base folder makes the manifest's removal durable; until then a restart still
    // finds the manifest and carries the set out again, skipping the steps already done.
    if (!CFileSync::Sync(baseDir, why))
        return Outcome::Failed;
    if (!go(CApplyStaging::ManifestRemoved, {}))
        return Outcome::Stopped;
    const QFileInfo staging(baseDir + manifest.folder);
    // Best effort: a staging folder left without a manifest is removed by Recover.
    if (staging.isDir() && !staging.isSymLink())
        QDir(staging.filePath()).removeRecursively();
    return Outcome::Done;
}

} // namespace

CApplyStaging::CApplyStaging(QString baseDir, int maxFiles, qint64 maxBytes)
    : m_strBaseDir(std::move(baseDir)), m_nMaxFiles(maxFiles), m_nMaxBytes(maxBytes)
{
}

CApplyStaging::~CApplyStaging() = default;

// Passes the status through, so each refusing path reads as return Refused(...).
CApplyStaging::Status CApplyStaging::Refused(Status status)
{
    m_bRefused = true;
    return status;
}

qsizetype CApplyStaging::IndexOf(const Entry& entry) const
{
    // A linear scan, bounded by the file limit.
    for (qsizetype i = 0; i < m_Changes.size(); ++i) {
        if (m_Changes[i].entry.folder == entry.folder && m_Changes[i].entry.file == entry.file)
            return i;
    }
    return -1;
}

bool CApplyStaging::MakeFolder(QString* why)
{
    // One folder per set, made at the set's first stage; Drop and Abandon forget it.
    if (m_pFolder)
        return true;
    // Beside the folders of the table, on their file system; QTemporaryDir makes it its owner's only.
    auto folder = std::make_unique<QTemporaryDir>(m_strBaseDir + kFolderPrefix + QStringLiteral("XXXXXX"));
    if (!folder->isValid())
        return Fail(why, QStringLiteral("cannot create a staging folder: %1").arg(folder->errorString()));
    // Keeps only the name, e.g. .apply-a1B2c3; Carry and the manifest join it to the base folder.
    m_strFolder = QFileInfo(folder->path()).fileName();
    m_pFolder = std::move(folder);
    return true;
}

CApplyStaging::Status CApplyStaging::StageFile(const QString& folder, const QString& file, QByteArrayView data, QString* why)
{
    // A refused set answers every later stage with Failed and stores nothing, until Commit or Drop
    // clears the refusal.
    if (m_bRefused)
        return FailWith(why, Status::Failed, QStringLiteral("a file of this set was refused before"));
    const auto entry = CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Put);
    if (!entry)
        return Refused(FailWith(why, Status::BadName, QStringLiteral("no file to put")));
    const qsizetype earlier = IndexOf(*entry);
    // Replacing a file already in the set does not count against the file limit.
    if (earlier < 0 && m_Changes.size() >= m_nMaxFiles)
        return Refused(FailWith(why, Status::Failed, QStringLiteral("the set holds %1 files already").arg(m_Changes.size())));
    // The earlier stage's bytes are given back first: with 1000 bytes staged, 300 of them this
    // file's, a new 500-byte stage makes 1000 - 300 + 500 = 1200.
    const qint64 bytes = m_nBytes - (earlier < 0 ? 0 : m_Changes[earlier].size) + data.size();
    if (bytes > m_nMaxBytes)
        return Refused(FailWith(why, Status::Failed, QStringLiteral("the set would hold more than %1 bytes").arg(m_nMaxBytes)));
    // The folder is made only after the limits pass, so a first stage refused by a limit leaves no
    // folder.
    if (!MakeFolder(why))
        return Refused(Status::Failed);
    const QString staged = StagedName(*entry);
    const Status status = CRemoteFileTable::StoreAside(m_strBaseDir, m_strFolder, staged, *entry, data, why);
    if (status != Status::Ok)
        return Refused(status);
    // A plain file keeps the permissions of the file it replaces, as one put in place at once does.
    const QFileInfo target(CRemoteFileTable::Path(m_strBaseDir, *entry));
    if (!IsDatabase(*entry) && target.isFile() && !target.isSymLink())
        QFile::setPermissions(m_pFolder->filePath(staged), target.permissions());
    // The earlier change is removed and the new one appended, so Changes lists each file at the
    // position of its last stage.
    if (earlier >= 0)
        m_Changes.removeAt(earlier);
    m_Changes.append({*entry, false, data.size()});
    m_nBytes = bytes;
    return Status::Ok;
}

CApplyStaging::Status CApplyStaging::StageDelete(const QString& folder, const QString& file, QString* why)
{
    if (m_bRefused)
        return FailWith(why, Status::Failed, QStringLiteral("a file of this set was refused before"));
    const auto entry = CRemoteFileTable::Resolve(folder, file, CRemoteFileTable::Delete);
    if (!entry)
        return Refused(FailWith(why, Status::BadName, QStringLiteral("no file to delete")));
    const qsizetype earlier = IndexOf(*entry);
    // A delete adds no bytes, so only the file limit applies.
    if (earlier < 0 && m_Changes.size() >= m_nMaxFiles)
        return Refused(FailWith(why, Status::Failed, QStringLiteral("the set holds %1 files already").arg(m_Changes.size())));
    // The manifest names the staging folder even of a set that only deletes.
    if (!MakeFolder(why))
        return Refused(Status::Failed);
    // An earlier stage of the file gives way to the delete: its bytes are given back and, if it
    // was a put, its staged file is removed, so the staging folder holds only files the set puts.
    if (earlier >= 0) {
        const Change before = m_Changes.takeAt(earlier);
        m_nBytes -= before.size;
        if (!before.remove && CSafeFolder(m_strBaseDir, m_strFolder).Remove(StagedName(*entry)) == CSafeFolder::Failed)
            return Refused(FailWith(why, Status::Failed, QStringLiteral("cannot drop the staged %1").arg(Name(*entry))));
    }
    m_Changes.append({*entry, true, 0});
    return Status::Ok;
}

void CApplyStaging::Refuse()
{
    m_bRefused = true;
}

// Resetting the QTemporaryDir removes the staging folder and its files, unless Abandon turned
// auto-removal off. The refusal is cleared so the next set starts fresh.
void CApplyStaging::Drop()
{
    m_pFolder.reset();
    m_strFolder.clear();
    m_Changes.clear();
    m_nBytes = 0;
    m_bRefused = false;
}

// Used once a manifest names the folder, or when the hook stops a commit, so that Carry or Recover
// finds the files later.
void CApplyStaging::Abandon()
{
    if (m_pFolder)
        m_pFolder->setAutoRemove(false);
    Drop();
}

CApplyStaging::Status CApplyStaging::Commit(QList<Change>* changes, QString* why)
{
    // A refused set is dropped too, so the connection can stage a new one.
    if (m_bRefused) {
        Drop();
        return FailWith(why, Status::Incomplete, QStringLiteral("a file of the set was refused"));
    }
    // Nothing is staged: no manifest is written, and changes is left as it was.
    if (m_Changes.isEmpty()) {
        Drop();
        return Status::Ok;
    }
    const QString base = m_strBaseDir;
    // A decided set left by an interrupted commit is finished first, so there is never a second
    // manifest and its files are in force before this set's.
    if (ManifestExists(base)) {
        Manifest pending;
        if (!ReadManifest(base, pending, why)) {
            Drop();
            return Status::Failed;
        }
        const Outcome outcome = Carry(base, pending, m_Hook, why);
        if (outcome == Outcome::Stopped) {
            // As a kill would: what was staged stays on the disk.
            Abandon();
            return FailWith(why, Status::Failed, QStringLiteral("stopped"));
        }
        if (outcome == Outcome::Failed) {
            Drop();
            if (why)
                *why = QStringLiteral("an earlier set cannot be finished: ") + *why;
            return Status::Failed;
        }
    }

    // Everything the carrying out needs is made sure of before the set is decided.
    for (const Change& c : std::as_const(m_Changes)) {
        // Target folders are created and checked before the set is decided, so Carry never has a
        // folder left to make.
        if (!QDir().mkpath(base + c.entry.folder) || !CSafeFolder(base, c.entry.folder).IsOpen()) {
            // Said before the set, and c with it, is dropped.
            const QString text = QStringLiteral("cannot use the folder %1").arg(c.entry.folder);
            Drop();
            return FailWith(why, Status::Failed, text);
        }
        // m_pFolder is set here, since every stage that adds a change made the folder first.
        if (!c.remove && !CFileSync::Sync(m_pFolder->filePath(StagedName(c.entry)), why)) {
            Drop();
            return Status::Failed;
        }
    }
    // The staging folder's own entries must be durable before the manifest can name them.
    if (!CFileSync::Sync(m_pFolder->path(), why)) {
        Drop();
        return Status::Failed;
    }
    if (m_Hook && !m_Hook(Prepared, {})) {
        Abandon();
        return FailWith(why, Status::Failed, QStringLiteral("stopped"));
    }

    const Manifest manifest{m_strFolder, m_Changes};
    const QByteArray text = Encode(manifest);
    // QSaveFile writes the manifest owner-only and renames it into place only at commit, so the
    // manifest path holds either a complete manifest or none.
    QSaveFile file(ManifestPath(base));
    // QSaveFile syncs the file before it renames it into place.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text) != text.size() || !file.commit()) {
        const QString error = file.errorString();
        Drop();
        return FailWith(why, Status::Failed, QStringLiteral("cannot write the apply manifest: %1").arg(error));
    }
    // Decided: the staging folder is the manifest's now, whatever follows.
    Abandon();
    // From here on, a failure leaves a decided set, and why tells the caller that the next commit
    // or Recover finishes it.
    const auto unfinished = [why] {
        if (why)
            *why = QStringLiteral("the set was decided and is finished at the next commit or start; ") + *why;
        return Status::Failed;
    };
    // Syncing the base folder makes the manifest's rename survive a power cut before any file is
    // moved.
    if (!CFileSync::Sync(base, why))
        return unfinished();
    // A stop here returns Failed but leaves the manifest in place, as a kill would.
    if (m_Hook && !m_Hook(ManifestWritten, {}))
        return FailWith(why, Status::Failed, QStringLiteral("stopped"));
    switch (Carry(base, manifest, m_Hook, why)) {
    case Outcome::Done:
        break;
    case Outcome::Stopped:
        return FailWith(why, Status::Failed, QStringLiteral("stopped"));
    case Outcome::Failed:
        return unfinished();
    }
    // Reported only when the set is in force; the sizes are those staged.
    if (changes)
        *changes = manifest.changes;
    return Status::Ok;
}

bool CApplyStaging::Recover(const QString& baseDir, QList<Change>* finished, QString* why, const StepHook& hook)
{
    // The manifest is carried out before the cleanup below, since its staging folder also begins
    // with the prefix.
    if (ManifestExists(baseDir)) {
        Manifest manifest;
        if (!ReadManifest(baseDir, manifest, why))
            return false;
        switch (Carry(baseDir, manifest, hook, why)) {
        case Outcome::Done:
            break;
        case Outcome::Stopped:
            return Fail(why, QStringLiteral("stopped"));
        case Outcome::Failed:
            return false;
        }
        if (finished)
            *finished = manifest.changes;
    }
    // Sets that were staged and never decided, and a manifest whose writing was cut short.
    const QDir base(baseDir);
    // Hidden is needed because the names begin with a dot; NoSymLinks keeps removeRecursively from
    // following a link out of the base folder.
    const auto filter = QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    for (const QFileInfo& info : base.entryInfoList({kFolderPrefix + u'*'}, QDir::Dirs | filter))
        QDir(info.filePath()).removeRecursively();
    for (const QFileInfo& info : base.entryInfoList({QLatin1String(kManifestFile) + QStringLiteral(".*")}, QDir::Files | filter))
        QFile::remove(info.filePath());
    // Also true when no manifest was there.
    return true;
}
