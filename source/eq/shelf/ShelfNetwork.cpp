#include "eq/shelf/ShelfNetwork.h"
#include "dsp/MathConstants.h"

#include "dsp/SteppedTables.h"
#include "dsp/TableInterpolation.h"
#include "eq/design/NodalSolve.h"
#include "eq/shelf/ShelfTables.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel
{

namespace
{

// A value interpolated in the logarithm of an interaction table (rows: own amount 0.1..1, columns:
// the other amount 0..1), fading to zero below an own amount of 0.1. logAt (i, j) is ln t[i][j].
template <class LogAt>
double interaction (LogAt logAt, double own, double other)
{
    own = std::clamp (own, 0.0, 1.0);
    other = std::clamp (other, 0.0, 1.0);
    const double r = std::max (0.1, own) * 10.0 - 1.0;
    const auto i = std::min (static_cast<size_t> (std::floor (r)), size_t { 8 });
    const double fr = r - static_cast<double> (i);
    const double c = 10.0 * other;
    const auto j = std::min (static_cast<size_t> (std::floor (c)), size_t { 9 });
    const double fc = c - static_cast<double> (j);
    const double lower = (1.0 - fc) * logAt (i, j) + fc * logAt (i, j + 1);
    const double upper = (1.0 - fc) * logAt (i + 1, j) + fc * logAt (i + 1, j + 1);
    return std::exp ((1.0 - fr) * lower + fr * upper) * std::min (1.0, own / 0.1);
}

// The tables' logarithms, taken once at start-up rather than eight per model.
shelf::InteractionTable logsOf (const shelf::InteractionTable& t)
{
    shelf::InteractionTable logs {};
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t[i].size(); ++j)
            logs[i][j] = std::log (t[i][j]);
    return logs;
}
const shelf::InteractionTable attLogs = logsOf (shelf::attTable);
const shelf::InteractionTable boostLogs = logsOf (shelf::boostTable);

struct Elements
{
    double ct, cu, lh, ch, ca;
    double gAtt, gUpper, gLower, gHighAtten, gHighBoost;
    double o, p;
};

Elements elementsFor (const ShelfNetworkValues& v)
{
    using namespace shelf;
    Elements e {};
    e.ct = valueAtStep (ct, v.lowIndex);
    e.cu = valueAtStep (cu, v.lowIndex);
    e.lh = valueAtStep (lh, v.highIndex);
    e.ch = valueAtStep (ch, v.highIndex);
    e.ca = valueAtStep (ca, v.attenIndex);

    e.o = std::max (0.001, ShelfNetwork::taper (taperO, v.hfBoost));
    e.p = std::max (0.001, ShelfNetwork::taper (taperP, v.hfAtten));
    const double bw = ShelfNetwork::taper (taperBW, v.hfBandwidth);
    const double r2 = ShelfNetwork::taper (taperR2, std::min (0.9, std::max (0.1, v.hfAtten)));

    const auto logAtt = [] (size_t i, size_t j) { return attLogs[i][j]; };
    const auto logBoost = [] (size_t i, size_t j) { return boostLogs[i][j]; };
    const double rAtt = std::max (0.001, interaction (logAtt, v.lfAtten, v.lfBoost));
    const double wip = std::max (1e-6, interaction (logBoost, v.lfBoost, v.lfAtten));
    const double rHighAtten = r2 * (1.0 - e.p) / e.p + highAttenSeriesR;
    const double rHighBoost = sourceR * (1.0 - e.o) / e.o + highBoostSeriesR + bw / (e.o * e.o);

    e.gAtt = 1.0 / rAtt;
    e.gUpper = 1.0 / ((1.0 - wip) * boostPotR);
    e.gLower = 1.0 / (wip * boostPotR);
    e.gHighAtten = 1.0 / rHighAtten;
    e.gHighBoost = 1.0 / rHighBoost;
    return e;
}
} // namespace

double ShelfNetwork::taper (const std::array<double, 11>& table, double value)
{
    return interpolateTable (table, 10.0 * value);
}

