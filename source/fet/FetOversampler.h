#pragma once

#include "dsp/AlignedVector.h"
#include "dsp/idle/StateRegions.h"

#include <cstddef>
#include <vector>

namespace korvel
{

// Ring of doubles, newest first. Each value is written twice (at i and i + length), so the last
// `length` values are always one contiguous span.
class MirroredRing
{
public:
    void resize (int length);
    void clear();

    void push (double x) noexcept
    {
        write = (write == 0 ? length : write) - 1;
        data[(size_t) write] = x;
        data[(size_t) (write + length)] = x;
    }

    // Element k is the sample pushed k pushes ago (k < length).
    const double* newest() const noexcept { return data.data() + write; }
    void fill (double x);
    int size() const noexcept { return length; }

    // Every state byte for the settledness check.
    template <class Region>
    void visitState (Region& region) const
    {
        region (&length, sizeof (length));
        stateregions::buffer (region, data);
        stateregions::ringPosition (region, write, data);
    }

private:
    std::vector<double> data;
    int length = 0;
    int write = 0;
};

// Kaiser-windowed sinc FIR for the compressor's oversampling: the rate
// choice, the taps in polyphase order for interpolation and folded for decimation.
class FetOversampler
{
public:
    void design (double hostRate);

    int factor() const noexcept { return os; }
    int halfLength() const noexcept { return halfLen; }
    int latency() const noexcept { return 2 * halfLen; }
    int baseRingLength() const noexcept { return 2 * halfLen + 2; }
    const std::vector<double>& taps() const noexcept { return fir; }

    // Base samples an interpolation step reads, oldest first (the phase length rounded up to
    // whole vectors).
    int interpolationSpan() const noexcept { return phaseStride; }

    // count · os internal samples from count base samples in time order; the last of each step's
    // os lies on its base sample. `line` starts interpolationSpan() − 1 samples before base
    // sample 0, so the history reaches back a whole span.
    void interpolate (const double* line, int count, double* out) const noexcept;

    // Internal samples a decimation reads, oldest first: the filter length and a few older
    // samples that meet zero taps, so that the sum runs over whole vectors.
    int decimationSpan() const noexcept { return paddedLength; }

    // count base samples from internal samples in time order. Output n is taken at internal
    // sample n·os + os − 1; `line` starts decimationSpan() − os samples before internal sample 0,
    // so the history reaches back a whole span.
    void decimate (const double* line, int count, double* out) const noexcept;

    // Filter sums run over whole vectors of this many taps, the missing ones zero.
    static constexpr int vectorLength = 4;

private:
    int os = 4;
    int halfLen = 43;
    int phaseLen = 87;
    int phaseStride = 88;                 // phaseLen rounded up to whole vectors
    int paddedLength = 348;               // the FIR length rounded up to whole vectors
    std::vector<double> fir;              // 2·os·S + 1 taps, unity DC gain
    AlignedVector<double> reversedFir;    // the taps in reverse, after leading zeros up to paddedLength
    AlignedVector<double> reversedPhases; // os phases × phaseStride, scaled by os, oldest tap first
};

} // namespace korvel
