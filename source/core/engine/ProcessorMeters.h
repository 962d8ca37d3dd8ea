#pragma once

#include "core/engine/AnalyzerRing.h"

#include <array>
#include <atomic>

namespace korvel
{

// A peak written with an atomic maximum by the audio thread and taken (read and cleared) by the editor.
struct PeakMeter
{
    std::atomic<float> value { 0.0f };

    void raise (float v) noexcept
    {
        float stored = value.load (std::memory_order_relaxed);
        while (v > stored && ! value.compare_exchange_weak (stored, v, std::memory_order_acq_rel))
        {
        }
    }

    float take() noexcept { return value.exchange (0.0f, std::memory_order_acq_rel); }
};

// Values the processor publishes every block for the editor: peaks, gain reduction, match, analyzer.
class ProcessorMeters
{
public:
    std::array<PeakMeter, 2> inputPeak;
    std::array<PeakMeter, 2> outputPeak;
    std::array<std::atomic<float>, 2> gainReductionDb { { 0.0f, 0.0f } };
    std::atomic<float> matchDb { 0.0f };
    std::atomic<bool> matchValid { false };

    AnalyzerRing analyzerRing;
    std::atomic<bool> analyzerEnabled { false };
    std::atomic<int32_t> analyzerSource { -1 }; // -1 output, 0/1 compressor input of set L/M or R/S

    void recordInput (const float* const* channels, int numChannels, int numSamples) noexcept
    {
        recordPeaks (inputPeak, channels, numChannels, numSamples);
    }
    void recordOutput (const float* const* channels, int numChannels, int numSamples) noexcept
    {
        recordPeaks (outputPeak, channels, numChannels, numSamples);
    }

    // Whether the engine should copy the compressor-stage input this block.
    bool wantsCapture (int numSamples, size_t captureSize) const noexcept
    {
        return analyzerEnabled.load() && analyzerSource.load() >= 0 && (size_t) numSamples <= captureSize;
    }

    // capture: the capture buffers were filled this block; stereoSource: the "mode" is Stereo.
    void feedAnalyzer (const float* const* output, const float* const* capture, bool captured,
                       bool stereoSource, int numChannels, int numSamples) noexcept;

private:
    static void recordPeaks (std::array<PeakMeter, 2>& meters, const float* const* channels,
                             int numChannels, int numSamples) noexcept;
};

} // namespace korvel
