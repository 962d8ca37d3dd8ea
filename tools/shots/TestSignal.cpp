/*
 * Makes the repeatable test audio: each sample mixes shared pink noise, a quieter noise per side
 * and a decaying sine thump. Filter states and the sample position carry over between fill()
 * calls, so consecutive blocks join without a seam.
 */
#include "shots/TestSignal.h"

#include "dsp/MathConstants.h"

#include <cmath>

namespace korvel::shots
{
namespace
{
constexpr double commonLevel = 0.05;
constexpr double ownLevel = 0.02;
constexpr double thumpLevel = 0.3;
constexpr double thumpHz = 55.0;
constexpr double thumpDecaySeconds = 0.09;
constexpr double thumpsPerSecond = 2.0;
} // namespace

TestSignal::TestSignal (double sampleRate)
    : rate (sampleRate)
{
}

double TestSignal::PinkNoise::next() noexcept
{
    // A 32-bit xorshift: the same white noise on every machine, unlike the library's generators.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the 32-bit state to -1 up to just under 1. The seed must not be zero, or the xorshift
    // would stay there.
    const double white = (double) state / 2147483648.0 - 1.0;
    b0 = 0.99765 * b0 + white * 0.0990460;
    b1 = 0.96300 * b1 + white * 0.2965164;
    b2 = 0.57000 * b2 + white * 1.0526913;
    return b0 + b1 + b2 + white * 0.1848;
}

double TestSignal::thump() noexcept
{
    const double period = rate / thumpsPerSecond;
    // Seconds since the last thump began: at 48 kHz the period is 24000 samples, so position 36000
    // gives 0.25 s.
    const double t = std::fmod ((double) position, period) / rate;
    return thumpLevel * std::exp (-t / thumpDecaySeconds) * std::sin (twoPi * thumpHz * t);
}

void TestSignal::fill (juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
    {
        const double kick = thump();
        const double shared = commonLevel * common.next() + kick;
        const double left = shared + ownLevel * own[0].next();
        const double right = shared + ownLevel * own[1].next();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, (float) (c == 0 ? left : c == 1 ? right
                                                                    : kick));
    }
}

} // namespace korvel::shots
