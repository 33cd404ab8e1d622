#include "mail/textplain.h"

#include <QList>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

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
    body += WrapText(content);
    return true;
}

QString CTextPlain::ContentTypeText() const
{
    return QStringLiteral("text/plain");
}

QString CTextPlain::PartHeader(const QString&, const QString& parameters, int, bool) const
{
    return QStringLiteral("Content-Type: ") + ContentTypeText() + parameters + kLineEnd
        + QStringLiteral("Content-Transfer-Encoding: 7Bit") + kLineEnd + kLineEnd;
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
