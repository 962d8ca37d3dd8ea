// Idling at the processor: a settled silent instance stops computing, everything that can change
// the next block wakes it, and whatever it does, its output and read-outs are those of a twin that
// processes every block.

#include "AllocationCounter.h"

#include "core/plugin/KorvelProcessor.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace korvel;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// Settling to rest may move any sample by at most -120 dBFS against processing that never does.
constexpr double sampleBound = 1e-6;

double largestDifference (const float* a, const float* b, int n)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max (largest, std::abs ((double) a[i] - (double) b[i]));
    return largest;
}

double largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double largest = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        largest = std::max (largest, largestDifference (a.getReadPointer (ch), b.getReadPointer (ch), a.getNumSamples()));
    return largest;
}

// Two processors given the same calls: one idles, the other processes every block and never
// settles to rest.
struct Twins
{
    KorvelProcessor idling, processing;
    juce::MidiBuffer midi;

    Twins()
    {
        processing.setIdleAllowed (false);
        for (auto* p : { &idling, &processing })
        {
            p->prepareToPlay (fs, blockSize);
            p->getMeters().analyzerEnabled.store (true);
            p->getMeters().analyzerSource.store (0); // the compressor-stage input
        }
    }

    void set (const char* id, float plainValue)
    {
        for (auto* p : { &idling, &processing })
        {
            auto* parameter = p->getState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }
    }

    void call (const std::function<void (KorvelProcessor&)>& f)
    {
        f (idling);
        f (processing);
    }

    // One block of the given input through both, compared with the read-outs within the bound.
    void block (const juce::AudioBuffer<float>& input, bool bypassed = false)
    {
        juce::AudioBuffer<float> a (input), b (input);
        if (bypassed)
        {
            idling.processBlockBypassed (a, midi);
            processing.processBlockBypassed (b, midi);
        }
        else
        {
            idling.processBlock (a, midi);
            processing.processBlock (b, midi);
        }
        ASSERT_LE (largestDifference (a, b), sampleBound) << "block " << blocks;
        auto& m = idling.getMeters();
        auto& n = processing.getMeters();
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (m.outputPeak[ch].take(), n.outputPeak[ch].take(), sampleBound);
            EXPECT_NEAR (m.gainReductionDb[ch].load(), n.gainReductionDb[ch].load(), 0.001);
        }
        EXPECT_NEAR (m.matchDb.load(), n.matchDb.load(), 0.001);
        std::vector<float> ra (4096), rb (4096);
        const int32_t ka = m.analyzerRing.read (ra.data(), 4096), kb = n.analyzerRing.read (rb.data(), 4096);
        ASSERT_EQ (ka, kb);
        EXPECT_LE (largestDifference (ra.data(), rb.data(), ka), sampleBound) << "analyzer, block " << blocks;
        ++blocks;
    }

    void silence (int count, int n = blockSize)
    {
        juce::AudioBuffer<float> zeros (2, n);
        zeros.clear();
        for (int k = 0; k < count; ++k)
            block (zeros);
    }

    // Silent blocks until the idling instance idles: a few once the chain is engaged, more where
    // the build runs slowly enough that the processor's first-block handover is still under way.
    bool settle()
    {
        for (int k = 0; k < 200 && ! idling.isIdle(); ++k)
            silence (1);
        return idling.isIdle();
    }

    void music (int count, int n = blockSize)
    {
        juce::AudioBuffer<float> x (2, n);
        for (int k = 0; k < count; ++k)
        {
            for (int i = 0; i < n; ++i)
            {
                const double t = (double) (phase + i) / fs;
                x.setSample (0, i, (float) (0.3 * std::sin (2.0 * pi * 110.0 * t) * std::exp (-std::fmod (t, 0.25) * 8.0)));
                x.setSample (1, i, (float) (0.2 * std::sin (2.0 * pi * 1800.0 * t)));
            }
            phase += n;
            block (x);
        }
    }

    int blocks = 0;
    long phase = 0;
};

// A fresh instance settles at once; with the compressor reducing, as with the full chain.
void engageTheChain (Twins& t)
{
    t.set ("l_lf_boost", 4);
    t.set ("l_hm_peak", 2);
    t.set ("l_in_fet", 1);
    t.set ("l_fet_input", 0.3f);
    t.set ("match", 1);
}
} // namespace

