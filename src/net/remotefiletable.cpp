/*
 * Maps folder and file names that arrive from the network onto a fixed table of recorder files,
 * then stores, loads and removes those files below a base folder. Resolve matches names without
 * regard to case and returns the spelling used on disk. Store and StoreAside first check content
 * by kind: fixed sizes, list records, or the database's own check of received files. They then
 * write through CSafeFolder, and Store sends databases through a hidden ".incoming-" folder before
 * CDvrDatabase adopts them. RefreshList rebuilds a list file from its folder through Resolve, and
 * RemoveIncoming clears check folders left behind at startup.
 */
#include "net/remotefiletable.h"

#include "net/failwith.h"
#include "platform/safefolder.h"
#include "store/configdatabase.h"
#include "store/userdatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using Status = CRemoteProtocol::StatusCode;
using Kind = CRemoteFileTable::Kind;

// One bit per Operation, so a row's operations field is a mask that Resolve tests with 1 << op.
constexpr int kGet = 1 << CRemoteFileTable::Get;
constexpr int kPut = 1 << CRemoteFileTable::Put;
constexpr int kDelete = 1 << CRemoteFileTable::Delete;

// One line of the table that Resolve searches; exactly one of file and pattern is set.
struct Row
{
    const char* folder;
    const char* file;     // the one spelling on disk; null for a pattern
    const char* pattern;  // for a family of files; their spelling is the pattern's, lower-case extension
    Kind kind;
    // Mask of kGet, kPut and kDelete that this row allows.
    int operations;
};

// Resolve tries the rows in order and takes the first whose folder, operation and name all match.
// For example, Delete of LOG/Log.lst matches no row, because that row allows only Get.
const Row kRows[] = {
    {"config", "config.dat", nullptr, Kind::SettingsDatabase, kGet | kPut},
    {"config", "User.dat", nullptr, Kind::UserDatabase, kGet | kPut},
    {"config", "Schedule.dat", nullptr, Kind::Schedule, kGet | kPut},
    {"Specialday", nullptr, "\\A\\d{4}-\\d{2}-\\d{2}\\.ss\\z", Kind::SpecialDay, kGet | kPut | kDelete},
    {"Specialday", "Special.lst", nullptr, Kind::SpecialDayList, kGet},
    {"LOG", nullptr, "\\A\\d{8}\\.log\\z", Kind::DayLog, kGet | kDelete},
    {"LOG", "Log.lst", nullptr, Kind::LogList, kGet},
};

