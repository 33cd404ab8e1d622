/*
 * Checks the MIME side of the mail code. It covers CBase64 encoding and decoding, CTextPlain line
 * wrapping and part writing, and the multipart header and body that CMIMEMessage::ComposeText
 * builds. It also covers the order parts are kept in, attachment parts read from files, and
 * MimeWords' encoding of non-ASCII header text and file names. Attachment tests write real files
 * into a per-test QTemporaryDir through AttachmentTest, so file names and contents are set by the
 * test. Body checks compare exact strings built around kBoundary, so any change to separator
 * lines, part headers or CRLF placement shows up here.
 */
#include "mail/appoctetstream.h"
#include "mail/base64.h"
#include "mail/mimemessage.h"
#include "mail/mimewords.h"
#include "mail/textplain.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The boundary every composed multipart mail uses: after '--' before each part, and with a
// trailing '--' on the closing line.
const QString kBoundary = QStringLiteral("Tessel_MAIL_PaRt_BoUnDaRy_05151998");

// Covers every padding length. One, two and three bytes give two '=', one '=' and none. The binary
// case has bytes 0x00 and 0xff and an output holding both '+' and '/'.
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
        // decoded starts out non-empty to show that DecodeText replaces its output rather than
        // appending. Its return value is the decoded byte count.
        QByteArray decoded("stale");
        EXPECT_EQ(base64.DecodeText(QString::fromLatin1(c.text), decoded), c.bytes.size());
        EXPECT_EQ(decoded, c.bytes);
    }
}

// DecodeText skips '=' but stops at any other character outside the alphabet, blanks and line ends
// included, and keeps what it had. So 'Zm9v YmFy' yields only the first group. An unpadded 'Zm8'
// still gives two bytes, and with '=' skipped, 'Zm8=Zm8=' decodes as if it were 'Zm8Zm8'.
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

// WrapText fills each line greedily up to the width and breaks at a run of blanks, dropping the
// blanks at the break and at the end. A word longer than the width stays whole on its own line,
// and a leading indent is kept. Existing line breaks stay, bare CR and LF become CRLF, and the
// count starts again on each line.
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
    // The second argument, 10, is the width that every expected result below is measured against.
    const CTextPlain agent(0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(agent.WrapText(QString::fromLatin1(c.text)), QString::fromLatin1(c.wrapped));
    }
}

// Runs over 400 words of 1 to 14 letters with a fixed seed, so each run repeats. Every line of the
// result must fit in 76 and have no blank at either end. Joining the lines with single blanks must
// give back the input, which shows that no word was split or lost.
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

// A MIME mail's header has the six plain header lines, then MIME-Version and a multipart/mixed
// Content-Type naming kBoundary, then the blank end. The final CRLF CRLF adds two empty strings,
// so the split gives 10.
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

// The composed body is a preamble, then each part opened by '--' and the boundary, then the
// closing '--boundary--' line. The body text becomes a 7Bit text/plain part that ends in exactly
// one CRLF, whether or not it had one. An empty body adds no part at all.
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

// Forty words of 'word' are wrapped into lines of 15 words. Each such line is 74 characters; a
// 16th word would make it 79. The check finds the first two wrapped lines right after the part
// header's blank line, and the last 10 words follow on a third line.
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

// AppendMimePart puts each text part at the head of the list, so the later one comes first. It
// also strips blanks and line ends around a text part's content. Other parts keep the order they
// were added in. When composing, the body's own text comes before every part, and an extra
// parameter string is appended to that part's Content-Type.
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

// Fixture that gives each test its own temporary directory, removed together with the fixture.
class AttachmentTest : public ::testing::Test
{
protected:
    // Writes data to a file in that directory and returns its path. A failed open counts as a test
    // failure, but the path is returned anyway.
    QString WriteFile(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Seeds the generator with the size, so each size gets the same bytes on every run.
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

// Decodes the encoded words of a header value (B encoding of UTF-8 only, as written here).
QString DecodeWords(const QString& value)
{
    QByteArray utf8;
    // Encoded words are joined by CRLF and a blank, which is header folding. Each word must be at
    // most 75 characters, begin with '=?UTF-8?B?' and end with '?='. mid(10, size - 12) removes
    // the 10-character prefix and the 2-character suffix to leave the base64 text.
    for (QString word : value.split(QStringLiteral("\r\n "))) {
        EXPECT_LE(word.size(), 75) << word.toStdString();
        EXPECT_TRUE(word.startsWith(QStringLiteral("=?UTF-8?B?")) && word.endsWith(QStringLiteral("?=")))
            << word.toStdString();
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12).toLatin1());
        // Each word holds whole characters.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);
        utf8 += bytes;
    }
    return QString::fromUtf8(utf8);
}

