/*
 * Writes one attachment part of a multipart mail. WritePart checks the file name, opens the file,
 * builds the part's header with PartHeader and then appends the file's bytes in base64 through
 * EncodeFileInto. The part is built in a local string and added to body only when every step
 * succeeded, so a file that fails to open or read leaves body as it was.
 */
#include "mail/appoctetstream.h"

#include "mail/base64.h"
#include "mail/mimewords.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
// 54 bytes encode to exactly 72 base64 characters (54 / 3 * 4), so only the last line can carry
// "=" padding.
constexpr qint64 kBytesPerLine = 54;

} // namespace

CAppOctetStream::CAppOctetStream(int contentTypeIndex)
    : CMIMEContentAgent(contentTypeIndex)
{
}

bool CAppOctetStream::WritePart(const QString& content, const QString& parameters, int encoding, bool isPath,
                                QString& body)
{
    // The file name goes into header lines; a line break in it would start new ones.
    const QString name = QFileInfo(content).fileName();
    if (name.contains(u'\r') || name.contains(u'\n'))
        return false;
    QFile file(content);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString part = PartHeader(content, parameters, encoding, isPath);
    if (!EncodeFileInto(file, part))
        return false;
    body += part;
    return true;
}

QString CAppOctetStream::ContentTypeText() const
{
    return QStringLiteral("application/octet-stream");
}

QString CAppOctetStream::PartHeader(const QString& content, const QString&, int, bool isPath) const
{
    const QString name = QFileInfo(content).fileName();
    QString header = QStringLiteral("Content-Type: ") + ContentTypeText();
    if (isPath)
        header += QStringLiteral("; ") + MimeWords::FileNameParameter(QStringLiteral("file"), name);
    header += kLineEnd;
    header += QStringLiteral("Content-Transfer-Encoding: base64") + kLineEnd;
    header += QStringLiteral("Content-Disposition: attachment; ")
              + MimeWords::FileNameParameter(QStringLiteral("filename"), name) + kLineEnd;
    header += kLineEnd;
    return header;
}

bool CAppOctetStream::EncodeFileInto(QFile& file, QString& body)
{
    const CBase64 base64;
    for (;;) {
        const QByteArray block = file.read(kBytesPerLine);
        // An empty read means either the end of the file or a read error; the check after the loop
        // tells them apart.
        if (block.isEmpty())
            break;
        body += base64.EncodeBytes(block) + kLineEnd;
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    body += kLineEnd;
    return true;
}
