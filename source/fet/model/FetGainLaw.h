#pragma once

#include <array>
#include <cstddef>

namespace korvel
{

// What one mode's gain-cell tables are built from.
struct FetGainLawDesign
{
    double v0 = 0.0;  // CV of the first ln ρ point
    double dv = 0.02; // CV spacing of the ln ρ points
    std::array<double, 13> lnRho {};
    double referenceCv = 0.0; // CV of unity gain
    double idleCv = 0.0;      // resting CV of the mode
    std::array<double, 6> hScaleDb {}, hScaleV {};
    std::array<double, 6> preFadeDb {}, preFadeV {};
};

// Gain law of the FET divider over the CV axis, with the harmonic and
// pre-distortion scale tables that ride on it. Built once in prepare.
class FetGainLaw
{
public:
    static constexpr int tableSize = 4096;

    // A position on the CV axis: segment index and fraction inside it.
    struct Point
    {
        int i = 0;
        double f = 0.0;
    };

    void build (const FetGainLawDesign& design);

    Point at (double v) const noexcept
    {
        double x = (v - axisStart) * invStep;
        // Written so that a NaN CV lands on entry 0 rather than off the table.
        x = x > 0.0 ? (x < 4094.999 ? x : 4094.999) : 0.0;
        const int i = (int) x;
        return { i, x - i };
    }

    double gain (Point p) const noexcept { return lerp (gainTable, p); }
    double gain (double v) const noexcept { return gain (at (v)); }
    double gainSlope (Point p) const noexcept
    {
        return ((double) gainTable[(std::size_t) p.i + 1] - (double) gainTable[(std::size_t) p.i]) * invStep;
    }
    double harmonicScale (Point p) const noexcept { return lerp (harmonicTable, p); }
    double preDistortionScale (Point p) const noexcept { return lerp (preTable, p); }

    // factor times each scale at n positions (index[j], fraction[j]) into `out`, which must not
    // overlap the tables. A loop of these lookups on its own vectorises.
    void harmonicScales (const int* index, const double* fraction, int n, double factor,
                         double* __restrict out) const noexcept
    {
        lerpEach (harmonicTable.data(), index, fraction, n, factor, out);
    }
    void preDistortionScales (const int* index, const double* fraction, int n, double factor,
                              double* __restrict out) const noexcept
    {
        lerpEach (preTable.data(), index, fraction, n, factor, out);
    }

    double r0() const noexcept { return referenceDivider; }

    // CV at which the gain first falls railDb below the idle gain; +inf for NaN.
    double railCv (double railDb) const noexcept;

    // Smooth ln ρ(v) through the (made monotone) grid points, linear outside it.
    static double lnRho (const FetGainLawDesign& design, double v) noexcept;

private:
    // Fixed arrays: a lookup reads the entries at a fixed offset in the law, not through a pointer.
    using Table = std::array<float, tableSize>;

    static double lerp (const Table& t, Point p) noexcept
    {
        const double a = t[(std::size_t) p.i];
        return a + ((double) t[(std::size_t) p.i + 1] - a) * p.f;
    }

    static void lerpEach (const float* t, const int* index, const double* fraction, int n, double factor,
                          double* __restrict out) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const double a = (double) t[index[j]];
            out[j] = factor * (a + ((double) t[index[j] + 1] - a) * fraction[j]);
        }
    }

    Table gainTable {}, harmonicTable {}, preTable {};
    double axisStart = 0.0, axisStep = 1.0, invStep = 1.0;
    double referenceDivider = 2.0;
    double idleCv = 0.0;
};

} // namespace korvel
