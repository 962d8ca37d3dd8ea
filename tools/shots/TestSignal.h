#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace korvel::shots
{

// A steady stand-in for a mix, so that meters, gain reduction and the spectrum have something to
// show: pink noise common to both channels with a little of each channel's own (a side signal
// for Mid/Side), and a low thump twice a second for the compressor to catch. Seeded: every run
// feeds the same samples.
class TestSignal
{
public:
    explicit TestSignal (double sampleRate);

    // The next samples: left, right, and the thump alone on a key input's channels beyond them.
    void fill (juce::AudioBuffer<float>& buffer);

private:
    // Paul Kellet's three-pole pink filter over a white source of its own.
    struct PinkNoise
    {
        explicit PinkNoise (uint32_t seed)
            : state (seed)
        {}
        double next() noexcept;

    private:
        uint32_t state;
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    };

    double thump() noexcept;

    const double rate;
    PinkNoise common { 0x2545f491u };
    std::array<PinkNoise, 2> own { PinkNoise { 0x9e3779b9u }, PinkNoise { 0x7f4a7c15u } };
    int64_t position = 0;
};

} // namespace korvel::shots
