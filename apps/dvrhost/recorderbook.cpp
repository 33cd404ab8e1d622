/*
 * Keeps the recorder book in memory and checks each entry before keeping it. Problem judges one
 * entry alone, Refusal adds the rule that no two entries share a peer name, and Add also caps the
 * count. Load feeds every listed recorder through Add, so a file obeys the same rules as the
 * operator's edits, and it refuses the whole file at the first fault. Save writes all entries
 * through QSaveFile, first moving a refused file aside when Load flagged it damaged.
 */
#include "recorderbook.h"

#include "net/knownrecorders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace {

constexpr const char* kKind = "dvrhost-recorders";
constexpr int kVersion = 1;
// The connection record's text fields hold 99 bytes and a NUL.
constexpr qsizetype kMaxTextBytes = 99;

bool HasControl(const QString& text)
{
    // Only the Other_Control category counts, such as tab, newline or escape; other invisible
    // characters pass.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString TextProblem(const QString& text, const QString& what)
{
    // Checks run in order and the first failure is the reason; a text of only spaces counts as
    // missing.
    if (text.trimmed().isEmpty())
        return QStringLiteral("The %1 is missing.").arg(what);
    // Measured in UTF-8 bytes, not characters: 50 characters of two bytes each make 100 bytes and
    // are refused.
    if (text.toUtf8().size() > kMaxTextBytes)
        return QStringLiteral("The %1 is longer than %2 bytes.").arg(what).arg(kMaxTextBytes);
    if (HasControl(text))
        return QStringLiteral("The %1 holds a control character.").arg(what);
    return {};
}

bool IsHostName(const QString& text)
{
    // Accepts dot-separated labels of 1 to 63 letters, digits and inner hyphens, with an optional
    // final dot. "cam-1.site" matches; "-cam" and "a_b" do not.
    static const QRegularExpression form(QStringLiteral(
        "\\A[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?\\z"));
    return form.match(text).hasMatch();
}

} // namespace

QString CRecorderBook::Problem(const Entry& entry)
{
    QString why = TextProblem(entry.name, QStringLiteral("name"));
    if (why.isEmpty())
        why = TextProblem(entry.address, QStringLiteral("address"));
    // An address passes if QHostAddress parses it as an IP address, or else if it has host name
    // form.
    if (why.isEmpty() && QHostAddress(entry.address).isNull() && !IsHostName(entry.address))
        why = QStringLiteral("\"%1\" is no host name or IP address.").arg(entry.address);
    // Only zero needs refusing, since a quint16 cannot exceed 65535.
    if (why.isEmpty() && entry.port == 0)
        why = QStringLiteral("The port must be a number from 1 to 65535.");
    if (why.isEmpty())
        why = TextProblem(entry.user, QStringLiteral("user id"));
    return why;
}

QString CRecorderBook::Refusal(const Entry& entry, int except) const
{
    if (QString why = Problem(entry); !why.isEmpty())
        return why;
    // Peers are compared by the name CKnownRecorders::PeerName builds from address and port, so
    // the user id plays no part. The same recorder under two users is refused.
    const QString peer = CKnownRecorders::PeerName(entry.address, entry.port);
    for (int i = 0; i < m_Entries.size(); ++i) {
        // except skips the entry being replaced, so an edit that keeps its own address does not
        // clash with itself.
        if (i != except && CKnownRecorders::PeerName(m_Entries[i].address, m_Entries[i].port) == peer)
            return QStringLiteral("%1 is already in the book as \"%2\".").arg(peer, m_Entries[i].name);
    }
    return {};
}

bool CRecorderBook::Add(const Entry& entry, QString* why)
{
    QString problem = Refusal(entry);
    // The cap is checked only when the entry itself is fine, so a bad entry reports its own fault
    // first.
    if (problem.isEmpty() && m_Entries.size() >= kMaxRecorders)
        problem = QStringLiteral("The book holds at most %1 recorders.").arg(kMaxRecorders);
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return false;
    }
    m_Entries.append(entry);
    return true;
}

bool CRecorderBook::Replace(int index, const Entry& entry, QString* why)
{
    Q_ASSERT(index >= 0 && index < m_Entries.size());
    // There is no count cap here, since replacing leaves the count unchanged.
    const QString problem = Refusal(entry, index);
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return false;
    }
    m_Entries[index] = entry;
    return true;
}

void CRecorderBook::Remove(int index)
{
    Q_ASSERT(index >= 0 && index < m_Entries.size());
    m_Entries.removeAt(index);
}

