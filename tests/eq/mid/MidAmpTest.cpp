#include "eq/mid/MidAmp.h"
#include "dsp/MathConstants.h"
#include "eq/mid/MidTables.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace korvel
{
namespace
{

// The nonlinear function as written out with the library functions, one value at a time.
struct ReferenceShaper
{
    double fo;
    double phi = 0.0, termPrev = 0.0;

    static double S (double z)
    {
        return std::exp (-z * z / 2.0) * 0.3989422804014327 + std::erfc (-z * 0.7071067811865476) * z / 2.0;
    }

    double operator() (double s)
    {
        using namespace mid;
        const double a = std::clamp (s, -16.0, 16.0);
        double y = s + tube2 * a * a + tube3 * a * a * a / (1.0 + a * a / (tube3Knee * tube3Knee));
        phi += s * (2.0 * pi * 1000.0 / fo) - phi * (1.0 - std::exp (-2.0 * pi * fluxLeakHz / fo));
        phi = std::clamp (phi, -1e6, 1e6);
        const double u = std::clamp (phi, -400.0, 400.0);
        const double t = flux3 * u * u * u + flux2 * u * u / (1.0 + u * u / (flux2Knee * flux2Knee));
        y += (t - termPrev) * fo / (2.0 * pi * 1000.0);
        termPrev = t;
        y -= (1.0 - kneeSlope) * kneeWidth * (S ((y - kneeLevel) / kneeWidth) - S (-kneeLevel / kneeWidth));
        const double g = y >= 0.0 ? clipPos : clipNeg;
        const double n = clipExp;
        const double r = std::abs (y) / g;
        if (r > 1.0)
            return std::copysign (g * std::pow (std::pow (r, -n) + 1.0, -1.0 / n), y);
        if (r > std::pow (1e-17, 1.0 / n))
            return y * std::pow (std::pow (r, n) + 1.0, -1.0 / n);
        return y;
    }
};

TEST (MidNonlinearity, MatchesTheClosedFormWithinRounding)
{
    const double fo = 192000.0;
    MidNonlinearity shaper;
    shaper.prepare (fo);
    ReferenceShaper reference { fo };

    // A sweep over every region: quiet, knee, clipper both ways, beyond the tube clamp, with the
    // flux integrator wandering.
    std::vector<double> s;
    for (int i = 0; i < 20000; ++i)
        s.push_back (12.0 * std::sin (i * 0.0009) * std::sin (i * 0.013 + 0.3) + 0.001 * std::sin (i * 0.5));
    std::vector<double> out (s.size());
    for (std::size_t i = 0; i < s.size(); i += 100)
        shaper.process (s.data() + i, out.data() + i, 100);

    double worst = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const double expected = reference (s[i]);
        worst = std::max (worst, std::abs ((out[i] + s[i]) - expected) / std::max (1.0, std::abs (expected)));
    }
    EXPECT_LT (worst, 1e-12);
}

TEST (MidNonlinearity, KneeCurveAndClipperMatchTheirDefinitions)
{
    for (double z = -20.0; z <= 20.0; z += 0.0137)
        ASSERT_NEAR (MidNonlinearity::kneeCurve (z), ReferenceShaper::S (z), 1e-14 * std::max (1.0, std::abs (z))) << z;

    for (double y = -40.0; y <= 40.0; y += 0.0071)
    {
        const double g = y >= 0.0 ? mid::clipPos : mid::clipNeg;
        const double r = std::abs (y) / g;
        const double n = mid::clipExp;
        const double expected = r > 1.0 ? std::copysign (g * std::pow (std::pow (r, -n) + 1.0, -1.0 / n), y)
                                        : y * std::pow (std::pow (r, n) + 1.0, -1.0 / n);
        ASSERT_NEAR (MidNonlinearity::softClip (y), expected, 1e-14 * std::max (1.0, std::abs (y))) << y;
    }
    EXPECT_EQ (MidNonlinearity::softClip (0.05), 0.05); // far below the clip level: untouched
    EXPECT_EQ (MidNonlinearity::knee (0.0), 0.0);
}

// Quiet runs skip the clipper, which is exact only if it is the identity there: below a tenth of
// the lower clip level it must return its input to the bit.
TEST (MidNonlinearity, ClipperIsTheIdentityBelowATenthOfTheClipLevel)
{
    const double limit = 0.1 * std::min (mid::clipPos, mid::clipNeg);
    for (double y = -limit; y < limit; y += limit / 997.0)
        ASSERT_EQ (MidNonlinearity::softClip (y), y) << y;
    EXPECT_NE (MidNonlinearity::softClip (3.0 * limit), 3.0 * limit);
}

// The flux integrator is normalised at 1 kHz: a low note swings it far more.
TEST (MidNonlinearity, LowFrequenciesDriveTheFluxHarder)
{
    const auto peakFluxTerm = [] (double hz) {
        const double fo = 192000.0;
        MidNonlinearity shaper;
        shaper.prepare (fo);
        double peak = 0.0, residual = 0.0;
        for (int i = 0; i < static_cast<int> (fo); ++i) // one second
        {
            const double s = std::sin (2.0 * pi * hz * i / fo);
            shaper.process (&s, &residual, 1);
            if (i > fo / 2)
                peak = std::max (peak, std::abs (shaper.lastFluxTerm()));
        }
        return peak;
    };
    const double low = peakFluxTerm (20.0);
    const double mid = peakFluxTerm (1000.0);
    EXPECT_GT (low, 1e-3);
    EXPECT_GT (low, 100.0 * mid);
}

TEST (MidNonlinearity, NonFiniteValuesAreFlushed)
{
    MidNonlinearity shaper;
    shaper.prepare (192000.0);
    const double bad[4] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 0.5 };
    double out[4];
    shaper.process (bad, out, 4);
    for (double v : out)
        EXPECT_TRUE (std::isfinite (v));
    EXPECT_EQ (out[0], 0.0);
    const double good[2] = { 0.25, -0.25 };
    shaper.process (good, out, 2);
    EXPECT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));
}