// A single name: no separators of either system, no drive, no parent or
// hidden names, no control characters. ASCII only: every name of the table
// is, and a caseless match would let letters such as U+017F (long s) or
// U+212A (Kelvin sign) pass for the ASCII ones they fold to.
bool IsPlainName(const QString& name)
{
    // Starting with '.' rejects "." and hidden names; ".." anywhere rejects parent references and
    // names such as "a..b".
    if (name.isEmpty() || name.size() > CRemoteProtocol::kMaxTextField || name.startsWith(u'.') || name.contains(QLatin1String("..")))
        return false;
    // Rejects both separators, the drive colon, control characters below 0x20, and everything from
    // DEL (0x7f) up.
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

// Data must be back-to-back records of recordSize bytes with no separators, each matching form.
// Empty data passes as zero records. For example, 20 bytes of size-10 records are checked as two
// records, and 21 bytes fail the modulo test.
bool CheckRecords(QByteArrayView data, qsizetype recordSize, const QRegularExpression& form)
{
    if (data.size() % recordSize != 0)
        return false;
    for (qsizetype i = 0; i < data.size(); i += recordSize) {
        // Latin-1 turns each byte into one character, so a record of n bytes is matched as n
        // characters.
        if (!form.match(QString::fromLatin1(data.sliced(i, recordSize))).hasMatch())
            return false;
    }
    return true;
}

// Checks content for the kinds that are not databases. DayLog has no check and falls to the
// default, and the databases are checked after they are written. A message goes to why only on
// failure, through Fail, whose result becomes the return value.
bool CheckPlainFile(Kind kind, QByteArrayView data, QString* why)
{
    static const QRegularExpression dayRecord(QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}\\z"));
    static const QRegularExpression logRecord(QStringLiteral("\\A\\d{8}\\z"));
    switch (kind) {
    case Kind::Schedule:
        return data.size() == CRemoteFileTable::kScheduleSize
            || Fail(why, QStringLiteral("a schedule must be exactly %1 bytes, not %2").arg(CRemoteFileTable::kScheduleSize).arg(data.size()));
    case Kind::SpecialDay:
        return data.size() == CRemoteFileTable::kSpecialDaySize
            || Fail(why, QStringLiteral("a special-day plan must be exactly %1 bytes, not %2").arg(CRemoteFileTable::kSpecialDaySize).arg(data.size()));
    case Kind::SpecialDayList:
        // Each record is 10 bytes, the length of the "YYYY-MM-DD" stem that RefreshList writes;
        // log records are 8 bytes, "YYYYMMDD".
        return CheckRecords(data, 10, dayRecord) || Fail(why, QStringLiteral("not a list of special days"));
    case Kind::LogList:
        return CheckRecords(data, 8, logRecord) || Fail(why, QStringLiteral("not a list of log days"));
    default:
        return true;
    }
}

Status FromFolder(CSafeFolder::Result result, const CSafeFolder& folder, QString* why)
{
    // Indexes the table by the result's value, so the first result maps to Ok, the second to
    // NotFound, and the third and fourth to Failed.
    static constexpr Status kStatus[] = {Status::Ok, Status::NotFound, Status::Failed, Status::Failed};
    if (result != CSafeFolder::Ok && why)
        *why = folder.Error();
    return kStatus[result];
}

// Folders in which received databases are checked before they replace the
// old ones. Older than this, one is left by a process that ended during a
// check: no check takes that long.
const QString kIncoming = QStringLiteral(".incoming-");
// 600 seconds, that is 10 minutes.
constexpr qint64 kStaleIncomingSecs = 600;

// Removes the check folders of folder that are older than minAgeSecs; returns how many are left.
int RemoveIncomingOf(const QString& folder, qint64 minAgeSecs)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int left = 0;
    // NoSymLinks means a link that happens to be named ".incoming-*" is neither followed nor
    // removed.
    const QFileInfoList found = QDir(folder).entryInfoList({kIncoming + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : found) {
        // A folder counts as left when it is younger than minAgeSecs or cannot be removed. With 0,
        // only a folder whose time lies in the future is spared for its age.
        if (info.lastModified().toUTC().secsTo(now) < minAgeSecs || !QDir(info.filePath()).removeRecursively())
            ++left;
    }
    return left;
}

// Writes the database into a fresh check folder, runs the database's own check of received files
// on it, and only then lets CDvrDatabase adopt it at the entry's path. When any step fails, the
// file in force is not touched.
Status StoreDatabase(const QString& baseDir, const CRemoteFileTable::Entry& entry, QByteArrayView data, QString* why)
{
    const QString folder = baseDir + entry.folder;
    // Stale folders are cleared first, so only live checks and folders that could not be removed
    // count toward kMaxIncoming.
    if (RemoveIncomingOf(folder, kStaleIncomingSecs) >= CRemoteFileTable::kMaxIncoming)
        return FailWith(why, Status::Failed, QStringLiteral("too many received files are being checked in %1").arg(entry.folder));
    // Checked in a folder of its own on the same file system, then renamed into place.
    QTemporaryDir incoming(folder + u'/' + kIncoming + QStringLiteral("XXXXXX"));
    if (!incoming.isValid())
        return FailWith(why, Status::Failed, QStringLiteral("cannot create a temporary folder in %1").arg(entry.folder));
    const QString staged = incoming.filePath(entry.file);
    {
        // The inner scope closes the file before the check reads it.
        QFile file(staged);
        // NewOnly fails if the name already exists. Permissions are narrowed before any content is
        // written, and a short write or a failed flush also fails.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(data.data(), data.size()) != data.size() || !file.flush()) {
            return FailWith(why, Status::Failed, QStringLiteral("cannot write %1: %2").arg(entry.file, file.errorString()));
        }
    }
    // Only the two database kinds reach here, through Store, so anything that is not the settings
    // database is checked as the user database.
    const bool ours = entry.kind == Kind::SettingsDatabase ? CConfigDatabase::CheckReceivedFile(staged, why)
                                                           : CUserDatabase::CheckReceivedFile(staged, why);
    if (!ours)
        return Status::BadContent;
    if (!CDvrDatabase::AdoptFile(staged, CRemoteFileTable::Path(baseDir, entry), why))
        return Status::Failed;
    return Status::Ok;
}

