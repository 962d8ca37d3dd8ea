// Golden renders: fixed runs of the processor compared with stored output, so that a speed-up or
// a restructuring that changes the sound by more than float rounding fails here.
// KORVEL_GOLDEN_UPDATE=1 rewrites the references instead of comparing (on purpose only).

#include "scenarios/ProcessorScenarios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

using namespace korvel;
using namespace korvel::scenarios;

namespace
{
// Float rounding of a reordered double computation stays far below this; a changed model does not.
constexpr double residualLimitDb = -120.0;

// One run to render: which scenario, at which rate, for how long. The length is not part of the
// file name, so two stored cases with the same scenario and rate would share one reference file.
struct GoldenCase
{
    Scenario scenario;
    double sampleRate;
    double seconds;

    std::string fileName() const
    {
        // The rate is cut to a whole number for the name, so a run at 48000 Hz ends in
        // "_48000.f32".
        return std::string (info (scenario).name) + "_" + std::to_string ((int) sampleRate) + ".f32";
    }
};

// clang-format off
const GoldenCase goldenCases[] {
    { Scenario::defaults, 48000, 0.75 },    { Scenario::fullChain, 48000, 0.75 },
    { Scenario::fullChain, 44100, 0.5 },    { Scenario::fullChain, 96000, 0.5 },
    { Scenario::automation, 48000, 0.75 },  { Scenario::oneKnob, 48000, 0.75 },
    { Scenario::hostReset, 48000, 0.75 },   { Scenario::modeChange, 48000, 0.75 },
    { Scenario::gaps, 48000, 2.3 },         { Scenario::gapsDefaults, 48000, 2.3 },
    { Scenario::gapAutomation, 48000, 1.5 }, { Scenario::gapReset, 48000, 1.3 },
    { Scenario::gapPreset, 48000, 1.6 },
};
// clang-format on

struct Render
{
    // Both channels have the same length, so sample i of channel ch sits at ch * total + i, and
    // the tests find a sample's channel by dividing by half the size.
    std::vector<float> samples; // channel 0 then channel 1
    // The unit is the block, so counts from runs at different block sizes cannot be compared
    // directly.
    int idleBlocks = 0;         // blocks skipped as settled silence
};

// Runs the whole case through a new ScenarioRun, so nothing carries over from one render to the
// next. With idleAllowed false the run serves as the yardstick for idling. A blockSize of 0 leaves
// the choice to ScenarioRun, which is why the loop reads the size back with getBlockSize().
Render render (const GoldenCase& c, bool idleAllowed = true, int blockSize = 0)
{
    // Rounded, not truncated: 2.3 has no exact binary form, and 2.3 s at 48000 Hz must give 110400
    // samples, not one fewer.
    const int total = (int) std::lround (c.seconds * c.sampleRate);
    // The signal is made in one piece for the full length, so it does not depend on where the
    // blocks are cut.
    const auto input = scenarioSignal (c.scenario, total, c.sampleRate);
    ScenarioRun run (c.scenario, c.sampleRate, blockSize);
    run.setIdleAllowed (idleAllowed);
    int idleBlocks = 0;
    std::vector<float> output ((size_t) total * 2);
    juce::AudioBuffer<float> block (2, run.getBlockSize());
    for (int start = 0; start < total; start += run.getBlockSize())
    {
        const int n = std::min (run.getBlockSize(), total - start);
        // The last block may be short: 110400 samples in blocks of 333 leave 177. The buffer keeps
        // its allocation and its old contents are not cleared, as both channels are overwritten
        // just below.
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        run.process (block);
        // Read after process(), so it tells whether the processor is idle at the end of this
        // block.
        idleBlocks += run.getProcessor().isIdle() ? 1 : 0;
        for (int ch = 0; ch < 2; ++ch)
            std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + n,
                       output.begin() + (ptrdiff_t) (ch * total + start));
    }
    return { output, idleBlocks };
}

std::string referencePath (const GoldenCase& c)
{
    return std::string (KORVEL_GOLDEN_DIR) + "/" + c.fileName();
}

