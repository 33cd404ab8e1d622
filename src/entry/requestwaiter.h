#pragma once

#include "net/extclientmgr.h"

#include <QString>

// How the setup window waits for the recorder's answers (see
// CExtClientMgr::SetWaiter): the GUI thread's event loop keeps running, so
// live video, timers and the host's windows go on. For the first kQuietMs
// the operator's input waits, so nothing of the operator's runs in the
// middle of a request; after that a modal progress window says what is
// awaited and offers Cancel, and all events are processed. The requests of
// an open CRequestBatch share its window and its Cancel.
// On any other thread the wait simply blocks.
class CRequestWaiter
{
public:
    using WaitResult = CExtClientMgr::WaitResult;

    static constexpr int kQuietMs = 100;

    static WaitResult Wait(CClientLink::Pending& pending, int timeoutMs, const QString& what);
};
