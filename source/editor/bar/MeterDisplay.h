#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace korvel
{
class ProcessorMeters;

// The moving part of the meter panel: input and output levels with peak hold, and the two
// compressors' gain reduction, smoothed per display frame and painted in design units.
class MeterDisplay
{
public:
    // Meter order: input L/M, input R/S, output L/M, output R/S.
    static constexpr int numLevels = 4;

    struct Readings
    {
        std::array<float, numLevels> peaks {};   // linear, since the last frame
        std::array<float, 2> gainReductionDb {}; // either sign
    };

    static constexpr float fallDbPerSecond = 20.0f;
    static constexpr double holdSeconds = 1.5;
    static constexpr double gainReductionRelease = 0.3;
    static constexpr float clipDb = -0.1f;

    // Exchanges the processor's peaks with 0 and reads its gain reduction.
    static Readings take (ProcessorMeters&);

    // One frame of dt seconds. True when the picture moved enough to be repainted; the values
    // then count as painted.
    bool advance (const Readings&, double dt);

    // Only the bars, hold lines and readouts; the tracks and scales are the static panel's.
    void paint (juce::Graphics&) const;

    float getLevel (int meter) const noexcept { return levels[(size_t) meter].level; }
    float getHold (int meter) const noexcept { return levels[(size_t) meter].hold; }
    float getGainReduction (int set) const noexcept { return gainReduction[(size_t) set]; }

    // For painting a given state, as the meters would have reached it.
    void setLevel (int meter, float level, float hold) noexcept;
    void setGainReduction (int set, float db) noexcept { gainReduction[(size_t) set] = db; }

    // The readout text of a hold value.
    static juce::String readout (float holdDb);

private:
    struct Level
    {
        float level = -90.0f;
        float hold = -90.0f;
        double holdTime = 0.0;
    };

    bool movedSincePainted() const noexcept;
    void markPainted() noexcept;

    std::array<float, 2> gainReduction { 0.0f, 0.0f };
    std::array<Level, numLevels> levels;
    std::array<float, 2> paintedGainReduction { -1.0f, -1.0f };
    std::array<float, numLevels> paintedLevels {};
    std::array<float, numLevels> paintedHolds {};
};

} // namespace korvel