TEST (Idle, EveryWakingEventGivesWhatProcessingGives)
{
    struct Event
    {
        const char* what;
        std::function<void (Twins&)> make; // done before the next block
        int blockLength;
        bool bypassed;
    };
    const Event events[] {
        { "a knob", [] (Twins& t) { t.set ("l_lf_boost", 7); }, blockSize, false },
        { "the routing", [] (Twins& t) { t.set ("mode", 2); }, blockSize, false },
        { "DELTA", [] (Twins& t) { t.set ("delta", 1); }, blockSize, false },
        { "solo", [] (Twins& t) { t.set ("solo", 2); }, blockSize, false },
        { "a host reset", [] (Twins& t) { t.call ([] (KorvelProcessor& p) { p.reset(); }); }, blockSize, false },
        { "a preparation", [] (Twins& t) { t.call ([] (KorvelProcessor& p) { p.prepareToPlay (fs, blockSize); }); }, blockSize, false },
        { "another block length", [] (Twins&) {}, 300, false },
        { "the host's bypass", [] (Twins&) {}, blockSize, true },
    };
    for (const auto& e : events)
    {
        SCOPED_TRACE (e.what);
        Twins t;
        engageTheChain (t);
        ASSERT_TRUE (t.settle());

        e.make (t);
        juce::AudioBuffer<float> zeros (2, e.blockLength);
        zeros.clear();
        t.block (zeros, e.bypassed);
        EXPECT_FALSE (t.idling.isIdle());
        for (int k = 0; k < 40; ++k)
            t.block (zeros, e.bypassed);
        t.music (30);
        if (testing::Test::HasFailure())
            return;
    }
}

TEST (Idle, ASingleSampleWakesItAndTheTailsKeepItAwake)
{
    Twins t;
    engageTheChain (t);
    ASSERT_TRUE (t.settle());

    juce::AudioBuffer<float> click (2, blockSize);
    click.clear();
    click.setSample (1, blockSize - 1, 1e-30f);
    t.block (click);
    EXPECT_FALSE (t.idling.isIdle());
    t.music (50);
    // The slow tails of the music (the amplifiers' flux, the compressor's release) take far
    // longer than this to die away exactly; until then every block is processed.
    t.silence (200);
    EXPECT_FALSE (t.idling.isIdle());
    t.music (10);
}

// With the key bus on, a key sample wakes an idle instance as a main sample does.
TEST (Idle, AKeySampleWakesIt)
{
    using Set = juce::AudioChannelSet;
    Twins t;
    t.call ([] (KorvelProcessor& p) {
        ASSERT_TRUE (p.setBusesLayout ({ { Set::stereo(), Set::stereo() }, { Set::stereo() } }));
        p.prepareToPlay (fs, blockSize);
    });
    engageTheChain (t);
    t.set ("l_fet_key_src", 1);
    juce::AudioBuffer<float> zeros (4, blockSize);
    zeros.clear();
    for (int k = 0; k < 200 && ! t.idling.isIdle(); ++k)
        t.block (zeros);
    ASSERT_TRUE (t.idling.isIdle());

    auto keyed = zeros;
    keyed.setSample (3, blockSize - 1, 0.5f);
    t.block (keyed);
    EXPECT_FALSE (t.idling.isIdle());
    for (int k = 0; k < 20; ++k)
        t.block (zeros);
}

// After loud music, a pause (two seconds, and one long enough to idle), and the compressed note
// after it meets the compressor as processing every block without settling left it: Twins
// compares the gain reduction and every sample block by block.
TEST (Idle, ANoteAfterAPauseIsCompressedAsWithoutIdling)
{
    for (const double pause : { 2.0, 6.0 })
    {
        SCOPED_TRACE (pause);
        Twins t;
        engageTheChain (t);
        t.set ("match", 0);
        t.music (200);
        bool idled = false;
        for (int k = 0; k < (int) (pause * fs / blockSize); ++k)
        {
            t.silence (1);
            idled = idled || t.idling.isIdle();
        }
        EXPECT_TRUE (idled || pause < 5.0) << "a long pause idles";
        t.music (40);
        EXPECT_LT (t.processing.getMeters().gainReductionDb[0].load(), -3.0f) << "the note is compressed";
    }
}

TEST (Idle, MatchKeepsItsLearnedGainThroughAResetGap)
{
    Twins t;
    engageTheChain (t);
    t.music (120);
    ASSERT_TRUE (t.idling.getMeters().matchValid.load());
    const float learned = t.idling.getMeters().matchDb.load();
    t.call ([] (KorvelProcessor& p) { p.reset(); });
    t.silence (40);
    ASSERT_TRUE (t.idling.isIdle());
    EXPECT_EQ (t.idling.getMeters().matchDb.load(), learned);
    t.set ("bypass", 1);
    t.music (20);
}

TEST (Idle, NeitherCheckingNorIdlingAllocates)
{
    KorvelProcessor p;
    p.prepareToPlay (fs, blockSize);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> zeros (2, blockSize);
    test::AllocationScope scope;
    for (int k = 0; k < 20; ++k)
    {
        zeros.clear();
        p.processBlock (zeros, midi);
    }
    EXPECT_EQ (scope.finish(), 0);
    EXPECT_TRUE (p.isIdle());
}
