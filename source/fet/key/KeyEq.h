#pragma once

#include "dsp/RampTimes.h"
#include "dsp/SampleRate.h"
#include "fet/FetSettings.h"
#include "fet/key/KeyFilterDesign.h"
#include "fet/key/SlopeFilter.h"

#include <array>
#include <cstddef>

namespace korvel
{

// Four-band equaliser of the key path: low shelf, bell, high shelf, low-pass.
// Enables fade over 20 ms; frequencies, gains and Q glide every 16 samples.
class KeyEq
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int smoothingInterval = 16;

    KeyEq() noexcept;

    void prepare (double sampleRate) noexcept;

    // Takes new band settings. Not running: every fade and glide jumps to its target.
    void update (const FetKeySettings& settings, bool running) noexcept;

    // True while any band is audible or fading. Asked per sample and channel, so kept inline.
    bool active() const noexcept
    {
        for (const auto& b : bands)
            if (b.amount > 0.0 || b.target > 0.0)
                return true;
        return false;
    }

    // Per base sample: enable fades, the low-pass slope crossfade and, every
    // 16th call, the smoothing step. Call only while active().
    void advance() noexcept;

    // One sample of one channel (0 or 1) through the enabled bands.
    double process (double x, int channel) noexcept;

    void clearStates() noexcept;
    // The largest of the bands' states, which clearStates() sets to rest.
    double largestState() const noexcept;
    // No band fading in or out or gliding, no slope crossfade.
    bool settled() const noexcept;

    // Enable amount of band 0..3 (low shelf, bell, high shelf, low-pass).
    double bandAmount (int band) const noexcept { return bands[(std::size_t) band].amount; }

    // Smoothed (gliding) values of band 0..3.
    double bandHz (int band) const noexcept;
    double bandGainDb (int band) const noexcept { return bands[(std::size_t) band].gainDb; }
    double bandQ (int band) const noexcept;

private:
    void smoothingStep() noexcept;

    // clang-format off
    enum Band { lowShelf = 0, bell = 1, highShelf = 2, lowPass = 3, bandCount = 4 };
    // clang-format on

    struct BandState
    {
        double amount = 0.0;
        double target = 0.0;
        double log2Hz = 0.0; // smoothed
        double gainDb = 0.0; // smoothed
        double lnQ = 0.0;    // smoothed (bell)
        double log2HzTarget = 0.0;
        double gainDbTarget = 0.0;
        double lnQTarget = 0.0;
        Biquad coeffs {};
        std::array<BiquadState, maxChannels> states {};
    };

    void setTargets (const FetKeySettings& s) noexcept;
    void snap (BandState& b) noexcept;
    void design (int band) noexcept;
    void setLowPass (bool allowCrossfade) noexcept;

    double fs = defaultSampleRate;
    std::array<BandState, bandCount> bands {};
    SlopeFilter lp { SlopeFilter::Mode::lowPass };
    int lpSlope = 12;
    double enableStep = ramp::step (ramp::slopeSeconds, defaultSampleRate);
    double smoothCoeff = 0.0;
    int sinceSmoothing = 0;
};

} // namespace korvel