Status SnapshotDatabase(const QString& path, QByteArray& data, QString* why)
{
    // A missing file, a file that is not regular, or a symbolic link is reported as NotFound.
    if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
        return FailWith(why, Status::NotFound, QStringLiteral("no such file"));
    // The snapshot is limited to kMaxFileSize, the most a GetFileReply can carry.
    return CDvrDatabase::SnapshotFile(path, CRemoteProtocol::kMaxFileSize, data, why) ? Status::Ok : Status::Failed;
}

} // namespace

// Both names must be plain before any row is compared.
std::optional<CRemoteFileTable::Entry> CRemoteFileTable::Resolve(const QString& folder, const QString& file, Operation op)
{
    if (!IsPlainName(folder) || !IsPlainName(file))
        return std::nullopt;
    for (const Row& row : kRows) {
        // Skips rows of another folder and rows that do not allow op.
        if (folder.compare(QLatin1String(row.folder), Qt::CaseInsensitive) != 0 || !(row.operations & (1 << op)))
            continue;
        if (row.file) {
            if (file.compare(QLatin1String(row.file), Qt::CaseInsensitive) == 0)
                return Entry{QString::fromLatin1(row.folder), QString::fromLatin1(row.file), row.kind};
            continue;
        }
        // The patterns are anchored with \A and \z, so the whole name must match.
        const QRegularExpression form(QString::fromLatin1(row.pattern), QRegularExpression::CaseInsensitiveOption);
        if (form.match(file).hasMatch()) {
            const qsizetype dot = file.lastIndexOf(u'.');
            // Keeps the stem as sent and lowercases the extension; "12345678.LOG" becomes
            // "12345678.log". The pattern guarantees a dot.
            return Entry{QString::fromLatin1(row.folder), file.left(dot) + file.mid(dot).toLower(), row.kind};
        }
    }
    return std::nullopt;
}

QString CRemoteFileTable::Path(const QString& baseDir, const Entry& entry)
{
    // Assumes baseDir ends with '/', as the header requires.
    return baseDir + entry.folder + u'/' + entry.file;
}

CRemoteProtocol::StatusCode CRemoteFileTable::Store(const QString& baseDir, const Entry& entry, QByteArrayView data, QString* why)
{
    // Size is checked before any disk work.
    if (data.size() > CRemoteProtocol::kMaxFileSize)
        return FailWith(why, Status::BadContent, QStringLiteral("the file is too large"));
    const bool database = entry.kind == SettingsDatabase || entry.kind == UserDatabase;
    if (!database && !CheckPlainFile(entry.kind, data, why))
        return Status::BadContent;
    // The folder is created here, so the first Store into an empty base works.
    if (!QDir().mkpath(baseDir + entry.folder))
        return FailWith(why, Status::Failed, QStringLiteral("cannot create the folder %1").arg(entry.folder));
    CSafeFolder folder(baseDir, entry.folder);
    if (!folder.IsOpen())
        return FailWith(why, Status::Failed, folder.Error());
    // Databases are written outside folder; it is opened only to refuse a folder that CSafeFolder
    // will not open.
    if (database)
        return StoreDatabase(baseDir, entry, data, why);
    return FromFolder(folder.Write(entry.file, data), folder, why);
}

