#include "fet/FetOversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvel
{
namespace
{
// Zero-stuffed upsampling by os followed by the FIR, written as a plain convolution: internal
// sample j (counted from the newest, which lies on the newest base sample) is
// os · Σ_i h[i] · s[j + i], where s is the zero-stuffed stream (non-zero every os samples).
std::vector<double> referenceInterpolation (const std::vector<double>& h, int os, const double* baseNewest, int baseCount)
{
    std::vector<double> out ((size_t) os, 0.0);
    for (int j = 0; j < os; ++j)
        for (size_t i = 0; i < h.size(); ++i)
        {
            const int at = j + (int) i;
            if (at % os == 0 && at / os < baseCount)
                out[(size_t) j] += os * h[i] * baseNewest[at / os];
        }
    return out;
}

// The polyphase interpolation and the decimation must equal the direct convolutions with the
// designed taps at every rate choice (internal sample p of a step is p − os + 1 internal samples
// from the newest).
TEST (FetOversampler, PolyphaseMatchesTheDirectConvolution)
{
    for (double fs : { 48000.0, 96000.0, 192000.0 })
    {
        FetOversampler fir;
        fir.design (fs);
        const int os = fir.factor();
        std::vector<double> base ((size_t) (fir.interpolationSpan() - 1), 0.0); // time order
        const int history = fir.decimationSpan() - os;
        std::vector<double> internal ((size_t) history, 0.0); // time order
        double worst = 0.0, scale = 0.0;
        std::vector<double> stepwise, upStepwise;
        for (int n = 0; n < 400; ++n)
        {
            base.push_back (std::sin (0.37 * n) + 0.25 * std::cos (1.91 * n + 0.3) + (n % 7 == 0 ? 0.5 : 0.0));
            double out[4] {};
            fir.interpolate (&base.back() + 1 - fir.interpolationSpan(), 1, out);
            const std::vector<double> newestFirst (base.rbegin(), base.rend());
            const auto ref = referenceInterpolation (fir.taps(), os, newestFirst.data(), (int) newestFirst.size());
            for (int p = 0; p < os; ++p)
            {
                worst = std::max (worst, std::abs (out[p] - ref[(size_t) (os - 1 - p)]));
                scale = std::max (scale, std::abs (ref[(size_t) p]));
                internal.push_back (out[p]);
                upStepwise.push_back (out[p]);
            }
            const double* newest = &internal.back();
            double direct = 0.0;
            for (size_t i = 0; i < fir.taps().size(); ++i)
                direct += fir.taps()[i] * newest[-(ptrdiff_t) i];
            double decimated = 0.0;
            fir.decimate (newest + 1 - fir.decimationSpan(), 1, &decimated);
            worst = std::max (worst, std::abs (decimated - direct));
            stepwise.push_back (decimated);
        }
        // A whole line at once gives the same outputs as one step at a time.
        std::vector<double> upAtOnce (upStepwise.size());
        fir.interpolate (base.data(), (int) stepwise.size(), upAtOnce.data());
        EXPECT_EQ (upAtOnce, upStepwise) << fs;
        std::vector<double> atOnce (stepwise.size());
        fir.decimate (internal.data(), (int) atOnce.size(), atOnce.data());
        EXPECT_EQ (atOnce, stepwise) << fs;
        EXPECT_GT (scale, 0.5) << fs;
        EXPECT_LT (worst, 1e-13) << fs;
    }
}
} // namespace
} // namespace korvel
