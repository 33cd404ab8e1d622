#pragma once

#include "net/recordercertificate.h"
#include "net/recorderserver.h"
#include "store/settingcatalogue.h"
#include "store/userdatabase.h"

#include <QHostAddress>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

// A recorder server on loopback with a base folder of its own, on a thread of
// its own, as a central client meets it. The base folder gets an
// administrator (with the password hashed as the store does, or with none
// when password is empty) before the server starts; setUp runs on the
// server's thread before it listens.
class RecorderOnThread
{
public:
    explicit RecorderOnThread(const QString& password, std::function<void(CRecorderServer&)> setUp = {})
    {
        {
            CUserDatabase users;
            users.OpenUserDB(Base());
            users.BeginTran();
            const QString admin = QStringLiteral("administrator");
            users.SaveModData(QLatin1String(Setting::UserId.code), admin, admin);
            users.SaveModData(QLatin1String(Setting::UserGroup.code), admin, QStringLiteral("Administrators"));
            if (!password.isEmpty())
                users.SaveModData(QLatin1String(Setting::UserPassword.code), admin, password);
            users.AppayAll();
            users.CommitTran();
        }
        m_Identity.LoadOrCreate(m_Dir.path() + "/certs");
        m_Thread.start();
        m_pContext = new QObject;
        m_pContext->moveToThread(&m_Thread);
        QMetaObject::invokeMethod(m_pContext, [this, setUp] {
            CRecorderServer::Options options;  // the default throttle
            options.baseDir = Base();
            m_pServer = new CRecorderServer(options);
            m_pServer->SetIdentity(m_Identity.Key(), m_Identity.Certificate());
            if (setUp)
                setUp(*m_pServer);
            m_pServer->listen(QHostAddress::LocalHost, 0);
            m_nPort = m_pServer->serverPort();
        }, Qt::BlockingQueuedConnection);
    }
    ~RecorderOnThread()
    {
        QMetaObject::invokeMethod(m_pContext, [this] {
            delete m_pServer;
            delete m_pContext;
        }, Qt::BlockingQueuedConnection);
        m_Thread.quit();
        m_Thread.wait();
    }
    RecorderOnThread(const RecorderOnThread&) = delete;
    RecorderOnThread& operator=(const RecorderOnThread&) = delete;

    QString Base() const { return m_Dir.path() + u'/'; }
    quint16 Port() const { return m_nPort; }
    // What a client pins on first use.
    const QSslCertificate& Certificate() const { return m_Identity.Certificate(); }

private:
    QTemporaryDir m_Dir;
    CRecorderCertificate m_Identity;
    QThread m_Thread;
    QObject* m_pContext = nullptr;
    CRecorderServer* m_pServer = nullptr;
    quint16 m_nPort = 0;
};
