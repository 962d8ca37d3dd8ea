#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace korvel;

namespace
{
struct MeterFixture : test::ProcessorFixture
{
    int phase = 0;

    // Left and right in opposite phase, so their average is silent.
    void play (int blocks, float amplitude = 0.25f, float rightSign = -1.0f)
    {
        for (int b = 0; b < blocks; ++b, phase += blockSize)
        {
            auto x = sineBlock (2, blockSize, 997.0, amplitude, phase, rightSign);
            processor.processBlock (x, midi);
        }
    }

    float analyzerPeak()
    {
        std::vector<float> data (AnalyzerRing::capacity);
        const int n = processor.getMeters().analyzerRing.read (data.data(), (int32_t) data.size());
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (data[(size_t) i]));
        return n > 0 ? peak : -1.0f;
    }
};
} // namespace

TEST_F (MeterFixture, AnalyzerSourceFollowsTheModeForTheCompressorInput)
{
    auto& meters = processor.getMeters();
    meters.analyzerEnabled = true;
    meters.analyzerSource = 1;
    play (4);
    EXPECT_LT (analyzerPeak(), 1e-3f); // Stereo: both channels averaged, which cancel here (up to the amplifiers' even harmonics)

    set ("mode", 1.0f); // Dual L/R: the R/S channel alone
    play (20);
    analyzerPeak();
    play (4);
    EXPECT_GT (analyzerPeak(), 0.2f);

    meters.analyzerSource = -1; // the output, both channels averaged
    play (4);
    EXPECT_LT (analyzerPeak(), 1e-3f);
}

TEST_F (MeterFixture, PeaksAreTakenOnceAndGainReductionFollowsTheCompressor)
{
    play (2, 0.5f);
    auto& meters = processor.getMeters();
    EXPECT_NEAR (meters.inputPeak[0].take(), 0.5f, 1e-3f);
    EXPECT_NEAR (meters.inputPeak[1].take(), 0.5f, 1e-3f);
    EXPECT_EQ (meters.inputPeak[0].take(), 0.0f);
    EXPECT_GT (meters.outputPeak[0].take(), 0.5f); // the shelving stage's make-up
    EXPECT_EQ (meters.gainReductionDb[0].load(), 0.0f);

    set ("l_in_fet", 1.0f);
    set ("l_fet_input", 1.0f - 3.0f / 48.0f); // -3 dB of input gain
    play (60, 0.9f);
    EXPECT_LT (meters.gainReductionDb[0].load(), -3.0f);
    EXPECT_EQ (meters.gainReductionDb[0].load(), meters.gainReductionDb[1].load());
}

TEST_F (MeterFixture, MatchLearnsTheProcessedLevelAndHoldsItAcrossKnobMoves)
{
    set ("match", 1.0f);
    set ("out_db", 6.0f);
    play (10);
    play (130); // about 1.4 s
    auto& meters = processor.getMeters();
    ASSERT_TRUE (meters.matchValid.load());
    const float learned = meters.matchDb.load();
    const float shelfMakeUp = 20.0f * std::log10 (1.1409f);
    EXPECT_NEAR (learned, 6.0f + shelfMakeUp, 0.1f);

    set ("l_lf_boost", 2.0f); // restarts learning; the learned gain stays meanwhile
    play (20);
    EXPECT_TRUE (meters.matchValid.load());
    EXPECT_FLOAT_EQ (meters.matchDb.load(), learned);
}