double ShelfNetwork::interactionValue (const std::array<std::array<double, 11>, 10>& t, double own, double other)
{
    return interaction ([&t] (size_t i, size_t j) { return std::log (t[i][j]); }, own, other);
}

bool ShelfNetwork::buildModel (const ShelfNetworkValues& values, ContinuousModel<stateCount>& model,
                               std::array<double, extraPoints>& extraHz)
{
    const Elements e = elementsFor (values);

    const double f0 = 1.0 / (twoPi * std::sqrt (e.lh * e.ch));
    const double q = std::max (0.5, twoPi * f0 * (e.lh / (e.o * e.o)) * e.gHighBoost);
    for (int m = 0; m < extraPoints; ++m)
        extraHz[(size_t) m] = f0 * std::exp ((m * 0.5 - 1.0) / q);

    // Unknowns: node voltages N0..N6, then the currents through the capacitor sources Ct, Cu, Ch, Ca
    // (from + to -). Columns of the right-hand side: the five states, then Vin.
    // clang-format off
    enum { ctCurrent = 7, cuCurrent, chCurrent, caCurrent, unknownCount };
    // clang-format on
    // clang-format off
    enum { vin = 5, inputCount };
    // clang-format on
    // The nodal matrix and the right-hand sides side by side: y (r, c) is system (r, c), the
    // right-hand side's column c is system column unknownCount + c.
    NodalSystem<unknownCount, inputCount> system = NodalSystem<unknownCount, inputCount>::Zero();
    const auto y = [&system] (int r, int c) -> double& { return system (r, c); };
    const auto rhs = [&system] (int r, int c) -> double& { return system (r, unknownCount + c); };

    constexpr int ground = -1;
    const auto conductance = [&] (int a, int b, double g) {
        y (a, a) += g;
        if (b != ground)
        {
            y (b, b) += g;
            y (a, b) -= g;
            y (b, a) -= g;
        }
    };
    const auto toInput = [&] (int a, double g) {
        y (a, a) += g;
        rhs (a, vin) += g;
    };
    // A capacitor replaced by a voltage source equal to its state: its current leaves + and enters -.
    const auto capacitor = [&] (int plus, int minus, int current, int state) {
        y (plus, current) += 1.0;
        if (minus != ground)
            y (minus, current) -= 1.0;
        const int row = current; // the constraint equation shares the current's index
        y (row, plus) = 1.0;
        if (minus != ground)
            y (row, minus) = -1.0;
        rhs (row, state) = 1.0;
    };

    toInput (0, shelf::sourceG);
    conductance (0, 1, shelf::g01);
    conductance (1, 2, e.gAtt);
    conductance (2, 3, 1.0 / shelf::r23);
    conductance (0, 3, e.gUpper);
    conductance (3, ground, e.gLower);
    conductance (0, 6, e.gHighAtten);
    toInput (4, e.gHighBoost);
    capacitor (1, 2, ctCurrent, 0);
    capacitor (3, ground, cuCurrent, 1);
    capacitor (5, 0, chCurrent, 2);
    capacitor (6, 3, caCurrent, 3);
    // Inductor current (state 4) flows from N4 to N5.
    rhs (4, 4) -= 1.0;
    rhs (5, 4) += 1.0;

    if (! solveNodal (system))
        return false;
    const auto solution = system.rightCols<inputCount>();
    if (! solution.allFinite())
        return false;

    const double o2 = e.o * e.o;
    model.element = { e.ct, e.cu, e.ch * o2, e.ca * e.p * e.p, e.lh / o2 };
    const int derivativeRows[4] = { ctCurrent, cuCurrent, chCurrent, caCurrent };
    for (int j = 0; j < stateCount; ++j)
    {
        for (int i = 0; i < 4; ++i)
            model.P[i * stateCount + j] = solution (derivativeRows[i], j);
        model.P[4 * stateCount + j] = solution (4, j) - solution (5, j);
        model.q[j] = solution (2, j);
    }
    for (int i = 0; i < 4; ++i)
        model.p[i] = solution (derivativeRows[i], vin);
    model.p[4] = solution (4, vin) - solution (5, vin);
    model.d = solution (2, vin);
    model.removed = {};
    return true;
}

} // namespace korvel