// HeaderText must turn non-ASCII text into pure ASCII that decodes back exactly. The cases are
// Korean, Japanese long enough to need several words, German umlauts, and emoji repeated so that a
// four-byte character falls near the limit of a word.
TEST(MimeWordsTest, HeaderTextOutsideAsciiIsEncoded)
{
    const QString cases[] = {
        QStringLiteral("DVR 테스트 메일"),
        QStringLiteral("録画機のテストメールです。センサー警報、映像消失、ログイン、ハードディスク障害"),
        QStringLiteral("Grüße aus der Halle"),
        QStringLiteral("😀 emoji across a word boundary ").repeated(4),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString encoded = MimeWords::HeaderText(text);
        EXPECT_TRUE(MimeWords::IsPlainAscii(encoded));
        EXPECT_EQ(DecodeWords(encoded), text);
    }
    // Plain ASCII stays as it is.
    EXPECT_EQ(MimeWords::HeaderText(QStringLiteral("Sensor alarm")), QStringLiteral("Sensor alarm"));
}

// In a composed header the subject appears as HeaderText renders it. A non-ASCII recipient name is
// encoded with its trailing blank and followed by a blank of its own before '<'. The whole header
// must end up as ASCII.
TEST(MimeWordsTest, NonAsciiSubjectAndNamesInTheHeader)
{
    CMailMessage mail;
    mail.m_sFrom = QStringLiteral("dvr@example.org");
    mail.m_sSubject = QStringLiteral("DVR 테스트 메일");
    ASSERT_TRUE(mail.AppendRecipientList(QStringLiteral("山田 <yamada@example.jp>;Ann <ann@example.org>")));
    mail.ComposeText();
    const QString subject = MimeWords::HeaderText(mail.m_sSubject);
    EXPECT_TRUE(mail.m_sHeader.contains(QStringLiteral("\r\nSubject: ") + subject + QStringLiteral("\r\n")));
    // The encoded name stands apart from its "<"; a plain name keeps the layout it had.
    EXPECT_TRUE(mail.m_sHeader.contains(QStringLiteral("To: ") + MimeWords::HeaderText(QStringLiteral("山田 "))
                                        + QStringLiteral(" <yamada@example.jp>,Ann <ann@example.org>\r\n")));
    EXPECT_TRUE(MimeWords::IsPlainAscii(mail.m_sHeader));
}

