/*
 * Checks which frequency band a solo choice selects, and how the band filter fades in, retunes,
 * fades out and recovers. soloBand() is tested as a plain mapping from settings to edges, while
 * the filter is run on sines whose level at the output shows which band is in force. The filter
 * works in place and keeps its state between calls, so most tests process one signal in several
 * stretches and change settings in between. Probes are chosen so that the band either removes them
 * or gives a level that is easy to calculate.
 */
#include "core/engine/solo/SoloBandFilter.h"
#include "TestSignals.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace korvel;

namespace
{
using Sets = std::array<ChannelParams, 2>;

// Raw mode values as soloBand() and process() take them: floats, not an enum.
constexpr float stereoMode = 0.0f, dualMode = 1.0f, midSideMode = 2.0f;

// Rises from 0 to 1 for x in that range, flat at both ends: 0.25 gives 0.156 and 0.5 gives 0.5.
double smoothstep (double x) { return (3.0 - 2.0 * x) * x * x; }

std::vector<float> sine (int n, double hz, double fs, double amp = 1.0, int offset = 0)
{
    return test::sine (n, amp, hz, fs, offset);
}

using test::amplitudeAt;

// Drives a filter block by block with fixed settings; both channels carry the same signal.
struct Runner
{
    SoloBandFilter filter;
    Sets sets {};
    float solo = 0.0f, mode = stereoMode;
    bool bypass = false;
    int block = 32;

    explicit Runner (double fs) { filter.prepare (fs); }

    // Processes samples from `from` up to but not including `to`, in place. The last block is
    // shorter when the length is no multiple of the block size, as with the 1282 samples used at
    // 44.1 kHz.
    void run (std::vector<float>& left, std::vector<float>& right, int from, int to)
    {
        for (int start = from; start < to; start += block)
        {
            float* ch[2] { left.data() + start, right.data() + start };
            filter.process (ch, 2, std::min (block, to - start), solo, mode, sets, bypass);
        }
    }

    std::vector<float> run (std::vector<float> x, int from = 0)
    {
        auto right = x;
        run (x, right, from, (int) x.size());
        // With the same input and settings the channels must agree bit for bit. A NaN in the
        // output would fail here too, as it never equals itself.
        EXPECT_EQ (x, right);
        return x;
    }
};
} // namespace

