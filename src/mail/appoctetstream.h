#pragma once

#include "mail/mimecontentagent.h"

class QFile;

// application/octet-stream: a file attached in base64.
class CAppOctetStream : public CMIMEContentAgent
{
public:
    explicit CAppOctetStream(int contentTypeIndex);

    // content is the file's path. A file that cannot be read appends nothing.
    bool WritePart(const QString& content, const QString& parameters, int encoding, bool isPath,
                   QString& body) override;
    QString ContentTypeText() const override;
    QString PartHeader(const QString& content, const QString& parameters, int encoding,
                       bool isPath) const override;

    // Appends the file in base64, 72 characters (54 bytes) a line, then an empty line.
    virtual bool EncodeFileInto(QFile& file, QString& body);
};