// WritePart keeps a 7Bit part with the caller's parameter only when the text is ASCII and no line
// is longer than 998 characters; 998 passes and 2,000 does not. Otherwise the charset becomes
// UTF-8 and the content goes as base64 in lines of at most 76.
TEST(MimeWordsTest, BodyThatCannotGoAs7BitGoesAsUtf8InBase64)
{
    struct Case {
        const char* name;
        QString text;
        bool encoded;
    } cases[] = {
        {"ASCII", QStringLiteral("Sensor 3 went off."), false},
        {"Korean", QStringLiteral("센서 3번 경보가 발생했습니다."), true},
        {"a 2,000-character line", QString(2000, u'x'), true},
        {"a 998-character line", QString(998, u'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextPlain agent(CMIMEMessage::TEXT_PLAIN, 76);
        QString body;
        ASSERT_TRUE(agent.WritePart(c.text, QStringLiteral("; charset=us-ascii"), 0, false, body));
        // The part header ends at the first blank line; everything after it is content.
        const qsizetype split = body.indexOf(QStringLiteral("\r\n\r\n"));
        ASSERT_GT(split, 0);
        const QString header = body.left(split + 4);
        const QString content = body.mid(split + 4);
        for (QStringView line : QStringView(content).split(QStringLiteral("\r\n")))
            EXPECT_LE(line.size(), 998);
        if (!c.encoded) {
            EXPECT_EQ(header, QStringLiteral("Content-Type: text/plain; charset=us-ascii\r\n"
                                             "Content-Transfer-Encoding: 7Bit\r\n\r\n"));
            EXPECT_EQ(content, c.text);
            continue;
        }
        EXPECT_EQ(header, QStringLiteral("Content-Type: text/plain; charset=UTF-8\r\n"
                                         "Content-Transfer-Encoding: base64\r\n\r\n"));
        for (QStringView line : QStringView(content).split(QStringLiteral("\r\n")))
            EXPECT_LE(line.size(), 76);
        const QByteArray decoded = QByteArray::fromBase64(content.toLatin1().replace("\r\n", ""));
        // The base64 decodes to the wrapped text, not to the raw input, so wrapping comes before
        // encoding. The 2,000-character line has no blank, so wrapping leaves it whole.
        EXPECT_EQ(QString::fromUtf8(decoded), agent.WrapText(c.text));
    }
}

// FileNameParameter quotes an ASCII name and puts a backslash before '"' and '\'. A non-ASCII name
// goes in the 'name*=UTF-8''' form, with its UTF-8 bytes and the blank percent-encoded.
TEST(MimeWordsTest, AttachmentFileNames)
{
    struct Case {
        QString name;
        QString parameter;
    } cases[] = {
        {"clip 1.bin", "filename=\"clip 1.bin\""},
        {"a\"b\\c.bin", "filename=\"a\\\"b\\\\c.bin\""},
        {QStringLiteral("카메라 1.jpg"), "filename*=UTF-8''%EC%B9%B4%EB%A9%94%EB%9D%BC%201.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(MimeWords::FileNameParameter(QStringLiteral("filename"), c.name), c.parameter);
    }
}

// Attachment content is base64 in lines of 72 characters, each holding 54 input bytes (54 / 3 × 4
// = 72). So n bytes take (n + 53) / 54 lines; for example, 55 bytes give one full line and one
// line of 4 characters. An empty line follows the last one, and an empty file gives only that
// empty line.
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
                                              "Content-Type: application/octet-stream; file=\"clip %2.bin\"\r\n"
                                              "Content-Transfer-Encoding: base64\r\n"
                                              "Content-Disposition: attachment; filename=\"clip %2.bin\"\r\n\r\n")
                                   .arg(kBoundary)
                                   .arg(size);
        const qsizetype start = mail.m_sBody.indexOf(header);
        ASSERT_GE(start, 0) << mail.m_sBody.toStdString();
        const qsizetype end = mail.m_sBody.indexOf(QStringLiteral("--%1--\r\n").arg(kBoundary));
        ASSERT_GT(end, start);
        EXPECT_TRUE(mail.m_sBody.endsWith(QStringLiteral("--%1--\r\n").arg(kBoundary)));

        // encoded is everything between the part header and the closing boundary line.
        const QString encoded = mail.m_sBody.mid(start + header.size(), end - start - header.size());
        // One line per 54 bytes, then an empty line.
        EXPECT_TRUE(encoded.endsWith(QStringLiteral("\r\n\r\n")) || (size == 0 && encoded == QStringLiteral("\r\n")));
        QStringList lines = encoded.split(QStringLiteral("\r\n"));
        // The two removals drop the empty strings left by the closing CRLF CRLF. For size 0 the
        // encoded text is a single CRLF, which also splits into two empty strings, leaving no
        // lines.
        lines.removeLast();
        lines.removeLast();
        EXPECT_EQ(lines.size(), (size + 53) / 54);
        QByteArray decoded;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Only the last line may be shorter than 72.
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

// Without the path flag the Content-Type carries no file parameter and the extra parameter text is
// not written. Content-Disposition names the file by its base name, not its full path, and the
// three bytes give one base64 line followed by an empty line.
TEST_F(AttachmentTest, PartHeaderWithoutPathFlag)
{
    const QString path = WriteFile(QStringLiteral("snap.jpg"), "abc");
    CAppOctetStream agent(CMIMEMessage::APPLICATION_OCTETSTREAM);
    QString body;
    ASSERT_TRUE(agent.WritePart(path, QStringLiteral("; ignored"), CMIMEMessage::BASE64, false, body));
    EXPECT_EQ(body, QStringLiteral("Content-Type: application/octet-stream\r\n"
                                   "Content-Transfer-Encoding: base64\r\n"
                                   "Content-Disposition: attachment; filename=\"snap.jpg\"\r\n\r\n"
                                   "YWJj\r\n\r\n"));
}

// A missing path, a folder, or a file whose name holds a line break adds no attachment part. The
// opening boundary line for the dropped part stays, followed directly by the closing line.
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
        // Confirms the setup. The file with the line break really exists, so its refusal comes
        // from the name and not from a failed write.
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