TEST (SoloBand, BandOfEachSoloChoice)
{
    struct Case
    {
        const char* name;
        float solo;
        float mode;
        int channel;
        void (*setUp) (Sets&);
        bool ok;
        // An edge of 0 means that side is open: the low band has no high-pass and the high band no
        // low-pass.
        double hp, lp;
    };
    // Edges lie an octave outside the frequencies in use. A low frequency of 60 Hz gives a
    // low-pass at 120 Hz, and a high band with boost at 8 kHz and attenuation at 5 kHz takes the
    // lower one and starts at 2.5 kHz. For the mids only bands with an amount count, so a dip at
    // 700 Hz alone gives 350 Hz to 1.4 kHz. With no amount set, all three frequencies count.
    const Case cases[] {
        { "low 60 Hz", 5, stereoMode, 0, [] (Sets& s) { s[0].shelf.lfFreqIndex = 2; }, true, 0, 120 },
        { "high 8k, atten 5k", 6, stereoMode, 0, [] (Sets& s) { s[0].shelf.hfFreqIndex = 3; s[0].shelf.hfAttenFreqIndex = 0; }, true, 2500, 0 },
        { "high 3k, atten 20k", 6, stereoMode, 0, [] (Sets& s) { s[0].shelf.hfFreqIndex = 0; s[0].shelf.hfAttenFreqIndex = 2; }, true, 1500, 0 },
        { "mids, dip only", 3, stereoMode, 0, [] (Sets& s) { s[0].mid.dipAmount = 0.3; s[0].mid.dipFreqIndex = 3; s[0].mid.lmFreqIndex = 0; s[0].mid.hmFreqIndex = 4; }, true, 350, 1400 },
        { "mids, none used", 3, stereoMode, 0, [] (Sets& s) { s[0].mid.lmFreqIndex = 0; s[0].mid.dipFreqIndex = 3; s[0].mid.hmFreqIndex = 0; }, true, 100, 3000 },
        { "mids, two peaks", 3, stereoMode, 0, [] (Sets& s) { s[0].mid.lmPeak = 0.1; s[0].mid.hmPeak = 1.0; s[0].mid.lmFreqIndex = 4; s[0].mid.dipFreqIndex = 0; s[0].mid.hmFreqIndex = 1; }, true, 500, 4000 },
        { "off", 0, stereoMode, 0, [] (Sets&) {}, false, 0, 0 },
        { "filters", 1, stereoMode, 0, [] (Sets&) {}, false, 0, 0 },
        { "shelves", 2, stereoMode, 0, [] (Sets&) {}, false, 0, 0 },
        { "fet", 4, stereoMode, 0, [] (Sets&) {}, false, 0, 0 },
        { "non-finite solo", std::numeric_limits<float>::quiet_NaN(), stereoMode, 0, [] (Sets&) {}, false, 0, 0 },
        { "solo rounded and clamped", 9.3f, stereoMode, 0, [] (Sets& s) { s[0].shelf.hfFreqIndex = 6; s[0].shelf.hfAttenFreqIndex = 2; }, true, 8000, 0 },
        { "solo rounded down", 5.4f, stereoMode, 0, [] (Sets& s) { s[0].shelf.lfFreqIndex = 0; }, true, 0, 40 },
        { "stereo, channel 1 uses set L/M", 5, stereoMode, 1, [] (Sets& s) { s[0].shelf.lfFreqIndex = 3; s[1].shelf.lfFreqIndex = 0; }, true, 0, 200 },
        { "dual, channel 1 uses set R/S", 5, dualMode, 1, [] (Sets& s) { s[0].shelf.lfFreqIndex = 3; s[1].shelf.lfFreqIndex = 0; }, true, 0, 40 },
        { "non-finite mode is stereo", 5, std::numeric_limits<float>::infinity(), 1, [] (Sets& s) { s[0].shelf.lfFreqIndex = 3; s[1].shelf.lfFreqIndex = 0; }, true, 0, 200 },
        { "mid/side widens: low", 5, midSideMode, 0, [] (Sets& s) { s[0].shelf.lfFreqIndex = 0; s[1].shelf.lfFreqIndex = 2; }, true, 0, 120 },
        { "mid/side widens: mids", 3, midSideMode, 1,
          [] (Sets& s) { s[0].mid.lmPeak = 0.5; s[0].mid.lmFreqIndex = 2; s[1].mid.hmPeak = 0.5; s[1].mid.hmFreqIndex = 2; }, true, 250, 6000 },
        { "mid/side: one set without an edge", 6, midSideMode, 0, [] (Sets& s) { s[0].shelf.hfFreqIndex = 0; s[1].shelf.hfFreqIndex = 6; }, true, 1500, 0 },
    };
    for (const auto& c : cases)
    {
        Sets sets {};
        c.setUp (sets);
        // In stereo both channels read set 0, and in dual mode each reads its own. In mid/side
        // both sets are joined: the lower high-pass and the higher low-pass win, so 40 Hz and 120
        // Hz give 120 Hz.
        const auto band = soloBand (c.solo, c.mode, sets, c.channel);
        EXPECT_EQ (band.ok, c.ok) << c.name;
        EXPECT_DOUBLE_EQ (band.hpHz, c.hp) << c.name;
        EXPECT_DOUBLE_EQ (band.lpHz, c.lp) << c.name;
    }
}