bool CRecorderBook::Load(QString* why)
{
    // Starts empty and undamaged, so a missing file yields an empty, undamaged book.
    m_Entries.clear();
    m_bDamaged = false;
    // Each refusal clears what earlier recorders already added, so the book is never half loaded.
    // It also marks the file damaged, so Save moves it aside.
    const auto refuse = [&](const QString& reason) {
        m_Entries.clear();
        m_bDamaged = true;
        if (why)
            *why = QStringLiteral("The recorder book %1 cannot be used: %2").arg(m_strPath, reason);
        return false;
    };

    QFile file(m_strPath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    if (file.size() > kMaxFileBytes)
        return refuse(QStringLiteral("it is larger than %1 KiB.").arg(kMaxFileBytes / 1024));
    // Reading one byte past the limit also catches a file that grew after its size was checked.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return refuse(QStringLiteral("it is larger than %1 KiB.").arg(kMaxFileBytes / 1024));

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("it is no JSON (%1 at byte %2).").arg(error.errorString()).arg(error.offset));
    const QJsonObject top = doc.object();
    if (!doc.isObject() || top.value(QLatin1String("kind")).toString() != QLatin1String(kKind))
        return refuse(QStringLiteral("it is no recorder book."));
    const QJsonValue version = top.value(QLatin1String("version"));
    // A number is required: version 1 or 1.0 passes, but the string "1" or the number 2 does not.
    if (!version.isDouble() || version.toDouble() != kVersion)
        return refuse(QStringLiteral("it is of another version."));
    const QJsonValue list = top.value(QLatin1String("recorders"));
    if (!list.isArray())
        return refuse(QStringLiteral("the list of recorders is missing."));
    const QJsonArray array = list.toArray();
    if (array.size() > kMaxRecorders)
        return refuse(QStringLiteral("it lists more than %1 recorders.").arg(kMaxRecorders));

    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString where = QStringLiteral("recorder %1: ").arg(i + 1);
        const QJsonObject o = array[i].toObject();
        const QJsonValue name = o.value(QLatin1String("name")), address = o.value(QLatin1String("address"));
        const QJsonValue port = o.value(QLatin1String("port")), user = o.value(QLatin1String("user"));
        // toObject on a non-object gives an empty object, whose members are all undefined, so the
        // type tests fail there as well.
        if (!array[i].isObject() || !name.isString() || !address.isString() || !port.isDouble() || !user.isString())
            return refuse(where + QStringLiteral("a member is missing or of the wrong type."));
        const double number = port.toDouble();
        // The range is checked before the int conversion. 7000.5 is refused because int(7000.5) is
        // 7000.
        if (number < 1 || number > 65535 || number != double(int(number)))
            return refuse(where + QStringLiteral("the port is no number from 1 to 65535."));
        const Entry entry{name.toString(), address.toString(), quint16(number), user.toString()};
        QString problem;
        // Going through Add applies Problem, the duplicate rule and the cap. The reason is
        // prefixed with the 1-based position, such as "recorder 3: ".
        if (!Add(entry, &problem))
            return refuse(where + problem);
    }
    return true;
}

bool CRecorderBook::Save(QString* why)
{
    QJsonArray list;
    for (const Entry& e : std::as_const(m_Entries)) {
        list.append(QJsonObject{{QStringLiteral("name"), e.name},
                                {QStringLiteral("address"), e.address},
                                {QStringLiteral("port"), int(e.port)},
                                {QStringLiteral("user"), e.user}});
    }
    const QJsonObject top{{QStringLiteral("kind"), QLatin1String(kKind)},
                          {QStringLiteral("version"), kVersion},
                          {QStringLiteral("recorders"), list}};
    const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);

    const auto fail = [&](const QString& reason) {
        if (why)
            *why = QStringLiteral("The recorder book %1 cannot be written: %2").arg(m_strPath, reason);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(m_strPath).absolutePath()))
        return fail(QStringLiteral("its folder cannot be made."));
    // m_bDamaged is cleared only after the move succeeds, so a failed move is tried again on the
    // next Save. An older .damaged copy is replaced.
    if (m_bDamaged) {
        const QString aside = m_strPath + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (QFile::exists(m_strPath) && !QFile::rename(m_strPath, aside))
            return fail(QStringLiteral("the damaged book cannot be moved aside to %1.").arg(aside));
        m_bDamaged = false;
    }
    // QSaveFile writes to a temporary file, and only commit replaces the book, so a failed write
    // leaves the old file as it was.
    QSaveFile file(m_strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    return true;
}
