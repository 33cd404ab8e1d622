// Formats a drive through the disk service on the bus at an address, as
// whichever user runs it, and prints what the preparer answered:
//   udiskscall BUS_ADDRESS MOUNT_POINT BASE_FOLDER
// Lines: "steps: Unmounting,Formatting,Mounting", "ok: 1", "failure: N",
// "why: ...", "mountedAt: ...". Exit status 0 when it ran at all.
#include "platform/diskpreparer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStringList>

#include <cstdio>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so.6\n"
           "leak:libQt6DBus.so.6\n"
           "leak:libdbus\n";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: udiskscall BUS_ADDRESS MOUNT_POINT BASE_FOLDER\n");
        return 2;
    }
    const QDBusConnection bus = QDBusConnection::connectToBus(args[1], QStringLiteral("udiskscall"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(args[1]));
        return 2;
    }
    QStringList steps;
    const auto progress = [&steps](IDiskPreparer::Step step) {
        switch (step) {
        case IDiskPreparer::Step::Unmounting: steps << QStringLiteral("Unmounting"); break;
        case IDiskPreparer::Step::Formatting: steps << QStringLiteral("Formatting"); break;
        case IDiskPreparer::Step::Mounting: steps << QStringLiteral("Mounting"); break;
        case IDiskPreparer::Step::Emptying: steps << QStringLiteral("Emptying"); break;
        }
    };
    CLinuxDiskPreparer preparer({}, CUdisksClient(bus));
    const IDiskPreparer::Result result = preparer.Format(args[2], args[3], progress);
    std::printf("steps: %s\nok: %d\nfailure: %d\nwhy: %s\nmountedAt: %s\n", qPrintable(steps.join(u',')),
                int(result.ok), int(result.failure), qPrintable(result.why), qPrintable(result.mountedAt));
    return 0;
}