// A block runs its integrator without limits and checks the whole block afterwards, four values
// at a time, redoing it with the limits when a value reached them; a pair runs two channels'
// integrators in one loop. Both must follow the closed form, also where the flux is driven into
// its limit and back or sits in the denormal range, and a pair must equal each channel alone.
TEST (MidNonlinearity, BlocksAndPairsFollowTheClosedFormAtTheFluxLimits)
{
    constexpr double fo = 192000.0;
    constexpr int length = 1500; // not a whole number of blocks or vector lanes
    const double in = 2.0 * pi * 1000.0 / fo, keep = std::exp (-2.0 * pi * mid::fluxLeakHz / fo);
    const auto signalFor = [&] (int kind) {
        std::vector<double> s (length);
        for (int i = 0; i < length; ++i)
        {
            const double tone = 0.9 * std::sin (2.0 * pi * 60.0 * i / fo);
            switch (kind)
            {
                case 0: s[(size_t) i] = tone; break;
                // Into the limit, then one value that brings the limited flux back to zero; unlimited,
                // it would stay far beyond the range its terms vary over.
                case 1: s[(size_t) i] = i < 700 ? 1e5 : (i == 700 ? -1e6 * keep / in : tone); break;
                case 2: s[(size_t) i] = i % 3 == 0 ? 1e-310 : 0.0; break;
                default: s[(size_t) i] = 12.0 * std::sin (2.0 * pi * 1000.0 * i / fo); break; // the clipper
            }
        }
        return s;
    };
    const auto worstError = [] (const std::vector<double>& s, const std::vector<double>& residual) {
        ReferenceShaper reference { fo };
        double worst = 0.0;
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            const double expected = reference (s[i]);
            worst = std::max (worst, std::abs ((residual[i] + s[i]) - expected) / std::max (1.0, std::abs (expected)));
        }
        return worst;
    };

    for (int first = 0; first < 4; ++first)
    {
        const int second = (first + 1) % 4;
        const auto a = signalFor (first), b = signalFor (second);
        MidNonlinearity alone, pairA, pairB;
        for (auto* shaper : { &alone, &pairA, &pairB })
            shaper->prepare (fo);

        std::vector<double> blocks (length), pairedA (length), pairedB (length);
        for (int start = 0; start < length; start += MidNonlinearity::maxBlock)
        {
            const int n = std::min (MidNonlinearity::maxBlock, length - start);
            alone.process (&a[(size_t) start], &blocks[(size_t) start], n);
            MidNonlinearity::processPair (pairA, pairB, &a[(size_t) start], &pairedA[(size_t) start], &b[(size_t) start],
                                          &pairedB[(size_t) start], n);
        }
        EXPECT_TRUE (blocks == pairedA) << first;
        EXPECT_EQ (alone.lastFluxTerm(), pairA.lastFluxTerm()) << first;
        EXPECT_LT (worstError (a, pairedA), 1e-12) << first;
        EXPECT_LT (worstError (b, pairedB), 1e-12) << second;
    }
}