TEST (SoloBandFilter, BandShapesAre24DbPerOctaveButterworth)
{
    constexpr double fs = 48000.0;
    // 300 ms to settle covers the 20 ms engage fade and the filter's own transient, then 200 ms
    // are measured.
    constexpr int settle = 14400, window = 9600; // whole periods of every probe below
    struct Case
    {
        const char* name;
        float solo;
        void (*setUp) (Sets&);
        double hz, expectedDb, toleranceDb;
    };
    // The expected levels follow from a gain of 1 / (1 + x^4), with x the distance from the corner
    // as a frequency ratio. At the corner that is 1/2 or -6.02 dB, an octave out 1/17 or -24.6 dB,
    // two octaves out 1/257 or -48.2 dB. The mids edges read -6.05 dB because the opposite edge,
    // two octaves away, takes another 0.03 dB.
    const Case cases[] {
        { "low pass corner", 5, [] (Sets& s) { s[0].shelf.lfFreqIndex = 2; }, 120, -6.02, 0.05 },
        { "low pass octave", 5, [] (Sets& s) { s[0].shelf.lfFreqIndex = 2; }, 240, -24.6, 0.3 },
        { "low pass two octaves", 5, [] (Sets& s) { s[0].shelf.lfFreqIndex = 2; }, 480, -48.2, 0.5 },
        { "low pass passband", 5, [] (Sets& s) { s[0].shelf.lfFreqIndex = 2; }, 30, 0.0, 0.05 },
        { "high pass corner", 6, [] (Sets& s) { s[0].shelf.hfFreqIndex = 3; s[0].shelf.hfAttenFreqIndex = 0; }, 2500, -6.02, 0.05 },
        { "high pass two octaves", 6, [] (Sets& s) { s[0].shelf.hfFreqIndex = 3; s[0].shelf.hfAttenFreqIndex = 0; }, 625, -48.2, 0.5 },
        { "high pass passband", 6, [] (Sets& s) { s[0].shelf.hfFreqIndex = 3; s[0].shelf.hfAttenFreqIndex = 0; }, 10000, 0.0, 0.05 },
        { "mids lower edge", 3, [] (Sets& s) { s[0].mid.dipAmount = 0.5; s[0].mid.dipFreqIndex = 3; }, 350, -6.05, 0.05 },
        { "mids upper edge", 3, [] (Sets& s) { s[0].mid.dipAmount = 0.5; s[0].mid.dipFreqIndex = 3; }, 1400, -6.05, 0.05 },
        { "mids below", 3, [] (Sets& s) { s[0].mid.dipAmount = 0.5; s[0].mid.dipFreqIndex = 3; }, 87.5, -48.2, 0.5 },
    };
    for (const auto& c : cases)
    {
        Runner r (fs);
        r.solo = c.solo;
        c.setUp (r.sets);
        const auto out = r.run (sine (settle + window, c.hz, fs));
        const double db = 20.0 * std::log10 (amplitudeAt (out, settle, window, c.hz, fs));
        EXPECT_NEAR (db, c.expectedDb, c.toleranceDb) << c.name;
    }
}

TEST (SoloBandFilter, EngagesWithA20MsSmoothstepFade)
{
    for (double fs : { 48000.0, 44100.0 })
    {
        // 960 samples at 48 kHz and 882 at 44.1 kHz: the fade is fixed in time, not in samples.
        const int fade = (int) std::lround (0.02 * fs);
        Runner r (fs);
        r.solo = 5;
        r.sets[0].shelf.lfFreqIndex = 2; // low pass at 120 Hz removes the probe
        const auto in = sine (fade + 400, 12000.0, fs);
        const auto out = r.run (in);

        for (int j = 0; j < fade; ++j)
        {
            // The fade advances before it is applied, so the first sample is already at 1/fade. As
            // the band removes the probe, only the dry share is left: at b = 0.5 the output is
            // half the input.
            const double b = std::min ((j + 1.0) / fade, 1.0);
            ASSERT_NEAR (out[(size_t) j], (1.0 - smoothstep (b)) * in[(size_t) j], 0.01) << fs << " " << j;
        }
        for (int j = fade + 200; j < fade + 400; ++j)
            ASSERT_LT (std::abs (out[(size_t) j]), 1e-3) << fs << " " << j;
        // Exact equality: the fade has to land on 1.0 and not just near it.
        EXPECT_EQ (r.filter.engageFade(), 1.0);
        EXPECT_EQ (r.filter.activeLpHz (0), 120.0);
        EXPECT_EQ (r.filter.activeHpHz (0), 0.0);
    }
}

