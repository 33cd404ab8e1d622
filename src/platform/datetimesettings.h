#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The desktop's own date-and-time settings, a program of their own that
// sets the computer's clock with the rights the desktop grants.
class CDateTimeSettings
{
public:
    struct Program
    {
        QString path;
        QStringList arguments;
    };

    // The first of the desktops' date-and-time programs found along PATH;
    // none when no such program is installed.
    static std::optional<Program> Find();

    // Starts it, unless it runs already. False, with the reason in why, when
    // none is installed or it could not be started.
    static bool Open(QString* why = nullptr);
};
