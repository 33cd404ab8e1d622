#pragma once

#include "platform/networkadapters.h"

#include <QDBusConnection>

#include <functional>

// NetworkManager over D-Bus (org.freedesktop.NetworkManager), every call
// asynchronous with a time-out and every value a typed argument. Answers
// arrive through the event loop of the thread that asked; a reply whose
// types are not NetworkManager's is treated as no answer.
class CNetworkManager
{
public:
    static constexpr int kTimeoutMs = 25000;

    using Updated = std::function<void(const NetworkReading&)>;
    using Done = INetworkAdapters::Done;

    explicit CNetworkManager(const QDBusConnection& bus, int timeoutMs = kTimeoutMs);

    // Reads NetworkManager's devices (GetDevices; each device's properties,
    // its IPv4 configuration and the settings of its connection) and returns
    // at once. kernel is the system's view: it gives the addresses and
    // gateways of devices NetworkManager has no IPv4 configuration for, and
    // the system's name servers. updated gets each fuller reading, the last
    // with waiting false; it is not called once context is destroyed.
    void Read(const NetworkReading& kernel, QObject* context, Updated updated) const;

    // Puts the addressing and name server into the ipv4 settings of the
    // adapter's connection (GetSettings, then Update, which also keeps them
    // for the next start) and activates the connection again on the device,
    // which puts them in force. Returns at once; done as for
    // INetworkAdapters::Change.
    void Change(const NetworkAdapterInfo& adapter, const AddressChange& address, const DnsChange& dns, QObject* context,
                Done done) const;

private:
    QDBusConnection m_Bus;
    int m_TimeoutMs;
};