TEST (SoloBandFilter, FadesOutOver20MsThenPassesTheInputUntouched)
{
    constexpr double fs = 48000.0;
    constexpr int fade = 960, engaged = 4800;
    struct Case
    {
        const char* name;
        float soloAfter;
        bool bypassAfter;
    };
    // Two ways to disengage: the solo choice goes to off, or the choice stays at mids while the
    // bypass flag is raised. Both must give the same fade.
    for (const Case c : { Case { "solo mids to off", 0.0f, false }, Case { "host bypass", 3.0f, true } })
    {
        Runner r (fs);
        r.solo = 3;
        r.sets[0].mid.dipAmount = 0.5; // band 350 Hz to 1.4 kHz removes the probe
        const auto in = sine (engaged + fade + 480, 12000.0, fs);
        auto left = in, right = in;
        r.run (left, right, 0, engaged);
        // Confirms that the probe is gone before the release, otherwise the dry share below could
        // not be told from a leaking band.
        ASSERT_LT (amplitudeAt (left, engaged - 480, 480, 12000.0, fs), 1e-3) << c.name;

        r.solo = c.soloAfter;
        r.bypass = c.bypassAfter;
        r.run (left, right, engaged, (int) in.size());
        for (int j = 0; j < fade; ++j)
        {
            const double b = 1.0 - (j + 1.0) / fade;
            const size_t i = (size_t) (engaged + j);
            ASSERT_NEAR (left[i], (1.0 - smoothstep (b)) * in[i], 0.01) << c.name << " " << j;
        }
        // Compared exactly, so once the fade has ended not even a tiny filtered remainder may be
        // mixed in.
        for (size_t i = engaged + fade; i < in.size(); ++i)
            ASSERT_EQ (left[i], in[i]) << c.name;
        EXPECT_EQ (r.filter.engageFade(), 0.0);
    }
}

// High-pass bands probed at 2 kHz: 1.5 kHz, 2.5 kHz and 4 kHz give clearly different levels.
class SoloBandRetune : public ::testing::Test
{
protected:
    static constexpr double fs = 48000.0, probe = 2000.0;
    static constexpr int period = 24, crossfade = 960, settled = 4800;
    // Close to 1 / (1 + (corner / 2000)^4), which gives 0.76, 0.29 and 0.06. The digital filter
    // differs slightly from these analogue values.
    static constexpr double gainAt1500 = 0.7616, gainAt2500 = 0.2877, gainAt4000 = 0.0551;

    Runner r { fs };
    std::vector<float> left = sine (settled + 3 * crossfade + 960, probe, fs), right = left;
    // The next sample to process. A setting changed now takes effect from here on.
    int t = 0;

    void SetUp() override
    {
        r.solo = 6;
        // Puts the attenuation frequency at 20 kHz, so the boost frequency is the lower of the two
        // and alone decides the band's edge.
        r.sets[0].shelf.hfAttenFreqIndex = 2;
        setHighShelf (0); // 1.5 kHz
        advanceTo (settled);
        ASSERT_NEAR (level(), gainAt1500, 0.005);
    }

    void setHighShelf (int index) { r.sets[0].shelf.hfFreqIndex = index; }
    // Must move forward only: the buffer is processed in place, so stepping back would filter the
    // same samples twice.
    void advanceTo (int sample)
    {
        r.run (left, right, t, sample);
        t = sample;
    }
    // Level over the last two probe periods, 48 samples, short enough to follow a crossfade that
    // lasts 40 periods.
    double level() const { return amplitudeAt (left, t - 2 * period, 2 * period, probe, fs); }

    // Scans the whole buffer, including the engage fade and any tail not processed yet. The raw
    // probe's own steps reach 0.261, so such a tail stays under the limit of 0.27.
    double largestStep() const
    {
        double worst = 0.0;
        for (size_t i = 1; i < left.size(); ++i)
            worst = std::max (worst, (double) std::abs (left[i] - left[i - 1]));
        return worst;
    }
};

TEST_F (SoloBandRetune, NewBandCrossfadesOver20Ms)
{
    const int t0 = t;
    setHighShelf (2); // 2.5 kHz
    advanceTo (t0 + crossfade / 2);
    EXPECT_GT (level(), gainAt2500 + 0.1);
    EXPECT_LT (level(), gainAt1500 - 0.1);
    // The filter reports the new band as active while the crossfade towards it is still running.
    EXPECT_EQ (r.filter.activeHpHz (0), 2500.0);

    // Five periods past the end, so that the two-period window of level() lies wholly after the
    // crossfade.
    advanceTo (t0 + crossfade + 5 * period);
    EXPECT_NEAR (level(), gainAt2500, 0.005);
    advanceTo ((int) left.size());
    EXPECT_NEAR (level(), gainAt2500, 0.005);

    // The probe's own slope is 2·pi·2000/48000 ≈ 0.26 per sample; a click would exceed it.
    EXPECT_LT (largestStep(), 0.27);
}

