// The processor as hosts drive it: audio on its own thread while the message thread loads
// states, an automation thread moves parameters and the editor reads the meters. These tests
// make their point in the ThreadSanitizer build; elsewhere they check the output stays sane.
#include "core/plugin/KorvelProcessor.h"
#include "presets/PresetLoading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace korvel;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 256;

// Saves the state of a short-lived processor, so the block has the format a host would store. Only
// the first letter of mode counts: "Dual" gives 1, and another text such as "Mid/Side" gives 2.
juce::MemoryBlock stateWith (float lowBoost, const char* mode)
{
    KorvelProcessor source;
    auto set = [&] (const char* id, float value) {
        auto* p = source.getState().getParameter (id);
        // The setter takes normalised values, so the real value is converted through the
        // parameter's own range first.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    set ("l_lf_boost", lowBoost);
    set ("l_in_fet", 1.0f);
    set ("mode", mode[0] == 'D' ? 1.0f : 2.0f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

// Runs blocks of a sine until told to stop; counts blocks and any sample that is not finite.
struct AudioThread
{
    KorvelProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };
    // Declared last so that the flag and the counters are initialised before the thread, which
    // uses them at once, is started.
    std::thread thread;

    explicit AudioThread (KorvelProcessor& p)
        : processor (p)
        , thread ([this] { run(); })
    {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (! stop.load())
        {
            // The phase carries on from block to block, and the second channel runs one radian
            // ahead so that the two differ.
            for (int i = 0; i < blockSize; ++i, phase += 0.03)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (phase + ch));
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    nonFinite += ! std::isfinite (buffer.getSample (ch, i));
            // Counted only after the block's samples were checked, so whoever sees the new count
            // also sees its non-finite samples.
            ++blocks;
        }
    }

    // The first block counted may have begun before the call. Waiting for 2 therefore ensures that
    // at least one whole block ran after it.
    void waitForBlocks (int count) const
    {
        const int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    }
};
} // namespace

TEST (Concurrency, StateLoadsAutomationAndMeterReadsWhileAudioRuns)
{
    // The two states differ in mode as well as boost, so every load in the loop below changes
    // both.
    const juce::MemoryBlock states[] { stateWith (8.0f, "Dual"), stateWith (2.0f, "Mid/Side") };
    KorvelProcessor processor;
    processor.prepareToPlay (fs, blockSize);
    auto& meters = processor.getMeters();
    meters.analyzerEnabled = true;
    meters.analyzerSource = 0;

    std::atomic<bool> stopOthers { false };
    std::atomic<int> meterReads { 0 };
    {
        // The inner scope ends the audio thread before the final checks; the two helper threads
        // are joined by hand ahead of that.
        AudioThread audio (processor);
        std::thread automation ([&] {
            auto* gain = processor.getState().getParameter ("l_hf_boost");
            auto* ratio = processor.getState().getParameter ("l_fet_input");
            for (int i = 0; ! stopOthers.load(); ++i)
            {
                // Steps through 0, 0.1 and so on up to 1, covering both ends of the range; the
                // second parameter does so in sevenths of the count, with a different period.
                gain->setValueNotifyingHost ((float) (i % 11) / 10.0f);
                ratio->setValueNotifyingHost ((float) (i % 7) / 6.0f);
                std::this_thread::yield();
            }
        });
        std::thread editor ([&] {
            std::vector<float> samples (4096);
            while (! stopOthers.load())
            {
                // Folding all readings into one sum lets a single check cover them, since an
                // infinity or NaN in any of them leaves the sum non-finite.
                float sink = meters.outputPeak[0].take() + meters.inputPeak[1].take() + meters.gainReductionDb[0].load()
                    + meters.matchDb.load();
                meters.analyzerRing.read (samples.data(), (int32_t) samples.size());
                // Cycles through -1, 0 and 1, so the source changes while audio is running.
                meters.analyzerSource = meterReads % 3 - 1;
                sink += samples[0];
                // A single bad reading adds a million, enough to break the upper limit checked at
                // the end.
                meterReads += std::isfinite (sink) ? 1 : 1000000;
                std::this_thread::yield();
            }
        });

        // Twenty loads with at least two blocks after each give the 40 blocks and the state
        // version of 20 expected below.
        for (int i = 0; i < 20; ++i)
        {
            const auto& state = states[i % 2];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            audio.waitForBlocks (2);
        }
        stopOthers = true;
        automation.join();
        editor.join();
        EXPECT_EQ (audio.nonFinite.load(), 0);
        EXPECT_GE (audio.blocks.load(), 40);
    }
    EXPECT_EQ (processor.stateVersion.load(), 20);
    EXPECT_GT (meterReads.load(), 0);
    EXPECT_LT (meterReads.load(), 1000000) << "a meter read was not finite";
}