// A file that cannot be opened gives an empty vector rather than an error, so callers must compare
// the size with their output before they index into it.
std::vector<float> readReference (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // Only whole floats are kept: a file of 10 bytes gives 2 samples.
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (float));
    return samples;
}

// Writes the bare floats in the machine's own byte order with no header, the layout
// readReference() expects. An existing reference is replaced.
void writeReference (const std::string& path, const std::vector<float>& samples)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
}

bool updating()
{
    const char* flag = std::getenv ("KORVEL_GOLDEN_UPDATE");
    // Only the exact text "1" turns updating on; unset, empty, "0" or "true" all compare as usual.
    return flag != nullptr && std::string (flag) == "1";
}

class GoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};
} // namespace

TEST_P (GoldenRender, MatchesTheStoredReference)
{
    const auto& c = GetParam();
    const auto output = render (c).samples;
    if (updating())
    {
        writeReference (referencePath (c), output);
        // The skip leaves the test here, so a rewritten reference is reported as skipped and not
        // as a passed comparison.
        GTEST_SKIP() << "rewrote " << referencePath (c);
    }

    const auto reference = readReference (referencePath (c));
    ASSERT_EQ (reference.size(), output.size()) << "missing or truncated reference " << referencePath (c);

    double maxResidual = 0.0, peak = 0.0;
    size_t worst = 0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        // Needed before the comparison: a NaN residual is not greater than anything, so it would
        // slip past the maximum unnoticed.
        ASSERT_TRUE (std::isfinite (output[i])) << "sample " << i;
        const double residual = std::abs ((double) output[i] - (double) reference[i]);
        if (residual > maxResidual)
        {
            maxResidual = residual;
            worst = i;
        }
        peak = std::max (peak, std::abs ((double) reference[i]));
    }
    // A silent or near-silent reference would pin nothing.
    EXPECT_GT (peak, 0.05);
    // The floor keeps log10 away from zero when the renders are identical; the result is then -600
    // dB. The limit of -120 dB is a difference of 1e-6.
    const double residualDb = 20.0 * std::log10 (std::max (maxResidual, 1e-30));
    // Turns the index into the joined channels back into a place: with 36000 samples a channel,
    // index 40000 is sample 4000 of channel 1.
    EXPECT_LT (residualDb, residualLimitDb) << "largest difference at sample " << worst % (output.size() / 2)
                                            << " of channel " << worst / (output.size() / 2);
}

// The test names are built from scenario and rate, and GoogleTest needs them unique within the
// suite, so each pair may be listed once.
INSTANTIATE_TEST_SUITE_P (Scenarios, GoldenRender, ::testing::ValuesIn (goldenCases),
                          [] (const ::testing::TestParamInfo<GoldenCase>& p) { return std::string (scenarios::info (p.param.scenario).name) + "_" + std::to_string ((int) p.param.sampleRate); });

// Idling (stages settling to rest after silence, then the idle gate skipping blocks) stays within
// -120 dBFS of processing every block without ever settling, on every sample: each run with
// silence in it is rendered both ways, and it has to have idled for a while.
class IdleRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (IdleRender, StaysWithinTheBoundOfProcessingEveryBlock)
{
    constexpr double bound = 1e-6;
    const auto& c = GetParam();
    const auto idling = render (c, true);
    const auto processing = render (c, false);
    // Confirms that the yardstick run really processed every block; otherwise both renders could
    // share the same idling error.
    EXPECT_EQ (processing.idleBlocks, 0);
    ASSERT_EQ (idling.samples.size(), processing.samples.size());
    const auto total = idling.samples.size() / 2;
    double largest = 0.0;
    size_t at = 0;
    for (size_t i = 0; i < idling.samples.size(); ++i)
    {
        const double difference = std::abs ((double) idling.samples[i] - (double) processing.samples[i]);
        if (difference > largest)
        {
            largest = difference;
            at = i;
        }
    }
    EXPECT_LE (largest, bound) << "at sample " << at % total << " of channel " << at / total;
    RecordProperty ("largest_difference", std::to_string (largest));
    // Identical renders have no logarithm to print, so they show as -999.
    std::printf ("largest difference %.3g (%.1f dBFS)\n", largest, largest > 0.0 ? 20.0 * std::log10 (largest) : -999.0);
    // A tenth of a second at least, so that idling and waking are both exercised.
    const double idleSeconds = idling.idleBlocks * info (c.scenario).blockSize / c.sampleRate;
    // Holds because render() was called without a block size of its own. With blocks of 512 at
    // 48000 Hz, nine idle blocks are 0.096 s and fail, ten are 0.107 s and pass.
    EXPECT_GT (idleSeconds, 0.1);
}

