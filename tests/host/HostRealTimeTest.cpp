// The VST3 bundle's blocks of every kind, as a host's audio thread runs them through the
// framework's hosting: none may call into the system or allocate.
// Settings change on the message thread, as a host's editor, automation lane, program menu or
// project load changes them, and reach the plug-in in the next block.
#include "ExpectRealTime.h"
#include "HostedPlugins.h"
#include "RealTimeThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace korvel::hosttest;

namespace
{
using Set = juce::AudioChannelSet;
constexpr int blockSize = 512;

// Blocks of silence after music that take the defaults to idling, with room to spare (the
// processor-level check sees them idle in under a second).
constexpr int silenceToIdle = 400;

void setBoth (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    for (const char* set : { "L/M ", "R/S " })
        setByText (plugin, set + name, text);
}

struct HostedRig
{
    korvel::test::RealTimeThread audio;
    juce::AudioPluginInstance& plugin;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block;
    int position = 0;

    HostedRig (juce::AudioPluginInstance& p, bool keyed)
        : plugin (p)
    {
        EXPECT_TRUE (plugin.setBusesLayout ({ { Set::stereo(), keyed ? Set::stereo() : Set::disabled() }, { Set::stereo() } }));
        plugin.prepareToPlay (48000.0, blockSize);
        // The plug-in announces its latency to the host asynchronously.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        block.setSize (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    }

    // Music (or silence) on the main channels, a loud low tone on the key's.
    void processOne (bool silent)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const double t = (position + i) / 48000.0;
                const double hz = ch < 2 ? 220.0 : 60.0;
                block.setSample (ch, i, silent ? 0.0f : (ch < 2 ? 0.3f : 0.9f) * (float) std::sin (2.0 * korvel::pi * hz * t + ch));
            }
        position += blockSize;
        plugin.processBlock (block, midi);
    }

    void play (int blocks, bool silent = false)
    {
        audio.run ([&] {
            for (int k = 0; k < blocks; ++k)
                processOne (silent);
        });
    }
};

struct HostedBlockKind
{
    const char* name;
    bool keyed = false;
    std::function<void (HostedRig&)> before; // message thread
    bool silent = false;
};

void playing (HostedRig& rig) { rig.play (8); }

std::vector<HostedBlockKind> hostedBlockKinds (juce::AudioPluginInstance& other)
{
    // clang-format off
    return {
        { "first block after prepare", false, nullptr },
        { "parameter change", false, [] (HostedRig& rig) {
              playing (rig);
              setBoth (rig.plugin, "FET In", "On");
              parameterNamed (rig.plugin, "L/M Low Boost")->setValue (0.7f);
          } },
        { "routing to Dual L/R", false, [] (HostedRig& rig) { playing (rig); setByText (rig.plugin, "Mode", "Dual L/R"); } },
        { "routing to Mid/Side", false, [] (HostedRig& rig) { playing (rig); setByText (rig.plugin, "Mode", "Mid/Side"); } },
        { "routing back to Stereo", false, [] (HostedRig& rig) {
              setByText (rig.plugin, "Mode", "Mid/Side");
              playing (rig);
              setByText (rig.plugin, "Mode", "Stereo");
          } },
        { "host reset", false, [] (HostedRig& rig) { playing (rig); rig.plugin.reset(); } },
        { "program change", false, [] (HostedRig& rig) {
              playing (rig);
              rig.plugin.setCurrentProgram (rig.plugin.getNumPrograms() - 1);
          } },
        { "state load", false, [&other] (HostedRig& rig) {
              playing (rig);
              juce::MemoryBlock state;
              other.getStateInformation (state);
              rig.plugin.setStateInformation (state.getData(), (int) state.getSize());
          } },
        { "bypass on", false, [] (HostedRig& rig) { playing (rig); rig.plugin.getBypassParameter()->setValue (1.0f); } },
        { "bypass off", false, [] (HostedRig& rig) {
              rig.plugin.getBypassParameter()->setValue (1.0f);
              playing (rig);
              rig.plugin.getBypassParameter()->setValue (0.0f);
          } },
        { "idle", false, [] (HostedRig& rig) { playing (rig); rig.play (silenceToIdle, true); }, true },
        { "waking", false, [] (HostedRig& rig) { playing (rig); rig.play (silenceToIdle, true); } },
        { "external key switched on", true, [] (HostedRig& rig) {
              setBoth (rig.plugin, "FET In", "On");
              playing (rig);
              setBoth (rig.plugin, "FET Key Source", "External");
          } },
        { "external key switched off", true, [] (HostedRig& rig) {
              setBoth (rig.plugin, "FET In", "On");
              setBoth (rig.plugin, "FET Key Source", "External");
              playing (rig);
              setBoth (rig.plugin, "FET Key Source", "Internal");
          } },
    };
    // clang-format on
}
} // namespace