CRemoteProtocol::StatusCode CRemoteFileTable::StoreAside(const QString& baseDir, const QString& folder, const QString& name,
                                                         const Entry& entry, QByteArrayView data, QString* why)
{
    // Same content checks as Store. The folder is not created here, so it must already exist.
    if (data.size() > CRemoteProtocol::kMaxFileSize)
        return FailWith(why, Status::BadContent, QStringLiteral("the file is too large"));
    const bool database = entry.kind == SettingsDatabase || entry.kind == UserDatabase;
    if (!database && !CheckPlainFile(entry.kind, data, why))
        return Status::BadContent;
    CSafeFolder aside(baseDir, folder);
    if (!aside.IsOpen())
        return FailWith(why, Status::Failed, aside.Error());
    // Any result other than Ok, even one FromFolder would map to NotFound, is reported as Failed.
    if (aside.Write(name, data) != CSafeFolder::Ok)
        return FailWith(why, Status::Failed, aside.Error());
    if (!database)
        return Status::Ok;
    const QString path = baseDir + folder + u'/' + name;
    // For a database, narrows its permissions and runs its check. A failure at either step removes
    // the written file, so nothing that failed is left aside.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        aside.Remove(name);
        return FailWith(why, Status::Failed, QStringLiteral("cannot make %1 its owner's only").arg(entry.file));
    }
    const bool ours = entry.kind == Kind::SettingsDatabase ? CConfigDatabase::CheckReceivedFile(path, why)
                                                           : CUserDatabase::CheckReceivedFile(path, why);
    if (!ours) {
        aside.Remove(name);
        return Status::BadContent;
    }
    return Status::Ok;
}

CRemoteProtocol::StatusCode CRemoteFileTable::Load(const QString& baseDir, const Entry& entry, QByteArray& data, QString* why)
{
    CSafeFolder folder(baseDir, entry.folder);
    // A folder that cannot be opened reads as NotFound, not Failed.
    if (!folder.IsOpen())
        return FailWith(why, Status::NotFound, folder.Error());
    // Databases are read as a snapshot by path instead of through folder.
    if (entry.kind == SettingsDatabase || entry.kind == UserDatabase)
        return SnapshotDatabase(Path(baseDir, entry), data, why);
    return FromFolder(folder.Read(entry.file, CRemoteProtocol::kMaxFileSize, data), folder, why);
}

CRemoteProtocol::StatusCode CRemoteFileTable::Remove(const QString& baseDir, const Entry& entry, QString* why)
{
    CSafeFolder folder(baseDir, entry.folder);
    if (!folder.IsOpen())
        return FailWith(why, Status::NotFound, folder.Error());
    // FromFolder turns the folder's result into a status, so a missing file gives the second
    // status, NotFound.
    return FromFolder(folder.Remove(entry.file), folder, why);
}

bool CRemoteFileTable::RefreshList(const QString& baseDir, Kind list)
{
    // Only SpecialDayList and LogList can be refreshed; any other kind returns false.
    const bool days = list == SpecialDayList;
    if (!days && list != LogList)
        return false;
    const QString folder = baseDir + QLatin1String(days ? "Specialday" : "LOG");
    const Kind member = days ? SpecialDay : DayLog;
    if (!QDir().mkpath(folder))
        return false;
    CSafeFolder safe(baseDir, QLatin1String(days ? "Specialday" : "LOG"));
    QByteArray content;
    const QStringList names = safe.Files();
    // Each name that counts adds its stem with no separator. "12345678.log" adds 8 bytes, which is
    // the record layout CheckPlainFile expects for Log.lst.
    for (const QString& name : names) {
        // Get is allowed on both pattern rows. The list file itself resolves as the list kind and
        // is dropped by the kind test.
        const auto entry = Resolve(QLatin1String(days ? "Specialday" : "LOG"), name, Get);
        // Only names in their one spelling: another spelling is not the file the list would name.
        if (entry && entry->kind == member && entry->file == name)
            content += name.left(name.lastIndexOf(u'.')).toLatin1();
    }
    // Writes the list even when it is empty, which gives a file of zero bytes.
    return safe.Write(QLatin1String(days ? "Special.lst" : "Log.lst"), content) == CSafeFolder::Ok;
}

// A minimum age of 0 removes every check folder, since none can be in use this early.
void CRemoteFileTable::RemoveIncoming(const QString& baseDir)
{
    // The databases' folder is the only one where received files are checked.
    RemoveIncomingOf(baseDir + QStringLiteral("config"), 0);
}
