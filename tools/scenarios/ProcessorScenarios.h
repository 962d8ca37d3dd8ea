#pragma once

// Fixed runs of the real processor, shared by the golden-render tests (which pin their output)
// and the benchmark (which times them): settings, automation moves and host calls per block.

#include "core/plugin/KorvelProcessor.h"
#include "dsp/MathConstants.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetLoading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace korvel::scenarios
{

enum class Scenario
{
    defaults,      // every amount 0, compressor off
    fullChain,     // all four stages engaged, compressor reducing several dB
    automation,    // the full chain with ten parameters moved every block
    oneKnob,       // defaults with the low boost moved every block
    oneKnobStatic, // the same setting held, for comparison with oneKnob
    hostReset,     // the full chain with a host reset every half second
    modeChange,    // Dual L/R, then Mid/Side, then Stereo, with a glide and the compressor first
    // Runs with silence in them (see silentGaps()), for idling against processing every block:
    gaps,          // the full chain: silence first, then music with gaps of several lengths
    gapsDefaults,  // the same at the defaults
    gapAutomation, // the full chain, silence first with the low boost and output moved in it
    gapReset,      // the full chain, a host reset in a gap
    gapPreset,     // the full chain, a host reset and then a factory preset loaded in a gap
    keyed          // the full chain keyed by a kick on the Key input: External on both sets
};

struct ScenarioInfo
{
    Scenario scenario;
    const char* name;
    int blockSize;
};

inline constexpr std::array<ScenarioInfo, 13> allScenarios { {
    { Scenario::defaults, "defaults", 512 },
    { Scenario::fullChain, "full_chain", 512 },
    { Scenario::automation, "automation", 64 },
    { Scenario::oneKnob, "one_knob", 64 },
    { Scenario::oneKnobStatic, "one_knob_static", 64 },
    { Scenario::hostReset, "host_reset", 64 },
    { Scenario::modeChange, "mode_change", 480 },
    { Scenario::gaps, "gaps", 512 },
    { Scenario::gapsDefaults, "gaps_defaults", 512 },
    { Scenario::gapAutomation, "gap_automation", 256 },
    { Scenario::gapReset, "gap_reset", 64 },
    { Scenario::gapPreset, "gap_preset", 480 },
    { Scenario::keyed, "keyed", 512 },
} };

inline constexpr ScenarioInfo info (Scenario s)
{
    return allScenarios[(size_t) s];
}

inline constexpr double resetInterval = 0.5;

// Stereo program material at about -12 dBFS: a decaying 55 Hz burst every 250 ms (so the
// compressor works), two tones and a little noise, different in each channel (so Mid/Side has a side).
inline juce::AudioBuffer<float> programSignal (int numSamples, double fs)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    uint32_t noiseState = 12345u;
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / fs;
        const double sinceHit = std::fmod (t, 0.25);
        const double kick = 0.5 * std::exp (-sinceHit * 18.0) * std::sin (2.0 * pi * 55.0 * sinceHit);
        for (int ch = 0; ch < 2; ++ch)
        {
            noiseState = noiseState * 1664525u + 1013904223u;
            const double noise = ((noiseState >> 9) / 8388608.0 - 0.5) * 0.03;
            const double tones = 0.12 * std::sin (2.0 * pi * (220.0 + 110.0 * ch) * t)
                + 0.05 * std::sin (2.0 * pi * (3100.0 - 700.0 * ch) * t);
            signal.setSample (ch, i, (float) (kick + tones + noise));
        }
    }
    return signal;
}

// A kick on every beat of programSignal(): a pitch drop from 150 to 50 Hz, decaying fast.
inline float kickSample (int i, double fs)
{
    const double sinceHit = std::fmod (i / fs, 0.25);
    return (float) (0.9 * std::exp (-sinceHit * 30.0) * std::sin (2.0 * pi * (50.0 + 100.0 * std::exp (-sinceHit * 40.0)) * sinceHit));
}

// Whether the scenario's host routes a key to the Key input.
inline constexpr bool takesKey (Scenario s)
{
    return s == Scenario::keyed;
}

struct Gap
{
    double start, end; // seconds
};

