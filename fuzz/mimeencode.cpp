// The mail encoders: base64 gives back what it was given, a file attached to
// a MIME mail decodes from the mail's text to the file's bytes, and the text
// part keeps its lines within the width unless a word is longer. Base64
// decoding also reads text that is no base64 at all.
#include "fuzzinput.h"
#include "mail/appoctetstream.h"
#include "mail/base64.h"
#include "mail/mimemessage.h"
#include "mail/textplain.h"

namespace {

// The base64 lines of the attachment, the last part of a composed body,
// joined. Searched from the end: the text part before it may hold anything.
QString AttachmentText(const QString& body, const QString& boundary)
{
    const qsizetype end = body.lastIndexOf(QStringLiteral("--%1--\r\n").arg(boundary));
    const qsizetype header = body.lastIndexOf(QStringLiteral("Content-Transfer-Encoding: base64\r\n"), end);
    FUZZ_EXPECT(end >= 0 && header >= 0);
    const qsizetype start = body.indexOf(QStringLiteral("\r\n\r\n"), header) + 4;
    FUZZ_EXPECT(start >= 4 && end >= start);
    QString text = body.mid(start, end - start);
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        FUZZ_EXPECT(line.size() <= 72);
    return text.remove(QStringLiteral("\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const CBase64 base64;

    // Round trip of any bytes.
    QByteArray decoded;
    const QString encoded = base64.EncodeBytes(bytes);
    FUZZ_EXPECT(base64.DecodeText(encoded, decoded) == bytes.size());
    FUZZ_EXPECT(decoded == bytes);

    // Any text, as a received base64 text would be.
    base64.DecodeText(QString::fromUtf8(bytes), decoded);

    // A mail with the bytes as its text and as an attached file.
    const QString attached = fuzz::WriteScratch(QStringLiteral("attachment.bin"), bytes);
    CMIMEMessage mail;
    mail.m_sFrom = QStringLiteral("recorder@example.org");
    mail.AppendRecipientList(QString::fromUtf8(bytes.left(64)));
    mail.m_sBody = QString::fromUtf8(bytes);
    mail.AppendMimePart(attached, CMIMEMessage::APPLICATION_OCTETSTREAM, QString(), CMIMEMessage::BASE64, true);
    mail.ComposeText();
    FUZZ_EXPECT(mail.m_sBody.endsWith(QStringLiteral("--%1--\r\n").arg(mail.m_sPartBoundary)));
    FUZZ_EXPECT(base64.DecodeText(AttachmentText(mail.m_sBody, mail.m_sPartBoundary), decoded) == bytes.size());
    FUZZ_EXPECT(decoded == bytes);

    // The text part's wrapping.
    const CTextPlain text(CMIMEMessage::TEXT_PLAIN, 20);
    const QString wrapped = text.WrapText(QString::fromUtf8(bytes));
    for (const QString& line : wrapped.split(QStringLiteral("\r\n"))) {
        FUZZ_EXPECT(!line.contains(u'\r') && !line.contains(u'\n'));
        // Longer only when there was no blank to break at.
        FUZZ_EXPECT(line.size() <= 20 || !line.trimmed().contains(u' '));
    }
    return 0;
}
