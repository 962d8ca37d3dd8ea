#pragma once

// The mid stage's make-up amplifier after the passive network: tilt, ultrasonic roll-off, DC
// blocker, make-up gain, then the oversampled nonlinearity whose band-limited residual is added
// back to the latency-aligned main path, with a hard limit on the main path whose excess returns
// DC-blocked together with the distortion.

#include "dsp/AlignedVector.h"
#include "dsp/Flush.h"
#include "dsp/SampleRate.h"
#include "eq/mid/MidFirstOrder.h"
#include "eq/mid/MidNonlinearity.h"
#include "eq/mid/MidOversampler.h"

#include <array>
#include <cmath>

namespace korvel
{

class MidAmp
{
public:
    MidAmp();

    void prepare (double sampleRate);
    void clear() noexcept;
    // The largest of the states clear() sets to rest.
    double largestState() const noexcept;

    int latency() const noexcept { return oversampler.latency(); }

    // Network output in, stage output out.
    void process (const double* network, float* out, int count) noexcept;

    // Two channels' amplifiers at once: the same results as a.process and b.process.
    static void processPair (MidAmp& a, MidAmp& b, const double* firstNetwork, const double* secondNetwork,
                             float* first, float* second, int count) noexcept;

    // The part after the make-up gain on its own: gained signal in, stage output out.
    void processGained (const double* gained, float* out, int count) noexcept;

    // Read-outs for checks.
    const MidFirstOrder& tiltSection() const noexcept { return tilt; }
    const MidFirstOrder& ultrasonicSection() const noexcept { return ultrasonic; }

private:
    struct DcBlocker
    {
        double xPrev = 0.0, yPrev = 0.0;
        double process (double x, double f, double gain) noexcept
        {
            double y = (x - xPrev) * gain + f * yPrev;
            y = flushDenormal (y);
            xPrev = x;
            yPrev = y;
            return y;
        }
    };

    int chunkLength() const noexcept { return MidNonlinearity::maxBlock / oversampler.factor(); }
    struct InputChain;
    void shapeChunk (const double* gained, int count) noexcept;
    void splitOutput (const double* gained, int count) noexcept;
    float outputSample (int i, DcBlocker& blocker) noexcept;
    void processChunk (const double* gained, float* out, int count) noexcept;

    double fs = defaultSampleRate;
    double dcPole = 0.0, dcGain = 1.0;
    MidFirstOrder tilt, ultrasonic;
    DcBlocker inputBlocker, distortionBlocker;
    MidOversampler oversampler;
    MidNonlinearity shaper;
    alignas (cacheLineBytes) std::array<double, MidNonlinearity::maxBlock> gainedChunk {};
    alignas (cacheLineBytes) std::array<double, MidNonlinearity::maxBlock> oversampled {};
    alignas (cacheLineBytes) std::array<double, MidNonlinearity::maxBlock> decimated {};
    alignas (cacheLineBytes) std::array<double, MidNonlinearity::maxBlock> limitedMain {};
};

} // namespace korvel
