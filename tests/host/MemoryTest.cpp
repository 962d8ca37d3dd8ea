/*
 * Loads one plug-in bundle nine times into the same process and measures how much resident memory
 * grows after the first. Each instance plays and then gets silence before the next is created, and
 * all stay alive until the last reading, so their memory adds up. Taking the baseline after the
 * first instance leaves out what the process pays only once.
 */
#include "HostedPlugins.h"
#include "SanitizerAllocator.h"
#include "scenarios/ProcessUsage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Resident memory per instance, as a session with many tracks pays it.
using namespace korvel::hosttest;

namespace
{
// Prepared, then four seconds of music and long enough a silence to idle, so every buffer the
// instance keeps has been touched.
void playAndIdle (juce::AudioPluginInstance& plugin)
{
    ASSERT_TRUE (plugin.setBusesLayout ({ { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled() },
                                          { juce::AudioChannelSet::stereo() } }));
    plugin.prepareToPlay (48000.0, 512);
    for (const char* name : { "L/M FET In", "R/S FET In" })
        setByText (plugin, name, "On");
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int k = 0; k < 1000; ++k)
    {
        // Blocks 0 to 374 hold 375 * 512 = 192000 samples, four seconds at 48 kHz; the other 625
        // give about 6.7 seconds of silence. The buffer is cleared every time because processBlock
        // writes its output into it.
        if (k < 375)
            HostedPlugin::fillSine (buffer, k * 512);
        else
            buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}
} // namespace

TEST (HostedMemory, EachFurtherInstanceKeepsUnderFourMegabytes)
{
    if (KORVEL_SANITIZER_ALLOCATOR)
        GTEST_SKIP() << "the sanitizer's allocator changes what the heap holds";
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath);
    ASSERT_EQ (types.size(), 1) << bundlePath;

    constexpr int instances = 9;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    long afterFirst = 0;
    for (int i = 0; i < instances; ++i)
    {
        juce::String error;
        plugins.push_back (format.createInstanceFromDescription (*types[0], 48000.0, 512, error));
        ASSERT_NE (plugins.back(), nullptr) << error;
        playAndIdle (*plugins.back());
        if (i == 0)
            afterFirst = korvel::usage::residentKiB();
    }
    // Eight instances lie between the two readings: growth of 16384 KiB gives 16384 / 8 / 1024 = 2
    // MB each.
    const double perInstanceMb = (double) (korvel::usage::residentKiB() - afterFirst) / (instances - 1) / 1024.0;
    RecordProperty ("resident_mb_per_instance", std::to_string (perInstanceMb));
    std::printf ("resident memory per further instance: %.2f MB\n", perInstanceMb);
    EXPECT_LT (perInstanceMb, 4.0);
}
