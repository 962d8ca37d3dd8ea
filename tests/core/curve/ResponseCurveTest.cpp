// The response curves the editor draws: which stages they include, how they follow the sample
// rate, the link between the two sets, the request key that decides when to recompute, and
// abandoning a computation.

#include "core/engine/curve/ResponseCurve.h"

#include "DirectCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace korvel
{
using testing::directCurves;

namespace
{
// Settings where each of the three stages clearly shapes the curve.
ChannelParams shapedSettings()
{
    // Fields not set here keep their defaults, which leave all three stages switched in, so each
    // test gets a low and high cut, a boosted low shelf with attenuated highs, and a high mid peak
    // at once.
    ChannelParams p;
    p.cut.lowCutIndex = 4;
    p.cut.highCutIndex = 5;
    p.shelf.lfBoost = 0.7;
    p.shelf.hfAtten = 0.4;
    p.mid.hmFreqIndex = 3;
    p.mid.hmPeak = 0.6;
    return p;
}

// Clears the link so that set 1 is drawn from its own settings instead of sharing the curve of set
// 0. Bypass and solo stay at their defaults, and callers that need them change the returned
// request.
CurveRequest unlinkedRequest (const ChannelParams& set0, const ChannelParams& set1, double fs = 48000.0)
{
    CurveRequest r;
    r.channelParams = { set0, set1 };
    r.linked = false;
    r.sampleRate = fs;
    return r;
}

// Largest distance in decibels between two curves at the same point index. A length mismatch fails
// the test but does not stop it, so the loop runs only to the shorter length and never reads past
// an end.
double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ (a.size(), b.size());
    double d = 0.0;
    for (size_t k = 0; k < std::min (a.size(), b.size()); ++k)
        d = std::max (d, (double) std::abs (a[k] - b[k]));
    return d;
}

// Reads the curve at the drawn point closest to hz, without interpolating. Distance is taken on
// the logarithm, so it is the frequency ratio that counts, as the points are spread by decades. At
// 107 points per decade 1000 Hz falls at index 181.8, so point 182 at about 1004.5 Hz answers. hz
// must be positive, and on a tie the lower point stays.
double valueAt (const std::vector<float>& curve, double hz)
{
    int nearest = 0;
    for (int k = 0; k < curvePointCount; ++k)
        if (std::abs (std::log (curvePointFrequency (k) / hz)) < std::abs (std::log (curvePointFrequency (nearest) / hz)))
            nearest = k;
    return curve[(size_t) nearest];
}
} // namespace

TEST (ResponseCurve, PointsSpanTwentyHertzToTwentyKilohertz)
{
    EXPECT_DOUBLE_EQ (curvePointFrequency (0), 20.0);
    // Three decades of 107 steps lie between 20 Hz and 20 kHz, which puts the last point at index
    // 321 and makes 322 points.
    EXPECT_NEAR (curvePointFrequency (curvePointCount - 1), 20000.0, 1e-9);
    EXPECT_NEAR (curvePointFrequency (107), 20.0 * 10.0, 1e-9); // one decade per 107 points
}

