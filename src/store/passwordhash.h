#pragma once

#include <QString>

// Salted, memory-hard password hashes as self-describing texts:
// "$scrypt$ln=17,r=8,p=1$<salt>$<hash>" (salt and hash in unpadded base64).
class CPasswordHash
{
public:
    // A new hash of password with a fresh random salt; empty if the
    // cryptographic library fails.
    static QString Hash(const QString& password);
    // True when password hashes to stored, compared in constant time. Texts
    // that are not hashes of ours, or ask for more work than we allow, never
    // match.
    static bool Verify(const QString& password, const QString& stored);
    // True when text has the form Hash produces.
    static bool IsHash(const QString& text);
};
