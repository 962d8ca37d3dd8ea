#pragma once

#include <optional>

namespace korvel
{

// Paces the editor's frame updates: the display's vertical blank drives them, at most 75 a
// second; a slow timer keeps them going when the blank stops (window covered). The step handed
// to a frame is clamped to 0.2 s so a stalled window does not make smoothing jump.
class FrameClock
{
public:
    static constexpr double minInterval = 1.0 / 75.0;
    static constexpr double maxStep = 0.2;
    static constexpr double blankTimeout = 0.1;

    // Display time stamp and wall time, seconds. Returns the frame step, or nothing when too soon.
    std::optional<double> onVerticalBlank (double displayTime, double wallTime);

    // The fallback timer at wall time; returns the frame step when the blank has gone quiet.
    std::optional<double> onTimer (double wallTime);

private:
    static double clampStep (double dt) noexcept { return dt < 0.0 ? 0.0 : (dt > maxStep ? maxStep : dt); }

    bool hasStamp = false;
    double lastStamp = 0.0;
    bool hasBlank = false;
    double lastBlankWall = 0.0;
    bool hasUpdate = false;
    double lastUpdateWall = 0.0;
};

} // namespace korvel