// The stretches of silence (every sample +0.0) in a scenario's input. A settled instance idles in
// them: from a fresh or reset state within a few blocks; after music only once the slowest tails
// have died away exactly, so most gaps after music test the watch rather than the idling.
inline std::vector<Gap> silentGaps (Scenario s)
{
    switch (s)
    {
        case Scenario::gaps:
        case Scenario::gapsDefaults:
            return { { 0.0, 0.4 }, { 0.6, 0.61 }, { 0.8, 0.85 }, { 1.0, 2.0 } };
        case Scenario::gapAutomation: return { { 0.0, 1.2 } };
        case Scenario::gapReset: return { { 0.3, 1.0 } };
        case Scenario::gapPreset: return { { 0.3, 1.3 } };
        default: return {};
    }
}

// programSignal() with the scenario's gaps silenced and, for a keyed scenario, two more channels
// for the Key input carrying the kick.
inline juce::AudioBuffer<float> scenarioSignal (Scenario s, int numSamples, double fs)
{
    auto signal = programSignal (numSamples, fs);
    if (takesKey (s))
    {
        signal.setSize (4, numSamples, true);
        for (int i = 0; i < numSamples; ++i)
        {
            const float kick = kickSample (i, fs);
            signal.setSample (2, i, kick);
            signal.setSample (3, i, kick);
        }
    }
    for (const auto& gap : silentGaps (s))
    {
        const int start = std::min (numSamples, (int) std::lround (gap.start * fs));
        const int end = std::min (numSamples, (int) std::lround (gap.end * fs));
        if (end > start)
            signal.clear (start, end - start);
    }
    return signal;
}

// One run of a scenario: the processor prepared at the rate, the scenario's settings applied,
// and its moves made before each block.
class ScenarioRun
{
public:
    // A block size other than the scenario's is for runs whose moves do not depend on it.
    ScenarioRun (Scenario s, double sampleRate, int hostBlockSize = 0)
        : scenario (s)
        , fs (sampleRate)
        , blockSize (hostBlockSize > 0 ? hostBlockSize : info (s).blockSize)
    {
        if (takesKey (s))
        {
            const auto stereo = juce::AudioChannelSet::stereo();
            [[maybe_unused]] const bool keyBusOn = processor.setBusesLayout ({ { stereo, stereo }, { stereo } });
            jassert (keyBusOn);
        }
        processor.prepareToPlay (fs, blockSize);
        applySettings();
    }

    // Processes the next block of the run in place.
    void process (juce::AudioBuffer<float>& block)
    {
        applyMoves();
        processor.processBlock (block, midi);
        ++blockIndex;
    }

    // True when the block about to be processed starts with a host reset.
    bool resetsBeforeNextBlock() const noexcept
    {
        if (scenario != Scenario::hostReset || blockIndex == 0)
            return false;
        const auto period = (int) std::lround (resetInterval * fs / blockSize);
        return blockIndex % period == 0;
    }

    int getBlockSize() const noexcept { return blockSize; }
    // Off: every block processed, for comparison with idling.
    void setIdleAllowed (bool allowed) noexcept { processor.setIdleAllowed (allowed); }
    KorvelProcessor& getProcessor() noexcept { return processor; }

private:
    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.getState().getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void setFullChain (const char* prefix)
    {
        const juce::String p (prefix);
        auto setP = [&] (const char* base, float v) { set ((p + base).toRawUTF8(), v); };
        setP ("low_cut", 2);  // 80 Hz
        setP ("high_cut", 8); // 12 kHz
        setP ("lf_freq", 2);  // 60 Hz
        setP ("lf_boost", 4);
        setP ("lf_atten", 2);
        setP ("hf_freq", 3); // 8 kHz
        setP ("hf_boost", 3);
        setP ("hf_bw", 5);
        setP ("hf_atten", 2);
        setP ("lm_freq", 2); // 500 Hz
        setP ("lm_peak", 3);
        setP ("dip", 2);
        setP ("hm_freq", 2); // 3 kHz
        setP ("hm_peak", 2);
        setP ("in_fet", 1);
        setP ("fet_ratio", 0); // 4:1
        setP ("fet_input", 0.22f);
        setP ("fet_output", 0.7f);
        setP ("fet_mix", 80);
        setP ("fet_scf", 1);
        setP ("fet_scf_hz", 120);
        setP ("fet_punch", 1);
        setP ("fet_hf", 1);
        setP ("fet_key_bl", 1);
        setP ("fet_key_bl_hz", 3000);
        setP ("fet_key_bl_db", 6);
    }

