#pragma once

#include <QString>
#include <QVariantList>

// printf-style formatting of texts that come from data files (the language
// file may be edited by an installer). The caller declares the conversions it
// supplies, one letter each in order ("sd": a text, then an integer); when the
// text's own conversions are not exactly those, it is returned unformatted
// rather than reading arguments that were never passed.
// Supported conversions: d i u x X o c s f e g (flags, width and precision
// allowed; "*" widths are not), and "%%".
QString SafeFormat(const QString& format, const char* conversions, const QVariantList& args);
