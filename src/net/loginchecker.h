#pragma once

#include "net/loginthrottle.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <deque>
#include <functional>

// The password checks of one recorder's logins. The throttle decides whether
// an attempt is checked now or told when to come back; checks run on a small
// pool of threads, with a share of it kept for addresses that logged in
// before, so that a flood of logins from new addresses cannot starve them.
// What one attempt can cost is bounded: a check of one password (as long for
// an unknown user as for a known one), or none when the queue of checks
// waiting for a thread is full.
class CLoginChecker : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString baseDir;  // ends with '/'
        CLoginThrottle::Policy throttle;
        int threads = 3;
        int keptForKnown = 1;  // threads that only addresses that logged in before may use
        int maxWaiting = 16;   // checks waiting for a thread, for each kind of address
    };
    enum Outcome { Admitted, Refused, TryLater };
    using Answer = std::function<void(Outcome outcome, int waitMs)>;

    explicit CLoginChecker(Options options, CLoginThrottle::Clock clock = {}, QObject* parent = nullptr);
    // Waits for the checks that are running.
    ~CLoginChecker() override;

    // On this object's thread. The answer comes on this thread too, at once
    // when the attempt is not checked (TryLater), and not at all when
    // context is gone by then.
    void Check(const QString& address, const QString& user, const QString& password, QObject* context, Answer answer);
    bool IsKnownAddress(const QString& address) { return m_Throttle.IsKnownAddress(address); }
    // Held while a check reads the user file: hold it to replace the file.
    QMutex& UserFileLock() { return m_UserFileLock; }

    // The "Setup" bit of a user's permission mask ("900004").
    static constexpr uint32_t kSetupRight = 0x4;

    // Checks a login against the user database of baseDir: the password, then
    // the group ("Administrators") or the "Setup" right. fileLock, when
    // given, is held while the file is open, not while the password is hashed.
    static bool CheckLogin(const QString& baseDir, const QString& user, const QString& password, QMutex* fileLock = nullptr);

private:
    struct Job
    {
        QString address, user, password;
        CLoginThrottle::Turn turn;
        QPointer<QObject> context;
        Answer answer;
        bool known;
    };
    void Dispatch();
    void Finish(const Job& job, bool ok);

    Options m_Options;
    CLoginThrottle m_Throttle;
    QMutex m_UserFileLock;
    QThreadPool m_Pool;
    std::deque<Job> m_Known, m_Unknown;
    int m_nRunning = 0;
    int m_nRunningUnknown = 0;
};
