/*
 * Holds the output stage constants of both modes and the curves for the input knob, the output
 * knob and the HF make-up boost. The two knob curves are expanded at compile time from 17 points
 * into finer tables, which lookup() interpolates linearly and the table getters hand out raw. The
 * boost is interpolated straight from its own points at each call.
 */
#include "fet/model/FetTables.h"

#include <array>

namespace korvel
{

// clang-format off
const FetOutputStage fetOutputStageNormal {
    -0.035247630810368684, -0.21341643200117882, 0.027897943447625428,
    0.02010900207056, -0.002321529700897012, 0.004286253816028742,
    1.5821, 1.4819,
    1.1113305865630465, 0.9494865747350819,
    0.002786964895463196,
    -0.04142712548631698,
    1.0,
};
// clang-format on

// clang-format off
const FetOutputStage fetOutputStageAll {
    -0.09069468932805873, -0.37367950316662085, 0.23790006248302897,
    -0.12185320684044047, 0.014429319052592213, -0.0037680211542084657,
    0.7892, 0.8139000000000001,
    0.6093985533699167, 0.5167387616391617,
    0.00484918287181004,
    -0.06967412105897017,
    0.6634608848370118,
};
// clang-format on

namespace
{

using TaperPoints = std::array<double, 17>;
using TaperTable = std::array<float, fetTaperSize>;

constexpr TaperPoints inputPoints { -19.56, -17.96, -15.53, -12.81, -5.19, -3.13, -0.82, 5.23, 9.00,
                                    12.87, 14.37, 15.96, 17.84, 21.97, 22.30, 22.36, 22.39 };
constexpr TaperPoints outputPoints { -78.18, -70.14, -44.26, -34.97, -26.18, -18.11, -11.36, -5.39, 0.00,
                                     4.95, 8.91, 12.57, 15.75, 18.31, 20.28, 21.66, 21.81 };

// Piecewise-linear through the 17 points, entries kept to 4 decimals.
constexpr TaperTable buildTaper (const TaperPoints& p)
{
    TaperTable t {};
    for (int i = 0; i < fetTaperSize; ++i)
    {
        // Entries are 0.08 of a point apart: output entry 126 has x = 10.08, so k = 10 and v =
        // 8.91 + 3.66 * 0.08 = 9.2028.
        const double x = (i * 16) / 200.0;
        // An x of 16 stays in segment 15 with a fraction of 1, so k + 1 never passes the last
        // point.
        const int k = (int) x < 15 ? (int) x : 15;
        const double v = p[(std::size_t) k] + (p[(std::size_t) k + 1] - p[(std::size_t) k]) * (x - k);
        // The cast truncates towards zero, so half a unit is added away from zero to round
        // negative values to the nearest step too.
        const long long q = (long long) (v * 10000.0 + (v >= 0.0 ? 0.5 : -0.5));
        t[(std::size_t) i] = (float) ((double) q / 10000.0);
    }
    return t;
}

constexpr TaperTable buildOutputTaper()
{
    TaperTable t = buildTaper (outputPoints);
    // The measured entry just above the default position lies 0.0015 dB below
    // the chord; the unit's dry reference gain is taken from this value.
    t[126] = 9.2013f;
    return t;
}

constexpr TaperTable inputTaper = buildTaper (inputPoints);
constexpr TaperTable outputTaper = buildOutputTaper();

double lookup (const TaperTable& t, double p) noexcept
{
    p = p > 0.0 ? (p < 1.0 ? p : 1.0) : 0.0; // NaN reads as 0
    const double x = p * 200.0;
    int i = (int) x;
    // Position 1 gives x = 200; it is read as entry 199 with fraction 1, which keeps i + 1 at 200.
    if (i > 199)
        i = 199;
    const double lo = t[(std::size_t) i];
    const double hi = t[(std::size_t) i + 1];
    return lo + (hi - lo) * (x - i);
}

constexpr int hfPoints = 19;
constexpr std::array<double, hfPoints> hfGrDb { 0, 0.55, 1.76, 3.26, 4.87, 6.55, 8.27, 10.01, 11.76, 13.52,
                                                15.29, 17.05, 18.8, 20.55, 22.29, 24.01, 25.72, 27.42, 29.09 };
constexpr std::array<double, hfPoints> hfBoostDb { 0, 0.416, 1.33, 2.168, 2.826, 3.324, 3.688, 3.949, 4.129, 4.247,
                                                   4.318, 4.351, 4.357, 4.34, 4.307, 4.263, 4.21, 4.15, 4.087 };

} // namespace

double fetInputTaperDb (double position) noexcept { return lookup (inputTaper, position); }
double fetOutputTaperDb (double position) noexcept { return lookup (outputTaper, position); }

const float* fetInputTaperTable() noexcept { return inputTaper.data(); }
const float* fetOutputTaperTable() noexcept { return outputTaper.data(); }

double fetHfMakeUpBoostDb (double gr) noexcept
{
    // The negated test catches NaN as well as zero and negative values.
    if (! (gr > 0.0))
        return 0.0;
    // Holding the last boost from 29.09 dB on also ensures that the search below stops inside the
    // table.
    if (gr >= hfGrDb[hfPoints - 1])
        return hfBoostDb[hfPoints - 1];
    int k = 0;
    while (gr > hfGrDb[(std::size_t) k + 1])
        ++k;
    const double x0 = hfGrDb[(std::size_t) k], x1 = hfGrDb[(std::size_t) k + 1];
    const double y0 = hfBoostDb[(std::size_t) k], y1 = hfBoostDb[(std::size_t) k + 1];
    // For gr = 1 the search stops at k = 1, giving 0.416 + 0.914 * 0.45 / 1.21, about 0.756.
    return y0 + (y1 - y0) * (gr - x0) / (x1 - x0);
}

} // namespace korvel