TEST (MidOversampler, LatencyAndFilterFollowTheRate)
{
    struct Case
    {
        double fs;
        int factor;
        int m;
    };
    for (const Case& c : { Case { 48000.0, 4, 35 }, Case { 44100.0, 4, 62 }, Case { 96000.0, 2, 10 },
                           Case { 192000.0, 2, 8 } })
    {
        MidOversampler os;
        os.prepare (c.fs);
        EXPECT_EQ (os.factor(), c.factor) << c.fs;
        EXPECT_EQ (os.latency(), c.m) << c.fs;
        ASSERT_EQ (os.tapCount(), c.m * c.factor + 1);
        double sum = 0.0;
        for (int i = 0; i < os.tapCount(); ++i)
        {
            sum += os.filter()[i];
            EXPECT_NEAR (os.filter()[i], os.filter()[os.tapCount() - 1 - i], 1e-15);
        }
        EXPECT_NEAR (sum, 1.0, 1e-12);
    }
}

// Up- then down-sampling a tone that the residual path passes unchanged: the round trip delays it
// by exactly the latency, as the main path does.
TEST (MidOversampler, RoundTripIsDelayedByTheLatency)
{
    MidOversampler os;
    os.prepare (48000.0);
    const int m = os.latency();
    double up[4];
    double worst = 0.0;
    for (int n = 0; n < 2000; ++n)
    {
        const double x = std::sin (2.0 * pi * 1000.0 * n / 48000.0);
        os.upsample (&x, up, 1);
        double back = 0.0;
        os.decimate (up, &back, 1);
        double delayed = 0.0;
        os.delayBlock (&x, &delayed, 1);
        if (n > 4 * m)
        {
            worst = std::max (worst, std::abs (back - delayed));
            EXPECT_EQ (delayed, std::sin (2.0 * pi * 1000.0 * (n - m) / 48000.0));
        }
    }
    EXPECT_LT (worst, 1e-3);
}

// The block delay, in blocks shorter and longer than the line and single samples, delays every
// sample by exactly the latency.
TEST (MidOversampler, BlockDelayDelaysByTheLatency)
{
    for (double fs : { 48000.0, 96000.0 })
    {
        MidOversampler os;
        os.prepare (fs);
        const int m = os.latency();
        const int blocks[] { 1, m - 1, 3, m, 128, m + 1, 17, 128 };
        std::vector<double> in, out;
        int n = 0;
        for (int block : blocks)
        {
            std::vector<double> x ((size_t) block), y ((size_t) block);
            for (auto& v : x)
                v = ++n;
            os.delayBlock (x.data(), y.data(), block);
            in.insert (in.end(), x.begin(), x.end());
            out.insert (out.end(), y.begin(), y.end());
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], i < (std::size_t) m ? 0.0 : in[i - (std::size_t) m]) << fs << " at " << i;
    }
}