// With no stage included the impulse passes untouched, whatever the settings say.
TEST (ResponseCurve, NoIncludedStageGivesZeroDecibelsAtBothSets)
{
    // Each change is applied to a request whose two sets are both shaped and switched in, so the
    // curve can only come out flat if the change really removes every stage. Solo flag 3 is the
    // compressor, which has no part in the curve: soloing it shuts out the three equaliser stages
    // and adds nothing in return.
    struct Case
    {
        const char* name;
        std::function<void (CurveRequest&)> change;
    };
    // clang-format off
    const Case cases[] = {
        { "bypass", [] (CurveRequest& r) { r.bypassed = true; } },
        { "bypass beats a solo", [] (CurveRequest& r) { r.bypassed = true; r.soloActive = true; r.soloFlags[1] = true; } },
        { "compressor soloed", [] (CurveRequest& r) { r.soloActive = true; r.soloFlags[3] = true; } },
        { "every section out", [] (CurveRequest& r) {
              // Solo is off in this case, so the three switches alone decide which stages are
              // included, and both sets have to be cleared.
              for (auto& p : r.channelParams)
                  p.filterOn = p.shelvesOn = p.midsOn = false;
          } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto request = unlinkedRequest (shapedSettings(), shapedSettings());
        // Makes the two sets differ, so that a stage included by mistake would show in set 1 with
        // settings of its own.
        request.channelParams[1].shelf.lfAtten = 0.9;
        c.change (request);
        const auto out = directCurves (request);
        for (const auto& curve : out)
        {
            ASSERT_EQ (curve.size(), (size_t) curvePointCount);
            // The bound also rules out a stage that is run with its amounts at zero: the shelves
            // would still add their make-up of more than 1 dB.
            for (float v : curve)
                ASSERT_NEAR (v, 0.0f, 1e-4f);
        }
    }
}

TEST (ResponseCurve, LinkedSetsShareTheFirstCurve)
{
    // Differs from set 0 in the low shelf only, going from a boost of 0.7 to none and from no
    // attenuation to full.
    ChannelParams other = shapedSettings();
    other.shelf.lfBoost = 0.0;
    other.shelf.lfAtten = 1.0;

    auto request = unlinkedRequest (shapedSettings(), other);
    const auto apart = directCurves (request);
    EXPECT_GT (largestDifference (apart[0], apart[1]), 3.0) << "each set has its own curve when not linked";

    // The settings of set 1 stay different here, so equal curves can only come from the flag. Set
    // 0 must come out exactly as it did before, since linking may not touch the curve that is
    // shared.
    request.linked = true;
    const auto linked = directCurves (request);
    EXPECT_EQ (linked[1], linked[0]);
    EXPECT_EQ (linked[0], apart[0]);
}

// The shelves' make-up (+1.145 dB) with the resting mid network (-0.016 dB at 1 kHz, a bump of
// +0.35 dB near its 1.5 kHz dip frequency); the cuts at rest are flat. Measured at 48 and 96 kHz:
// 1.128 dB at 1 kHz, 1.09 .. 1.49 dB from 30 Hz to 5 kHz, 0.89 dB at 10 kHz; the shelves alone
// 1.139 .. 1.145 dB from 30 Hz to 5 kHz. Only toward 20 kHz does the curve fall off.
TEST (ResponseCurve, ZeroAmountsWithEveryStageInIsNearlyFlatAtTheMakeUp)
{
    for (double fs : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        CurveRequest request;
        request.sampleRate = fs;
        const auto out = directCurves (request);

        // The make-up and the resting mid network add up at 1 kHz: 1.145 - 0.016 = 1.129 dB.
        EXPECT_NEAR (valueAt (out[0], 1000.0), 1.129, 0.01);
        for (int k = 0; k < curvePointCount; ++k)
        {
            const double f = curvePointFrequency (k);
            if (f >= 30.0 && f <= 5000.0)
            {
                // Accepts 0.99 to 1.51 dB, just enough for the measured 1.09 to 1.49 dB including
                // the bump of the mid network.
                ASSERT_NEAR (out[0][(size_t) k], 1.25, 0.26) << f << " Hz";
            }
            if (f <= 10000.0)
            {
                // Accepts 0.7 to 1.5 dB. This wider band also takes in the points below 30 Hz and
                // the start of the fall toward 10 kHz, where 0.89 dB was measured.
                ASSERT_NEAR (out[0][(size_t) k], 1.1, 0.4) << f << " Hz";
            }
        }

        // Soloing the shelves takes the bump of the mid network out of the curve, which is why the
        // bound below can shrink to 0.006 dB around 1.142 dB.
        auto shelvesOnly = request;
        shelvesOnly.soloActive = true;
        shelvesOnly.soloFlags[1] = true;
        const auto shelves = directCurves (shelvesOnly);
        for (int k = 0; k < curvePointCount; ++k)
        {
            const double f = curvePointFrequency (k);
            if (f >= 30.0 && f <= 5000.0)
            {
                ASSERT_NEAR (shelves[0][(size_t) k], 1.142, 0.006) << f << " Hz";
            }
        }
    }
}

TEST (ResponseCurve, ShapedCurveShowsEachStage)
{
    const auto out = directCurves (unlinkedRequest (shapedSettings(), shapedSettings()));
    const auto& c = out[0];
    // Each check compares two points of one curve, so a constant offset such as the make-up
    // cancels and only the shape counts.
    EXPECT_LT (valueAt (c, 25.0), valueAt (c, 300.0) - 20.0) << "low cut";
    EXPECT_LT (valueAt (c, 19000.0), valueAt (c, 2000.0) - 20.0) << "high cut";
    EXPECT_GT (valueAt (c, 3500.0), valueAt (c, 2000.0) + 1.5) << "high peak";
    // The checks above read six points, while this one covers the whole curve.
    for (float v : c)
        ASSERT_TRUE (std::isfinite (v));
}

// A soloed section is included alone, even when its own switch is out.
TEST (ResponseCurve, SoloIncludesOnlyTheSoloedStage)
{
    for (int stage = 0; stage < 3; ++stage)
    {
        SCOPED_TRACE (stage);
        // The stages keep their shaped settings with every switch out. If solo did not override
        // the switches, the soloed curve would be flat and miss the reference.
        ChannelParams switchedOut = shapedSettings();
        switchedOut.filterOn = switchedOut.shelvesOn = switchedOut.midsOn = false;
        auto solo = unlinkedRequest (switchedOut, switchedOut);
        solo.soloActive = true;
        solo.soloFlags[(size_t) stage] = true;

        // The reference reaches the same single stage by the other route, its own switch with solo
        // off.
        ChannelParams onlyThisStage = switchedOut;
        onlyThisStage.filterOn = stage == 0;
        onlyThisStage.shelvesOn = stage == 1;
        onlyThisStage.midsOn = stage == 2;
        const auto reference = directCurves (unlinkedRequest (onlyThisStage, onlyThisStage));
        const auto everything = directCurves (unlinkedRequest (shapedSettings(), shapedSettings()));

        const auto soloed = directCurves (solo);
        EXPECT_LT (largestDifference (soloed[0], reference[0]), 1e-5);
        EXPECT_LT (largestDifference (soloed[1], reference[1]), 1e-5);
        // Guards against a solo that is ignored in favour of including all stages.
        EXPECT_GT (largestDifference (soloed[0], everything[0]), 1.0);
    }
}

TEST (ResponseCurve, TransformLengthFollowsTheRate)
{
    // The length doubles with the rate range, which keeps the spacing of the frequency bins
    // between about 2.7 and 3.05 Hz: 48000 / 16384 and 192000 / 65536 both give 2.93 Hz. The rates
    // 50000 and 100000 are the highest listed for their lengths.
    const struct
    {
        double fs;
        int n;
    } cases[] = { { 44100.0, 16384 }, { 48000.0, 16384 }, { 50000.0, 16384 }, { 88200.0, 32768 }, { 96000.0, 32768 }, { 100000.0, 32768 }, { 176400.0, 65536 }, { 192000.0, 65536 } };

    ResponseCurveComputer computer;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fs);
        CurveRequest request;
        request.sampleRate = c.fs;
        CurvePair out;
        // An empty callback means that nobody can ask for an exit, so the computation has to
        // finish and return true.
        ASSERT_TRUE (computer.compute (request, out, {}));
        EXPECT_EQ (computer.fftSize(), c.n);
        EXPECT_EQ (out[0].size(), (size_t) curvePointCount);
    }
}