TEST_F (SoloBandRetune, SecondChangeWaitsForTheRunningCrossfade)
{
    const int t0 = t;
    setHighShelf (2); // 2.5 kHz
    advanceTo (t0 + 4 * period);
    setHighShelf (3); // 4 kHz, while the first crossfade runs
    advanceTo (t0 + crossfade - 2 * period);
    // 48 samples before the first crossfade ends, the later request for 4 kHz must still be
    // waiting.
    EXPECT_EQ (r.filter.activeHpHz (0), 2500.0);

    advanceTo (t0 + crossfade + 2 * period);
    EXPECT_EQ (r.filter.activeHpHz (0), 4000.0);
    EXPECT_NEAR (level(), gainAt2500, 0.01); // the second crossfade has only just begun

    // The two crossfades run one after the other, 1920 samples in all, with five periods added for
    // the measurement.
    advanceTo (t0 + 2 * crossfade + 5 * period);
    EXPECT_NEAR (level(), gainAt4000, 0.003);
    EXPECT_LT (largestStep(), 0.27);
}

TEST_F (SoloBandRetune, ReturningToTheActiveBandDropsThePendingChange)
{
    const int t0 = t;
    setHighShelf (2);
    advanceTo (t0 + 4 * period);
    setHighShelf (3);
    advanceTo (t0 + 8 * period);
    setHighShelf (2);
    advanceTo (t0 + crossfade + 10 * period);
    // Had the 4 kHz request stayed pending, it would have become active when the first crossfade
    // ended, 240 samples ago.
    EXPECT_EQ (r.filter.activeHpHz (0), 2500.0);
    EXPECT_NEAR (level(), gainAt2500, 0.005);
}

TEST (SoloBandFilter, EdgesAreLimitedToTheUsableRange)
{
    constexpr double fs = 16000.0;
    Runner r (fs);
    r.solo = 3;
    r.sets[0].mid.hmPeak = 0.5;
    r.sets[0].mid.hmFreqIndex = 4; // band 2.5 kHz to 10 kHz, above 0.45·fs
    const auto out = r.run (sine (3200, 7200.0, fs));
    EXPECT_DOUBLE_EQ (r.filter.activeHpHz (0), 2500.0);
    // The upper edge would be 10 kHz, beyond half the sample rate, and is held at 0.45 · 16000 =
    // 7200 Hz. The lower edge is within range and stays.
    EXPECT_DOUBLE_EQ (r.filter.activeLpHz (0), 7200.0);
    EXPECT_NEAR (amplitudeAt (out, 1600, 1600, 7200.0, fs), 0.5, 0.01); // the low-pass corner
}

TEST (SoloBandFilter, EachChannelFollowsItsOwnSetInDualMode)
{
    constexpr double fs = 48000.0;
    SoloBandFilter filter;
    filter.prepare (fs);
    Sets sets {};
    sets[0].shelf.lfFreqIndex = 2;
    sets[1].shelf.lfFreqIndex = 3;
    auto left = sine (4800, 160.0, fs), right = left;
    float* ch[2] { left.data(), right.data() };
    filter.process (ch, 2, 4800, 5.0f, dualMode, sets, false);
    EXPECT_EQ (filter.activeLpHz (0), 120.0);
    EXPECT_EQ (filter.activeLpHz (1), 200.0);
    // By the same gain formula, 160 Hz passes a 120 Hz low-pass at about 0.24 and a 200 Hz one at
    // about 0.71, so a margin of 0.2 is ample.
    EXPECT_LT (amplitudeAt (left, 2400, 2400, 160.0, fs), amplitudeAt (right, 2400, 2400, 160.0, fs) - 0.2);

    // A mono block leaves the second channel's filter alone.
    SoloBandFilter mono;
    mono.prepare (fs);
    auto only = sine (960, 160.0, fs);
    float* one[1] { only.data() };
    mono.process (one, 1, 960, 5.0f, dualMode, sets, false);
    EXPECT_EQ (mono.activeLpHz (0), 120.0);
    EXPECT_EQ (mono.activeLpHz (1), 0.0);
}

