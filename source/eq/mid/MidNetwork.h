#pragma once

// The mid-range equaliser's passive network as a continuous six-state model: three series LC
// resonators (high peak, low peak, dip) hanging off a three-node resistive network whose
// resistances follow the three potentiometers.

#include "eq/design/StateSpaceDesign.h"
#include "eq/mid/MidTables.h"

#include <array>
#include <cmath>

namespace korvel
{

// The six values the network depends on: (fractional, while gliding) table indices and
// potentiometer positions 0..10.
struct MidNetworkValues
{
    double lowIndex = 0.0; // 0..4
    double lowPosition = 0.0;
    double dipIndex = 3.0; // 0..10
    double dipPosition = 0.0;
    double highIndex = 0.0; // 0..4
    double highPosition = 0.0;
};

struct MidNetwork
{
    static constexpr int stateCount = 6;
    static constexpr int extraPoints = 15;

    // States in the order high-peak inductor current and capacitor voltage, low-peak inductor and
    // capacitor, dip inductor and capacitor. Returns false if the resistive part is singular.
    static bool buildModel (const MidNetworkValues& values, ContinuousModel<stateCount>& model);

    // Grid points around the low-peak, dip and high-peak resonances, in that order.
    static void extraFrequencies (const MidNetworkValues& values, std::array<double, extraPoints>& hz);

    // Potentiometer taper at a position 0..10 (linear between the entries; 1 from 10 on).
    static double taper (const std::array<double, 11>& table, double position);

    // Resonator at a fractional index: f0 and Z0 geometric, the loss linear between rows.
    template <std::size_t Size>
    static mid::Resonator resonator (const std::array<mid::Resonator, Size>& table, double index);
};

template <std::size_t Size>
mid::Resonator MidNetwork::resonator (const std::array<mid::Resonator, Size>& table, double index)
{
    constexpr int last = static_cast<int> (Size) - 1;
    index = index > 0.0 ? (index < last ? index : static_cast<double> (last)) : 0.0;
    if (index >= last)
        return table[last];
    const auto i = static_cast<std::size_t> (index);
    const double frac = index - static_cast<double> (i);
    const mid::Resonator& a = table[i];
    const mid::Resonator& b = table[i + 1];
    if (frac <= 0.0)
        return a;
    return { a.f0 * std::pow (b.f0 / a.f0, frac), a.z0 * std::pow (b.z0 / a.z0, frac), a.r + frac * (b.r - a.r) };
}

} // namespace korvel
