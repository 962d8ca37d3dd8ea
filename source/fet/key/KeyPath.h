#pragma once

#include "dsp/RampTimes.h"
#include "dsp/SampleRate.h"
#include "fet/FetSettings.h"
#include "fet/key/KeyEq.h"
#include "fet/key/SlopeFilter.h"

#include <array>

namespace korvel
{

// Fixed detector tilt: three shelving first-order sections and a trim,
// about -11.4 dB at low and +11.3 dB at high frequencies.
class PunchTilt
{
public:
    static constexpr int maxChannels = 2;

    void prepare (double sampleRate) noexcept;
    double process (double x, int channel) noexcept;
    void clearStates() noexcept;
    double largestState() const noexcept;

    // |H| at f, for inspection.
    double magnitude (double f) const noexcept;

private:
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    };
    std::array<Section, 3> sections {};
    std::array<std::array<std::array<double, 2>, 3>, maxChannels> states {}; // [ch][section] = {x1, y1}
    double fs = defaultSampleRate;
};

// Sidechain filtering of one channel model's key signal, in the order
// sidechain high-pass, key EQ, punch tilt, and the amount with which the
// detector listens to it instead of the main signal (50 ms blend). The key
// is the channel's own signal or, crossfaded, the external key.
// The channel model's own key high-pass and input gain follow process().
class FetKeyPath
{
public:
    static constexpr int maxChannels = 2;

    FetKeyPath() noexcept;

    void prepare (double sampleRate) noexcept;

    // Returns true when the key path has just become needed while running
    // with its blend still at 0: the caller must then copy its main input
    // high-pass state and input ring into the key high-pass and key ring.
    // The key path's own filter states are already cleared in that case.
    bool setSettings (const FetKeySettings& settings, bool running) noexcept;

    // Clears every state and snaps fades and glides to their targets.
    void reset() noexcept;

    // True while the key signal is needed (blend or its target above 0).
    bool active() const noexcept { return amount > 0.0 || target > 0.0; }
    double blend() const noexcept { return amount; }
    double blendTarget() const noexcept { return target; }
    // How much of the key comes from the external key rather than the channel's own signal
    // (50 ms crossfade between the two).
    double externalAmount() const noexcept { return source; }

    // The key path's input: the channel's own sample, the external key's, or the crossfade
    // between them. Exactly `own` while the external key is not heard.
    double keySource (double own, double external) const noexcept
    {
        if (source <= 0.0)
            return own;
        return source >= 1.0 ? external : own + (external - own) * source;
    }

    // Per base sample, once for all channels: blend, crossfades, key EQ glides.
    void advance() noexcept;

    // The largest of the filters' states, which reset() sets to rest; and whether every blend,
    // crossfade and glide has ended.
    double largestState() const noexcept;
    bool settled() const noexcept;

    // Key signal of one sanitised input sample of channel 0 or 1. Call only while active().
    double process (double x, int channel) noexcept;

    const FetKeySettings& settings() const noexcept { return keySettings; }
    const SlopeFilter& sidechainFilter() const noexcept { return sidechain; }
    const KeyEq& keyEq() const noexcept { return eq; }

    static bool needed (const FetKeySettings& s) noexcept
    {
        return s.scfHz > 0.0 || s.punch || s.lsOn || s.blOn || s.hsOn || s.lpOn || s.externalKey;
    }

private:
    FetKeySettings keySettings {};
    SlopeFilter sidechain { SlopeFilter::Mode::highPass };
    KeyEq eq;
    PunchTilt punch;
    double fs = defaultSampleRate;
    double amount = 0.0;
    double target = 0.0;
    double source = 0.0;
    double sourceTarget = 0.0;
    double blendStep = ramp::step (ramp::switchSeconds, defaultSampleRate);
};

// Magnitude response in dB of the key filter (sidechain high-pass and the
// enabled key EQ bands at their target settings; the punch tilt is excluded).
double keyResponseDb (const FetKeySettings& settings, double frequencyHz, double sampleRate) noexcept;

} // namespace korvel
