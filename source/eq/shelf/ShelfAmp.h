#pragma once

// The shelving stage's make-up amplifier after the passive network: tilt, ultrasonic roll-off,
// DC blocker, make-up gain, even/odd colour, transformer flux, output level and dry mix.

#include "dsp/SampleRate.h"
#include "dsp/Vec2.h"
#include "eq/shelf/ShelfTables.h"

namespace korvel
{

// The values the amplifier glides from control tick to control tick.
template <typename V>
struct ShelfAmpGlided
{
    V b0, b1, a1; // tilt
    V gain, level, mix;
};

// The amplifier's per-sample recursion over V: a double for one channel, or a Vec2 holding two
// channels in its lanes. Every lane goes through the same operations in the same order, so a
// channel's output does not depend on whether it ran alone or paired.
template <typename V>
struct ShelfAmpKernel
{
    V ub0, ub1, ub2, ua1, ua2; // ultrasonic roll-off
    V dcCoeff, colourCoeff;
    V fluxIn, fluxLeak, fluxOut;
    ShelfAmpGlided<V> now;
    V tiltState, uz1, uz2, dcState, colourState, flux, fluxTermPrev;

    [[gnu::always_inline]] V process (V x, V dry) noexcept
    {
        using namespace shelf;
        V y = now.b0 * x + tiltState;
        tiltState = now.b1 * x - now.a1 * y;

        const V us = ub0 * y + uz1;
        uz1 = ub1 * y - ua1 * us + uz2;
        uz2 = ub2 * y - ua2 * us;
        y = us;

        dcState += dcCoeff * (y - dcState);
        y -= dcState;
        y *= now.gain;

        colourState += colourCoeff * (y - colourState);
        const V a = clampLanes (colourState, -colourClamp, colourClamp);
        const V a2 = a * a;
        V out = y + tube2 * a2 + tube3 * a2 * a / (1.0 + a2 * (1.0 / (tube3Knee * tube3Knee)));

        if constexpr (flux2 != 0.0 || flux3 != 0.0)
        {
            flux += fluxIn * y - flux * fluxLeak;
            flux = flushDenormalLanes (clampLanes (flux, -1e6, 1e6));
            const V u = clampLanes (flux, -400.0, 400.0);
            const V u2 = u * u;
            const V term = flux3 * u2 * u / (1.0 + u2 * (1.0 / (flux3Knee * flux3Knee)))
                + flux2 * u2 / (1.0 + u2 * (1.0 / (flux2Knee * flux2Knee)));
            out += (term - fluxTermPrev) * fluxOut;
            fluxTermPrev = flushDenormalLanes (term);
        }

        out *= now.level;
        return now.mix < splat<V> (1.0) ? now.mix * out + (1.0 - now.mix) * dry : out;
    }
};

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

    ShelfAmp();

    void prepare (double sampleRate);
    void clear() noexcept;
    // The largest of the recursions' states, which clear() sets to rest.
    double largestState() const noexcept;

    // New targets reached over rampSamples samples (0: at once).
    void setTargets (const Settings& settings, int rampSamples);
    void endRamp();
    bool ramping() const noexcept { return isRamping; }

    // One sample: networkOut is the network's output, dry the stage input for the mix. Inline, so
    // that the stage's sample loop (and each of its target clones) keeps it in its own body.
    [[gnu::always_inline]] double process (double networkOut, double dry) noexcept
    {
        if (isRamping)
            addStep (kernel.now, step);
        return kernel.process (networkOut, dry);
    }

    // Output level for a level position (0.5 is unity).
    static double levelGain (double position);

private:
    friend class ShelfAmpPair;
    using Ramped = ShelfAmpGlided<double>;
    static Ramped targetsFor (const Settings& s, double fs);

    template <typename V>
    [[gnu::always_inline]] static void addStep (ShelfAmpGlided<V>& now, const ShelfAmpGlided<V>& by) noexcept
    {
        now.b0 += by.b0;
        now.b1 += by.b1;
        now.a1 += by.a1;
        now.gain += by.gain;
        now.level += by.level;
        now.mix += by.mix;
    }

    double fs = defaultSampleRate;
    ShelfAmpKernel<double> kernel {};
    Ramped goal {}, step {};
    bool isRamping = false;
};

// Two amplifiers' sample-loop values in the lanes of one vector (the first channel in lane 0),
// loaded for a run between two control ticks and stored back after it.
class ShelfAmpPair
{
public:
    void load (const ShelfAmp& a, const ShelfAmp& b) noexcept
    {
        k = pack (a.kernel, b.kernel);
        step = pack (a.step, b.step);
        rampLanes = Mask2 { a.isRamping ? -1 : 0, b.isRamping ? -1 : 0 };
        anyRamping = a.isRamping || b.isRamping;
    }

    void store (ShelfAmp& a, ShelfAmp& b) const noexcept
    {
        unpack (k, 0, a.kernel);
        unpack (k, 1, b.kernel);
    }

    [[gnu::always_inline]] Vec2 process (Vec2 networkOut, Vec2 dry) noexcept
    {
        if (anyRamping)
        {
            ShelfAmpGlided<Vec2> moved = k.now;
            ShelfAmp::addStep (moved, step);
            k.now.b0 = rampLanes ? moved.b0 : k.now.b0;
            k.now.b1 = rampLanes ? moved.b1 : k.now.b1;
            k.now.a1 = rampLanes ? moved.a1 : k.now.a1;
            k.now.gain = rampLanes ? moved.gain : k.now.gain;
            k.now.level = rampLanes ? moved.level : k.now.level;
            k.now.mix = rampLanes ? moved.mix : k.now.mix;
        }
        return k.process (networkOut, dry);
    }

    // ShelfAmp::clear for one lane.
    void clearLane (int lane) noexcept
    {
        for (Vec2* s : { &k.tiltState, &k.uz1, &k.uz2, &k.dcState, &k.colourState, &k.flux, &k.fluxTermPrev })
            (*s)[lane] = 0.0;
    }

private:
    static Vec2 lanes (double a, double b) noexcept { return Vec2 { a, b }; }
    static ShelfAmpGlided<Vec2> pack (const ShelfAmpGlided<double>& a, const ShelfAmpGlided<double>& b) noexcept;
    static ShelfAmpKernel<Vec2> pack (const ShelfAmpKernel<double>& a, const ShelfAmpKernel<double>& b) noexcept;
    static void unpack (const ShelfAmpKernel<Vec2>& k, int lane, ShelfAmpKernel<double>& out) noexcept;

    ShelfAmpKernel<Vec2> k {};
    ShelfAmpGlided<Vec2> step {};
    Mask2 rampLanes {};
    bool anyRamping = false;
};

} // namespace korvel
