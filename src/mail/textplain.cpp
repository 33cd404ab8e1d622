#include "mail/textplain.h"

#include "mail/mimewords.h"

#include <QList>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
// RFC 5322 allows 998 characters a line; base64 lines are kept at 76.
constexpr qsizetype kMaxLineLength = 998;
constexpr qsizetype kBase64Line = 76;

// Text that cannot go as 7-bit lines: other than ASCII, or a line too long
// (a word longer than the wrap width stays whole).
bool NeedsEncoding(const QString& wrapped)
{
    if (!MimeWords::IsPlainAscii(wrapped))
        return true;
    for (QStringView line : QStringView(wrapped).split(kLineEnd))
        if (line.size() > kMaxLineLength)
            return true;
    return false;
}

QStringView TrimmedEnd(QStringView text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

QStringView TrimmedStart(QStringView text)
{
    while (!text.isEmpty() && text.front().isSpace())
        text = text.mid(1);
    return text;
}

// Where to break a line longer than width: the last blank that leaves at most
// width characters before it, else the first blank after a longer word; -1
// when the line cannot be broken. A break never leaves an empty line.
qsizetype BreakPosition(QStringView line, int width)
{
    qsizetype firstText = 0;
    while (firstText < line.size() && line.at(firstText) == u' ')
        ++firstText;
    const qsizetype before = line.lastIndexOf(u' ', width);
    if (before > firstText)
        return before;
    return line.indexOf(u' ', std::max<qsizetype>(firstText, width + 1));
}

} // namespace

CTextPlain::CTextPlain(int contentTypeIndex, int wrapWidth)
    : CMIMEContentAgent(contentTypeIndex)
    , m_nWrapPos(wrapWidth)
{
}

bool CTextPlain::WritePart(const QString& content, const QString& parameters, int encoding, bool isPath,
                           QString& body)
{
    body += PartHeader(content, parameters, encoding, isPath);
    const QString wrapped = WrapText(content);
    if (!NeedsEncoding(wrapped)) {
        body += wrapped;
        return true;
    }
    const QByteArray encoded = wrapped.toUtf8().toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += kBase64Line) {
        if (at > 0)
            body += kLineEnd;
        body += QString::fromLatin1(encoded.mid(at, kBase64Line));
    }
    return true;
}

QString CTextPlain::ContentTypeText() const
{
    return QStringLiteral("text/plain");
}

QString CTextPlain::PartHeader(const QString& content, const QString& parameters, int, bool) const
{
    if (!NeedsEncoding(WrapText(content))) {
        return QStringLiteral("Content-Type: ") + ContentTypeText() + parameters + kLineEnd
            + QStringLiteral("Content-Transfer-Encoding: 7Bit") + kLineEnd + kLineEnd;
    }
    // The text goes as UTF-8, whatever character set the caller named.
    const QString others = parameters.contains(QStringLiteral("charset"), Qt::CaseInsensitive) ? QString() : parameters;
    return QStringLiteral("Content-Type: ") + ContentTypeText() + QStringLiteral("; charset=UTF-8") + others
        + kLineEnd + QStringLiteral("Content-Transfer-Encoding: base64") + kLineEnd + kLineEnd;
}

QString CTextPlain::WrapText(const QString& text) const
{
    QString normalised = text;
    normalised.replace(kLineEnd, QStringLiteral("\n")).replace(u'\r', u'\n');

    QString out;
    out.reserve(normalised.size() + normalised.size() / m_nWrapPos * 2 + 16);
    bool firstLine = true;
    for (QStringView line : QStringView(normalised).split(u'\n')) {
        if (!firstLine)
            out += kLineEnd;
        firstLine = false;
        while (line.size() > m_nWrapPos) {
            const qsizetype pos = BreakPosition(line, m_nWrapPos);
            if (pos < 0)
                break;
            const QStringView head = TrimmedEnd(line.left(pos));
            line = TrimmedStart(line.mid(pos));
            if (line.isEmpty()) {
                // Only blanks were left over: drop them rather than add an empty line.
                line = head;
                break;
            }
            out += head;
            out += kLineEnd;
        }
        out += line;
    }
    return out;
}
