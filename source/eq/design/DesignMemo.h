#pragma once

// The last design a designer made, with everything that determined it: the model, the extra grid
// points, the sample rate, whether it ran warm and (if so) the target phasors it started from. The two
// channels of a linked pair glide through the same settings at the same ticks, so the second
// channel's designer finds its inputs here, bit for bit, and takes the result instead of designing
// again. A match is exact, never approximate: the result is the one the design would produce.

#include "eq/design/StateSpaceDesign.h"

#include <algorithm>
#include <complex>
#include <cstring>

namespace korvel
{

template <int N, int MaxGrid>
class DesignMemo
{
public:
    using Model = ContinuousModel<N>;
    using Design = StateSpaceDesign<N>;
    using Phasor = std::complex<double>;

    void forget() noexcept { valid = false; }

    bool matches (const Model& m, const double* extra, int extraCount, double sampleRate, bool warm,
                  const Phasor* startTargets, int gridCount) const noexcept
    {
        if (! valid || extraCount != extras || gridCount != grid || warm != wasWarm
            || ! sameBits (&sampleRate, &fs, 1))
            return false;
        if (! sameBits (m.P.data(), model.P.data(), N * N) || ! sameBits (m.element.data(), model.element.data(), N)
            || ! sameBits (m.p.data(), model.p.data(), N) || ! sameBits (m.q.data(), model.q.data(), N)
            || ! sameBits (&m.d, &model.d, 1) || m.removed != model.removed)
            return false;
        if (! sameBits (extra, extraPoints.data(), extraCount))
            return false;
        return ! warm || samePhasorBits (startTargets, targetsIn.data(), gridCount);
    }

    // Records the inputs of a design; the outcome follows with recordResult.
    void recordInputs (const Model& m, const double* extra, int extraCount, double sampleRate, bool warm,
                       const Phasor* startTargets, int gridCount) noexcept
    {
        model = m;
        extras = std::clamp (extraCount, 0, MaxGrid);
        std::copy (extra, extra + extras, extraPoints.begin());
        fs = sampleRate;
        wasWarm = warm;
        grid = std::clamp (gridCount, 0, MaxGrid);
        if (warm)
            std::copy (startTargets, startTargets + grid, targetsIn.begin());
        valid = false;
    }

    void recordResult (bool ok, const Design& design, const Phasor* finalTargets) noexcept
    {
        succeeded = ok;
        if (ok)
        {
            result = design;
            std::copy (finalTargets, finalTargets + grid, targetsOut.begin());
        }
        valid = true;
    }

    bool ok() const noexcept { return succeeded; }
    const Design& design() const noexcept { return result; }
    const Phasor* finalTargets() const noexcept { return targetsOut.data(); }

private:
    static bool sameBits (const double* a, const double* b, int count) noexcept
    {
        return count <= 0 || std::memcmp (a, b, sizeof (double) * (size_t) count) == 0;
    }

    static bool samePhasorBits (const Phasor* a, const Phasor* b, int count) noexcept
    {
        return count <= 0 || std::memcmp (a, b, sizeof (Phasor) * (size_t) count) == 0;
    }

    bool valid = false;
    Model model {};
    IntArray<double, MaxGrid> extraPoints {};
    int extras = 0;
    double fs = 0.0;
    bool wasWarm = false;
    int grid = 0;
    IntArray<Phasor, MaxGrid> targetsIn {};
    bool succeeded = false;
    Design result {};
    IntArray<Phasor, MaxGrid> targetsOut {};
};

} // namespace korvel