// The framework's 7.0.5 VST3 wrapper copied each input bus's channel mapping (a vector) in every
// block; the build gives the wrapper a corrected copy of that header, and these checks hold it to
// no allocation at all. The host side allocates in its own first block, so the first block's
// allocations are left to the processor-level check, which runs it without the framework.
// Locks are not checked here: the wrapper holds the processor's callback lock (a
// juce::CriticalSection, so pthread_mutex_lock) around every processBlock, the hosting side
// locks its own event lists, and a program change reaches the plug-in's program parameter through
// setValueNotifyingHost, which takes the parameter's listener lock. None of them is KORVEL's
// code, and the wrapper's lock lives inside the plug-in, where the host cannot name it. The
// processor's own blocks are lock-checked in the plugin tests.
TEST_F (HostedPlugin, NoKindOfBlockCallsTheSystemOrAllocates)
{
    juce::String error;
    auto moved = format.createInstanceFromDescription (*types[0], 48000.0, blockSize, error);
    ASSERT_NE (moved, nullptr) << error;
    setByText (*moved, "Mode", "Mid/Side");
    parameterNamed (*moved, "L/M Low Boost")->setValue (0.8f);
    // Each thread's first blocks run on an instance of their own, with a program change: the
    // plug-in's thread-local values (the wrapper's, set while it passes on a change) then exist
    // on the thread before any check.
    auto& scratch = *plugin;
    prepare (Set::stereo(), blockSize);
    juce::AudioBuffer<float> scratchBlock (std::max (scratch.getTotalNumInputChannels(), scratch.getTotalNumOutputChannels()), blockSize);
    fillSine (scratchBlock, 0);

    for (const auto& kind : hostedBlockKinds (*moved))
    {
        SCOPED_TRACE (kind.name);
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
        HostedRig rig (*instance, kind.keyed);
        ASSERT_EQ (rig.audio.trapError(), "");
        scratch.setCurrentProgram (scratch.getCurrentProgram() == 1 ? 2 : 1);
        rig.audio.run ([&] {
            for (int k = 0; k < 8; ++k)
                scratch.processBlock (scratchBlock, rig.midi);
        });
        const bool first = kind.before == nullptr;
        korvel::test::RealTimeReport plain;
        if (! first)
        {
            rig.play (2);
            plain = rig.audio.check ([&] { rig.processOne (false); });
            EXPECT_EQ (plain.systemCallNames(), "") << kind.name << ": system calls of a plain block";
            kind.before (rig);
        }
        const auto report = rig.audio.check ([&] { rig.processOne (kind.silent); });
        EXPECT_TRUE (report.systemCallsWatched) << kind.name;
        EXPECT_EQ (report.systemCallNames(), "") << kind.name << ": system calls";
        if (! first)
        {
            EXPECT_EQ (plain.allocations, 0) << kind.name << ": heap allocations of a plain block";
            EXPECT_EQ (report.allocations, 0) << kind.name << ": heap allocations";
        }
    }
}
