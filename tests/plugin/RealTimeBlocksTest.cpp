// Every kind of block the audio thread meets, run on a thread that stands in for a host's audio
// thread: none may allocate, lock or call into the system. What leads up to a block (a preset,
// a state, the A/B switch) happens on the message thread, as it does in a host.
#include "ExpectRealTime.h"
#include "RealTimeThread.h"
#include "core/plugin/KorvelProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetLoading.h"
#include "presets/PresetSaving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvel;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr int longestBlock = 4096;

// The processor's millisecond clock, counted per thread: the reset path reads it.
thread_local int clockReads = 0;
double countedClock()
{
    ++clockReads;
    return juce::Time::getMillisecondCounterHiRes();
}

using Set = juce::AudioChannelSet;

// A processor prepared on the message thread, an audio thread, and the block buffer with the
// key's channels after the main ones when the key bus is on.
struct Rig
{
    test::RealTimeThread audio;
    KorvelProcessor processor { countedClock };
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block;
    juce::AudioBuffer<float> music, key;
    int position = 0;

    explicit Rig (bool keyed)
    {
        warmUpTheAudioThread();
        if (keyed)
        {
            EXPECT_TRUE (processor.setBusesLayout ({ { Set::stereo(), Set::stereo() }, { Set::stereo() } }));
        }
        processor.prepareToPlay (fs, blockSize);
        block.setSize (processor.getTotalNumInputChannels(), longestBlock);
        music = tone (220.0, 0.3f);
        key = tone (60.0, 0.9f);
    }