// Where the host cuts its blocks never changes a byte, idling included: settling is decided on
// the stages' own clocks. (Runs whose moves are made per block cannot be compared this way.)
TEST (IdleRender, GivesTheSameBytesAtAnyBlockSize)
{
    for (const GoldenCase c : { GoldenCase { Scenario::gaps, 48000, 2.3 }, GoldenCase { Scenario::gapsDefaults, 48000, 2.3 } })
    {
        const auto reference = render (c, true);
        // Without idling in the reference, the byte comparison would say nothing about when stages
        // settle.
        EXPECT_GT (reference.idleBlocks, 0);
        // Sizes of 100 and 333 put the cuts at places that powers of two do not share.
        for (int blockSize : { 64, 100, 333, 1024 })
        {
            const auto other = render (c, true, blockSize);
            ASSERT_EQ (other.samples.size(), reference.samples.size());
            // Compares bits, not values, so even a zero of the other sign fails.
            EXPECT_EQ (0, std::memcmp (other.samples.data(), reference.samples.data(), other.samples.size() * sizeof (float)))
                << info (c.scenario).name << " in blocks of " << blockSize;
        }
    }
}

// clang-format off
const GoldenCase idleCases[] {
    { Scenario::gaps, 48000, 2.3 },          { Scenario::gapsDefaults, 48000, 2.3 },
    { Scenario::gapAutomation, 48000, 1.5 }, { Scenario::gapReset, 48000, 1.3 },
    { Scenario::gapPreset, 48000, 1.6 },     { Scenario::gaps, 44100, 2.3 },
    { Scenario::gapReset, 96000, 1.3 },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Scenarios, IdleRender, ::testing::ValuesIn (idleCases),
                          [] (const ::testing::TestParamInfo<GoldenCase>& p) { return std::string (scenarios::info (p.param.scenario).name) + "_" + std::to_string ((int) p.param.sampleRate); });

// The benchmark and the references rely on the full chain really compressing, by several dB.
TEST (GoldenScenario, FullChainCompressesSeveralDecibels)
{
    constexpr double fs = 48000.0;
    ScenarioRun run (Scenario::fullChain, fs);
    const int n = run.getBlockSize();
    const auto input = programSignal (n * 200, fs);
    juce::AudioBuffer<float> block (2, n);
    float deepest = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, b * n, n);
        run.process (block);
        // The meter goes negative as gain is reduced, so it is negated: a reading of -5 dB counts
        // as 5. Only the first meter is read, after every block, to catch the deepest moment.
        deepest = std::max (deepest, -run.getProcessor().getMeters().gainReductionDb[0].load());
    }
    EXPECT_GT (deepest, 3.0f);
    EXPECT_LT (deepest, 12.0f);
}

