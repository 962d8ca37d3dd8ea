#include "eq/mid/MidAmp.h"

#include "dsp/idle/Rest.h"

#include "dsp/FastMath.h"
#include "dsp/Flush.h"
#include "eq/mid/MidTables.h"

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
    shaper.prepare (fs * oversampler.factor());
    clear();
}

double MidAmp::largestState() const noexcept
{
    const double own = rest::largestMagnitude (std::array { tilt.s, ultrasonic.s, inputBlocker.xPrev, inputBlocker.yPrev,
                                                            distortionBlocker.xPrev, distortionBlocker.yPrev });
    return std::max ({ own, oversampler.largestState(), shaper.largestState() });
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

// The recursions before the make-up gain, over a chunk of network output into gainedChunk. Their
// states are held in locals through the chunk, so that they stay in registers instead of passing
// through memory from sample to sample.
struct MidAmp::InputChain
{
    MidFirstOrder tilt, ultrasonic;
    DcBlocker blocker;

    [[gnu::always_inline]] double process (double network, double pole, double gain) noexcept
    {
        double y = tilt.process (network);
        y = ultrasonic.process (y);
        y = blocker.process (y, pole, gain);
        return y * mid::makeupGain;
    }
};

void MidAmp::shapeChunk (const double* gained, int count) noexcept
{
    const int R = oversampler.factor();
    oversampler.upsample (gained, oversampled.data(), count);
    shaper.process (oversampled.data(), oversampled.data(), count * R);
    oversampler.decimate (oversampled.data(), decimated.data(), count);
}

// The chunk shapeChunk() worked on, split for the output: the main path, delayed and limited,
// into limitedMain, and its excess plus the distortion into decimated. No recursion, so the loop
// vectorises; only the DC blocker is left for the sample loop.
[[gnu::always_inline]] inline void MidAmp::splitOutput (const double* gained, int count) noexcept
{
    double* const main = limitedMain.data();
    double* const excesses = decimated.data();
    oversampler.delayBlock (gained, main, count);
    for (int i = 0; i < count; ++i)
    {
        double distortion = excesses[i];
        distortion = std::isfinite (distortion) ? distortion : 0.0;
        const double limited = std::clamp (main[i], -mid::headroom, mid::headroom);
        double excess = (main[i] - limited) + distortion;
        excess = std::isfinite (excess) ? excess : 0.0;
        main[i] = limited;
        excesses[i] = excess;
    }
}

// Sample i of the split chunk: the limited main path plus the DC-blocked excess (through the
// caller's local copy of the blocker).
[[gnu::always_inline]] inline float MidAmp::outputSample (int i, DcBlocker& blocker) noexcept
{
    const double y = limitedMain[(size_t) i] + blocker.process (decimated[(size_t) i], dcPole, dcGain);
    return toFlushedFloat (y);
}

[[gnu::always_inline]] inline void MidAmp::processChunk (const double* gained, float* out, int count) noexcept
{
    shapeChunk (gained, count);
    splitOutput (gained, count);
    DcBlocker blocker = distortionBlocker;
    for (int i = 0; i < count; ++i)
        out[i] = outputSample (i, blocker);
    distortionBlocker = blocker;
}

// The first-order sections and the DC blockers are short recursions, bound by their latency: the
// x86-64-v3 clone fuses their multiply-adds.
KORVEL_VECTOR_CLONES
void MidAmp::process (const double* network, float* out, int count) noexcept
{
    const int chunk = chunkLength();
    for (int start = 0; start < count; start += chunk)
    {
        const int n = std::min (chunk, count - start);
        InputChain chain { tilt, ultrasonic, inputBlocker };
        for (int i = 0; i < n; ++i)
            gainedChunk[(size_t) i] = chain.process (network[start + i], dcPole, dcGain);
        tilt = chain.tilt;
        ultrasonic = chain.ultrasonic;
        inputBlocker = chain.blocker;
        processChunk (gainedChunk.data(), out + start, n);
    }
}

// Both channels' recursions in one loop body, so that the processor overlaps the two chains.
KORVEL_VECTOR_CLONES
void MidAmp::processPair (MidAmp& a, MidAmp& b, const double* firstNetwork, const double* secondNetwork,
                          float* first, float* second, int count) noexcept
{
    const int chunk = a.chunkLength();
    if (chunk != b.chunkLength())
    {
        a.process (firstNetwork, first, count);
        b.process (secondNetwork, second, count);
        return;
    }
    for (int start = 0; start < count; start += chunk)
    {
        const int n = std::min (chunk, count - start);
        InputChain chainA { a.tilt, a.ultrasonic, a.inputBlocker };
        InputChain chainB { b.tilt, b.ultrasonic, b.inputBlocker };
        for (int i = 0; i < n; ++i)
        {
            a.gainedChunk[(size_t) i] = chainA.process (firstNetwork[start + i], a.dcPole, a.dcGain);
            b.gainedChunk[(size_t) i] = chainB.process (secondNetwork[start + i], b.dcPole, b.dcGain);
        }
        a.tilt = chainA.tilt;
        a.ultrasonic = chainA.ultrasonic;
        a.inputBlocker = chainA.blocker;
        b.tilt = chainB.tilt;
        b.ultrasonic = chainB.ultrasonic;
        b.inputBlocker = chainB.blocker;

        const int R = a.oversampler.factor();
        a.oversampler.upsample (a.gainedChunk.data(), a.oversampled.data(), n);
        b.oversampler.upsample (b.gainedChunk.data(), b.oversampled.data(), n);
        MidNonlinearity::processPair (a.shaper, b.shaper, a.oversampled.data(), a.oversampled.data(), b.oversampled.data(),
                                      b.oversampled.data(), n * R);
        a.oversampler.decimate (a.oversampled.data(), a.decimated.data(), n);
        b.oversampler.decimate (b.oversampled.data(), b.decimated.data(), n);
        a.splitOutput (a.gainedChunk.data(), n);
        b.splitOutput (b.gainedChunk.data(), n);
        DcBlocker blockerA = a.distortionBlocker, blockerB = b.distortionBlocker;
        for (int i = 0; i < n; ++i)
        {
            first[start + i] = a.outputSample (i, blockerA);
            second[start + i] = b.outputSample (i, blockerB);
        }
        a.distortionBlocker = blockerA;
        b.distortionBlocker = blockerB;
    }
}

void MidAmp::processGained (const double* gained, float* out, int count) noexcept
{
    const int chunk = chunkLength();
    for (int start = 0; start < count; start += chunk)
        processChunk (gained + start, out + start, std::min (chunk, count - start));
}

} // namespace korvel