// One computer moving between rates gives what a fresh one gives at each: its stages were
// prepared again. Cuts and the high peak sit where a stale rate would move them.
TEST (ResponseCurve, RateChangePreparesTheStagesAgain)
{
    ResponseCurveComputer moving;
    // The rate goes up, down and back to where it began, so state left over from any earlier rate
    // would show at a later step.
    for (double fs : { 48000.0, 96000.0, 44100.0, 48000.0 })
    {
        SCOPED_TRACE (fs);
        const auto request = unlinkedRequest (shapedSettings(), ChannelParams {}, fs);
        CurvePair out;
        ASSERT_TRUE (moving.compute (request, out, {}));
        const auto fresh = directCurves (request);
        EXPECT_LT (largestDifference (out[0], fresh[0]), 1e-3);
        EXPECT_LT (largestDifference (out[1], fresh[1]), 1e-3);
    }

    const auto at48 = directCurves (unlinkedRequest (shapedSettings(), ChannelParams {}, 48000.0));
    const auto at96 = directCurves (unlinkedRequest (shapedSettings(), ChannelParams {}, 96000.0));
    // Two rates give close but not identical responses, hence 0.5 dB here against 1e-3 for the
    // same rate. The bound holds for every point up to 20 kHz.
    EXPECT_LT (largestDifference (at48[0], at96[0]), 0.5) << "the same analogue response at either rate";
}

