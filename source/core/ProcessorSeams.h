#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace korvel
{

// Points where the processor hands work to services that are still to be built. Each keeps
// the call site and its place in the block order; none alters audio or state yet.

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
