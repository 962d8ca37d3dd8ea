#pragma once

// The soak's input: music-like stereo audio and a key, generated block by block from a seed.
// Sections of a few seconds, each with its own level and chord of tones, over a beat of kicks,
// clicks and noise bursts; some sections very quiet (-100 to -150 dBFS, where unflushed filter
// states would turn denormal); exact silence when the host schedule asks for a gap; and now and
// then a non-finite or huge sample, as a careless host sends.

#include "soak/SoakRandom.h"

#include <array>
#include <cstdint>

namespace korvel::soak
{

class MusicSource
{
public:
    MusicSource (uint64_t seed, double sampleRate);

    // Writes n samples into main[0..1] and, when key is not null, into key[0..1].
    void render (float* const* main, float* const* key, int n) noexcept;

    // The next samples of input and key are exact zeros.
    void silenceFor (int64_t samples) noexcept { silentLeft = samples; }
    bool isSilent() const noexcept { return silentLeft > 0; }

    // The largest magnitude written that the processor treats as signal (every sample here is
    // clamped to +-1, so at most 0 dBFS), and how many samples were spoilt on purpose.
    double signalPeak() const noexcept { return peak; }
    int64_t spoiltSamples() const noexcept { return spoilt; }

private:
    // A sine as a rotating phasor: two multiplies a sample instead of a sine.
    struct Rotor
    {
        double re = 1.0, im = 0.0, c = 1.0, s = 0.0;
        void tune (double hz, double fs) noexcept;
        double next() noexcept
        {
            const double r = re * c - im * s;
            im = re * s + im * c;
            re = r;
            return im;
        }
        void renormalise() noexcept;
    };

    void startSection() noexcept;
    void startBeat() noexcept;
    double noise() noexcept { return 2.0 * random.uniform() - 1.0; }
    void spoil (float* const* main, float* const* key, int n) noexcept;

    SoakRandom random;
    double fs;

    static constexpr int voices = 3;
    std::array<std::array<Rotor, 2>, voices> tones {};
    std::array<double, voices> toneLevel {};
    double level = 0.0; // the section's gain, reached through `smoothedLevel`
    double smoothedLevel = 0.0;
    double levelSmoothing = 0.0;
    int64_t sectionLeft = 0;

    int64_t beatPeriod = 1;
    int64_t beatLeft = 0;
    Rotor kick;
    double kickEnvelope = 0.0, kickDecay = 0.0;
    double clickEnvelope = 0.0, clickDecay = 0.0;
    double burstLevel = 0.0;
    int64_t burstLeft = 0;

    int64_t silentLeft = 0;
    int64_t untilSpoilt = 0;
    int64_t spoilt = 0;
    double peak = 0.0;
};

} // namespace korvel::soak
