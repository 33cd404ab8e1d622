/*
 * Runs the password checks that CLoginThrottle allows on a QThreadPool and returns the results on
 * the object's own thread. Check sorts each attempt into one of two queues by whether its address
 * is known. It answers at once when that queue is full or the throttle says wait, and otherwise
 * queues the attempt. Dispatch starts jobs while threads are free, known addresses first. Each
 * pool task posts Finish back through the event loop, and Finish reports to the throttle, answers
 * and dispatches again.
 */
#include "net/loginchecker.h"

#include "store/passwordhash.h"
#include "store/settingcatalogue.h"
#include "store/userdatabase.h"

#include <QMutexLocker>

#include <algorithm>

CLoginChecker::CLoginChecker(Options options, CLoginThrottle::Clock clock, QObject* parent)
    : QObject(parent), m_Options(std::move(options)), m_Throttle(m_Options.throttle, std::move(clock))
{
    // For example, threads 3 and keptForKnown 1 let unknown addresses run at most two checks at
    // once. The clamp to threads-1 leaves unknown addresses at least one thread.
    m_Options.threads = std::max(1, m_Options.threads);
    m_Options.keptForKnown = std::clamp(m_Options.keptForKnown, 0, m_Options.threads - 1);
    m_Pool.setMaxThreadCount(m_Options.threads);
}

CLoginChecker::~CLoginChecker()
{
    // A check still running posts its answer to this object, which drops it.
    m_Pool.waitForDone();
}

void CLoginChecker::Check(const QString& address, const QString& user, const QString& password, QObject* context,
                          Answer answer)
{
    const bool known = m_Throttle.IsKnownAddress(address);
    std::deque<Job>& waiting = known ? m_Known : m_Unknown;
    // The full-queue answer comes before Ask, so an attempt turned away here claims nothing in the
    // throttle.
    if (int(waiting.size()) >= m_Options.maxWaiting) {
        answer(TryLater, 1000);
        return;
    }
    const CLoginThrottle::Turn turn = m_Throttle.Ask(address, user);
    if (!turn.check) {
        answer(TryLater, turn.waitMs);
        return;
    }
    // Once Ask has granted a check, the throttle counts it as running in its lane, so every queued
    // job must end in either Checked or Abandoned.
    waiting.push_back(Job{address, user, password, turn, context, std::move(answer), known});
    Dispatch();
}

void CLoginChecker::Dispatch()
{
    while (m_nRunning < m_Options.threads) {
        std::deque<Job>* from = nullptr;
        if (!m_Known.empty())
            from = &m_Known;
        else if (!m_Unknown.empty() && m_nRunningUnknown < m_Options.threads - m_Options.keptForKnown)
            from = &m_Unknown;
        if (!from)
            return;
        Job job = std::move(from->front());
        from->pop_front();
        // The QPointer is null once the context object has been destroyed.
        if (!job.context) {
            // Nobody waits for the answer any more: no check, and no failure counted.
            m_Throttle.Abandoned(job.turn);
            continue;
        }
        ++m_nRunning;
        m_nRunningUnknown += !job.known;
        const QString base = m_Options.baseDir;
        QMutex* lock = &m_UserFileLock;
        // The base folder and lock pointer are copied into the task, so the pool thread does not
        // read m_Options.
        m_Pool.start([this, job = std::move(job), base, lock] {
            const bool ok = CheckLogin(base, job.user, job.password, lock);
            // The queued call runs Finish on this object's thread, where the counters and queues
            // are kept.
            QMetaObject::invokeMethod(this, [this, job, ok] { Finish(job, ok); }, Qt::QueuedConnection);
        });
    }
}

void CLoginChecker::Finish(const Job& job, bool ok)
{
    --m_nRunning;
    m_nRunningUnknown -= !job.known;
    m_Throttle.Checked(job.turn, job.address, job.user, ok);
    if (job.context)
        job.answer(ok ? Admitted : Refused, 0);
    Dispatch();
}

bool CLoginChecker::CheckLogin(const QString& baseDir, const QString& user, const QString& password, QMutex* fileLock)
{
    QString stored, group, rights;
    {
        // QMutexLocker given a null mutex locks nothing, so callers without a lock still work.
        QMutexLocker lock(fileLock);
        CUserDatabase users;
        if (!users.OpenUserDB(baseDir))
            return false;
        stored = users.GetModData(QLatin1String(Setting::UserPassword.code), user);
        group = users.GetModData(QLatin1String(Setting::UserGroup.code), user);
        rights = users.GetModData(QLatin1String(Setting::UserPermission.code), user);
    }
    if (!CUserDatabase::MatchPassword(stored, password))
        return false;
    // A password that matched a hash in an older form is hashed again outside the lock, and the
    // hash that was read is passed along with the new one. If the file cannot be reopened, no
    // rehash is stored, and the login goes on.
    if (CPasswordHash::NeedsRehash(stored)) {
        const QString hash = CPasswordHash::Hash(password);
        QMutexLocker lock(fileLock);
        CUserDatabase users;
        if (users.OpenUserDB(baseDir))
            users.ReplacePasswordHash(user, stored, hash);
    }
    if (group == QLatin1String("Administrators"))
        return true;
    bool ok = false;
    // The mask is read as hex. For example, "900004" gives 0x900004, whose 0x4 bit grants access,
    // while "900000" does not, and text that is not hex fails.
    const uint32_t mask = rights.toUInt(&ok, 16);
    return ok && (mask & kSetupRight);
}
