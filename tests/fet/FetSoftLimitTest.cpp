#include "dsp/FastMath.h"
#include "fet/FetGainCell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvel
{
namespace
{
// The fast forms replace pow per internal sample; they must stay far below float resolution
// (relative error 1e-9 and better) over the whole range the model can meet, from far below the
// knee to inputs at the sanitiser's limit.
TEST (FetSoftLimit, MatchesThePowFormOverTheWholeRange)
{
    for (double m : { 5.0, 8.0, 10.0, 2.5, 0.7 })
    {
        double worst = 0.0;
        for (double lg = -6.0; lg <= 30.0; lg += 0.01)
        {
            const double u = std::pow (10.0, lg);
            const double exact = std::pow (1.0 + std::pow (u, m), -1.0 / m);
            const double fast = fetSoftLimit (u, m);
            if (exact > 0.0)
                worst = std::max (worst, std::abs (fast / exact - 1.0));
            else
                EXPECT_LT (fast, 1e-250) << "u " << u << " m " << m;
        }
        EXPECT_LT (worst, 1e-12) << "order " << m;
    }
    EXPECT_EQ (fetSoftLimit (0.0, 5.0), 1.0);
}

TEST (FastMath, PowExpAndLogStayWithinRoundingOfTheLibrary)
{
    double worstExp = 0.0, worstLog = 0.0, worstPow = 0.0;
    for (double x = -700.0; x <= 700.0; x += 0.37)
        worstExp = std::max (worstExp, std::abs (fastmath::exp (x) / std::exp (x) - 1.0));
    for (double lg = -300.0; lg <= 300.0; lg += 0.31)
    {
        const double x = std::pow (10.0, lg);
        worstLog = std::max (worstLog, std::abs (fastmath::log (x) - std::log (x)) / std::max (1.0, std::abs (std::log (x))));
    }
    for (double lg = -8.0; lg <= 8.0; lg += 0.013)
    {
        const double x = std::pow (10.0, lg);
        for (double y : { -0.2, 0.5, 5.0, 10.0 })
            worstPow = std::max (worstPow, std::abs (fastmath::pow (x, y) / std::pow (x, y) - 1.0));
    }
    EXPECT_LT (worstExp, 1e-15);
    EXPECT_LT (worstLog, 1e-15);
    EXPECT_LT (worstPow, 1e-13);
}
} // namespace
} // namespace korvel
