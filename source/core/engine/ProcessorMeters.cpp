/*
 * Reduces audio blocks to the peaks and the single analyzer trace that the editor reads. Peaks are
 * raised into atomic meters and stay until taken, so a slow editor still sees the highest one. The
 * analyzer gets the average of two signals, either the output or the captured compressor input.
 */
#include "core/engine/ProcessorMeters.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvel
{
namespace
{
typedef float Floats8 __attribute__ ((vector_size (32)));

// The largest |x| (a NaN never wins a comparison, so it is passed over), eight lanes at a time:
// the largest value is the same in any order.
KORVEL_VECTOR_CLONES
float blockPeak (const float* x, int n) noexcept
{
    Floats8 lanes {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        Floats8 v;
        // Copying with memcpy lets x start at any address, without vector alignment.
        std::memcpy (&v, x + i, sizeof v);
        const Floats8 size = v < 0.0f ? -v : v;
        lanes = lanes < size ? size : lanes;
    }
    float peak = 0.0f;
    for (int lane = 0; lane < 8; ++lane)
        peak = std::max (peak, lanes[lane]);
    for (; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    // An infinite sample would otherwise stay in the meter until it is taken.
    return std::isfinite (peak) ? peak : 0.0f;
}

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

void ProcessorMeters::recordPeaks (std::array<PeakMeter, 2>& meters, const float* const* channels,
                                   int numChannels, int numSamples) noexcept
{
    meters[0].raise (blockPeak (channels[0], numSamples));
    // In mono both meters read channel 0; numChannels must be at least 1.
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
            // Using one set for both sides makes the average below return that set unchanged.
            a = b = capture[analyzerSource.load() > 0 ? 1 : 0];
        }
    }
    analyzerRing.write (numSamples, [a, b] (int32_t i) { return finiteOrZero (0.5f * (a[i] + b[i])); });
}

} // namespace korvel
