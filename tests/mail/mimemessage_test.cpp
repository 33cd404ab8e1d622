#include "mail/appoctetstream.h"
#include "mail/base64.h"
#include "mail/mimemessage.h"
#include "mail/textplain.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kBoundary = QStringLiteral("Tessel_MAIL_PaRt_BoUnDaRy_05151998");

TEST(Base64Test, EncodesAndDecodes)
{
    struct Case {
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {QByteArray("\x00\xff\xfe\x3e\x3f", 5), "AP/+Pj8="},
    };
    const CBase64 base64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64.EncodeBytes(c.bytes), QString::fromLatin1(c.text));
        QByteArray decoded("stale");
        EXPECT_EQ(base64.DecodeText(QString::fromLatin1(c.text), decoded), c.bytes.size());
        EXPECT_EQ(decoded, c.bytes);
    }
}

TEST(Base64Test, DecodingSkipsPaddingAndStopsAtOtherCharacters)
{
    struct Case {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"Zm9v YmFy", "foo"},
        {"Zm9v\r\nYmFy", "foo"},
        {"Zm9vYmFy!", "foobar"},
        {"Zm8", "fo"},
        {"Zm8=Zm8=", QByteArray::fromBase64("Zm8Zm8")},
        {"*Zm9v", ""},
    };
    const CBase64 base64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray decoded;
        EXPECT_EQ(base64.DecodeText(QString::fromLatin1(c.text), decoded), c.bytes.size());
        EXPECT_EQ(decoded, c.bytes);
    }
}

TEST(TextPlainTest, WrapsAtBlanks)
{
    struct Case {
        const char* name;
        const char* text;
        const char* wrapped;
    } cases[] = {
        {"short", "short", "short"},
        {"exactly the width", "aaaa bbbbb", "aaaa bbbbb"},
        {"one over", "aaaa bbbbbb", "aaaa\r\nbbbbbb"},
        {"several lines", "aaaa bbbb cccc dddd ee", "aaaa bbbb\r\ncccc dddd\r\nee"},
        {"blanks at the break dropped", "aaaa    bbbb cccc", "aaaa\r\nbbbb cccc"},
        {"word longer than the width stays whole", "abcdefghijklmnop qr", "abcdefghijklmnop\r\nqr"},
        {"unbreakable", "abcdefghijklmnop", "abcdefghijklmnop"},
        {"indent kept", "   abcdefghijkl mn", "   abcdefghijkl\r\nmn"},
        {"trailing blanks dropped", "aaaa bbbb            ", "aaaa bbbb"},
        {"own line breaks kept", "aaaa\r\nbbbb cccc dddd", "aaaa\r\nbbbb cccc\r\ndddd"},
        {"empty lines kept", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {"bare line ends become CRLF", "aaaa\nbbbb\rcccc", "aaaa\r\nbbbb\r\ncccc"},
        {"count restarts on each line", "aaaa bbbb\r\ncccc dddd", "aaaa bbbb\r\ncccc dddd"},
    };
    const CTextPlain agent(0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(agent.WrapText(QString::fromLatin1(c.text)), QString::fromLatin1(c.wrapped));
    }
}

TEST(TextPlainTest, WrappedParagraphKeepsEveryWordWithinTheWidth)
{
    QStringList words;
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i)
        words.append(QString(random.bounded(1, 15), QChar(u'a' + i % 26)));
    const QString text = words.join(u' ');
    const CTextPlain agent(0, 76);
    const QStringList lines = agent.WrapText(text).split(QStringLiteral("\r\n"));
    EXPECT_GT(lines.size(), 20);
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), 76) << line.toStdString();
        EXPECT_FALSE(line.startsWith(u' ') || line.endsWith(u' ')) << line.toStdString();
    }
    EXPECT_EQ(lines.join(u' '), text);
}

