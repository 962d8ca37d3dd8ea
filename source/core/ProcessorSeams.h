#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace korvel
{

// Points where the processor hands work to services that are still to be built. Each keeps
// the call site and its place in the block order; none alters audio or state yet.

// Restarts loudness learning when a setting changed (the engine holds the measurement).
struct MatchLearningSeam
{
    void restartIfChanged (const float* /*current*/, const float* /*previous*/, int /*count*/) noexcept {}
};

// Input/output peak meters, gain-reduction and match display values, analyzer ring.
struct MeterSeam
{
    void recordInput (const juce::AudioBuffer<float>&, int /*numChannels*/, int /*numSamples*/) noexcept {}
    void recordOutput (const juce::AudioBuffer<float>&, int /*numChannels*/, int /*numSamples*/) noexcept {}
    bool wantsCapture() const noexcept { return false; }
};

// Continues the audio across a host reset without a gap.
struct ResetContinuationSeam
{
    void prepare (int /*latency*/) {}
    void run (const juce::AudioBuffer<float>&, int /*numChannels*/, int /*numSamples*/) noexcept {}
    void applyCrossfade (juce::AudioBuffer<float>&, int /*numChannels*/, int /*numSamples*/) noexcept {}
};

// Band-limits the output for SOLO "Mids", "Low" and "High".
struct SoloBandSeam
{
    void prepare (double /*sampleRate*/) {}
    void reset() noexcept {}
    void process (juce::AudioBuffer<float>&, int /*numChannels*/, int /*numSamples*/, int /*solo*/) noexcept {}
};

// Undo/redo gesture tracking.
struct HistorySeam
{
    void gestureBegin (int /*parameterIndex*/) {}
    void gestureEnd (int /*parameterIndex*/) {}
    void closePendingGesture() {}
};

} // namespace korvel
