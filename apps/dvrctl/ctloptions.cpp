/*
 * Parses dvrctl's command line into the option fields in two stages. First each argument becomes
 * an option, with a value where it takes one, or a positional word; then the first positional word
 * picks a row of kCommands, which decides whether a settings file comes next, how many hosts may
 * follow and which single-command options are allowed. Every failure returns false with the reason
 * in *why. Usage holds the help text.
 */
#include "ctloptions.h"

#include "net/knownrecorders.h"

#include <QStandardPaths>

#include <functional>

namespace {

// One row per command: how many HOST arguments it takes and whether a settings file comes before
// them.
struct CommandSpec
{
    const char* name;
    CCtlOptions::Command command;
    int leastHosts;
    int mostHosts;  // -1: any number
    bool takesFile;
};

// export and trust take exactly one host; diff, apply and status take one or more.
constexpr CommandSpec kCommands[] = {
    {"export", CCtlOptions::Command::Export, 1, 1, false},
    {"diff", CCtlOptions::Command::Diff, 1, -1, true},
    {"apply", CCtlOptions::Command::Apply, 1, -1, true},
    {"status", CCtlOptions::Command::Status, 1, -1, false},
    {"trust", CCtlOptions::Command::Trust, 1, 1, false},
};

// Sets the reason and returns false, so each failure in Parse is a single return.
bool Fail(QString* why, const QString& text)
{
    *why = text;
    return false;
}

} // namespace

// Used when --known is not given; GenericConfigLocation is ~/.config on Linux, which gives the
// path shown in Usage.
QString CCtlOptions::DefaultKnownFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/dvrctl/")
        + QLatin1String(CKnownRecorders::kFileName);
}

bool CCtlOptions::Parse(const QStringList& arguments, QString* why)
{
    QStringList positional;
    QStringList given;  // options seen, to check against the command
    // Index 0 is the program name and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString value;
        bool hasValue = false;
        // Only long options take the name=value form; the value is everything after the first '=',
        // so "--user=a=b" gives user "a=b".
        if (arg.startsWith(QLatin1String("--")) && arg.contains(u'=')) {
            value = arg.section(u'=', 1);
            arg = arg.section(u'=', 0, 0);
            hasValue = true;
        }
        // Takes the inline value when there was one, else consumes the next argument by advancing
        // i; false when the option is the last argument.
        auto next = [&](QString& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            out = arguments[++i];
            return true;
        };
        // Accepts only a whole number within least to most, so "--jobs 0", "--jobs 65" and
        // "--timeout 10s" each fail.
        auto number = [&](int& out, int least, int most) {
            QString text;
            bool ok = false;
            if (!next(text))
                return false;
            const int n = text.toInt(&ok);
            if (!ok || n < least || n > most)
                return false;
            out = n;
            return true;
        };
        // After "--" every remaining argument is positional, even one starting with '-'.
        if (arg == QLatin1String("--") ) {
            positional += arguments.mid(i + 1);
            break;
        }
        // A lone "-" is a positional word.
        if (!arg.startsWith(u'-') || arg == QLatin1String("-")) {
            positional << arg;
            continue;
        }
        // The name is kept without any "=value", so "--output=x" is still found as "--output" by
        // the per-command check below.
        given << arg;
        bool ok = true;
        if (arg == QLatin1String("--user"))
            ok = next(user) && !user.isEmpty();
        else if (arg == QLatin1String("--password-env"))
            ok = next(passwordEnv) && !passwordEnv.isEmpty();
        else if (arg == QLatin1String("--password-file"))
            ok = next(passwordFile) && !passwordFile.isEmpty();
        else if (arg == QLatin1String("--password-stdin"))
            passwordStdin = true;
        else if (arg == QLatin1String("--known"))
            ok = next(knownFile) && !knownFile.isEmpty();
        else if (arg == QLatin1String("--json"))
            json = true;
        else if (arg == QLatin1String("--timeout"))
            ok = number(timeoutSeconds, 1, 3600);
        else if (arg == QLatin1String("-o") || arg == QLatin1String("--output"))
            ok = next(output) && !output.isEmpty();
        else if (arg == QLatin1String("--include-unique"))
            includeUnique = true;
        else if (arg == QLatin1String("--check"))
            check = true;
        else if (arg == QLatin1String("--jobs"))
            ok = number(jobs, 1, 64);
        else if (arg == QLatin1String("--yes"))
            yes = true;
        else if (arg == QLatin1String("-h") || arg == QLatin1String("--help"))
            help = true;
        else if (arg == QLatin1String("--version"))
            version = true;
        else if (arg == QLatin1String("--password"))
            return Fail(why, QStringLiteral("no password on the command line: use --password-env, --password-file or --password-stdin"));
        else
            return Fail(why, QStringLiteral("unknown option %1").arg(arg));
        // An option with a value fails here when the value is missing, empty or out of range.
        if (!ok)
            return Fail(why, QStringLiteral("%1: a value is missing or out of range").arg(arg));
    }
    // Help and version return before a command is needed, so "dvrctl --help" alone succeeds.
    if (help || version)
        return true;
    if (positional.isEmpty())
        return Fail(why, QStringLiteral("no command given"));
    // Removing the command leaves positional holding the settings file, if any, and then the
    // hosts.
    const QString name = positional.takeFirst();
    const CommandSpec* found = nullptr;
    for (const CommandSpec& c : kCommands) {
        if (name == QLatin1String(c.name))
            found = &c;
    }
    if (!found)
        return Fail(why, QStringLiteral("unknown command %1").arg(name));
    command = found->command;
    // For diff and apply the first word after the command is the file: "dvrctl apply copy.json
    // rec1 rec2" gives file copy.json and two hosts.
    if (found->takesFile) {
        if (positional.isEmpty())
            return Fail(why, QStringLiteral("%1: no settings file given").arg(name));
        file = positional.takeFirst();
    }
    hosts = positional;
    // A mostHosts of -1 lifts the upper bound; the message asks for one HOST only where exactly
    // one is allowed.
    if (hosts.size() < found->leastHosts || (found->mostHosts >= 0 && hosts.size() > found->mostHosts))
        return Fail(why, QStringLiteral("%1: %2").arg(name, found->mostHosts == 1 ? QStringLiteral("give one HOST")
                                                                                  : QStringLiteral("give at least one HOST")));
    // Options of one command only.
    const struct { const char* option; std::function<bool()> allowed; } own[] = {
        {"-o", [this] { return command == Command::Export; }},
        {"--output", [this] { return command == Command::Export; }},
        {"--include-unique", [this] { return command == Command::Export || command == Command::Apply || command == Command::Diff; }},
        {"--check", [this] { return command == Command::Apply; }},
        {"--jobs", [this] { return command == Command::Apply || command == Command::Diff || command == Command::Status; }},
        {"--yes", [this] { return command == Command::Trust; }},
    };
    // An option listed in own but given with another command fails, e.g. --jobs with export or
    // --yes with apply; options not listed go with any command.
    for (const auto& o : own) {
        if (given.contains(QLatin1String(o.option)) && !o.allowed())
            return Fail(why, QStringLiteral("%1 does not go with %2").arg(QLatin1String(o.option), name));
    }
    // At most one password source may be named; naming none is also accepted here.
    if (int(passwordStdin) + int(!passwordFile.isEmpty()) + int(!passwordEnv.isEmpty()) > 1)
        return Fail(why, QStringLiteral("give one of --password-env, --password-file and --password-stdin"));
    // Filled in only when --known was absent, so a given file always wins.
    if (knownFile.isEmpty())
        knownFile = DefaultKnownFile();
    return true;
}

