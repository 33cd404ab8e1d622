#pragma once

#include <QString>

// Says why, when the caller asked, and gives back the failure's result.
template <typename Result>
Result FailWith(QString* why, Result result, const QString& text)
{
    if (why)
        *why = text;
    return result;
}

inline bool Fail(QString* why, const QString& text)
{
    return FailWith(why, false, text);
}
