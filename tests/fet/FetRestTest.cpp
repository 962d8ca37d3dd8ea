// A compressor that settles to rest in a pause: its filters and lines go to rest, and the slow
// control-voltage states go on a tick at a time. The next note must meet the compressor as
// continuous processing would have left it, whatever the mode, key path or block size.

#include "AllocationCounter.h"
#include "fet/FetChannelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace korvel
{
namespace
{
// The models' chunk workspace, as a unit shares it among its cores.
FetChunkScratch scratch;

// Sample counts in these tests follow from this rate: 2 s of music is 96000 samples.
constexpr double fs = 48000.0;

struct ModelSetup
{
    // Goes to SCOPED_TRACE, so a failure inside a loop over the setups tells which one failed.
    const char* name;
    int ratio;
    bool keyPath; // sidechain filter, punch and a key bell
    bool hf;
};

// The tests loop over this table, except that the wake-up test takes entry 1, the one with both
// the key path and HF make-up on.
const ModelSetup setups[] {
    { "4:1", 0, false, false },
    { "20:1 with the key path and HF make-up", 3, true, true },
    { "ALL", 4, false, false },
    { "ALL with the key path", 4, true, false },
};

// Builds one model of a pair. Two calls that differ in restAllowed alone give models whose outputs
// may be compared sample by sample.
std::unique_ptr<FetChannelModel> makeModel (const ModelSetup& s, bool restAllowed)
{
    auto m = std::make_unique<FetChannelModel>();
    m->setRestAllowed (restAllowed);
    m->setGainAfterDb (20.0);
    m->prepare (fs);
    FetCoreSettings core;
    core.ratio = s.ratio;
    core.input = 0.5;
    core.output = 0.6;
    m->setSettings (core);
    FetKeySettings key;
    key.hf = s.hf;
    if (s.keyPath)
    {
        key.scfHz = 120.0;
        key.punch = true;
        key.blOn = true;
        key.blHz = 3000.0;
        key.blDb = 6.0;
    }
    m->setKeySettings (key);
    // Comes after the settings, so that a run starts from a reset state with the settings already
    // given.
    m->reset();
    return m;
}

// Loud noise, a pause of `gap` seconds, then a loud burst: the transient after the pause.
std::vector<float> musicGapTransient (double gap)
{
    // The fixed seed makes each call return the same noise. Models settled in separate calls have
    // then heard the same input, and their states can be compared.
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.35f);
    // A gap of 2 s gives 96000 + 96000 + 4800 = 196800 samples. The pause is exact zeros, since
    // the vector starts out filled with them.
    const int music = (int) (2.0 * fs), pause = (int) (gap * fs), burst = (int) (0.1 * fs);
    std::vector<float> x ((size_t) (music + pause + burst), 0.0f);
    for (int i = 0; i < music; ++i)
        x[(size_t) i] = noise (rng);
    for (int i = 0; i < burst; ++i)
        x[(size_t) (music + pause + i)] = (float) (0.8 * std::sin (2.0 * 3.141592653589793 * 220.0 * i / fs));
    return x;
}

struct Run
{
    std::vector<float> out;
    std::vector<double> grDb; // after each block
    bool rested = false;
};

// Feeds the same signal to both channels and keeps the output of the first. Processing is in
// place, so both buffers are copies and x stays usable for the next run. The last block may be
// short: 172800 samples in blocks of 512 end with one of 256.
Run run (FetChannelModel& m, const std::vector<float>& x, int blockSize)
{
    Run r;
    r.out = x;
    std::vector<float> second (x);
    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min<size_t> ((size_t) blockSize, x.size() - start);
        m.process (r.out.data() + start, second.data() + start, n, scratch);
        r.grDb.push_back (m.gainReductionDb());
        // Latched after each block, because the burst at the end wakes the model again and a look
        // at the end of the run would miss the rest.
        r.rested = r.rested || m.resting();
    }
    return r;
}

TEST (FetRest, TheNoteAfterAPauseMeetsTheCompressorAsContinuousProcessingLeftIt)
{
    const auto x = musicGapTransient (2.0);
    // Sample 192000, where the burst begins. With blocks of 480 this is block 400 of 410, so the
    // gain reduction is compared over the last ten blocks.
    const int transientStart = (int) ((2.0 + 2.0) * fs);
    for (const auto& s : setups)
    {
        SCOPED_TRACE (s.name);
        auto resting = makeModel (s, true);
        auto continuous = makeModel (s, false);
        const auto a = run (*resting, x, 480);
        const auto b = run (*continuous, x, 480);
        EXPECT_TRUE (a.rested) << "the pause is long enough to settle";
        EXPECT_FALSE (b.rested);

        // Gain reduction is negative in dB, so the deepest value is a minimum. It guards the
        // comparison: two models that did not compress at all would agree too.
        double grDifference = 0.0, deepest = 0.0;
        for (size_t k = (size_t) (transientStart / 480); k < a.grDb.size(); ++k)
        {
            grDifference = std::max (grDifference, std::abs (a.grDb[k] - b.grDb[k]));
            deepest = std::min (deepest, b.grDb[k]);
        }
        EXPECT_LT (deepest, -3.0) << "the transient is compressed";
        EXPECT_LT (grDifference, 0.01);

        // Unlike the gain reduction, the output is compared over the whole run, so a jump on going
        // to rest in the pause would show as well.
        double sampleDifference = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            sampleDifference = std::max (sampleDifference, std::abs ((double) a.out[i] - b.out[i]));
        EXPECT_LT (sampleDifference, 1e-6);
    }
}

