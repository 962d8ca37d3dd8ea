/*
 * Turns the network's output into the stage's float output: linear filters and makeup gain at the
 * base rate, then a nonlinear residual worked out at the oversampled rate and added to a delayed,
 * limited main path. process() runs the whole chain, while processGained() enters after the gain;
 * both go through processChunk() and share its filter states, so blocks must come in time order.
 */
#include "eq/MidAmp.h"

#include "dsp/Flush.h"
#include "eq/MidTables.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korvel
{

MidAmp::MidAmp()
{
    prepare (fs);
}

void MidAmp::prepare (double sampleRate)
{
    fs = sampleRate;
    dcPole = std::exp (-mid::dcBlockerW / fs);
    dcGain = (dcPole + 1.0) / 2.0;
    tilt = MidFirstOrder::matched (mid::tiltZero, mid::tiltPole, fs);
    ultrasonic = MidFirstOrder::fittedLowPass (mid::ultrasonicHz, fs);
    oversampler.prepare (fs);
    // factor() depends on the rate, so the oversampler has to be prepared first: at 48000 Hz it is
    // 4 and the shaper runs at 192000 Hz.
    shaper.prepare (fs * oversampler.factor());
    clear();
}

void MidAmp::clear() noexcept
{
    tilt.s = 0.0;
    ultrasonic.s = 0.0;
    inputBlocker = {};
    distortionBlocker = {};
    oversampler.clear();
    shaper.clear();
}

void MidAmp::process (const double* network, float* out, int count) noexcept
{
    const int chunk = chunkLength();
    for (int start = 0; start < count; start += chunk)
    {
        const int n = std::min (chunk, count - start);
        for (int i = 0; i < n; ++i)
        {
            double y = tilt.process (network[start + i]);
            y = ultrasonic.process (y);
            y = inputBlocker.process (y, dcPole, dcGain);
            gainedChunk[(size_t) i] = y * mid::makeupGain;
        }
        processChunk (gainedChunk.data(), out + start, n);
    }
}

// The input must already have had the filters, the blocker and the makeup gain that process()
// applies.
void MidAmp::processGained (const double* gained, float* out, int count) noexcept
{
    const int chunk = chunkLength();
    for (int start = 0; start < count; start += chunk)
        processChunk (gained + start, out + start, std::min (chunk, count - start));
}

void MidAmp::processChunk (const double* gained, float* out, int count) noexcept
{
    const int R = oversampler.factor();
    oversampler.upsample (gained, oversampled.data(), count);
    shaper.process (oversampled.data(), oversampled.data(), count * R);
    oversampler.decimate (oversampled.data(), decimated.data(), count);

    for (int i = 0; i < count; ++i)
    {
        double distortion = decimated[(size_t) i];
        // Without this a non-finite residual would reach the state that distortionBlocker carries
        // to later samples.
        distortion = std::isfinite (distortion) ? distortion : 0.0;
        // The up and down filters delay the residual by latency() samples, and the main path waits
        // as long so that the two add in step.
        const double main = oversampler.delay (gained[i]);
        const double limited = std::clamp (main, -mid::headroom, mid::headroom);
        // What the limit cuts off joins the residual: a main value 0.5 above headroom gives an
        // excess of 0.5 plus the distortion. Only this excess passes the DC blocker, so the part
        // within headroom goes through unfiltered.
        double excess = (main - limited) + distortion;
        excess = std::isfinite (excess) ? excess : 0.0;
        double y = limited + distortionBlocker.process (excess, dcPole, dcGain);
        out[i] = toFlushedFloat (y);
    }
}

} // namespace korvel