// A rate that is not a positive number shows the default rate's response instead of garbage.
TEST (ResponseCurve, UnusableRateFallsBackToTheDefault)
{
    const auto reference = directCurves (unlinkedRequest (shapedSettings(), shapedSettings(), 48000.0));
    // The last two need more than a test for rates at or below zero: NaN fails every ordered
    // comparison, and infinity is greater than zero.
    for (double fs : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (fs);
        const auto out = directCurves (unlinkedRequest (shapedSettings(), shapedSettings(), fs));
        EXPECT_LT (largestDifference (out[0], reference[0]), 1e-5);
    }
}

TEST (ResponseCurve, ShouldExitAbandonsBeforeAChannelSet)
{
    const auto request = unlinkedRequest (shapedSettings(), ChannelParams {});
    ResponseCurveComputer computer;
    for (int exitAfter : { 0, 1 })
    {
        SCOPED_TRACE (exitAfter);
        int asked = 0;
        CurvePair out;
        // The callback counts its calls and answers true from call number exitAfter + 1 on. With
        // 1, the first call compares 0 >= 1 and lets set 0 go ahead, the second compares 1 >= 1
        // and stops before set 1, leaving asked at 2.
        EXPECT_FALSE (computer.compute (request, out, [&] { return asked++ >= exitAfter; }));
        EXPECT_EQ (asked, exitAfter + 1) << "nothing more was computed after the exit request";
    }

    int asked = 0;
    CurvePair out;
    EXPECT_TRUE (computer.compute (request, out, [&] { ++asked; return false; }));
    // One question before each of the two sets. The same computer was abandoned twice above, so
    // the exact match below also shows that it can be reused after an exit.
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (out, directCurves (request)) << "an abandoned computation leaves nothing behind";
}

TEST (ResponseCurveRequest, FromTheProcessorSnapshot)
{
    EngineSettings settings;
    settings.channels[0] = shapedSettings();
    // Sets 0 and 1 differ in this peak, so the checks below can tell which set a value was taken
    // from.
    settings.channels[1].mid.lmPeak = 0.8;
    settings.bypass = true;

    settings.mode = (int32_t) RoutingMode::stereo;
    auto stereo = makeCurveRequest (settings, 96000.0);
    EXPECT_TRUE (stereo.linked);
    EXPECT_EQ (stereo.channelParams[1].mid.lmPeak, settings.channels[0].mid.lmPeak) << "set 1 copies set 0";
    EXPECT_EQ (stereo.channelParams[1].cut.lowCutIndex, 4);
    EXPECT_TRUE (stereo.bypassed);
    EXPECT_EQ (stereo.sampleRate, 96000.0);
    EXPECT_FALSE (stereo.soloActive);
    EXPECT_EQ (stereo.soloFlags, (std::array<bool, 4> {}));

    for (int mode : { (int) RoutingMode::dual, (int) RoutingMode::midSide })
    {
        settings.mode = mode;
        const auto apart = makeCurveRequest (settings, 48000.0);
        EXPECT_FALSE (apart.linked);
        EXPECT_EQ (apart.channelParams[1].mid.lmPeak, 0.8);
        EXPECT_EQ (apart.channelParams[0].cut.lowCutIndex, 4);
    }

    // The mode is still mid/side from the loop above. Section 2, for example, must give the flags
    // false, false, true, false: exactly one is raised, at the index of the section.
    for (int section = 0; section < 4; ++section)
    {
        settings.soloSection = section;
        const auto solo = makeCurveRequest (settings, 48000.0);
        EXPECT_TRUE (solo.soloActive);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (solo.soloFlags[(size_t) i], i == section);
    }
}