TEST(MimeMessageTest, HeaderAddsMimeLines)
{
    CMIMEMessage mail;
    mail.m_sFrom = QStringLiteral("dvr@example.org");
    mail.AppendRecipient(QStringLiteral("a@x.org"));
    mail.ComposeText();
    const QStringList lines = mail.m_sHeader.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[5], QStringLiteral("X-Mailer: Tessel Mail"));
    EXPECT_EQ(lines[6], QStringLiteral("MIME-Version: 1.0"));
    EXPECT_EQ(lines[7], QStringLiteral("Content-Type: multipart/mixed; boundary=") + kBoundary);
    EXPECT_EQ(lines[8], QString());
}

TEST(MimeMessageTest, BodyLayout)
{
    const QString preamble = QStringLiteral("This is a multi-part message in MIME format.\r\n\r\n");
    const QString textHeader = QStringLiteral("Content-Type: text/plain\r\nContent-Transfer-Encoding: 7Bit\r\n\r\n");
    struct Case {
        const char* name;
        QString body;
        QString expected;
    } cases[] = {
        {"text", "Hello", preamble + "--" + kBoundary + "\r\n" + textHeader + "Hello\r\n--" + kBoundary + "--\r\n"},
        {"text ending in a line break",
         "Hello\r\n", preamble + "--" + kBoundary + "\r\n" + textHeader + "Hello\r\n--" + kBoundary + "--\r\n"},
        {"no text", "", preamble + "--" + kBoundary + "--\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMIMEMessage mail;
        mail.AppendRecipient(QStringLiteral("a@x.org"));
        mail.m_sBody = c.body;
        mail.ComposeText();
        EXPECT_EQ(mail.m_sBody, c.expected);
    }
}

TEST(MimeMessageTest, LongBodyLinesAreWrapped)
{
    CMIMEMessage mail;
    mail.AppendRecipient(QStringLiteral("a@x.org"));
    mail.m_sBody = QStringLiteral("word ").repeated(40).trimmed();
    mail.ComposeText();
    const QString wrappedLine = QStringLiteral("word ").repeated(15).trimmed();
    EXPECT_TRUE(mail.m_sBody.contains(QStringLiteral("\r\n\r\n") + wrappedLine + QStringLiteral("\r\n") + wrappedLine
                                      + QStringLiteral("\r\n")));
}

TEST(MimeMessageTest, PartsOrderAndTrimming)
{
    CMIMEMessage mail;
    EXPECT_TRUE(mail.AppendMimePart(QStringLiteral("/tmp/a.bin"), CMIMEMessage::APPLICATION_OCTETSTREAM));
    EXPECT_TRUE(mail.AppendMimePart(QStringLiteral("  first text \r\n"), CMIMEMessage::TEXT_PLAIN));
    EXPECT_TRUE(mail.AppendMimePart(QStringLiteral("/tmp/b.bin"), CMIMEMessage::APPLICATION_OCTETSTREAM));
    EXPECT_TRUE(mail.AppendMimePart(QStringLiteral("second text"), CMIMEMessage::TEXT_PLAIN,
                                    QStringLiteral("; charset=us-ascii")));
    QStringList contents;
    for (const CMIMEMessage::CMIMEPart& part : mail.MimeParts())
        contents.append(part.m_sContent);
    EXPECT_EQ(contents, (QStringList{"second text", "first text", "/tmp/a.bin", "/tmp/b.bin"}));

    // Composing puts the body's text at the very head.
    mail.m_sBody = QStringLiteral("body text");
    mail.AppendRecipient(QStringLiteral("a@x.org"));
    mail.ComposeText();
    const qsizetype body = mail.m_sBody.indexOf(QStringLiteral("body text"));
    const qsizetype second = mail.m_sBody.indexOf(QStringLiteral("second text"));
    EXPECT_GE(body, 0);
    EXPECT_LT(body, second);
    EXPECT_TRUE(mail.m_sBody.contains(QStringLiteral("Content-Type: text/plain; charset=us-ascii\r\n")));
}

class AttachmentTest : public ::testing::Test
{
protected:
    QString WriteFile(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    static QByteArray RandomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator random(size);
        for (char& b : bytes)
            b = char(random.bounded(256));
        return bytes;
    }

    QTemporaryDir m_dir;
};

TEST_F(AttachmentTest, Base64InLinesOf54Bytes)
{
    const CBase64 base64;
    for (int size : {0, 1, 53, 54, 55, 108, 1000}) {
        SCOPED_TRACE(size);
        const QByteArray data = RandomBytes(size);
        const QString path = WriteFile(QStringLiteral("clip %1.bin").arg(size), data);
        CMIMEMessage mail;
        mail.AppendRecipient(QStringLiteral("a@x.org"));
        mail.m_sBody = QStringLiteral("See attachment.");
        mail.AppendMimePart(path, CMIMEMessage::APPLICATION_OCTETSTREAM, QString(), CMIMEMessage::BASE64, true);
        mail.ComposeText();

        const QString header = QStringLiteral("--%1\r\n"
                                              "Content-Type: application/octet-stream; file=clip %2.bin\r\n"
                                              "Content-Transfer-Encoding: base64\r\n"
                                              "Content-Disposition: attachment; filename=clip %2.bin\r\n\r\n")
                                   .arg(kBoundary)
                                   .arg(size);
        const qsizetype start = mail.m_sBody.indexOf(header);
        ASSERT_GE(start, 0) << mail.m_sBody.toStdString();
        const qsizetype end = mail.m_sBody.indexOf(QStringLiteral("--%1--\r\n").arg(kBoundary));
        ASSERT_GT(end, start);
        EXPECT_TRUE(mail.m_sBody.endsWith(QStringLiteral("--%1--\r\n").arg(kBoundary)));

        const QString encoded = mail.m_sBody.mid(start + header.size(), end - start - header.size());
        // One line per 54 bytes, then an empty line.
        EXPECT_TRUE(encoded.endsWith(QStringLiteral("\r\n\r\n")) || (size == 0 && encoded == QStringLiteral("\r\n")));
        QStringList lines = encoded.split(QStringLiteral("\r\n"));
        lines.removeLast();
        lines.removeLast();
        EXPECT_EQ(lines.size(), (size + 53) / 54);
        QByteArray decoded;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i + 1 < lines.size()) {
                EXPECT_EQ(lines[i].size(), 72);
            }
            QByteArray block;
            base64.DecodeText(lines[i], block);
            decoded += block;
        }
        EXPECT_EQ(decoded, data);
    }
}