    void applySettings()
    {
        switch (scenario)
        {
            case Scenario::defaults:
                break;
            case Scenario::fullChain:
            case Scenario::automation:
            case Scenario::hostReset:
            case Scenario::gaps:
            case Scenario::gapAutomation:
            case Scenario::gapReset:
            case Scenario::gapPreset:
                setFullChain ("l_");
                break;
            case Scenario::gapsDefaults:
                break;
            case Scenario::keyed:
                // The full chain's own settings, so that the two rows differ by the key alone.
                setFullChain ("l_");
                set ("l_fet_key_src", keySource::external);
                set ("r_fet_key_src", keySource::external);
                break;
            case Scenario::oneKnob:
            case Scenario::oneKnobStatic:
                set ("l_lf_boost", 5);
                break;
            case Scenario::modeChange:
                setFullChain ("l_");
                setFullChain ("r_");
                set ("r_lf_boost", 1);
                set ("r_hm_peak", 6);
                set ("r_fet_ratio", 2);
                set ("mode", 1); // Dual L/R
                set ("fet_pre", 1);
                break;
        }
    }

    void applyMoves()
    {
        const double t = blockIndex * blockSize / fs;
        auto wave = [t] (double centre, double depth, double hz, double phase) { return (float) (centre + depth * std::sin (2.0 * pi * hz * t + phase)); };
        // A choice that steps every 100 ms, each one offset by a quarter of that.
        auto step = [t] (int offset, int count) { return (float) ((int) std::floor (t / 0.1 + offset * 0.25) % count); };

        switch (scenario)
        {
            case Scenario::automation:
                set ("l_lf_boost", wave (5, 3, 0.5, 0));
                set ("l_hf_boost", wave (4, 3, 0.7, 1));
                set ("l_lm_peak", wave (3, 2, 0.3, 2));
                set ("l_hm_peak", wave (3, 2, 0.9, 3));
                set ("l_fet_input", wave (0.22, 0.05, 0.4, 0));
                set ("out_db", wave (-2, 2, 0.6, 0));
                set ("l_lf_freq", step (0, 4));
                set ("l_low_cut", 1 + step (1, 4));
                set ("l_lm_freq", step (2, 5));
                set ("l_hf_freq", step (3, 7));
                break;
            case Scenario::oneKnob:
                set ("l_lf_boost", wave (5, 3, 0.5, 0));
                break;
            case Scenario::hostReset:
                if (resetsBeforeNextBlock())
                    processor.reset();
                break;
            case Scenario::modeChange:
                if (blockIndex == (int) (0.2 * fs / blockSize))
                    set ("l_lf_boost", 8);
                if (blockIndex == (int) (0.3 * fs / blockSize))
                    set ("mode", 2); // Mid/Side
                if (blockIndex == (int) (0.5 * fs / blockSize))
                    set ("mode", 0); // Stereo
                break;
            case Scenario::gapAutomation:
                // Moved in the middle of the leading silence, held afterwards.
                if (t >= 0.3 && t < 0.5)
                {
                    set ("l_lf_boost", wave (5, 3, 2.0, 0));
                    set ("out_db", wave (-2, 2, 3.0, 0));
                }
                break;
            case Scenario::gapReset:
                if (blockIndex == (int) (0.5 * fs / blockSize))
                    processor.reset();
                break;
            case Scenario::gapPreset:
                if (blockIndex == (int) (0.4 * fs / blockSize))
                    processor.reset();
                if (blockIndex == (int) (0.8 * fs / blockSize))
                {
                    const auto& preset = factoryPresets()[1];
                    applyPreset (processor, preset.name, expandPresetKeys (preset.values));
                }
                break;
            case Scenario::defaults:
            case Scenario::fullChain:
            case Scenario::oneKnobStatic:
            case Scenario::gaps:
            case Scenario::gapsDefaults:
            case Scenario::keyed:
                break;
        }
    }

    Scenario scenario;
    double fs;
    int blockSize;
    int blockIndex = 0;
    KorvelProcessor processor;
    juce::MidiBuffer midi;
};

} // namespace korvel::scenarios
