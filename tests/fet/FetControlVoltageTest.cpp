#include "fet/FetControlVoltage.h"
#include "fet/FetChannelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvel
{
namespace
{

bool closeTo (double actual, double expected)
{
    return std::abs (actual - expected) <= 1e-9 * std::max (1.0, std::abs (expected));
}

// A chunk through the recursion against the same samples one step at a time, where the CV before
// and after each step can be read: the pre-distortion factor belongs to the position before the
// step, the harmonic scale and the clip share to the one after it. The chunk is longer than the
// recursion runs in one go, and a level rising by 50 dB over it walks the CV through both scales'
// slopes, so a lookup one step off shows.
TEST (FetControlVoltage, ScalesBelongToThePositionsBeforeAndAfterEachStep)
{
    for (int ratio : { 0, 1, 2, 3, 4 })
    {
        FetCoreSettings settings;
        settings.ratio = ratio;
        settings.input = 1.0;
        settings.attack = 1.0;
        settings.release = 1.0;
        FetChannelModel m;
        m.setSettings (settings);
        m.prepare (48000.0);
        const FetCoefficients& c = m.coefficients();
        const FetGainLaw& law = m.gainLaw (c.all);

        constexpr int n = 700;
        std::vector<double> level (n), x0 (n), x1 (n);
        for (int i = 0; i < n; ++i)
        {
            const double amplitude = 0.1 * std::pow (300.0, (double) i / (n - 1));
            x0[(size_t) i] = amplitude * std::sin (0.05 * i);
            x1[(size_t) i] = -0.5 * amplitude * std::sin (0.03 * i);
            level[(size_t) i] = std::max (std::abs (x0[(size_t) i]), std::abs (x1[(size_t) i])) * c.kd;
        }

        std::vector<double> pre (n), gain (n), harmonic (n), clip (n);
        const double* x[2] = { x0.data(), x1.data() };
        FetCvChunk chunk { n, 2, level.data(), x, pre.data(), gain.data(), harmonic.data(), clip.data() };
        FetCvState whole = m.cvState();
        FetCvState stepwise = whole;
        fetAdvanceCv (whole, c, law, chunk);

        int harmonicMoves = 0, preMoves = 0;
        for (int i = 0; i < n; ++i)
        {
            const FetGainLaw::Point before = law.at (stepwise.total (c));
            double p = 0.0, g = 0.0, h = 0.0, a = -1.0;
            const double* xi[2] = { x0.data() + i, x1.data() + i };
            fetAdvanceCv (stepwise, c, law, { 1, 2, level.data() + i, xi, &p, &g, &h, &a });
            const FetGainLaw::Point after = law.at (stepwise.total (c));
            const auto at = (size_t) i;

            ASSERT_TRUE (closeTo (gain[at], g)) << "ratio " << ratio << " sample " << i;
            ASSERT_TRUE (closeTo (gain[at], law.gain (after))) << "ratio " << ratio << " sample " << i;
            ASSERT_TRUE (closeTo (pre[at], c.mp * law.preDistortionScale (before))) << "ratio " << ratio << " sample " << i;
            ASSERT_TRUE (closeTo (harmonic[at], law.harmonicScale (after))) << "ratio " << ratio << " sample " << i;
            const double share = c.clip ? std::clamp ((c.gateGain - gain[at]) * c.invGateSpan, 0.0, 1.0) : 0.0;
            ASSERT_TRUE (closeTo (clip[at], share)) << "ratio " << ratio << " sample " << i;

            // Steps where the other position would have given a clearly different value.
            harmonicMoves += std::abs (law.harmonicScale (before) - law.harmonicScale (after)) > 1e-7;
            preMoves += std::abs (law.preDistortionScale (before) - law.preDistortionScale (after)) > 1e-7;
        }
        EXPECT_GT (harmonicMoves, 100) << "ratio " << ratio;
        EXPECT_GT (preMoves, 100) << "ratio " << ratio;
        EXPECT_TRUE (closeTo (whole.total (c), stepwise.total (c))) << "ratio " << ratio;
    }
}

} // namespace
} // namespace korvel