// The key decides whether the editor asks for new curves: every change that moves a curve changes
// it, compressor settings do not.
TEST (ResponseCurveRequest, KeyChangesWithEveryValueThatShapesTheCurves)
{
    CurveRequest base;
    // With the sets linked, changes to set 1 would not shape a curve, and the link entry below
    // would change nothing.
    base.linked = false;
    EXPECT_EQ (curveRequestKey (base), curveRequestKey (CurveRequest (base)));

    struct Move
    {
        const char* name;
        std::function<void (CurveRequest&)> apply;
    };
    // Each entry must move its value away from the default, or the key would rightly stay the
    // same. The low boost moves by just 0.01, so the key has to tell such small steps apart. A new
    // setting that shapes the curves needs an entry here.
    const Move moves[] = {
        { "filter switch", [] (CurveRequest& r) { r.channelParams[0].filterOn = false; } },
        { "shelf switch", [] (CurveRequest& r) { r.channelParams[1].shelvesOn = false; } },
        { "mid switch", [] (CurveRequest& r) { r.channelParams[0].midsOn = false; } },
        { "low cut", [] (CurveRequest& r) { r.channelParams[0].cut.lowCutIndex = 3; } },
        { "high cut", [] (CurveRequest& r) { r.channelParams[1].cut.highCutIndex = 2; } },
        { "filter eq", [] (CurveRequest& r) { r.channelParams[0].cut.eqIn = false; } },
        { "lf freq", [] (CurveRequest& r) { r.channelParams[0].shelf.lfFreqIndex = 3; } },
        { "hf freq", [] (CurveRequest& r) { r.channelParams[1].shelf.hfFreqIndex = 6; } },
        { "hf atten freq", [] (CurveRequest& r) { r.channelParams[0].shelf.hfAttenFreqIndex = 2; } },
        { "lf boost", [] (CurveRequest& r) { r.channelParams[1].shelf.lfBoost = 0.01; } },
        { "lf atten", [] (CurveRequest& r) { r.channelParams[0].shelf.lfAtten = 0.5; } },
        { "hf boost", [] (CurveRequest& r) { r.channelParams[0].shelf.hfBoost = 0.5; } },
        { "hf bandwidth", [] (CurveRequest& r) { r.channelParams[1].shelf.hfBandwidth = 0.3; } },
        { "hf atten", [] (CurveRequest& r) { r.channelParams[0].shelf.hfAtten = 0.2; } },
        { "shelf eq", [] (CurveRequest& r) { r.channelParams[1].shelf.eqIn = false; } },
        { "lm freq", [] (CurveRequest& r) { r.channelParams[0].mid.lmFreqIndex = 2; } },
        { "dip freq", [] (CurveRequest& r) { r.channelParams[1].mid.dipFreqIndex = 7; } },
        { "hm freq", [] (CurveRequest& r) { r.channelParams[0].mid.hmFreqIndex = 4; } },
        { "lm peak", [] (CurveRequest& r) { r.channelParams[1].mid.lmPeak = 0.4; } },
        { "dip", [] (CurveRequest& r) { r.channelParams[0].mid.dipAmount = 0.9; } },
        { "hm peak", [] (CurveRequest& r) { r.channelParams[1].mid.hmPeak = 0.1; } },
        { "mid eq", [] (CurveRequest& r) { r.channelParams[0].mid.eqIn = false; } },
        { "solo shelves", [] (CurveRequest& r) { r.soloActive = true; r.soloFlags[1] = true; } },
        { "bypass", [] (CurveRequest& r) { r.bypassed = true; } },
        { "sample rate", [] (CurveRequest& r) { r.sampleRate = 44100.0; } },
        { "link", [] (CurveRequest& r) { r.linked = true; } },
    };

    for (const auto& m : moves)
    {
        // Starts from base each time, so that one entry cannot hide behind the change of another.
        auto moved = base;
        m.apply (moved);
        EXPECT_NE (curveRequestKey (moved), curveRequestKey (base)) << m.name;
    }

    // Both requests have solo active and differ only in the flag raised, so a key that recorded
    // just the solo state would fail here.
    auto soloFilters = base, soloMids = base;
    soloFilters.soloActive = soloMids.soloActive = true;
    soloFilters.soloFlags[0] = true;
    soloMids.soloFlags[2] = true;
    EXPECT_NE (curveRequestKey (soloFilters), curveRequestKey (soloMids)) << "which section is soloed";

    auto compressorMoved = base;
    for (auto& p : compressorMoved.channelParams)
    {
        // Flipped rather than set, so that it changes whatever the default is.
        p.fetOn = ! p.fetOn;
        p.fetCore.ratio = 3;
        p.fetCore.input = 0.9;
        p.fetKey.lsOn = true;
    }
    EXPECT_EQ (curveRequestKey (compressorMoved), curveRequestKey (base));
}

} // namespace korvel
