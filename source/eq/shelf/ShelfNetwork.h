#pragma once

// The shelving equaliser's passive network as a continuous five-state model.

#include "eq/design/StateSpaceDesign.h"

#include <array>

namespace korvel
{

// The eight values the network depends on: amounts 0..1 and (fractional, while gliding) table indices.
struct ShelfNetworkValues
{
    double lfBoost = 0.0;
    double lfAtten = 0.0;
    double hfBoost = 0.0;
    double hfBandwidth = 0.0;
    double hfAtten = 0.0;
    double lowIndex = 1.0;   // 0..3
    double highIndex = 3.0;  // 0..6
    double attenIndex = 1.0; // 0..2
};

struct ShelfNetwork
{
    static constexpr int stateCount = 5;
    static constexpr int extraPoints = 5;

    // The model (states in the order Ct, Cu, high-boost capacitor, high-attenuation capacitor, inductor)
    // and its extra grid points around the high-boost resonance. Returns false if the nodal equations
    // cannot be solved.
    static bool buildModel (const ShelfNetworkValues& values, ContinuousModel<stateCount>& model,
                            std::array<double, extraPoints>& extraHz);

    // Table helpers shared with the stage.
    static double interactionValue (const std::array<std::array<double, 11>, 10>& table, double own, double other);
    static double taper (const std::array<double, 11>& table, double position);
};

} // namespace korvel
