#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <deque>
#include <memory>
#include <utility>

// A TCP relay on loopback standing for a slow link: every chunk read from
// one side is held for half the round trip before it is written to the
// other, in order. Connections are accepted on Port() and relayed to the
// target port on 127.0.0.1. It runs on a thread of its own, so that the
// delays hold whatever the caller's thread does. The connection set-up
// itself is not delayed.
class DelayProxy
{
public:
    DelayProxy(quint16 target, int roundTripMs) : m_nTarget(target), m_nOneWayMs(roundTripMs / 2)
    {
        m_Thread.start();
        m_pContext = new QObject;
        m_pContext->moveToThread(&m_Thread);
        QMetaObject::invokeMethod(m_pContext, [this] {
            m_pServer = new QTcpServer(m_pContext);
            QObject::connect(m_pServer, &QTcpServer::newConnection, m_pContext, [this] {
                while (QTcpSocket* client = m_pServer->nextPendingConnection())
                    Relay(client);
            });
            m_pServer->listen(QHostAddress::LocalHost, 0);
            m_nPort = m_pServer->serverPort();
        }, Qt::BlockingQueuedConnection);
    }
    ~DelayProxy()
    {
        QMetaObject::invokeMethod(m_pContext, [this] { delete m_pContext; }, Qt::BlockingQueuedConnection);
        m_Thread.quit();
        m_Thread.wait();
    }
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    quint16 Port() const { return m_nPort; }

private:
    // One direction of one connection: what was read and when it may go on.
    struct Direction
    {
        QTcpSocket* from = nullptr;
        QTcpSocket* to = nullptr;
        std::deque<std::pair<qint64, QByteArray>> held;  // due time (ms of m_Clock), bytes
        QTimer* timer = nullptr;
        bool ended = false;  // from has closed
    };

    void Relay(QTcpSocket* client)
    {
        auto* upstream = new QTcpSocket(client);
        // Both live as long as the client's socket; the directions with them.
        auto there = std::make_shared<Direction>(Direction{client, upstream, {}, new QTimer(client), false});
        auto back = std::make_shared<Direction>(Direction{upstream, client, {}, new QTimer(client), false});
        for (const auto& d : {there, back}) {
            d->timer->setSingleShot(true);
            d->timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(d->timer, &QTimer::timeout, client, [this, d] { Flush(*d); });
            QObject::connect(d->from, &QTcpSocket::readyRead, client, [this, d] { Take(*d); });
            QObject::connect(d->from, &QTcpSocket::disconnected, client, [this, d] {
                Take(*d);
                d->ended = true;
                Flush(*d);
            });
        }
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater, Qt::QueuedConnection);
        upstream->connectToHost(QHostAddress::LocalHost, m_nTarget);
    }

    void Take(Direction& d)
    {
        const QByteArray bytes = d.from->readAll();
        if (bytes.isEmpty())
            return;
        d.held.emplace_back(m_Clock.elapsed() + m_nOneWayMs, bytes);
        Flush(d);
    }

    void Flush(Direction& d)
    {
        const qint64 now = m_Clock.elapsed();
        while (!d.held.empty() && d.held.front().first <= now) {
            d.to->write(d.held.front().second);
            d.held.pop_front();
        }
        if (!d.held.empty())
            d.timer->start(int(d.held.front().first - now));
        else if (d.ended)
            d.to->disconnectFromHost();
    }

    quint16 m_nTarget;
    int m_nOneWayMs;
    QElapsedTimer m_Clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    QThread m_Thread;
    QObject* m_pContext = nullptr;
    QTcpServer* m_pServer = nullptr;  // child of m_pContext, on m_Thread
    quint16 m_nPort = 0;
};