TEST_F(AttachmentTest, PartHeaderWithoutPathFlag)
{
    const QString path = WriteFile(QStringLiteral("snap.jpg"), "abc");
    CAppOctetStream agent(CMIMEMessage::APPLICATION_OCTETSTREAM);
    QString body;
    ASSERT_TRUE(agent.WritePart(path, QStringLiteral("; ignored"), CMIMEMessage::BASE64, false, body));
    EXPECT_EQ(body, QStringLiteral("Content-Type: application/octet-stream\r\n"
                                   "Content-Transfer-Encoding: base64\r\n"
                                   "Content-Disposition: attachment; filename=snap.jpg\r\n\r\n"
                                   "YWJj\r\n\r\n"));
}

TEST_F(AttachmentTest, UnreadableFileAddsNothing)
{
    struct Case {
        const char* name;
        QString path;
        bool exists;
    } cases[] = {
        {"missing", m_dir.filePath(QStringLiteral("missing.bin")), false},
        {"folder", m_dir.path(), true},
        // A line break in the name would end up in the part's header lines.
        {"line break in the name", WriteFile(QStringLiteral("a\r\nX-Injected: yes"), "x"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(QFileInfo::exists(c.path), c.exists);
        CMIMEMessage mail;
        mail.AppendRecipient(QStringLiteral("a@x.org"));
        mail.m_sBody = QStringLiteral("text");
        mail.AppendMimePart(c.path, CMIMEMessage::APPLICATION_OCTETSTREAM, QString(), CMIMEMessage::BASE64, true);
        mail.ComposeText();
        EXPECT_FALSE(mail.m_sBody.contains(QStringLiteral("application/octet-stream")));
        EXPECT_FALSE(mail.m_sBody.contains(QStringLiteral("X-Injected")));
        EXPECT_TRUE(mail.m_sBody.endsWith(QStringLiteral("\r\n--%1\r\n--%1--\r\n").arg(kBoundary)));
    }
}

} // namespace
