#pragma once

#include <QString>

class CCtlOptions;

// Where dvrctl takes the recorder password from: an environment variable,
// a file only its owner can read, or the first line of standard input;
// never the command line.
class CPasswordSource
{
public:
    static constexpr const char* kDefaultVariable = "DVRCTL_PASSWORD";

    // False, with why, when no source was given or the one given cannot be
    // used (a variable not set, a file readable by others or not the
    // caller's, nothing on standard input).
    static bool Read(const CCtlOptions& options, QString& password, QString* why);

    // The first line of a file the caller owns and no one else may read or
    // write (mode & 077 == 0); a link is followed, and its target checked.
    static bool ReadOwnerOnlyFile(const QString& path, QString& password, QString* why);
};
