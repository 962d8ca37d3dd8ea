/*
 * Synthesises the input sample by sample: render() counts down the section and beat timers, mixes
 * tones, kick and noise under one smoothed level, and passes the finished block to spoil().
 * Sections choose the level and chord, while beats start kicks, clicks and bursts that then die
 * away inside render(). All draws come from one random stream, so adding or reordering one changes
 * what follows for the same seed. A silent gap freezes the timers and phases, and the music
 * resumes where it stopped.
 */
#include "soak/MusicSource.h"

#include "dsp/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel::soak
{

namespace
{
constexpr double meanSecondsBetweenSpoilt = 4.0;

// What a careless host sends: non-finite values, and finite ones far above any signal.
constexpr std::array<float, 6> spoiltValues { std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity(),
                                              std::numeric_limits<float>::max(),
                                              -1.0e30f,
                                              2.0e4f };

double fromDb (double db) noexcept { return std::pow (10.0, db / 20.0); }
} // namespace

// Sets only the step angle and leaves the phase alone, so a sounding tone changes pitch without a
// jump. At 48 kHz, 12 kHz is a quarter turn per sample: c is about 0 and s is 1.
void MusicSource::Rotor::tune (double hz, double sampleRate) noexcept
{
    c = std::cos (2.0 * pi * hz / sampleRate);
    s = std::sin (2.0 * pi * hz / sampleRate);
}

// Rounding leaves c and s not quite on the unit circle, so the amplitude would slowly drift over a
// long run without this.
void MusicSource::Rotor::renormalise() noexcept
{
    const double m = std::sqrt (re * re + im * im);
    re /= m;
    im /= m;
}

MusicSource::MusicSource (uint64_t seed, double sampleRate)
    : random (seed)
    , fs (sampleRate)
    , levelSmoothing (1.0 - std::exp (-1.0 / (0.05 * sampleRate)))
{
    // A mean of 4 s is 192,000 samples at 48 kHz.
    untilSpoilt = (int64_t) (random.wait (meanSecondsBetweenSpoilt) * fs);
}

void MusicSource::startSection() noexcept
{
    sectionLeft = (int64_t) (random.uniform (2.0, 12.0) * fs);
    // One draw picks the loudness class: 10 % of sections are near silent, 15 % quiet and 75 % at
    // normal level.
    const double pick = random.uniform();
    if (pick < 0.1)
        level = fromDb (random.uniform (-150.0, -100.0));
    else if (pick < 0.25)
        level = fromDb (random.uniform (-60.0, -30.0));
    else
        level = fromDb (random.uniform (-30.0, -3.0));
    // A quiet section starts at its level: gliding down would pass through the louder ones.
    if (pick < 0.1)
        smoothedLevel = level;

    for (size_t v = 0; v < tones.size(); ++v)
    {
        const double hz = random.logUniform (40.0, 6000.0);
        // The second channel's tone is up to 0.2 % off the first's, so the stereo image keeps
        // moving: 1000 Hz against 1002 Hz beats twice a second.
        const double detune = random.uniform (0.998, 1.002);
        tones[v][0].tune (hz, fs);
        tones[v][1].tune (hz * detune, fs);
        toneLevel[v] = random.uniform (0.05, 0.3);
    }
    // Takes effect at the next beat; one already running keeps its length.
    beatPeriod = (int64_t) (random.uniform (0.3, 0.7) * fs);
}

void MusicSource::startBeat() noexcept
{
    beatLeft = beatPeriod;
    // Kick, click and burst are drawn independently, and one that is not drawn leaves its
    // predecessor to decay.
    if (random.chance (0.8))
    {
        // next() returns the imaginary part, so this phase starts the kick's sine near zero.
        kick.re = 1.0;
        kick.im = 0.0;
        kick.tune (random.uniform (45.0, 120.0), fs);
        kickEnvelope = random.uniform (0.4, 0.9);
        kickDecay = std::exp (-random.uniform (10.0, 40.0) / fs);
    }
    if (random.chance (0.3))
    {
        clickEnvelope = random.uniform (0.2, 0.6);
        clickDecay = std::exp (-1.0 / (random.uniform (0.5, 3.0) * 0.001 * fs));
    }
    if (random.chance (0.25))
    {
        burstLeft = (int64_t) (random.logUniform (0.02, 0.3) * fs);
        burstLevel = random.uniform (0.05, 0.4);
    }
}

void MusicSource::render (float* const* main, float* const* key, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        if (silentLeft > 0)
        {
            --silentLeft;
            for (int ch = 0; ch < 2; ++ch)
            {
                main[ch][i] = 0.0f;
                if (key != nullptr)
                    key[ch][i] = 0.0f;
            }
            continue;
        }
        // Both counters begin at 0, so the first audible sample sets up a section and a beat. The
        // section goes first because startBeat() reads its beatPeriod.
        if (sectionLeft-- <= 0)
            startSection();
        if (beatLeft-- <= 0)
            startBeat();
        smoothedLevel += (level - smoothedLevel) * levelSmoothing;

        const double kickSample = kickEnvelope * kick.next();
        kickEnvelope *= kickDecay;
        const double click = clickEnvelope * noise();
        clickEnvelope *= clickDecay;
        const double burst = burstLeft-- > 0 ? burstLevel * noise() : 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            double x = kickSample + click + burst;
            for (size_t v = 0; v < tones.size(); ++v)
                x += toneLevel[v] * tones[v][(size_t) ch].next();
            // The parts can add up to nearly 0.9 + 0.9 + 0.6 + 0.4 = 2.8, which the loudest level
            // of -3 dB brings only to about 1.98, so the clamp does act.
            const auto sample = (float) std::clamp (x * smoothedLevel, -1.0, 1.0);
            main[ch][i] = sample;
            // Taken before spoil() runs, so the huge values do not raise the output bound computed
            // from this peak.
            peak = std::max (peak, (double) std::abs (sample));
            if (key != nullptr)
                key[ch][i] = (float) std::clamp (kickSample * smoothedLevel, -1.0, 1.0);
        }
    }
    for (auto& voice : tones)
        for (auto& rotor : voice)
            rotor.renormalise();
    kick.renormalise();
    spoil (main, key, n);
}

void MusicSource::spoil (float* const* main, float* const* key, int n) noexcept
{
    if (silentLeft > 0)
        return; // the gaps stay exact, so that the processor can idle in them
    untilSpoilt -= n;
    while (untilSpoilt < 0)
    {
        // The negative remainder counts back from the block's end: with 100 samples left and n =
        // 512 it becomes -412, which gives index 100.
        const int at = std::clamp (n + (int) untilSpoilt, 0, n - 1);
        const int line = random.below (key != nullptr ? 4 : 2);
        float* target = line < 2 ? main[line] : key[line - 2];
        target[at] = spoiltValues[(size_t) random.below ((int) spoiltValues.size())];
        ++spoilt;
        // At least one sample is added, so the loop ends; a short wait can put several spoilt
        // samples in one block.
        untilSpoilt += std::max<int64_t> (1, (int64_t) (random.wait (meanSecondsBetweenSpoilt) * fs));
    }
}

} // namespace korvel::soak
