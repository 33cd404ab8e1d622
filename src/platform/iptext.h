#pragma once

#include <QString>
#include <QtGlobal>

// IPv4 addresses as the setup pages keep them: a 32-bit value whose most
// significant byte is the first dotted field (a.b.c.d = a×2^24 + b×2^16 + c×2^8 + d).

// Reads a.b.c.d the way the recorder always has: each decimal number is added
// to the value shifted left by 8 bits, then reading goes on after the next
// dot. An empty text gives 0. For texts the system wrote; nothing is checked.
quint32 IpFromText(const QString& text);

// "%d.%d.%d.%d" of the four bytes, most significant first.
QString IpToText(quint32 address);

// Reads what an operator typed: four decimal fields from 0 to 255 separated
// by dots, blanks around them allowed. A blank text (or only dots and blanks,
// as an input mask leaves it) is 0. False with a reason for the operator
// when the text is no address; address is then left alone.
bool ParseIpText(const QString& text, quint32& address, QString* why = nullptr);

// True when the mask's ones come first without a gap and there is at least one.
bool IsSubnetMask(quint32 mask);
// The number of leading ones of a subnet mask (24 for 255.255.255.0).
int MaskPrefixLength(quint32 mask);
// Empty when mask is a subnet mask, else the reason for the operator.
QString CheckSubnetMask(quint32 mask);