TEST (FetRest, WhereTheHostCutsItsBlocksChangesNoByte)
{
    const auto x = musicGapTransient (1.5);
    for (const auto& s : setups)
    {
        SCOPED_TRACE (s.name);
        auto reference = makeModel (s, true);
        const auto a = run (*reference, x, 512);
        // Without a rest in the reference the comparison below would say nothing about resting.
        ASSERT_TRUE (a.rested);
        // 1 and 37 cut the signal at places unrelated to the reference's 512, and 1000 makes
        // blocks longer than it. The moment of going to rest must not depend on any of them.
        for (int blockSize : { 1, 37, 64, 1000 })
        {
            auto other = makeModel (s, true);
            const auto b = run (*other, x, blockSize);
            EXPECT_EQ (0, std::memcmp (a.out.data(), b.out.data(), x.size() * sizeof (float))) << "blocks of " << blockSize;
        }
    }
}

// What wakes a resting model: a sample of the main signal or of the key, or a change of its
// settings; skipping silence moves it on as processing silence does.
TEST (FetRest, WakesOnSignalKeyAndSettingsAndSkipsSilenceAsItProcessesIt)
{
    const ModelSetup s = setups[1];
    // Brings a model to rest: 2 s of noise in a single call, then silence in blocks of 512 until
    // it rests, for at most 400 blocks or about 4.3 s.
    const auto settle = [&] (FetChannelModel& m) {
        const auto x = musicGapTransient (4.0);
        std::vector<float> a (x.begin(), x.begin() + (ptrdiff_t) (2.0 * fs)), b (a);
        m.process (a.data(), b.data(), (int) a.size(), scratch);
        std::vector<float> silent (512), silentToo (512);
        for (int k = 0; k < 400 && ! m.resting(); ++k)
        {
            // The buffers are cleared for each block because process() writes its output into
            // them, and the decaying tail would otherwise come back as input.
            std::fill (silent.begin(), silent.end(), 0.0f);
            std::fill (silentToo.begin(), silentToo.end(), 0.0f);
            m.process (silent.data(), silentToo.data(), 512, scratch);
        }
        ASSERT_TRUE (m.resting());
    };

    std::vector<float> zeros (512, 0.0f), zerosToo (512, 0.0f);
    {
        auto m = makeModel (s, true);
        settle (*m);
        // Far below anything audible but not zero, so a threshold on the level would fail here.
        zeros[10] = 1e-20f;
        m->process (zeros.data(), zerosToo.data(), 128, scratch);
        EXPECT_FALSE (m->resting()) << "a sample";
    }
    {
        auto m = makeModel (s, true);
        settle (*m);
        std::vector<float> key (512, 0.0f), silent (512, 0.0f), silentToo (512, 0.0f);
        // The main signal stays silent, so the key sample is the one thing that can wake the
        // model.
        key[10] = 0.5f;
        m->process (silent.data(), silentToo.data(), 128, KeyInput { key.data(), nullptr }, scratch);
        EXPECT_FALSE (m->resting()) << "a key sample";
    }
    {
        auto m = makeModel (s, true);
        settle (*m);
        // Starts from the model's own settings, so release is the only difference. No block is
        // processed before the check: setSettings() itself has to end the rest.
        FetCoreSettings core = m->settings();
        core.release = 0.2;
        m->setSettings (core);
        EXPECT_FALSE (m->resting()) << "a settings change";
    }

    // Both models get the same settling input, so any difference at the end comes from the 200 ×
    // 300 = 60000 samples of silence that follow.
    auto processed = makeModel (s, true), skipped = makeModel (s, true);
    settle (*processed);
    settle (*skipped);
    test::AllocationScope scope;
    for (int k = 0; k < 200; ++k)
    {
        // Needed in the first round too, as the buffer was used with the tiny sample above.
        std::fill (zeros.begin(), zeros.end(), 0.0f);
        std::fill (zerosToo.begin(), zerosToo.end(), 0.0f);
        processed->process (zeros.data(), zerosToo.data(), 300, scratch);
        EXPECT_TRUE (skipped->skipSilence (300, false, scratch));
    }
    EXPECT_EQ (scope.finish(), 0);
    const auto& p = processed->cvState();
    const auto& q = skipped->cvState();
    // Compares the whole state byte for byte, so skipping has to repeat the arithmetic of
    // processing and not just come close.
    EXPECT_EQ (0, std::memcmp (&p, &q, sizeof p)) << "the control voltage moved alike";
}

} // namespace
} // namespace korvel
