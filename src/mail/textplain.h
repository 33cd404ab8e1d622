#pragma once

#include "mail/mimecontentagent.h"

// text/plain, sent as 7-bit text wrapped at blanks.
class CTextPlain : public CMIMEContentAgent
{
public:
    CTextPlain(int contentTypeIndex, int wrapWidth = 76);

    bool WritePart(const QString& content, const QString& parameters, int encoding, bool isPath,
                   QString& body) override;
    QString ContentTypeText() const override;
    QString PartHeader(const QString& content, const QString& parameters, int encoding,
                       bool isPath) const override;

    // Breaks every line longer than the wrap width at its last blank that
    // keeps it within the width (a word longer than the width stays whole);
    // lines end with "\r\n" whatever ending they came with.
    QString WrapText(const QString& text) const;

private:
    const int m_nWrapPos;
};
