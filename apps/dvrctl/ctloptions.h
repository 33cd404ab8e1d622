#pragma once

#include <QString>
#include <QStringList>

// The command line of dvrctl: global options, the command and its
// arguments, checked before anything is read or connected. A password is
// never among them.
class CCtlOptions
{
public:
    enum class Command { None, Export, Diff, Apply, Status, Trust };

    Command command = Command::None;
    QStringList hosts;        // HOST arguments, as given
    QString file;             // diff and apply: the settings copy
    QString user = QStringLiteral("administrator");
    QString passwordEnv;      // empty: DVRCTL_PASSWORD when set
    QString passwordFile;
    bool passwordStdin = false;
    QString knownFile;        // resolved: the default when none was given
    bool json = false;
    int timeoutSeconds = 10;
    QString output;           // export -o
    bool includeUnique = false;
    bool check = false;
    int jobs = 4;
    bool yes = false;
    bool help = false;
    bool version = false;

    // False, with why, for anything the contract does not allow.
    bool Parse(const QStringList& arguments, QString* why);
    // The known file when none is given: $XDG_CONFIG_HOME/dvrctl/KnownRecorders.lst.
    static QString DefaultKnownFile();
    static QString Usage();
};
