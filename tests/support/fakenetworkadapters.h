#pragma once

#include "platform/networkadapters.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <vector>

// Adapters without a system: the test sets the reading, and every change is
// recorded with the time it was asked for and answered after delayMs as the
// test says.
class FakeNetworkAdapters : public INetworkAdapters
{
public:
    struct Call
    {
        enum Kind { Address, Dns };
        Kind kind = Address;
        QString connection;
        AddressChange address;
        DnsChange dns;
        qint64 atMs = 0;  // since the fake was made
    };

    NetworkReading reading;
    std::vector<Call> calls;
    // The failure message per kind of change; empty: the change succeeds.
    QString addressFailure;
    QString dnsFailure;
    int delayMs = 0;

    FakeNetworkAdapters() { m_Clock.start(); }

    NetworkReading Read() override { return reading; }

    QString ConnectionName(const QString& adapterName) override
    {
        for (const NetworkAdapterInfo& adapter : reading.adapters)
            if (adapter.name == adapterName)
                return adapter.connection;
        return {};
    }

    void SetAddress(const QString& connection, const AddressChange& change, QObject* context, Done done) override
    {
        Call call{Call::Address, connection, change, {}, m_Clock.elapsed()};
        Answer(call, change.Problem().isEmpty() ? addressFailure : change.Problem(), context, std::move(done));
    }

    void SetDns(const QString& connection, const DnsChange& change, QObject* context, Done done) override
    {
        Call call{Call::Dns, connection, {}, change, m_Clock.elapsed()};
        Answer(call, dnsFailure, context, std::move(done));
    }

private:
    void Answer(const Call& call, QString failure, QObject* context, Done done)
    {
        if (call.connection.isEmpty())
            failure = QStringLiteral("The adapter has no active NetworkManager connection.");
        calls.push_back(call);
        QTimer::singleShot(delayMs, context, [failure, done = std::move(done)] { done(failure.isEmpty(), failure); });
    }

    QElapsedTimer m_Clock;
};
