/*
 * Composes a mail's header and body as CRLF-terminated text. ComposeText runs BeginHeader,
 * FormatHeader, EndHeader and FormatBody in that order. Each of these is virtual, so a subclass
 * such as CMIMEMessage can add header lines and rebuild the body between them. Recipients are kept
 * in three lists chosen by RECIPIENT_TYPE, and names and the subject pass through MimeWords so
 * that non-ASCII text is encoded.
 */
#include "mail/mailmessage.h"

#include "mail/mimewords.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// RFC 5322 date-time: English names, four-digit year, numeric zone.
QString MailDate(const QDateTime& time)
{
    // offsetFromUtc is in seconds. A zone of UTC-5:30 gives -19800 s, which is -330 minutes and is
    // written as "-0530".
    const int offsetMinutes = time.offsetFromUtc() / 60;
    const int absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // The C locale keeps day and month names in English whatever the system's language is.
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss "))
        + (offsetMinutes < 0 ? u'-' : u'+')
        + QStringLiteral("%1%2").arg(absMinutes / 60, 2, 10, QChar(u'0')).arg(absMinutes % 60, 2, 10, QChar(u'0'));
}

QString AddressList(const QList<CMailMessage::CRecipient>& recipients)
{
    QStringList entries;
    entries.reserve(recipients.size());
    for (const CMailMessage::CRecipient& r : recipients) {
        // An encoded name must stand apart from the "<".
        const QString name = MimeWords::HeaderText(r.m_sFriendlyName);
        entries.append(name == r.m_sFriendlyName ? name + u'<' + r.m_sEmailAddress + u'>'
                                                 : name + QStringLiteral(" <") + r.m_sEmailAddress + u'>');
    }
    return entries.join(u',');
}

// A unique id under the sender's domain; a domain that is not plain
// letters, digits, dots and hyphens is not copied into the header.
QString MessageId(const QString& from)
{
    static const QRegularExpression domainPattern(QStringLiteral("@([A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*)>?\\s*$"));
    const QRegularExpressionMatch match = domainPattern.match(from);
    const QString domain = match.hasMatch() ? match.captured(1) : QStringLiteral("localhost");
    return u'<' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + domain + u'>';
}

} // namespace

bool CMailMessage::AppendRecipient(const QString& address, const QString& name, RECIPIENT_TYPE kind)
{
    Recipients(kind).append(CRecipient{address, name});
    return true;
}

bool CMailMessage::AppendRecipientList(const QString& text, RECIPIENT_TYPE kind)
{
    // Each piece is taken as it stands, spaces included. An empty piece, such as the one after a
    // trailing ";", has no "<" and is added as an empty address.
    for (const QString& piece : text.split(u';')) {
        const qsizetype open = piece.indexOf(u'<');
        if (open < 0) {
            AppendRecipient(piece, QString(), kind);
            continue;
        }
        const qsizetype close = piece.indexOf(u'>');
        if (close >= 0 && close < open)
            return false;
        // A missing ">" is forgiven: the address runs to the end of the piece.
        const qsizetype end = close < 0 ? piece.size() : close;
        AppendRecipient(piece.mid(open + 1, end - open - 1), piece.left(open), kind);
    }
    return true;
}

bool CMailMessage::RecipientAt(int index, QString& address, QString& name, RECIPIENT_TYPE kind) const
{
    const QList<CRecipient>& list = Recipients(kind);
    if (index < 0 || index >= list.size())
        return false;
    address = list[index].m_sEmailAddress;
    name = list[index].m_sFriendlyName;
    return true;
}

int CMailMessage::RecipientCount(RECIPIENT_TYPE kind) const
{
    return int(Recipients(kind).size());
}

void CMailMessage::ComposeText()
{
    BeginHeader();
    FormatHeader();
    EndHeader();
    FormatBody();
}

void CMailMessage::FormatHeader()
{
    // The date is taken each time the header is composed, so composing again writes a new Date and
    // a new Message-ID.
    m_tDateTime = QDateTime::currentDateTime();
    AppendHeaderLine(QStringLiteral("From: ") + m_sFrom);
    // BCC recipients are left out of the header; they reach the server only as envelope
    // recipients.
    AppendHeaderLine(QStringLiteral("To: ") + AddressList(m_Recipients));
    // An empty "Cc:" is not a valid header field.
    if (!m_CCRecipients.isEmpty())
        AppendHeaderLine(QStringLiteral("Cc: ") + AddressList(m_CCRecipients));
    AppendHeaderLine(QStringLiteral("Date: ") + MailDate(m_tDateTime));
    m_sMessageId = MessageId(m_sFrom);
    AppendHeaderLine(QStringLiteral("Message-ID: ") + m_sMessageId);
    AppendHeaderLine(QStringLiteral("Subject: ") + MimeWords::HeaderText(FullSubject()));
    AppendHeaderLine(QStringLiteral("X-Mailer: ") + m_sMailerName);
}

QString CMailMessage::FullSubject() const
{
    // A name from an imported file may hold line breaks; they must not split the header.
    const QString site = m_sSiteName.simplified();
    // With site "Depot 3" and subject "Alarm" the result is "[Depot 3] Alarm". simplified() also
    // trims the name and joins runs of blanks.
    return site.isEmpty() ? m_sSubject : u'[' + site + QStringLiteral("] ") + m_sSubject;
}

void CMailMessage::FormatBody()
{
    EnsureLineEnd(m_sBody);
}

void CMailMessage::EndHeader()
{
    m_sHeader += kLineEnd;
}

void CMailMessage::BeginHeader()
{
    m_sHeader.clear();
}

void CMailMessage::AppendHeaderLine(const QString& text)
{
    m_sHeader += text + kLineEnd;
}

const QList<CMailMessage::CRecipient>& CMailMessage::Recipients(RECIPIENT_TYPE kind) const
{
    switch (kind) {
    case CC:
        return m_CCRecipients;
    case BCC:
        return m_BCCRecipients;
    case TO:
        break;
    }
    return m_Recipients;
}

QList<CMailMessage::CRecipient>& CMailMessage::Recipients(RECIPIENT_TYPE kind)
{
    return const_cast<QList<CRecipient>&>(std::as_const(*this).Recipients(kind));
}

void CMailMessage::EnsureLineEnd(QString& text)
{
    // Only a full CRLF counts, so text that ends in a bare "\n" gets "\r\n" added after it.
    if (!text.endsWith(kLineEnd))
        text += kLineEnd;
}
