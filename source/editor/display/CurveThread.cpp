#include "editor/display/CurveThread.h"

#include <utility>

namespace korvel
{

CurveThread::CurveThread()
    : juce::Thread ("KorvelEQ curve")
{
    startThread (juce::Thread::Priority::low);
}

CurveThread::~CurveThread()
{
    // Asks the worker to exit and wakes it; it abandons a computation before its next channel set.
    // Never killed: a worker stopped inside a copy would leave the lock held.
    stopThread (-1);
}

void CurveThread::post (const CurveRequest& request)
{
    {
        const juce::ScopedLock sl (lock);
        pending = request;
    }
    requestPending.store (true);
    notify();
}

bool CurveThread::collect (int32_t& lastSeen, CurvePair& out)
{
    const int32_t now = curveVersion.load();
    if (now == lastSeen)
        return false;

    const juce::ScopedLock sl (lock);
    out = curves;
    lastSeen = now;
    return true;
}

void CurveThread::run()
{
    while (! threadShouldExit())
    {
        if (! requestPending.exchange (false))
        {
            wait (idleWaitMs);
            continue;
        }

        CurveRequest request;
        {
            const juce::ScopedLock sl (lock);
            request = pending;
        }

        CurvePair result;
        if (! computer.compute (request, result, [this] { return threadShouldExit(); }))
            return;

        {
            const juce::ScopedLock sl (lock);
            std::swap (curves, result);
        }
        ++curveVersion;
    }
}

} // namespace korvel
