/*
 * Runs one action over a list of recorders on a small pool of threads, the calling thread among
 * them. Each recorder gets its own CFleetClient in RunOne, so the threads share only an atomic
 * next-index counter, the results vector and the progress callback. Workers take indices from the
 * counter, store each result in the slot of its index under a mutex, and report progress under the
 * same lock, so calls come one at a time. Cancelling is checked before each recorder starts.
 */
#include "net/fleetrun.h"

#include "net/knownrecorders.h"

#include <algorithm>
#include <mutex>
#include <thread>

// A job count below 1 becomes 1.
CFleetRun::CFleetRun(int jobs) : m_nJobs(std::max(1, jobs)) {}

CFleetRun::Result CFleetRun::RunOne(Action action, const CFleetClient::Options& recorder, const CSettingsArchive::Contents& copy)
{
    CFleetClient client(recorder);
    Result result;
    result.peer = client.Peer();
    switch (action) {
    case Action::Preview:
        result.ok = client.Preview(copy, result.preview);
        // A preview counts as changed when its outcome lists any change.
        result.changed = result.ok && !result.preview.changes.empty();
        break;
    case Action::Apply: {
        CFleetClient::ApplyOutcome outcome;
        result.ok = client.Apply(copy, outcome);
        result.changed = outcome.changed;
        result.preview = std::move(outcome.preview);
        result.outcomeUnknown = outcome.outcomeUnknown;
        break;
    }
    case Action::Status: {
        CFleetClient::Status status;
        result.ok = client.ReadStatus(status);
        if (result.ok)
            result.status = std::move(status);
        break;
    }
    }
    const CFleetClient::Failure failure = client.LastFailure();
    // Reached and logged in unless the failure came before that.
    result.reachable = result.ok
        || (failure != CFleetClient::Failure::Unreachable && failure != CFleetClient::Failure::NotTrusted
            && failure != CFleetClient::Failure::IdentityChanged && failure != CFleetClient::Failure::LoginRefused);
    if (!result.ok) {
        result.failure = failure;
        result.error = client.LastError();
    }
    return result;
}

std::vector<CFleetRun::Result> CFleetRun::Run(Action action, const std::vector<CFleetClient::Options>& recorders,
                                              const CSettingsArchive::Contents& copy)
{
    std::vector<Result> results(recorders.size());
    std::atomic<size_t> next{0};
    std::mutex progressLock;
    auto work = [&] {
        // Each next++ hands out an index exactly once: with three recorders and two threads the
        // indices go 0, 1, 2 between them, and a thread stops at the first index past the end.
        for (size_t i = next++; i < recorders.size(); i = next++) {
            Result result;
            if (m_bCancelled.load()) {
                result.peer = CKnownRecorders::PeerName(recorders[i].address, recorders[i].port);
                result.failure = CFleetClient::Failure::Failed;
                result.error = QStringLiteral("%1: cancelled").arg(result.peer);
            } else {
                result = RunOne(action, recorders[i], copy);
            }
            // The lock covers both the slot and the callback, so the callback sees a finished
            // result and is never called twice at once.
            std::lock_guard lock(progressLock);
            results[i] = std::move(result);
            if (m_Progress)
                m_Progress(i, results[i]);
        }
    };
    // Never more threads than recorders; an empty list starts none and returns an empty vector.
    const size_t threads = std::min(size_t(m_nJobs), recorders.size());
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread runs work() itself.
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    // The calling thread is one of the workers.
    if (threads > 0)
        work();
    for (std::thread& worker : workers)
        worker.join();
    return results;
}
