#pragma once

// The shelving stage's make-up amplifier after the passive network: tilt, ultrasonic roll-off,
// DC blocker, make-up gain, even/odd colour, transformer flux, output level and dry mix.

#include "dsp/Flush.h"
#include "eq/ShelfTables.h"

#include <algorithm>

namespace korvel
{

class ShelfAmp
{
public:
    // The values the stage glides; the gain is linear and already includes the network's make-up.
    struct Settings
    {
        double lnZero = 0.0; // tilt zero, ln(rad/s)
        double lnPole = 0.0; // tilt pole, ln(rad/s)
        double gain = 1.0;
        double level = 1.0;
        double mix = 1.0;
    };

    void prepare (double sampleRate);
    void clear() noexcept
    {
        tiltState = 0.0;
        uz1 = uz2 = 0.0;
        dcState = 0.0;
        colourState = 0.0;
        flux = 0.0;
        fluxTermPrev = 0.0;
    }

    // New targets reached over rampSamples samples (0: at once).
    void setTargets (const Settings& settings, int rampSamples);
    void endRamp();
    bool ramping() const noexcept { return isRamping; }

    // One sample: networkOut is the network's output, dry the stage input for the mix. Inline, so
    // that the stage's sample loop (and each of its target clones) keeps it in its own body.
    [[gnu::always_inline]] double process (double networkOut, double dry) noexcept;

    // Output level for a level position (0.5 is unity).
    static double levelGain (double position);

private:
    struct Ramped
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0, gain = 1.0, level = 1.0, mix = 1.0;
    };
    static Ramped targetsFor (const Settings& s, double fs);

    double fs = 48000.0;

    Ramped now, goal, step;
    bool isRamping = false;
    double tiltState = 0.0;

    double ub0 = 1.0, ub1 = 0.0, ub2 = 0.0, ua1 = 0.0, ua2 = 0.0;
    double uz1 = 0.0, uz2 = 0.0;

    double dcCoeff = 0.0, dcState = 0.0;
    double colourCoeff = 0.0, colourState = 0.0;

    double fluxIn = 0.0, fluxLeak = 0.0, fluxOut = 0.0;
    double flux = 0.0, fluxTermPrev = 0.0;
};

[[gnu::always_inline]] inline double ShelfAmp::process (double x, double dry) noexcept
{
    using namespace shelf;
    if (isRamping)
    {
        now.b0 += step.b0;
        now.b1 += step.b1;
        now.a1 += step.a1;
        now.gain += step.gain;
        now.level += step.level;
        now.mix += step.mix;
    }

    double y = now.b0 * x + tiltState;
    tiltState = now.b1 * x - now.a1 * y;

    const double us = ub0 * y + uz1;
    uz1 = ub1 * y - ua1 * us + uz2;
    uz2 = ub2 * y - ua2 * us;
    y = us;

    dcState += dcCoeff * (y - dcState);
    y -= dcState;
    y *= now.gain;

    colourState += colourCoeff * (y - colourState);
    const double a = std::clamp (colourState, -colourClamp, colourClamp);
    const double a2 = a * a;
    double out = y + tube2 * a2 + tube3 * a2 * a / (1.0 + a2 * (1.0 / (tube3Knee * tube3Knee)));

    if constexpr (flux2 != 0.0 || flux3 != 0.0)
    {
        flux += fluxIn * y - flux * fluxLeak;
        flux = flushDenormal (std::clamp (flux, -1e6, 1e6));
        const double u = std::clamp (flux, -400.0, 400.0);
        const double u2 = u * u;
        const double term = flux3 * u2 * u / (1.0 + u2 * (1.0 / (flux3Knee * flux3Knee)))
            + flux2 * u2 / (1.0 + u2 * (1.0 / (flux2Knee * flux2Knee)));
        out += (term - fluxTermPrev) * fluxOut;
        fluxTermPrev = flushDenormal (term);
    }

    out *= now.level;
    if (now.mix < 1.0)
        out = now.mix * out + (1.0 - now.mix) * dry;
    return out;
}

} // namespace korvel
