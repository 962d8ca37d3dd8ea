#pragma once

namespace korvel
{

// Loudness measurement and learning for MATCH. This is the engine-side interface;
// until learning is built it never holds a learned value, so MATCH leaves the gain at unity.
class LoudnessMatch
{
public:
    void prepare (double /*sampleRate*/) noexcept {}
    void clearAccumulators() noexcept {}
    void clearFilterStates() noexcept {}

    bool hasLearnedValue() const noexcept { return false; }
    double matchDb() const noexcept { return 0.0; }

    void measureInput (const float* const* /*channels*/, int /*numChannels*/, int /*count*/) noexcept {}
    void measureOutputSample (double /*left*/, double /*right*/) noexcept {}
    void finishBlock (int /*count*/) noexcept {}
};

} // namespace korvel
