/*
 * Checks CMailMessage in three areas. It tests how a ';'-separated recipient text is split into
 * address and name pairs for each recipient kind, and how RecipientAt treats indexes out of range.
 * It also tests what header ComposeText builds from the sender, recipients, subject, site name and
 * the current time. Each case builds a fresh message, fills its public fields and calls
 * ComposeText, then splits m_sHeader on CRLF and checks lines by position, so the order of the
 * header lines matters here. The Date test changes the process's TZ through ScopedTimeZone, which
 * puts the old value back when each case ends.
 */
#include "mail/mailmessage.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using Recipients = QList<std::pair<QString, QString>>;  // address, name

// Collects every recipient of one kind by calling RecipientAt with rising indexes until it returns
// false. The pairs come out in the order the message keeps them, address first. Both buffers are
// reused across calls, so each successful call must fill address and name alike.
Recipients All(const CMailMessage& mail, CMailMessage::RECIPIENT_TYPE kind)
{
    Recipients out;
    QString address;
    QString name;
    for (int i = 0; mail.RecipientAt(i, address, name, kind); ++i)
        out.append({address, name});
    return out;
}

TEST(MailMessageTest, RecipientListRule)
{
    struct Case {
        const char* text;
        bool ok;
        Recipients expected;
    } cases[] = {
        {"a@x.org;b@y.org", true, {{"a@x.org", ""}, {"b@y.org", ""}}},
        {"Ann <a@x.org>", true, {{"a@x.org", "Ann "}}},
        {"<a@x.org>", true, {{"a@x.org", ""}}},
        // Only ";" separates; a "," belongs to the address.
        {"a@x.org,b@y.org", true, {{"a@x.org,b@y.org", ""}}},
        // A trailing ";" leaves an empty piece, which is added too.
        {"a@x.org;", true, {{"a@x.org", ""}, {"", ""}}},
        // Bare pieces are taken as they stand.
        {"a@x.org; b@y.org", true, {{"a@x.org", ""}, {" b@y.org", ""}}},
        {"Ann <a@x.org>;Bob <b@y.org>", true, {{"a@x.org", "Ann "}, {"b@y.org", "Bob "}}},
        // Without ">" the address runs to the end of the piece.
        {"Ann <a@x.org", true, {{"a@x.org", "Ann "}}},
        // Text after ">" is dropped.
        {"Ann <a@x.org> (home)", true, {{"a@x.org", "Ann "}}},
        // ">" before "<" stops the list; what came before stays.
        {"a@x.org;Bad >b@y.org<;c@z.org", false, {{"a@x.org", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMailMessage mail;
        EXPECT_EQ(mail.AppendRecipientList(QString::fromUtf8(c.text), CMailMessage::TO), c.ok);
        EXPECT_EQ(All(mail, CMailMessage::TO), c.expected);
        // The CC count staying 0 shows that the kind argument decides where the entries go.
        EXPECT_EQ(mail.RecipientCount(CMailMessage::CC), 0);
    }
}

// Recipients of different kinds are kept apart. Index -1 and index 2, one past the two CC entries,
// both fail and leave the output buffers as they were.
TEST(MailMessageTest, RecipientKindsAndRange)
{
    CMailMessage mail;
    ASSERT_TRUE(mail.AppendRecipientList(QStringLiteral("c1@x.org;c2@x.org"), CMailMessage::CC));
    ASSERT_TRUE(mail.AppendRecipient(QStringLiteral("b@x.org"), QStringLiteral("B"), CMailMessage::BCC));
    EXPECT_EQ(mail.RecipientCount(CMailMessage::TO), 0);
    EXPECT_EQ(mail.RecipientCount(CMailMessage::CC), 2);
    EXPECT_EQ(All(mail, CMailMessage::BCC), (Recipients{{"b@x.org", "B"}}));

    // Both buffers start with a marker so any write on failure would show.
    QString address = QStringLiteral("untouched");
    QString name = QStringLiteral("untouched");
    for (int index : {-1, 2}) {
        EXPECT_FALSE(mail.RecipientAt(index, address, name, CMailMessage::CC));
        EXPECT_EQ(address, QStringLiteral("untouched"));
        EXPECT_EQ(name, QStringLiteral("untouched"));
    }
}

// Composes a plain mail and checks its header line by line. To recipients are written as
// '<address>' joined by ',' with no blank. The header ends in CRLF CRLF, so splitting on CRLF
// gives six text lines plus two empty strings, 8 in all.
TEST(MailMessageTest, HeaderLines)
{
    CMailMessage mail;
    mail.m_sFrom = QStringLiteral("dvr@example.org");
    mail.m_sSubject = QStringLiteral("Video loss");
    mail.AppendRecipientList(QStringLiteral("a@x.org;b@x.org"), CMailMessage::TO);
    mail.m_sBody = QStringLiteral("Camera 2");
    mail.ComposeText();

    QStringList lines = mail.m_sHeader.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("From: dvr@example.org"));
    EXPECT_EQ(lines[1], QStringLiteral("To: <a@x.org>,<b@x.org>"));
    // No copy recipients, no "Cc:" line.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Date: ")));
    // The id is 36 hex digits and dashes, then '@' and the domain taken from the sender.
    const QRegularExpression id(QStringLiteral("^Message-ID: <[0-9a-f-]{36}@example\\.org>$"));
    EXPECT_TRUE(id.match(lines[3]).hasMatch()) << lines[3].toStdString();
    // mid(12) skips the 12 characters of 'Message-ID: ', so m_sMessageId holds the bracketed id
    // itself.
    EXPECT_EQ(lines[3].mid(12), mail.m_sMessageId);
    EXPECT_EQ(lines[4], QStringLiteral("Subject: Video loss"));
    EXPECT_EQ(lines[5], QStringLiteral("X-Mailer: Tessel Mail"));
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QString());
    // ComposeText also ends the body with CRLF.
    EXPECT_EQ(mail.m_sBody, QStringLiteral("Camera 2\r\n"));

    // Composing again starts the header afresh, under a new id.
    const QString firstId = mail.m_sMessageId;
    mail.ComposeText();
    EXPECT_EQ(mail.m_sHeader.split(QStringLiteral("\r\n")).size(), 8);
    EXPECT_NE(mail.m_sMessageId, firstId);
    // A body that already ends in CRLF gets no second one, so composing twice gives the same body.
    EXPECT_EQ(mail.m_sBody, QStringLiteral("Camera 2\r\n"));
}

// The part after '@' of a plain sender, or of one written as 'DVR <...>', becomes the domain of
// the id. An empty sender, one with '>' after '@', or one with text after the address falls back
// to 'localhost'. A site name that is not all blanks goes in brackets before the subject; a
// blanks-only one adds nothing.
TEST(MailMessageTest, MessageIdDomainAndSiteInSubject)
{
    struct Case {
        const char* from;
        const char* site;
        const char* domain;
        const char* subject;
    } cases[] = {
        {"dvr@example.org", "Gate 3", "example.org", "Subject: [Gate 3] Video loss"},
        {"DVR <dvr@shop.example.net>", "  ", "shop.example.net", "Subject: Video loss"},
        // A sender without a plain domain gets none of its text in the id.
        {"", "", "localhost", "Subject: Video loss"},
        {"dvr@bad>domain", "", "localhost", "Subject: Video loss"},
        {"dvr@x.org (home)", "", "localhost", "Subject: Video loss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        CMailMessage mail;
        mail.m_sFrom = QString::fromUtf8(c.from);
        mail.m_sSiteName = QString::fromUtf8(c.site);
        mail.m_sSubject = QStringLiteral("Video loss");
        mail.AppendRecipient(QStringLiteral("a@x.org"));
        mail.ComposeText();
        EXPECT_TRUE(mail.m_sMessageId.endsWith(u'@' + QString::fromUtf8(c.domain) + u'>')) << mail.m_sMessageId.toStdString();
        EXPECT_TRUE(mail.m_sHeader.contains(QStringLiteral("\r\n") + QString::fromUtf8(c.subject) + QStringLiteral("\r\n")));
    }
}

// CC recipients appear in a 'Cc:' line laid out like 'To:', names included. BCC entries leave no
// trace in the header, neither address nor name.
TEST(MailMessageTest, CopyRecipientsAllListedAndBlindOnesNowhere)
{
    CMailMessage mail;
    mail.AppendRecipient(QStringLiteral("a@x.org"));
    mail.AppendRecipientList(QStringLiteral("Carl <c1@x.org>;c2@x.org;c3@x.org"), CMailMessage::CC);
    mail.AppendRecipient(QStringLiteral("secret@x.org"), QStringLiteral("Secret"), CMailMessage::BCC);
    mail.ComposeText();
    EXPECT_TRUE(mail.m_sHeader.contains(QStringLiteral("\r\nCc: Carl <c1@x.org>,<c2@x.org>,<c3@x.org>\r\n")));
    EXPECT_FALSE(mail.m_sHeader.contains(QStringLiteral("secret")));
    EXPECT_FALSE(mail.m_sHeader.contains(QStringLiteral("Secret")));
}

// Sets TZ for the object's lifetime and calls tzset so the C library rereads it. The destructor
// puts back the earlier value, or removes TZ when there was none; an empty earlier value is
// treated as none.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

// In each fixed-offset zone the Date line must match the RFC 2822 form with a four-digit year and
// a numeric offset. POSIX TZ signs run the other way, so 'XST-05:30' is five and a half hours east
// and gives '+0530'. The parsed date must fall within a second of the compose call on either side,
// and must agree to the second with m_tDateTime.
TEST(MailMessageTest, DateLineWithFourDigitYearAndNumericZone)
{
    // POSIX zones without daylight saving, so the offset is fixed.
    struct Case {
        const char* tz;
        const char* offset;
    } cases[] = {{"UTC0", "+0000"}, {"XST-05:30", "+0530"}, {"YST+03:30", "-0330"}, {"ZST-14", "+1400"}};
    const QRegularExpression date(QStringLiteral(
        "^Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "\\d{4} \\d\\d:\\d\\d:\\d\\d ([+-]\\d{4})$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedTimeZone zone(c.tz);
        CMailMessage mail;
        mail.AppendRecipient(QStringLiteral("a@x.org"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        mail.ComposeText();
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        // The Date line is third, since To comes before it and no Cc line is written. value(2)
        // gives an empty string rather than failing if the header is shorter.
        const QString line = mail.m_sHeader.split(QStringLiteral("\r\n")).value(2);
        const QRegularExpressionMatch match = date.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(match.captured(3), QString::fromLatin1(c.offset));
        // mid(6) drops 'Date: '.
        const QDateTime parsed = QDateTime::fromString(line.mid(6), Qt::RFC2822Date);
        ASSERT_TRUE(parsed.isValid()) << line.toStdString();
        EXPECT_GE(parsed, before);
        EXPECT_LE(parsed, after);
        EXPECT_EQ(parsed.toSecsSinceEpoch(), mail.m_tDateTime.toSecsSinceEpoch());
    }
}

} // namespace
