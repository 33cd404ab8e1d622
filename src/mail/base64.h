#pragma once

#include "mail/mimecode.h"

// Base64 with the RFC 2045 alphabet, padded with "=", without line breaks
// (the caller chooses the line length by the size of the blocks it hands in).
class CBase64 : public CMIMECode
{
public:
    // Decoding skips "=" and stops at the first character outside the alphabet.
    int DecodeText(const QString& text, QByteArray& output) const override;
    QString EncodeBytes(QByteArrayView bytes) const override;
};
