// The editor's curve worker: a posted request comes back as a new generation with the curves a
// direct computation gives; a burst of requests during a computation ends with the latest one;
// closing the editor while it computes does not wait for the computation.

#include "editor/display/CurveThread.h"

#include "DirectCurves.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace korvel;
using korvel::testing::directCurves;

namespace
{
using Clock = std::chrono::steady_clock;

CurveRequest requestWith (double lowBoost, double fs = 48000.0)
{
    CurveRequest r;
    r.linked = false;
    r.sampleRate = fs;
    r.channelParams[0].shelf.lfBoost = lowBoost;
    r.channelParams[1].mid.hmPeak = 1.0 - lowBoost;
    r.channelParams[1].cut.lowCutIndex = 3;
    return r;
}

// Collects until the curves equal `expected` or the time is up; returns whether they did.
bool collectUntil (CurveThread& thread, int32_t& lastSeen, CurvePair& out, const CurvePair& expected)
{
    const auto deadline = Clock::now() + std::chrono::seconds (30);
    while (Clock::now() < deadline)
    {
        if (thread.collect (lastSeen, out) && out == expected)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return false;
}
} // namespace

TEST (CurveThread, PostedRequestComesBackAsANewGeneration)
{
    CurveThread thread;
    EXPECT_EQ (thread.getThreadName(), juce::String ("KorvelEQ curve"));

    int32_t lastSeen = thread.generation();
    CurvePair out;
    EXPECT_FALSE (thread.collect (lastSeen, out)) << "nothing before the first request";
    EXPECT_TRUE (out[0].empty());

    const auto request = requestWith (0.6);
    thread.post (request);
    ASSERT_TRUE (collectUntil (thread, lastSeen, out, directCurves (request)));
    EXPECT_EQ (lastSeen, 1);
    EXPECT_EQ (thread.generation(), 1);
    EXPECT_EQ (out[0].size(), (size_t) curvePointCount);

    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    EXPECT_FALSE (thread.collect (lastSeen, out)) << "a request is computed once";
    EXPECT_EQ (out, directCurves (request));

    const auto next = requestWith (0.2, 96000.0);
    thread.post (next);
    ASSERT_TRUE (collectUntil (thread, lastSeen, out, directCurves (next)));
    EXPECT_EQ (lastSeen, 2);
}

TEST (CurveThread, BurstOfPostsEndsWithTheLatestRequest)
{
    CurveThread thread;
    int32_t lastSeen = thread.generation();
    CurvePair out;

    thread.post (requestWith (0.1, 192000.0));
    std::this_thread::sleep_for (std::chrono::milliseconds (10)); // the worker is computing
    for (double boost : { 0.2, 0.3, 0.4, 0.5, 0.6 })
        thread.post (requestWith (boost, 96000.0));
    const auto latest = requestWith (0.7, 96000.0);
    thread.post (latest);

    ASSERT_TRUE (collectUntil (thread, lastSeen, out, directCurves (latest)));
    EXPECT_LE (lastSeen, 2) << "the first request and the latest, nothing in between";

    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    EXPECT_FALSE (thread.collect (lastSeen, out));
    EXPECT_EQ (out, directCurves (latest));
}

// The worker abandons a computation at its next channel set, so closing the editor never waits
// longer than one computation (measured here on the same request, in this build), and an idle
// worker is woken rather than left to time out.
TEST (CurveThread, DestructionWhileComputingReturnsPromptly)
{
    const auto request = requestWith (0.5, 192000.0);
    auto seconds = [] (Clock::time_point since) { return std::chrono::duration<double> (Clock::now() - since).count(); };
    const auto before = Clock::now();
    directCurves (request);
    const double oneComputation = seconds (before);

    for (int delayMs : { 0, 5, 40 })
    {
        SCOPED_TRACE (delayMs);
        auto thread = std::make_unique<CurveThread>();
        thread->post (request);
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));

        const auto start = Clock::now();
        thread.reset();
        EXPECT_LT (seconds (start), 1.5 * oneComputation + 0.05);
    }

    auto idle = std::make_unique<CurveThread>();
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto start = Clock::now();
    idle.reset();
    EXPECT_LT (seconds (start), 0.05) << "woken, not timed out";
}
