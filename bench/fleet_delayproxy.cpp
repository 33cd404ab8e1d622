// The slow link of bench/fleet_scale.sh: one delaying relay on loopback
// for each recorder agent, so that every agent is reached at the given
// round trip (half of it each way).
//
//   fleet_delayproxy ROUND_TRIP_MS AGENT_PORT...
//
// Prints "AGENT_PORT RELAY_PORT" a line once every relay listens, then
// relays until its standard input ends.
#include "support/delayproxy.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool ok = args.size() >= 2;
    const int roundTripMs = ok ? args[0].toInt(&ok) : 0;
    std::vector<quint16> targets;
    for (qsizetype i = 1; ok && i < args.size(); ++i) {
        const uint port = args[i].toUInt(&ok);
        ok = ok && port >= 1 && port <= 0xffff;
        targets.push_back(quint16(port));
    }
    if (!ok || roundTripMs < 0) {
        std::fputs("usage: fleet_delayproxy ROUND_TRIP_MS AGENT_PORT...\n", stderr);
        return 2;
    }
    // Each relay runs on a thread of its own; this one only waits.
    std::vector<std::unique_ptr<DelayProxy>> relays;
    for (const quint16 target : targets) {
        relays.push_back(std::make_unique<DelayProxy>(target, roundTripMs));
        if (relays.back()->Port() == 0) {
            std::fprintf(stderr, "fleet_delayproxy: no relay port for agent port %u\n", unsigned(target));
            return 1;
        }
        std::printf("%u %u\n", unsigned(target), unsigned(relays.back()->Port()));
    }
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