// The exit codes it lists are CCtlCommands::Exit's values.
QString CCtlOptions::Usage()
{
    return QStringLiteral(
        "Usage: dvrctl [OPTIONS] COMMAND [ARGS]\n"
        "Sets up many recorders from one settings copy, through their agents.\n"
        "\n"
        "Commands:\n"
        "  export HOST [-o FILE] [--include-unique]   write the recorder's settings copy\n"
        "  diff FILE HOST...                          what importing FILE would change on each\n"
        "  apply FILE HOST... [--check] [--jobs N] [--include-unique]\n"
        "                                             import FILE on each recorder and apply it\n"
        "  status HOST...                             model, cameras, version, last apply\n"
        "  trust HOST [--yes]                         pin the recorder's certificate fingerprint\n"
        "\n"
        "HOST is host[:port] (port 7000 when left out; IPv6 as [addr]:port).\n"
        "\n"
        "Options:\n"
        "  --user ID             the recorder user to log in as (default: administrator)\n"
        "  --password-env VAR    read the password from environment variable VAR\n"
        "                        (default: DVRCTL_PASSWORD when set)\n"
        "  --password-file FILE  read it from FILE, owned by you with no group/other rights\n"
        "  --password-stdin      read it from standard input (first line)\n"
        "  --known FILE          pinned fingerprints (default: ~/.config/dvrctl/KnownRecorders.lst)\n"
        "  --json                one JSON document on standard output\n"
        "  --timeout SECONDS     per-request time-out (default 10)\n"
        "  --jobs N              at most N recorders at once (default 4)\n"
        "  -h, --help            this help\n"
        "  --version             the program's version\n"
        "\n"
        "Exit status: 0 done (diff: nothing would change), 1 diff: something would change,\n"
        "2 a recorder failed or the settings file cannot be used, 3 wrong usage or no password.\n");
}