// Before the first block the message thread keeps a standby engine ready for the audio
// thread to take over; the two meet on a state load that lands as audio starts.
TEST (Concurrency, StandbyHandoverRacesAStateLoadAtTheStartOfPlayback)
{
    const auto state = stateWith (6.0f, "Dual");
    for (int round = 0; round < 8; ++round)
    {
        KorvelProcessor processor;
        processor.prepareToPlay (fs, blockSize);
        {
            AudioThread audio (processor);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            audio.waitForBlocks (3);
            EXPECT_EQ (audio.nonFinite.load(), 0);
        }
        EXPECT_EQ (processor.stateVersion.load(), 1);
        // Whichever engine runs now carries the loaded value.
        const auto& engine = processor.getEngine (processor.getActiveEngineIndex());
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_DOUBLE_EQ (engine.settings.channels[0].shelf.lfBoost, 0.6) << "round " << round;
    }
}

// Hosts save and load projects from threads of their own while the editor writes its settings
// (the window's scale on every resize), loads presets and the host automates parameters.
TEST (Concurrency, StateSavesAndLoadsRaceEditorSettingsPresetsAndAutomation)
{
    const auto loaded = stateWith (4.0f, "Dual");
    KorvelProcessor processor;
    processor.prepareToPlay (fs, blockSize);
    const juce::Identifier uiScale ("uiScale"), dbRange ("dbRange"), dots ("dots");

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, badSaves { 0 };
    {
        AudioThread audio (processor);
        std::thread host ([&] {
            juce::MemoryBlock saved;
            // Goes on after stop until ten saves are done, so a slow host thread still meets the
            // minimum checked at the end.
            for (int i = 0; ! stop.load() || saves.load() < 10; ++i)
            {
                processor.getStateInformation (saved);
                const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
                // A block that does not parse counts as bad, and so does one with another root
                // tag, as a save torn by a concurrent write might have.
                badSaves += xml == nullptr || ! xml->hasTagName ("KorvelEQ") ? 1 : 0;
                // Even rounds load back what was just saved, odd rounds the prepared state, so the
                // settings keep changing under the other threads.
                const auto& next = i % 2 == 0 ? saved : loaded;
                processor.setStateInformation (next.getData(), (int) next.getSize());
                ++saves;
            }
        });
        std::thread automation ([&] {
            auto* boost = processor.getState().getParameter ("l_lm_peak");
            for (int i = 0; ! stop.load(); ++i)
            {
                boost->setValueNotifyingHost ((float) (i % 9) / 8.0f);
                std::this_thread::yield();
            }
        });

        // This thread plays the message thread.
        for (int i = 0; i < 300; ++i)
        {
            processor.setStateProperty (uiScale, 0.5 + 0.001 * i);
            processor.setStateProperty (dbRange, i % 2 == 0 ? 12.0 : 36.0);
            processor.setStateProperty (dots, i % 3 == 0);
            if (i % 10 == 0)
                applyPreset (processor, "Race " + juce::String (i), { { "l_lf_boost", (float) (i % 10) } });
            // Takes a copy while the host thread may be replacing the state, and checks that it is
            // still whole enough to have its type.
            const auto settings = processor.copyStateProperties();
            EXPECT_TRUE (settings.hasType ("KorvelEQ"));
            std::this_thread::yield();
        }
        // The host and automation threads are joined while audio still runs; the audio thread ends
        // with the scope.
        stop = true;
        host.join();
        automation.join();
        EXPECT_EQ (audio.nonFinite.load(), 0);
    }
    EXPECT_GE (saves.load(), 10);
    EXPECT_EQ (badSaves.load(), 0);
}

// A host may open and close gestures from a thread of its own while the editor's gestures make
// undo steps on the message thread; the editor's steps undo back to where it began.
TEST (Concurrency, HostThreadGesturesRaceEditorGestures)
{
    KorvelProcessor processor;
    processor.prepareToPlay (fs, blockSize);
    auto* edited = processor.getState().getParameter ("l_lf_boost");
    auto* automated = processor.getState().getParameter ("r_hf_boost");
    std::atomic<bool> stop { false };
    std::thread host ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            automated->beginChangeGesture();
            automated->setValueNotifyingHost ((float) (i % 11) / 10.0f);
            automated->endChangeGesture();
        }
    });
    for (int i = 1; i <= 20; ++i)
    {
        edited->beginChangeGesture();
        edited->setValueNotifyingHost ((float) (i % 10) / 10.0f + 0.05f);
        edited->endChangeGesture();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    stop = true;
    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ASSERT_TRUE (processor.canUndo());
    while (processor.canUndo())
        processor.undo();
    EXPECT_FLOAT_EQ (edited->getValue(), edited->getDefaultValue());
}
