#pragma once

// The mid stage's six smoothed values and their glide domains: the two peak frequencies glide in
// Hz (geometric between the stepped frequencies), the dip frequency in its index, the three
// potentiometer positions in a taper value that follows how the positions are heard.

#include "eq/ControlRate.h"
#include "eq/mid/MidNetwork.h"

#include <array>

namespace korvel
{

class MidGlide
{
public:
    // clang-format off
    enum Value { lowFreq, lowPos, dipFreq, dipPos, highFreq, highPos, valueCount };
    // clang-format on
    using Values = std::array<double, valueCount>;

    MidGlide();

    // New targets; every value whose target changed glides there over steps ticks (0: no glide,
    // the value waits for snap()). Returns whether any target changed.
    bool setTargets (const Values& targets, int steps) noexcept;
    void snap() noexcept;

    // One tick: every gliding value takes a step (its exact target on the last). Returns whether
    // any value moved.
    bool advance() noexcept;

    bool gliding() const noexcept;
    bool settled() const noexcept; // no glide and every value at its target

    MidNetworkValues currentValues() const noexcept;
    MidNetworkValues targetValues() const noexcept;

    static double toDomain (int v, double value) noexcept;
    static double fromDomain (int v, double position) noexcept;

private:
    static MidNetworkValues networkValues (const Values& v) noexcept;

    std::array<GlidingValue, valueCount> values {};
};

} // namespace korvel
