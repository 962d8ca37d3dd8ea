/*
 * Works out the coefficients of a one-pole, one-zero digital section and evaluates its gain. One
 * route takes them straight from a zero and a pole; the other starts from that result and refines
 * it by damped least squares against the analogue low-pass curve. Both return a section whose
 * state is zero, so assigning one over a running section drops its memory.
 */
#include "eq/mid/MidFirstOrder.h"
#include "dsp/MatchedFirstOrder.h"
#include "dsp/MathConstants.h"

#include <Eigen/Core>
#include <Eigen/LU>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvel
{

namespace
{
constexpr int fitPoints = 200;
constexpr int fitIterations = 100;
constexpr double fitStep = 1e-7;
constexpr double decibelsPerNeper = 8.686;

using Params = Eigen::Vector3d; // b0, b1, a1

// Gain on the unit circle, with |b0 + b1 z^-1|^2 expanded so that cos(omega) is the only
// trigonometric term; the denominator is the same with 1 and a1.
double magnitudeOf (const Params& p, double omega)
{
    const double c = std::cos (omega);
    const double num = p[0] * p[0] + p[1] * p[1] + 2.0 * p[0] * p[1] * c;
    const double den = 1.0 + p[2] * p[2] + 2.0 * p[2] * c;
    return std::sqrt (num / den);
}
} // namespace

double MidFirstOrder::magnitude (double hz, double fs) const noexcept
{
    return magnitudeOf (Params (b0, b1, a1), 2.0 * pi * hz / fs);
}

MidFirstOrder MidFirstOrder::matched (double wz, double wp, double fs)
{
    const auto c = matchedFirstOrder (wz, wp, fs);
    MidFirstOrder f;
    f.b0 = c.b0;
    f.b1 = c.b1;
    f.a1 = c.a1;
    return f;
}

MidFirstOrder MidFirstOrder::fittedLowPass (double cornerHz, double fs)
{
    std::array<double, fitPoints> omega {}, target {};
    // Keeps the grid below Nyquist: at 32 kHz it ends at 15040 Hz, at 48 kHz at 20500 Hz.
    const double top = std::min (0.47 * fs, 20500.0);
    for (int i = 0; i < fitPoints; ++i)
    {
        const double f = 20.0 * std::pow (top / 20.0, i / static_cast<double> (fitPoints - 1));
        omega[(size_t) i] = 2.0 * pi * f / fs;
        target[(size_t) i] = 1.0 / std::sqrt (1.0 + (f / cornerHz) * (f / cornerHz));
    }

    using Errors = Eigen::Matrix<double, fitPoints, 1>;
    const auto errors = [&] (const Params& p, Errors& e) {
        for (int i = 0; i < fitPoints; ++i)
            e[i] = decibelsPerNeper * std::log (magnitudeOf (p, omega[(size_t) i]) / target[(size_t) i]);
        return e.squaredNorm();
    };

    const MidFirstOrder start = matched (0.0, 2.0 * pi * cornerHz, fs);
    Params p (start.b0, start.b1, start.a1);
    Errors e, trialErrors;
    Eigen::Matrix<double, fitPoints, 3> jacobian;
    double cost = errors (p, e);
    double lambda = 1e-3;
    for (int it = 0; it < fitIterations; ++it)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Forward difference; trialErrors is only scratch here, while e must still belong to
            // p.
            Params q = p;
            q[j] += fitStep;
            errors (q, trialErrors);
            jacobian.col (j) = (trialErrors - e) / fitStep;
        }
        Eigen::Matrix3d normal = jacobian.transpose() * jacobian;
        // Keeps the diagonal above zero, since the damping below only scales it.
        normal.diagonal().array() += 1e-15;
        const Params gradient = jacobian.transpose() * e;

        // A refused step quadruples the damping and tries again: 1e-3 becomes 4e-3. Once lambda
        // reaches 1e10 this loop no longer runs, and p stays put through the remaining iterations.
        while (lambda < 1e10)
        {
            Eigen::Matrix3d damped = normal;
            damped.diagonal() *= 1.0 + lambda;
            const Params next = p - damped.partialPivLu().solve (gradient);
            // |a1| is the pole's radius, so this bound keeps the section stable.
            if (next.allFinite() && std::abs (next[2]) < 0.99)
            {
                const double nextCost = errors (next, trialErrors);
                if (nextCost < cost)
                {
                    p = next;
                    e = trialErrors;
                    cost = nextCost;
                    lambda = std::max (lambda / 3.0, 1e-12);
                    break;
                }
            }
            lambda *= 4.0;
        }
    }

    MidFirstOrder f;
    f.b0 = p[0];
    f.b1 = p[1];
    f.a1 = p[2];
    return f;
}

} // namespace korvel
