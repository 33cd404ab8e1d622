#pragma once

#include <QString>

// Text outside plain ASCII in a mail, as strict servers and readers take it.
namespace MimeWords {

// Only printable ASCII, blanks and line ends: text a mail may carry as it stands.
bool IsPlainAscii(const QString& text);

// Header text (a subject, a display name): as it stands when plain ASCII,
// else RFC 2047 encoded words of UTF-8, each within 75 characters, folded
// onto continuation lines.
QString HeaderText(const QString& text);

// A header parameter holding a file name: quoted ("name"), or in RFC 2231
// form (name*=UTF-8''...) when the name is not plain ASCII.
QString FileNameParameter(const QString& parameter, const QString& fileName);

} // namespace MimeWords