TEST (SoloBandFilter, NonFiniteSamplesAreSilencedAndDoNotPoisonTheFilter)
{
    constexpr double fs = 48000.0;
    Runner r (fs);
    r.solo = 5;
    r.sets[0].shelf.lfFreqIndex = 3;
    auto in = sine (4800, 100.0, fs);
    // All three samples come after the 960-sample engage fade, so they meet a fully engaged
    // filter, and before sample 2400, where the recovered level is measured.
    in[1000] = std::numeric_limits<float>::quiet_NaN();
    in[2000] = std::numeric_limits<float>::infinity();
    in[2001] = -std::numeric_limits<float>::infinity();
    const auto out = r.run (in);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_NEAR (amplitudeAt (out, 2400, 2400, 100.0, fs), 0.93, 0.03); // 200 Hz low pass at 100 Hz: -0.5 dB
}

TEST (SoloBandFilter, ResetStartsTheEngageFadeAgain)
{
    constexpr double fs = 48000.0;
    Runner r (fs);
    r.solo = 5;
    r.sets[0].shelf.lfFreqIndex = 2;
    auto in = sine (2400, 12000.0, fs);
    // The output is dropped: this run only brings the filter to full engagement.
    r.run (in);
    ASSERT_EQ (r.filter.engageFade(), 1.0);

    r.filter.reset();
    EXPECT_EQ (r.filter.engageFade(), 0.0);
    // Continues the sine at sample 2400. After 64 samples of a new fade only about 1.3 % of the
    // dry signal is gone, whereas a filter still engaged would give near silence.
    const auto again = sine (64, 12000.0, fs, 1.0, 2400);
    const auto out = r.run (again);
    for (int j = 0; j < 64; ++j)
        ASSERT_NEAR (out[(size_t) j], (1.0 - smoothstep ((j + 1.0) / 960)) * again[(size_t) j], 0.01);
}

TEST (SoloBandFilter, CopyCarriesStateMidCrossfade)
{
    constexpr double fs = 48000.0;
    Runner r (fs);
    r.solo = 6;
    r.run (sine (2400, 3000.0, fs));
    r.sets[0].shelf.hfFreqIndex = 0;
    // 300 samples are less than a third of a crossfade, so the copy is taken while one is running.
    r.run (sine (300, 3000.0, fs, 1.0, 2400));

    // Never prepared: all it needs to run must arrive through the assignment.
    SoloBandFilter copy;
    copy = r.filter;
    const auto in = sine (960, 3000.0, fs, 1.0, 2700);
    auto a = in, a2 = in, b = in, b2 = in;
    float* ca[2] { a.data(), a2.data() };
    float* cb[2] { b.data(), b2.data() };
    r.filter.process (ca, 2, 960, 6.0f, stereoMode, r.sets, false);
    copy.process (cb, 2, 960, 6.0f, stereoMode, r.sets, false);
    // Both filters run 960 more samples, past the end of the crossfade, and must match exactly
    // throughout.
    EXPECT_EQ (a, b);
}

TEST (SoloBandFilter, ProcessDoesNotAllocate)
{
    constexpr double fs = 48000.0;
    SoloBandFilter filter;
    filter.prepare (fs);
    Sets sets {};
    auto left = sine (512, 1000.0, fs), right = left;
    float* ch[2] { left.data(), right.data() };

    // Opened after the vectors exist, so that only the process() and reset() calls are counted.
    korvel::test::AllocationScope scope;
    filter.process (ch, 2, 512, 3.0f, midSideMode, sets, false);
    sets[0].mid.dipAmount = 0.4;
    filter.process (ch, 2, 512, 3.0f, midSideMode, sets, false);
    sets[0].mid.hmPeak = 0.4;
    filter.process (ch, 2, 512, 3.0f, midSideMode, sets, false);
    // Raising the bypass flag brings the fade-out into the count as well.
    filter.process (ch, 2, 512, 3.0f, midSideMode, sets, true);
    filter.reset();
    EXPECT_EQ (scope.finish(), 0);
}