namespace
{
// A bass line on the main input, keyed by a kick on the key input, in each routing mode.
struct KeyedCase
{
    // The text handed to the "mode" parameter.
    const char* mode;
    // Serves as both the start of the reference's file name and the test's name, so it must be
    // unique and hold only letters, digits and underscores.
    const char* name;
};

const KeyedCase keyedCases[] { { "Stereo", "keyed_stereo" }, { "Dual L/R", "keyed_dual" }, { "Mid/Side", "keyed_mid_side" } };

std::vector<float> renderKeyed (const KeyedCase& c)
{
    constexpr double fs = 48000.0;
    constexpr int total = 48000, blockSize = 512;
    KorvelProcessor processor;
    const auto stereo = juce::AudioChannelSet::stereo();
    // Two stereo inputs, main and key, and one stereo output. The layout has to be set before
    // prepareToPlay().
    EXPECT_TRUE (processor.setBusesLayout ({ { stereo, stereo }, { stereo } }));
    const auto setText = [&processor] (const juce::String& id, const juce::String& text) {
        auto* p = processor.getState().getParameter (id);
        // getValueForText() gives the normalised value that setValueNotifyingHost() takes.
        p->setValueNotifyingHost (p->getValueForText (text));
    };
    setText ("mode", c.mode);
    // Both sets get the same settings, so differences between the channels come from the signals
    // and the routing mode.
    for (const char* set : { "l_", "r_" })
    {
        setText (juce::String (set) + "in_fet", "On");
        setText (juce::String (set) + "fet_key_src", "External");
        setText (juce::String (set) + "fet_ratio", "8:1");
    }
    processor.prepareToPlay (fs, blockSize);

    std::vector<float> output ((size_t) total * 2);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        // Channels 0 and 1 carry the main input and, after processing, the output; 2 and 3 carry
        // the key. 48000 samples make 93 full blocks and a last one of 384.
        juce::AudioBuffer<float> block (4, n);
        for (int i = 0; i < n; ++i)
        {
            // Time counts from the start of the run, not of the block, so the waves continue
            // across block edges.
            const double t = (start + i) / fs;
            // Starts again every 0.25 s, which gives four kicks in the one-second run.
            const double beat = std::fmod (t, 0.25);
            const float bass = (float) (0.3 * std::sin (2.0 * pi * 55.0 * t));
            // The pitch factor falls from 150 towards 50 while the level decays. By the end of a
            // beat the envelope is down to about 0.0005 and the next sine starts at zero, so the
            // kicks join without a jump.
            const float kick = (float) (0.9 * std::exp (-beat * 30.0) * std::sin (2.0 * pi * (50.0 + 100.0 * std::exp (-beat * 40.0)) * beat));
            block.setSample (0, i, bass);
            // Quieter than the left and with a 440 Hz tone added, so the side signal is not silent
            // in mid/side mode.
            block.setSample (1, i, (float) (bass * 0.8 + 0.05 * std::sin (2.0 * pi * 440.0 * t)));
            block.setSample (2, i, kick);
            block.setSample (3, i, kick * 0.6f); // a wider kick on the left
        }
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + n, output.begin() + (ptrdiff_t) (ch * total + start));
    }
    return output;
}

class KeyedRender : public ::testing::TestWithParam<KeyedCase>
{
};
} // namespace

TEST_P (KeyedRender, MatchesTheStoredReference)
{
    const auto& c = GetParam();
    const auto output = renderKeyed (c);
    // The rate in the name is fixed text and has to agree with fs in renderKeyed().
    const auto path = std::string (KORVEL_GOLDEN_DIR) + "/" + c.name + "_48000.f32";
    if (updating())
    {
        writeReference (path, output);
        GTEST_SKIP() << "rewrote " << path;
    }
    const auto reference = readReference (path);
    ASSERT_EQ (reference.size(), output.size()) << "missing or truncated reference " << path;
    double maxResidual = 0.0, peak = 0.0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        maxResidual = std::max (maxResidual, std::abs ((double) output[i] - (double) reference[i]));
        peak = std::max (peak, std::abs ((double) reference[i]));
    }
    // Guards against a reference so quiet that matching it would prove little.
    EXPECT_GT (peak, 0.05);
    EXPECT_LT (20.0 * std::log10 (std::max (maxResidual, 1e-30)), residualLimitDb);
}

INSTANTIATE_TEST_SUITE_P (Keyed, KeyedRender, ::testing::ValuesIn (keyedCases),
                          [] (const ::testing::TestParamInfo<KeyedCase>& p) { return std::string (p.param.name); });
