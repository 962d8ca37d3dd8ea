#pragma once

#include "core/engine/curve/ResponseCurve.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace korvel
{

// Computes the response curves off the message thread. The editor posts a request whenever the
// values that shape the curves change and picks the result up by its generation; requests that
// arrive during a computation only replace the pending one, so the latest is computed next.
// The worker never touches components.
class CurveThread final : public juce::Thread
{
public:
    CurveThread();
    ~CurveThread() override;

    // Message thread.
    void post (const CurveRequest& request);
    int32_t generation() const noexcept { return curveVersion.load(); }
    // When the generation differs from lastSeen: copies both curves, updates lastSeen, returns true.
    bool collect (int32_t& lastSeen, CurvePair& out);

    void run() override;

private:
    static constexpr int idleWaitMs = 100;

    juce::CriticalSection lock; // guards pending and curves; held only while copying
    CurveRequest pending;
    CurvePair curves;
    std::atomic<bool> requestPending { false };
    std::atomic<int32_t> curveVersion { 0 };

    ResponseCurveComputer computer; // worker only

    JUCE_DECLARE_NON_COPYABLE (CurveThread)
};

} // namespace korvel
