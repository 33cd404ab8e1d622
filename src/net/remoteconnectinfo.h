#pragma once

#include "store/hwinfo.h"
#include "net/remoteprotocol.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>

// What the fields of the connection record (_CONNECTINFO) mean to the
// network client. The host fills the record; the library copies the fields
// below and nothing else (texts are UTF-8, NUL-terminated within their field):
//
//   offset  size  field
//        4   100  text 1   the recorder's host name or IP address
//      104   100  text 2   user id of the recorder's user database
//      204   100  text 3   that user's password (never logged, shown or stored)
//      304   100  text 4   the recorder's name for messages (empty: the address)
//      404     4  value 1  TCP port of the recorder (0: 7000)
//      408     4  value 2  time allowed to connect and log in, in ms (0: 10 s)
//      884    16  camera mask: cameras whose live video is wanted at once
//      900     4  value 3  time allowed for one request, in ms (0: 15 s)
//      920    32  text 5   this client's name, written into the recorder's log
//
// Header-only, so that hosts can fill a record without linking the core.
struct CRemoteConnectInfo
{
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    static constexpr int kDefaultRequestTimeoutMs = 15000;

    QString address;
    QString user;
    QString password;
    QString recorderName;
    quint16 port = CRemoteProtocol::kDefaultPort;
    int connectTimeoutMs = kDefaultConnectTimeoutMs;
    std::array<uint32_t, 4> camMask{};
    int requestTimeoutMs = kDefaultRequestTimeoutMs;
    QString clientName;

    static CRemoteConnectInfo FromRecord(const _CONNECTINFO& record)
    {
        CRemoteConnectInfo info;
        info.address = Text(record, _CONNECTINFO::kText1, _CONNECTINFO::kTextSize);
        info.user = Text(record, _CONNECTINFO::kText2, _CONNECTINFO::kTextSize);
        info.password = Text(record, _CONNECTINFO::kText3, _CONNECTINFO::kTextSize);
        info.recorderName = Text(record, _CONNECTINFO::kText4, _CONNECTINFO::kTextSize);
        const uint32_t port = Value(record, _CONNECTINFO::kValue1);
        info.port = port == 0 || port > 0xffff ? CRemoteProtocol::kDefaultPort : quint16(port);
        info.connectTimeoutMs = Timeout(Value(record, _CONNECTINFO::kValue2), kDefaultConnectTimeoutMs);
        for (int i = 0; i < 4; ++i)
            info.camMask[size_t(i)] = Value(record, _CONNECTINFO::kCamMask + 4 * i);
        info.requestTimeoutMs = Timeout(Value(record, _CONNECTINFO::kValue3), kDefaultRequestTimeoutMs);
        info.clientName = Text(record, _CONNECTINFO::kText5, _CONNECTINFO::kText5Size);
        return info;
    }

    // Texts longer than their field are cut at a character boundary.
    void ToRecord(_CONNECTINFO& record) const
    {
        SetText(record, _CONNECTINFO::kText1, _CONNECTINFO::kTextSize, address);
        SetText(record, _CONNECTINFO::kText2, _CONNECTINFO::kTextSize, user);
        SetText(record, _CONNECTINFO::kText3, _CONNECTINFO::kTextSize, password);
        SetText(record, _CONNECTINFO::kText4, _CONNECTINFO::kTextSize, recorderName);
        SetValue(record, _CONNECTINFO::kValue1, port);
        SetValue(record, _CONNECTINFO::kValue2, uint32_t(connectTimeoutMs));
        for (int i = 0; i < 4; ++i)
            SetValue(record, _CONNECTINFO::kCamMask + 4 * i, camMask[size_t(i)]);
        SetValue(record, _CONNECTINFO::kValue3, uint32_t(requestTimeoutMs));
        SetText(record, _CONNECTINFO::kText5, _CONNECTINFO::kText5Size, clientName);
    }

    // The name messages use for the recorder.
    QString DisplayName() const { return recorderName.isEmpty() ? address : recorderName; }

private:
    static QString Text(const _CONNECTINFO& record, int offset, int size)
    {
        const auto* p = reinterpret_cast<const char*>(record.bytes + offset);
        return QString::fromUtf8(p, qsizetype(strnlen(p, size_t(size))));
    }
    static void SetText(_CONNECTINFO& record, int offset, int size, const QString& text)
    {
        QByteArray utf8 = text.toUtf8();
        qsizetype n = std::min<qsizetype>(utf8.size(), size - 1);
        while (n > 0 && n < utf8.size() && (uint8_t(utf8[n]) & 0xC0) == 0x80)
            --n;  // not inside a character
        std::memset(record.bytes + offset, 0, size_t(size));
        std::memcpy(record.bytes + offset, utf8.constData(), size_t(n));
    }
    static uint32_t Value(const _CONNECTINFO& record, int offset)
    {
        uint32_t v;
        std::memcpy(&v, record.bytes + offset, 4);
        return v;
    }
    static void SetValue(_CONNECTINFO& record, int offset, uint32_t value)
    {
        std::memcpy(record.bytes + offset, &value, 4);
    }
    static int Timeout(uint32_t value, int fallback)
    {
        return value == 0 || value > 3600000 ? fallback : int(value);
    }
};
