#include "core/engine/ProcessorMeters.h"

#include <cmath>

namespace korvel
{
namespace
{
float blockPeak (const float* x, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return std::isfinite (peak) ? peak : 0.0f;
}

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

void ProcessorMeters::recordPeaks (std::array<PeakMeter, 2>& meters, const float* const* channels,
                                   int numChannels, int numSamples) noexcept
{
    meters[0].raise (blockPeak (channels[0], numSamples));
    meters[1].raise (blockPeak (channels[numChannels - 1], numSamples));
}

void ProcessorMeters::feedAnalyzer (const float* const* output, const float* const* capture, bool captured,
                                    bool stereoSource, int numChannels, int numSamples) noexcept
{
    if (! analyzerEnabled.load())
        return;

    const float* a = output[0];
    const float* b = output[numChannels - 1];
    if (captured)
    {
        if (stereoSource || numChannels == 1)
        {
            a = capture[0];
            b = capture[numChannels - 1];
        }
        else
        {
            a = b = capture[analyzerSource.load() > 0 ? 1 : 0];
        }
    }
    analyzerRing.write (numSamples, [a, b] (int32_t i) { return finiteOrZero (0.5f * (a[i] + b[i])); });
}

} // namespace korvel