    // Whatever a sanitizer runtime does on a thread's first blocks stays out of the checks.
    void warmUpTheAudioThread()
    {
        KorvelProcessor scratch;
        scratch.prepareToPlay (fs, blockSize);
        juce::AudioBuffer<float> b (2, blockSize);
        audio.run ([&] {
            for (int k = 0; k < 8; ++k)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        b.setSample (ch, i, 0.3f * (float) std::sin (0.05 * (k * blockSize + i) + ch));
                scratch.processBlock (b, midi);
            }
        });
    }

    static juce::AudioBuffer<float> tone (double hz, float amplitude)
    {
        juce::AudioBuffer<float> b (2, (int) fs);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / fs + ch));
        return b;
    }

    // One block on the calling thread: music (or silence) on the main channels, the key tone on
    // the key's.
    void processOne (bool silent, int n = blockSize)
    {
        block.setSize (block.getNumChannels(), n, false, false, true);
        if (position + n > music.getNumSamples())
            position = 0;
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            if (silent)
                block.clear (ch, 0, n);
            else
                block.copyFrom (ch, 0, ch < 2 ? music : key, ch % 2, position, n);
        }
        position += n;
        processor.processBlock (block, midi);
    }

    void play (int blocks, bool silent = false)
    {
        audio.run ([&] {
            for (int k = 0; k < blocks; ++k)
                processOne (silent);
        });
    }

    bool playSilenceUntilIdle()
    {
        for (int k = 0; k < 2000 && ! processor.isIdle(); ++k)
            play (1, true);
        return processor.isIdle();
    }

    void set (const juce::String& id, float value)
    {
        auto* p = processor.getState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setText (const juce::String& id, const juce::String& text)
    {
        auto* p = processor.getState().getParameter (id);
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    void setBoth (const char* id, const juce::String& text)
    {
        setText (juce::String ("l_") + id, text);
        setText (juce::String ("r_") + id, text);
    }
};

struct BlockKind
{
    const char* name;
    bool keyed = false;
    // On the message thread, before the checked block.
    std::function<void (Rig&)> before;
    // On the audio thread inside the check, before the block (a host's reset there).
    std::function<void (Rig&)> onAudioThread;
    bool silent = false;
    // What shows that the block was of its kind.
    std::function<void (Rig&)> after;
};

void playing (Rig& rig) { rig.play (8); }

juce::MemoryBlock movedState()
{
    KorvelProcessor other;
    auto* p = other.getState().getParameter ("l_lf_boost");
    p->setValueNotifyingHost (p->convertTo0to1 (8.0f));
    p = other.getState().getParameter ("mode");
    p->setValueNotifyingHost (p->getValueForText ("Mid/Side"));
    juce::MemoryBlock state;
    other.getStateInformation (state);
    return state;
}

std::vector<BlockKind> blockKinds()
{
    auto keyed = [] (Rig& rig, const char* source) {
        rig.setBoth ("in_fet", "On");
        rig.setBoth ("fet_key_src", source);
        playing (rig);
    };
    // clang-format off
    return {
        { "first block after prepare", false, nullptr, nullptr, false, nullptr },
        { "parameter change", false, [] (Rig& rig) {
              playing (rig);
              rig.set ("l_lf_boost", 7.0f);
              rig.set ("l_hf_atten", 4.0f);
              rig.setBoth ("in_fet", "On");
          }, nullptr, false, nullptr },
        { "routing Stereo to Dual L/R", false, [] (Rig& rig) { playing (rig); rig.setText ("mode", "Dual L/R"); },
          nullptr, false, nullptr },
        { "routing Stereo to Mid/Side", false, [] (Rig& rig) { playing (rig); rig.setText ("mode", "Mid/Side"); },
          nullptr, false, nullptr },
        { "routing Mid/Side to Stereo", false, [] (Rig& rig) {
              rig.setText ("mode", "Mid/Side");
              playing (rig);
              rig.setText ("mode", "Stereo");
          }, nullptr, false, nullptr },
        { "reset, then a block", false, playing, [] (Rig& rig) { rig.processor.reset(); }, false, [] (Rig& rig) {
              EXPECT_FALSE (rig.processor.isResetPending());
          } },
        { "factory preset", false, [] (Rig& rig) {
              playing (rig);
              ASSERT_TRUE (loadFactoryPreset (rig.processor, factoryPresets().size() - 1));
          }, nullptr, false, nullptr },
        { "user preset file", false, [] (Rig& rig) {
              juce::TemporaryFile file (".xml");
              rig.set ("l_lm_peak", 6.0f);
              rig.setText ("mode", "Dual L/R");
              ASSERT_TRUE (savePresetFile (rig.processor, file.getFile()));
              ASSERT_TRUE (loadFactoryPreset (rig.processor, 0));
              playing (rig);
              ASSERT_TRUE (loadPresetFile (rig.processor, file.getFile()));
          }, nullptr, false, nullptr },
        { "state load", false, [] (Rig& rig) {
              playing (rig);
              const auto state = movedState();
              rig.processor.setStateInformation (state.getData(), (int) state.getSize());
          }, nullptr, false, nullptr },
        { "A/B switch", false, [] (Rig& rig) {
              rig.processor.selectSlot (1);
              rig.set ("l_dip", 5.0f);
              rig.setBoth ("in_fet", "On");
              rig.processor.selectSlot (0);
              playing (rig);
              rig.processor.selectSlot (1);
          }, nullptr, false, nullptr },
        { "bypass on", false, [] (Rig& rig) { playing (rig); rig.set ("bypass", 1.0f); }, nullptr, false, nullptr },
        { "bypass off", false, [] (Rig& rig) {
              rig.set ("bypass", 1.0f);
              playing (rig);
              rig.set ("bypass", 0.0f);
          }, nullptr, false, nullptr },
        { "idle", false, [] (Rig& rig) {
              playing (rig);
              ASSERT_TRUE (rig.playSilenceUntilIdle());
          }, nullptr, true, [] (Rig& rig) { EXPECT_TRUE (rig.processor.isIdle()) << "the block was skipped"; } },
        { "waking", false, [] (Rig& rig) {
              playing (rig);
              ASSERT_TRUE (rig.playSilenceUntilIdle());
          }, nullptr, false, [] (Rig& rig) { EXPECT_FALSE (rig.processor.isIdle()) << "the block was processed"; } },
        { "external key switched on", true, [=] (Rig& rig) {
              keyed (rig, "Internal");
              rig.setBoth ("fet_key_src", "External");
          }, nullptr, false, [] (Rig& rig) { EXPECT_TRUE (rig.processor.isKeyConnected()); } },
        { "external key switched off", true, [=] (Rig& rig) {
              keyed (rig, "External");
              rig.setBoth ("fet_key_src", "Internal");
          }, nullptr, false, [] (Rig& rig) { EXPECT_TRUE (rig.processor.isKeyConnected()); } },
    };
    // clang-format on
}
} // namespace

