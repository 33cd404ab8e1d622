#pragma once

#include "platform/networkadapters.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <vector>

// Adapters without a system: the test sets the reading and what a refresh
// reads, and every change is recorded and answered after delayMs as the test
// says.
class FakeNetworkAdapters : public INetworkAdapters
{
public:
    struct Call
    {
        QString adapter;
        AddressChange address;
        DnsChange dns;
    };

    NetworkReading reading;
    // What a refresh reads, refreshDelayMs later; none: a refresh finds nothing new.
    std::optional<NetworkReading> refreshed;
    int refreshDelayMs = 0;
    std::vector<Call> calls;
    // The failure message of a change; empty: it succeeds.
    QString failure;
    int delayMs = 0;

    NetworkReading Read() override { return reading; }

    void Refresh(QObject* context, std::function<void()> updated) override
    {
        if (refreshed)
            QTimer::singleShot(refreshDelayMs, context, [this, updated = std::move(updated)] {
                reading = *refreshed;
                updated();
            });
    }

    void Change(const QString& adapterName, const AddressChange& address, const DnsChange& dns, QObject* context,
                Done done) override
    {
        calls.push_back({adapterName, address, dns});
        QString why = address.Problem().isEmpty() ? failure : address.Problem();
        if (!HasConnection(adapterName))
            why = QStringLiteral("The adapter has no NetworkManager connection.");
        QTimer::singleShot(delayMs, context, [why, done = std::move(done)] { done(why.isEmpty(), why); });
    }

private:
    bool HasConnection(const QString& adapterName) const
    {
        for (const NetworkAdapterInfo& adapter : reading.adapters)
            if (adapter.name == adapterName)
                return !adapter.connection.isEmpty();
        return false;
    }
};
