// The curve view's feed: the worker is asked again only when the curves' inputs change, and the
// key curve is computed again only when its own inputs or the rate change, or it was dropped.

#include "editor/display/CurveFeed.h"
#include "editor/display/KeyCurve.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvel
{
namespace
{
// Updates until new curves arrive or the time is up; returns whether they arrived.
bool updateUntilCurves (CurveFeed& feed, const EngineSettings& settings)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (feed.update (settings, 48000.0))
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}
} // namespace

TEST (CurveFeed, AsksForCurvesOnlyWhenTheirInputsChange)
{
    CurveFeed feed;
    EngineSettings settings;
    settings.channels[0].shelvesOn = true;
    settings.channels[0].shelf.lfBoost = 0.4;
    ASSERT_TRUE (updateUntilCurves (feed, settings));
    const auto first = feed.responses();
    EXPECT_EQ (first[0].size(), (size_t) curvePointCount);

    // The same values post nothing: no new curves however long one waits.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (feed.update (settings, 48000.0));

    settings.channels[0].shelf.lfBoost = 0.8;
    ASSERT_TRUE (updateUntilCurves (feed, settings));
    EXPECT_NE (feed.responses()[0], first[0]);
}

TEST (CurveFeed, ComputesTheKeyCurveAgainOnlyWhenItsInputsChangeOrItWasDropped)
{
    CurveFeed feed;
    FetKeySettings key;
    key.blOn = true;
    key.blDb = 6.0;
    ASSERT_TRUE (feed.updateKeyCurve (key, 48000.0));
    EXPECT_EQ (feed.keyCurve(), computeKeyCurve (key, 48000.0));
    EXPECT_FALSE (feed.updateKeyCurve (key, 48000.0));

    EXPECT_TRUE (feed.updateKeyCurve (key, 96000.0));
    key.blDb = -6.0;
    EXPECT_TRUE (feed.updateKeyCurve (key, 96000.0));
    EXPECT_EQ (feed.keyCurve(), computeKeyCurve (key, 96000.0));

    feed.forgetKeyCurve();
    EXPECT_TRUE (feed.keyCurve().empty());
    EXPECT_TRUE (feed.updateKeyCurve (key, 96000.0));
    EXPECT_EQ (feed.keyCurve().size(), (size_t) curvePointCount);
}

} // namespace korvel