TEST (RealTimeBlocks, NoKindOfBlockAllocatesLocksOrCallsTheSystem)
{
    for (const auto& kind : blockKinds())
    {
        SCOPED_TRACE (kind.name);
        Rig rig (kind.keyed);
        ASSERT_EQ (rig.audio.trapError(), "");
        if (kind.before)
            kind.before (rig);
        if (::testing::Test::HasFatalFailure())
            return;
        int reads = 0;
        const auto report = rig.audio.check ([&] {
            clockReads = 0;
            if (kind.onAudioThread)
                kind.onAudioThread (rig);
            rig.processOne (kind.silent);
            reads = clockReads;
        });
        test::expectRealTimeSafe (report, kind.name);
        if (kind.after)
            kind.after (rig);
        // A host's reset on the audio thread reads the clock; it stays in the vDSO (above: no
        // system call).
        if (kind.onAudioThread)
        {
            EXPECT_GT (reads, 0) << kind.name;
        }
    }
}

// Every control moved in turn, each followed by blocks shorter and longer than the prepared size.
TEST (RealTimeBlocks, EveryMoveAtAnyBlockSize)
{
    Rig rig (false);
    ASSERT_EQ (rig.audio.trapError(), "");
    rig.play (4);
    // clang-format off
    const std::vector<std::pair<const char*, float>> moves { { "l_lf_boost", 7 }, { "l_low_cut", 6 }, { "l_high_cut", 3 },
        { "l_dip", 5 }, { "l_lm_freq", 3 }, { "l_hf_atten", 4 }, { "l_fet_ratio", 4 }, { "l_fet_scf", 1 },
        { "mode", 2 }, { "l_in_fet", 1 }, { "fet_pre", 1 }, { "match", 1 },
        { "delta", 1 }, { "listen", 1 }, { "out_db", -6 }, { "bypass", 1 }, { "solo", 4 }, { "mode", 1 } };
    // clang-format on
    for (auto [id, value] : moves)
    {
        rig.set (id, value);
        for (int n : { 17, blockSize, 1000, longestBlock })
            test::expectRealTimeSafe (rig.audio.check ([&rig, n = n] { rig.processOne (false, n); }),
                                      std::string (id) + ", block of " + std::to_string (n));
    }
}

// A host that hands its automation over on the audio thread (the VST3 wrapper does, for changes
// that reach the processor first) switches bypass there: the processor's listener then reads its
// millisecond clock on that thread, through the vDSO. Locks are left out: the framework's
// setValueNotifyingHost takes the parameter's and the processor's listener locks.
TEST (RealTimeBlocks, BypassSwitchedOnTheAudioThreadReadsTheClockWithoutASystemCall)
{
    Rig rig (false);
    ASSERT_EQ (rig.audio.trapError(), "");
    rig.play (8);
    auto* bypass = rig.processor.getState().getParameter ("bypass");
    // Once on and off unchecked: the undefined-behaviour sanitizer probes memory through a pipe
    // the first time it checks a call's dynamic type.
    rig.audio.run ([&] {
        bypass->setValueNotifyingHost (1.0f);
        rig.processOne (false);
        bypass->setValueNotifyingHost (0.0f);
        rig.processOne (false);
    });
    int reads = 0;
    const auto report = rig.audio.check ([&] {
        clockReads = 0;
        bypass->setValueNotifyingHost (1.0f);
        rig.processOne (false);
        reads = clockReads;
    });
    EXPECT_GT (reads, 0);
    EXPECT_EQ (report.allocations, 0);
    EXPECT_EQ (report.systemCallNames(), "");
    EXPECT_TRUE (report.systemCallsWatched);
}
