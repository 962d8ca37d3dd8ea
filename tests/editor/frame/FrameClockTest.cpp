#include "editor/frame/FrameClock.h"

#include <gtest/gtest.h>

// The pacing of frame updates by the vertical blank and the fallback timer.
namespace korvel
{

TEST (FrameClock, VerticalBlankIsLimitedTo75UpdatesASecond)
{
    FrameClock clock;
    ASSERT_TRUE (clock.onVerticalBlank (10.0, 100.0).has_value());
    // A 144 Hz display: every other blank is too soon.
    EXPECT_FALSE (clock.onVerticalBlank (10.0 + 1.0 / 144.0, 100.007).has_value());
    const auto dt = clock.onVerticalBlank (10.0 + 2.0 / 144.0, 100.014);
    ASSERT_TRUE (dt.has_value());
    EXPECT_NEAR (*dt, 2.0 / 144.0, 1e-9);
    // 60 Hz runs every blank.
    const auto next = clock.onVerticalBlank (10.0 + 2.0 / 144.0 + 1.0 / 60.0, 100.031);
    ASSERT_TRUE (next.has_value());
    EXPECT_NEAR (*next, 1.0 / 60.0, 1e-9);
}

TEST (FrameClock, StalledOrJumpingStampsUseWallTimeClamped)
{
    FrameClock clock;
    clock.onVerticalBlank (1.0, 50.0);
    // Stamp jumps by a second (window was hidden): wall time, clamped to 0.2 s.
    auto dt = clock.onVerticalBlank (2.0, 51.0);
    ASSERT_TRUE (dt.has_value());
    EXPECT_DOUBLE_EQ (*dt, 0.2);
    // Stamp going backwards: wall time since the last update.
    dt = clock.onVerticalBlank (1.5, 51.05);
    ASSERT_TRUE (dt.has_value());
    EXPECT_NEAR (*dt, 0.05, 1e-9);
}

TEST (FrameClock, TimerTakesOverWhenTheBlankStops)
{
    FrameClock clock;
    // Nothing ran yet: a first timer frame steps by 1/30 s.
    auto dt = clock.onTimer (5.0);
    ASSERT_TRUE (dt.has_value());
    EXPECT_DOUBLE_EQ (*dt, 1.0 / 30.0);

    clock.onVerticalBlank (1.0, 6.0);
    EXPECT_FALSE (clock.onTimer (6.033).has_value());
    EXPECT_FALSE (clock.onTimer (6.1).has_value());
    // A blank that returned early still counts as alive.
    clock.onVerticalBlank (1.005, 6.12);
    EXPECT_FALSE (clock.onTimer (6.2).has_value());
    dt = clock.onTimer (6.25);
    ASSERT_TRUE (dt.has_value());
    EXPECT_NEAR (*dt, 0.2, 1e-9); // 0.25 s since the last update, clamped
    dt = clock.onTimer (6.283);
    ASSERT_TRUE (dt.has_value());
    EXPECT_NEAR (*dt, 0.033, 1e-9);
}

} // namespace korvel
