/*
 * Turns the two cut positions into the ladder's state-space model and converts between positions
 * and corner frequencies. buildModel() interpolates the table rows around each position into
 * element and loss values and joins them with a fixed coupling matrix. The corner functions supply
 * extraFrequencies() and form pairs, position to hertz and back, over the range of the corner
 * tables.
 */
#include "eq/cut/CutLadder.h"

#include "dsp/SteppedTables.h"
#include "eq/cut/CutTables.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
struct Span
{
    size_t below;
    double fraction;
};

Span spanOf (double position, int rows)
{
    // Position 3.25 gives row 3 and fraction 0.25. The last position gives the row before the last
    // and fraction 1, so below + 1 is a valid row; this needs at least two rows.
    const double x = std::clamp (position, 0.0, static_cast<double> (rows - 1));
    const auto i = std::min (static_cast<size_t> (x), static_cast<size_t> (rows - 2));
    return { i, x - static_cast<double> (i) };
}

// Equal steps in t give equal ratios: from 1 to 4, t = 0.5 gives 2. At t = 0 the table value comes
// back exactly and b / a isn't formed.
double geometric (double a, double b, double t)
{
    return t == 0.0 ? a : a * std::pow (b / a, t);
}

// Rows of the physical equations, states s0..s7; the loss terms are filled in per position.
// clang-format off
    constexpr IntArray<double, 64> coupling {
         -1,  0,  0, -1,  0,  0,  0,  0,
          0, -1,  0,  1,  1, -1,  0, -1,
          0,  0,  0,  1,  0,  0,  0,  0,
         -1,  1, -1, -2, -1,  1,  0,  1,
          0, -1,  0,  1,  0,  0, -1,  0,
          0,  1,  0, -1,  0,  0,  1,  1,
          0,  0,  0,  0,  1, -1,  0,  0,
          0, -1,  0,  1,  0, -1,  0, -1,
    };
// clang-format on
constexpr IntArray<double, 8> input { 1, 0, 0, 1, 0, 0, 0, 0 };
// Reads as 2 * (s3 - s1 - s7).
constexpr IntArray<double, 8> output { 0, -2, 0, 2, 0, 0, 0, -2 };
} // namespace

void CutLadder::buildModel (double low, double high, Model& model)
{
    const Span l = spanOf (low, cut::positionCount);
    const Span h = spanOf (high, cut::positionCount);
    const cut::LowRow& l0 = cut::lowRows[l.below];
    const cut::LowRow& l1 = cut::lowRows[l.below + 1];
    const cut::HighRow& h0 = cut::highRows[h.below];
    const cut::HighRow& h1 = cut::highRows[h.below + 1];
    const auto lowValue = [&] (double cut::LowRow::*m) { return geometric (l0.*m, l1.*m, l.fraction); };
    const auto highValue = [&] (double cut::HighRow::*m) { return geometric (h0.*m, h1.*m, h.fraction); };

    // The place in this list counts, not the number in the name: e3 comes before e2 and e7 before
    // e6.
    model.element = { lowValue (&cut::LowRow::e1), lowValue (&cut::LowRow::e3),
                      lowValue (&cut::LowRow::e2), lowValue (&cut::LowRow::e4),
                      highValue (&cut::HighRow::e5), highValue (&cut::HighRow::e7),
                      highValue (&cut::HighRow::e6), highValue (&cut::HighRow::e8) };
    const double lossL = lowValue (&cut::LowRow::lossR);
    const double lossH = highValue (&cut::HighRow::lossR);

    model.P = coupling;
    // These three diagonal entries are zero in coupling, so the losses overwrite no coupling term.
    model.P[2 * 8 + 2] = -lossL;
    model.P[4 * 8 + 4] = -lossH;
    model.P[5 * 8 + 5] = -lossH;
    model.p = input;
    model.q = output;
    model.d = 0.0;

    // Exactly off, the low half holds only placeholder elements; its states are taken out.
    const bool lowOff = low <= 0.0;
    // s3 stays in even at Off, and at the slightest position above 0 all eight states are present.
    model.removed = { lowOff, lowOff, lowOff, false, false, false, false, false };
}

int CutLadder::extraFrequencies (double low, double high, ExtraPoints& hz)
{
    // With both cuts active, two sets of cornerFactors go into ten places, so that list can have
    // at most five entries.
    int count = 0;
    if (low > 0.0)
    {
        const double corner = lowCornerHz (low);
        for (double f : cut::cornerFactors)
            hz[count++] = corner * f;
    }
    if (high < cut::highOff)
    {
        const double corner = highCornerHz (high);
        for (double f : cut::cornerFactors)
            hz[count++] = corner * f;
    }
    return count;
}

double CutLadder::lowCornerHz (double low)
{
    // Positions between Off and the first corner share the first corner.
    if (low < cut::lowCornerFirst)
        return cut::lowCutCornersHz.front();
    return valueAtStep (cut::lowCutCornersHz, low - cut::lowCornerFirst);
}

double CutLadder::highCornerHz (double high)
{
    if (high > cut::highCornerLast)
        return cut::highCutCornersHz.back();
    return valueAtStep (cut::highCutCornersHz, high - cut::highCornerFirst);
}

double CutLadder::lowPositionOf (double hz)
{
    return cut::lowCornerFirst + stepOfValue (cut::lowCutCornersHz, hz);
}

double CutLadder::highPositionOf (double hz)
{
    return cut::highCornerFirst + stepOfValue (cut::highCutCornersHz, hz);
}

} // namespace korvel
