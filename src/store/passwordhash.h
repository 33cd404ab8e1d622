#pragma once

#include <QString>

// Salted, memory-hard password hashes as self-describing texts. New hashes
// are Argon2id at OWASP's first choice (19 MiB, 2 passes, 1 lane):
// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>". Hashes of the scrypt form
// written before, "$scrypt$ln=17,r=8,p=1$<salt>$<hash>", still verify. Salt
// and hash are in unpadded base64.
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
    // True when text has a form Hash produces or produced before.
    static bool IsHash(const QString& text);
    // True when stored is not a hash of the kind and strength Hash makes now,
    // so that it should be replaced once the password is known.
    static bool NeedsRehash(const QString& stored);
};
