#pragma once

#include "core/parameters/EngineSettings.h"
#include "dsp/RampTimes.h"

#include <cmath>
#include <cstdint>

namespace korvel
{

// A routing change fades the output out, switches and holds it silent for three of its fades.
inline int routingHoldFor (double fs) noexcept { return 3 * ramp::length (ramp::routingSeconds, fs); }

// The routing an engine runs with. It follows the pending settings only where a change cannot
// click: at a reset, or once the output has faded out for it.
struct AppliedRouting
{
    // Changing any of these fades the output out and back in.
    int32_t mode = (int32_t) RoutingMode::stereo;
    int32_t listen = (int32_t) ListenMode::stereo;
    bool fetFirst = false;
    bool delta = false;
    // These follow at once, except while a DELTA change waits for its fade.
    int32_t soloSection = -1;
    double outputDb = 0.0;

    void takeRouting (const EngineSettings& s) noexcept
    {
        mode = s.mode;
        listen = s.listen;
        fetFirst = s.fetFirst;
        delta = s.delta;
    }

    void takeLevels (const EngineSettings& s) noexcept
    {
        soloSection = s.soloSection;
        outputDb = s.outputDb;
    }

    bool routingDiffers (const EngineSettings& s) const noexcept
    {
        return s.mode != mode || s.listen != listen || s.fetFirst != fetFirst || s.delta != delta;
    }

    bool stereo() const noexcept { return mode == (int32_t) RoutingMode::stereo; }
    bool midSide() const noexcept { return mode == (int32_t) RoutingMode::midSide; }

    template <class Region>
    void visitState (Region& region) const
    {
        region (this, sizeof (*this));
    }
};

} // namespace korvel