// The block forms against the convolutions written out sample by sample, with block lengths that
// split the filter groups and exceed one pass, so every carry of history between calls is used.
TEST (MidOversampler, BlockFormsMatchTheDirectConvolutions)
{
    for (double fs : { 48000.0, 44100.0, 96000.0 })
    {
        MidOversampler os;
        os.prepare (fs);
        const int R = os.factor();
        const int N = os.tapCount();
        const double* h = os.filter();

        std::vector<double> x, residuals;
        for (int n = 0; n < 1200; ++n)
            x.push_back (std::sin (n * 0.031) + 0.3 * std::sin (n * 1.7 + 0.2));
        for (int i = 0; i < 1200 * R; ++i)
            residuals.push_back (std::cos (i * 0.013) * std::sin (i * 0.9));

        std::vector<double> up (x.size() * (size_t) R), down (x.size());
        std::size_t done = 0;
        for (int length : { 1, 7, 64, 200, 3, 16, 129, 780 })
        {
            os.upsample (x.data() + done, up.data() + done * (size_t) R, length);
            os.decimate (residuals.data() + done * (size_t) R, down.data() + done, length);
            done += (std::size_t) length;
        }
        ASSERT_EQ (done, x.size());

        double worstUp = 0.0, worstDown = 0.0;
        for (int n = 0; n < (int) x.size(); ++n)
        {
            for (int j = 0; j < R; ++j)
            {
                double total = 0.0;
                for (int k = 0; j + k * R < N && k <= n; ++k)
                    total += h[j + k * R] * x[(std::size_t) (n - k)];
                worstUp = std::max (worstUp, std::abs (R * total - up[(std::size_t) (n * R + j)]));
            }
            double sum = 0.0;
            for (int k = 0; k < N && k <= n * R; ++k)
                sum += h[k] * residuals[(std::size_t) (n * R - k)];
            worstDown = std::max (worstDown, std::abs (sum - down[(std::size_t) n]));
        }
        EXPECT_LT (worstUp, 1e-13) << fs;
        EXPECT_LT (worstDown, 1e-13) << fs;
    }
}

// Beyond +-16 the main path is limited; the excess returns only through the DC blocker.
TEST (MidAmp, MainPathIsHardLimitedBeforeTheExcessReturns)
{
    for (double level : { 20.0, -20.0, 10.0 })
    {
        MidAmp amp;
        amp.prepare (48000.0);
        std::vector<double> in (48000 * 3, level);
        std::vector<float> out (in.size());
        amp.processGained (in.data(), out.data(), static_cast<int> (in.size()));
        const double expected = std::clamp (level, -16.0, 16.0);
        EXPECT_NEAR (out.back(), expected, 1e-3) << level;
        // Right after the onset the excess and the distortion pass the blocker unfiltered.
        const auto onset = static_cast<std::size_t> (amp.latency());
        if (std::abs (level) > 16.0)
        {
            EXPECT_GT (std::abs (out[onset + 8] - expected), 1.0) << level;
        }
    }
}

TEST (MidAmp, UltrasonicFitFollowsTheAnalogueRollOff)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        MidAmp amp;
        amp.prepare (fs);
        const MidFirstOrder& u = amp.ultrasonicSection();
        EXPECT_LT (std::abs (u.a1), 0.99);
        for (double f = 20.0; f <= std::min (0.47 * fs, 20500.0); f *= 1.3)
        {
            const double target = 1.0 / std::sqrt (1.0 + std::pow (f / mid::ultrasonicHz, 2.0));
            EXPECT_NEAR (20.0 * std::log10 (u.magnitude (f, fs) / target), 0.0, 0.02) << fs << " " << f;
        }
        // The tilt rises about 0.06 dB above its corner.
        const MidFirstOrder& t = amp.tiltSection();
        EXPECT_NEAR (20.0 * std::log10 (t.magnitude (5000.0, fs) / t.magnitude (20.0, fs)), 0.06, 0.02);
    }
}

} // namespace
} // namespace korvel
