#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A content transfer encoding: turns raw bytes into mail-safe text and back.
class CMIMECode
{
public:
    virtual ~CMIMECode() = default;
    // Decodes text into output (replacing it); returns the number of bytes decoded.
    virtual int DecodeText(const QString& text, QByteArray& output) const = 0;
    virtual QString EncodeBytes(QByteArrayView bytes) const = 0;
};
