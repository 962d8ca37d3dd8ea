#include "eq/mid/MidNetwork.h"
#include "dsp/MathConstants.h"
#include "dsp/TableInterpolation.h"

#include <Eigen/Core>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{

// clang-format off
    enum State { highL, highC, lowL, lowC, dipL, dipC };
// clang-format on
} // namespace

double MidNetwork::taper (const std::array<double, 11>& table, double position)
{
    return interpolateTable (table, position);
}

bool MidNetwork::buildModel (const MidNetworkValues& v, ContinuousModel<stateCount>& model)
{
    using namespace mid;
    const double pL = taper (taperLow, v.lowPosition);
    const double pH = taper (taperHigh, v.highPosition);
    const double pD = taper (taperDip, v.dipPosition);
    const Resonator low = resonator (lowPeakResonators, v.lowIndex);
    const Resonator high = resonator (highPeakResonators, v.highIndex);
    const Resonator dip = resonator (dipResonators, v.dipIndex);

    // Nodal conductance matrix of the three resistive nodes: the source node (driven through its
    // source resistance), the dip pot's wiper node and the output node.
    const double h = (1.0 - pD) * pD / dipPot + 1.0;
    const double l = (pD / dipPot + 1.0) / h;
    const double m = ((1.0 - pD) / dipPot + 1.0) / h + middleNodeShunt;
    const double o = -1.0 / h;
    Eigen::Matrix3d M;
    M << inputNode, inputCoupling, 0.0,
        inputCoupling, m, o,
        0.0, o, l;
    const double det = M.determinant();
    if (! std::isfinite (det) || std::abs (det) <= 1e-300)
        return false;
    const Eigen::Matrix3d W = M.inverse();
    // Node voltages per unit injected current: alpha from the source node, beta from the wiper,
    // gamma from the output node; kappa is the source's own drive into each node.
    double alpha[3], beta[3], gamma[3], kappa[3];
    for (int i = 0; i < 3; ++i)
    {
        alpha[i] = W (i, 0);
        beta[i] = W (i, 1);
        gamma[i] = W (i, 2);
        kappa[i] = sourceDrive * alpha[i];
    }

    model = {};
    model.element[highL] = high.z0 / (twoPi * high.f0);
    model.element[highC] = 1.0 / (twoPi * high.f0 * high.z0);
    model.element[lowL] = low.z0 / (twoPi * low.f0);
    model.element[lowC] = 1.0 / (twoPi * low.f0 * low.z0);
    model.element[dipL] = dip.z0 / (twoPi * dip.f0);
    model.element[dipC] = 1.0 / (twoPi * dip.f0 * dip.z0);
    for (double x : model.element)
        if (! (std::isfinite (x) && x > 0.0))
            return false;

    auto P = [&model] (int i, int j) -> double& { return model.P[i * stateCount + j]; };
    P (highL, highL) = -pH * pH * alpha[0] - (1.0 - pH) * pH * highPotLoss - high.r;
    P (highL, highC) = -1.0;
    P (highL, lowL) = -pH * pL * (beta[0] - alpha[0]);
    P (highL, dipL) = pH * gamma[0];
    model.p[highL] = (sourceVoltage - kappa[0]) * pH;

    P (highC, highL) = 1.0;

    P (lowL, highL) = pL * pH * (alpha[0] - alpha[1]);
    P (lowL, lowL) = pL * pL * ((beta[0] - alpha[0]) - (beta[1] - alpha[1])) - (1.0 - pL) * pL * lowPotLoss - low.r;
    P (lowL, lowC) = -1.0;
    P (lowL, dipL) = pL * (gamma[1] - gamma[0]);
    model.p[lowL] = (kappa[0] - kappa[1]) * pL;

    P (lowC, lowL) = 1.0;

    P (dipL, highL) = pH * alpha[2];
    P (dipL, lowL) = pL * (beta[2] - alpha[2]);
    P (dipL, dipL) = -gamma[2] - dip.r;
    P (dipL, dipC) = -1.0;
    model.p[dipL] = kappa[2];

    P (dipC, dipL) = 1.0;

    // The output taps the dip pot between the wiper node and the output node.
    for (int i = 1; i <= 2; ++i)
    {
        const double share = (i == 1 ? 1.0 - pD : pD) / h;
        model.q[highL] += share * pH * alpha[i];
        model.q[lowL] += share * pL * (beta[i] - alpha[i]);
        model.q[dipL] += share * -gamma[i];
        model.d += share * kappa[i];
    }
    return true;
}

void MidNetwork::extraFrequencies (const MidNetworkValues& v, std::array<double, extraPoints>& hz)
{
    using namespace mid;
    const double f0[3] = { resonator (lowPeakResonators, v.lowIndex).f0,
                           resonator (dipResonators, v.dipIndex).f0,
                           resonator (highPeakResonators, v.highIndex).f0 };
    size_t k = 0;
    for (double f : f0)
        for (double ratio : extraGridRatios)
            hz[k++] = f * ratio;
}

} // namespace korvel
