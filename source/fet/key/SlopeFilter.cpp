/*
 * Runs a key filter as one or two cascaded sections, kept in two banks so that a slope change can
 * fade from the old filter to the new one. set() picks the current bank and redesigns it;
 * process() runs that bank and, while the fade is below 1, the other one too. process() only reads
 * the fade, and advance() moves it, so advance() belongs once per sample, apart from the
 * per-channel process() calls.
 */
#include "fet/key/SlopeFilter.h"
#include "dsp/RampTimes.h"

namespace korvel
{

namespace
{

constexpr double butterworthQ2 = 0.7071067811865476;
// The two Qs multiply to 0.7071, so the fourth-order cascade is 3 dB down at its cutoff, as the
// single section above is.
constexpr double butterworthQ4a = 0.541196100146197;
constexpr double butterworthQ4b = 1.3065629648763766;

} // namespace

SlopeFilter::SlopeFilter (Mode mode) noexcept
    : filterMode (mode)
{
    prepare (fs);
}

void SlopeFilter::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    fadeStep = ramp::step (ramp::slopeSeconds, fs);
    fade = 1.0;
    clearStates();
    for (auto& bank : banks)
        design (bank);
}

int SlopeFilter::normalisedSlope (int slope) noexcept
{
    return (slope == 12 || slope == 24) ? slope : 6;
}

int SlopeFilter::designSections (Mode mode, double f, int slope, double sampleRate,
                                 std::array<Biquad, 2>& out) noexcept
{
    const bool lp = mode == Mode::lowPass;
    switch (normalisedSlope (slope))
    {
        case 24:
            out[0] = lp ? designKeyLowPass (f, butterworthQ4a, sampleRate) : designKeyHighPass (f, butterworthQ4a, sampleRate);
            out[1] = lp ? designKeyLowPass (f, butterworthQ4b, sampleRate) : designKeyHighPass (f, butterworthQ4b, sampleRate);
            return 2;
        case 12:
            out[0] = lp ? designKeyLowPass (f, butterworthQ2, sampleRate) : designKeyHighPass (f, butterworthQ2, sampleRate);
            return 1;
        default:
            out[0] = lp ? designKeyFirstOrderLowPass (f, sampleRate) : designKeyFirstOrderHighPass (f, sampleRate);
            return 1;
    }
}

void SlopeFilter::design (Bank& bank) noexcept
{
    bank.sections = designSections (filterMode, frequencyHz, bank.slope, fs, bank.coeffs);
}

void SlopeFilter::set (double f, int newSlope, bool allowCrossfade) noexcept
{
    newSlope = normalisedSlope (newSlope);
    if (newSlope != banks[(std::size_t) current].slope)
    {
        if (allowCrossfade)
        {
            current ^= 1;
            // The new bank starts unheard, while the other one keeps its states and goes on from
            // there.
            fade = 0.0;
        }
        else
        {
            fade = 1.0;
        }
        auto& bank = banks[(std::size_t) current];
        bank.slope = newSlope;
        // The bank may still hold states from its last use, since a bank outside the fade is not
        // run.
        bank.states = {};
    }
    frequencyHz = f;
    // The other bank is only heard while the crossfade runs; it is redesigned when it becomes current.
    design (banks[(std::size_t) current]);
    // While fading, the old bank follows cutoff changes as well, so only the slope differs between
    // the two.
    if (fade < 1.0)
        design (banks[(std::size_t) (current ^ 1)]);
}

double SlopeFilter::run (Bank& bank, double x, int channel) noexcept
{
    auto& st = bank.states[(std::size_t) channel];
    double y = st[0].process (bank.coeffs[0], x);
    if (bank.sections > 1)
        y = st[1].process (bank.coeffs[1], y);
    return y;
}

double SlopeFilter::process (double x, int channel) noexcept
{
    const double yNew = run (banks[(std::size_t) current], x, channel);
    if (fade >= 1.0)
        return yNew;
    const double yOld = run (banks[(std::size_t) (current ^ 1)], x, channel);
    // With fade at 0.25 the output is 0.75 of the old bank plus 0.25 of the new.
    return yOld + (yNew - yOld) * fade;
}

void SlopeFilter::clearStates() noexcept
{
    for (auto& bank : banks)
        bank.states = {};
}

double SlopeFilter::magnitude (Mode mode, double cutoffHz, int slope, double f, double sampleRate) noexcept
{
    std::array<Biquad, 2> c {};
    const int n = designSections (mode, cutoffHz, slope, sampleRate, c);
    double m = 1.0;
    for (int i = 0; i < n; ++i)
        m *= keyBiquadMagnitude (c[(std::size_t) i], f, sampleRate);
    return m;
}

} // namespace korvel
