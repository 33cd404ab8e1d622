// dvrctl: sets up many recorders from one settings copy through their
// agents, from a terminal or a configuration tool. Qt Core only.

#include "ctlcommands.h"
#include "ctloptions.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dvrctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DVR_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    CCtlOptions options;
    QString why;
    if (!options.Parse(QCoreApplication::arguments(), &why)) {
        err << "dvrctl: " << why << "\n" << "Try dvrctl --help.\n";
        return CCtlCommands::Usage;
    }
    if (options.help) {
        out << CCtlOptions::Usage();
        return CCtlCommands::Done;
    }
    if (options.version) {
        out << "dvrctl " << QCoreApplication::applicationVersion() << '\n';
        return CCtlCommands::Done;
    }
    const int status = CCtlCommands(options, out, err).Run();
    out.flush();
    return status;
}
