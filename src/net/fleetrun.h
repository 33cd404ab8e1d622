#pragma once

#include "net/fleetclient.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// One action on many recorders: at most `jobs` at once, each recorder on a
// thread and a connection of its own, one recorder's failure never stopping
// the others. The results come back in the order of the recorders given.
//
// Run blocks the calling thread until every recorder is done; a window runs
// it on a thread of its own and hears of each recorder through the progress
// callback. Cancel may be called from any thread: recorders not started yet
// are left out (failed, "cancelled"); those under way finish.
class CFleetRun
{
public:
    enum class Action { Preview, Apply, Status };

    struct Result
    {
        QString peer;  // "host:port"
        bool ok = false;
        CFleetClient::Failure failure = CFleetClient::Failure::None;
        QString error;          // for people; empty when ok
        bool reachable = false; // a connection was made and the login taken
        // Preview: something would change; Apply: the recorder put changes in force.
        bool changed = false;
        CSettingsImport::Outcome preview;  // Preview and Apply
        bool outcomeUnknown = false;       // Apply: no answer to the commit
        std::optional<CFleetClient::Status> status;  // Status
    };

    // Called on a worker thread as each recorder ends (one call at a time),
    // with its position in the list given to Run.
    using Progress = std::function<void(std::size_t index, const Result& result)>;

    explicit CFleetRun(int jobs = 4);

    void SetProgress(Progress progress) { m_Progress = std::move(progress); }
    void Cancel() { m_bCancelled.store(true); }

    // copy: the settings copy of Preview and Apply (unused by Status).
    std::vector<Result> Run(Action action, const std::vector<CFleetClient::Options>& recorders,
                            const CSettingsArchive::Contents& copy = {});

    // One recorder's action, as Run does it on its threads.
    static Result RunOne(Action action, const CFleetClient::Options& recorder, const CSettingsArchive::Contents& copy);

private:
    int m_nJobs;
    Progress m_Progress;
    std::atomic<bool> m_bCancelled{false};
};
