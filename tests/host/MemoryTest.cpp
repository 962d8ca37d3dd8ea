#include "HostedPlugins.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Resident memory per instance, as a session with many tracks pays it.
using namespace korvel::hosttest;

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizedHeap = true;
#elif defined(__has_feature)
constexpr bool sanitizedHeap = __has_feature (address_sanitizer) || __has_feature (thread_sanitizer);
#else
constexpr bool sanitizedHeap = false;
#endif

long residentKb()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

// Prepared, then four seconds of music and long enough a silence to idle, so every buffer the
// instance keeps has been touched.
void playAndIdle (juce::AudioPluginInstance& plugin)
{
    ASSERT_TRUE (plugin.setBusesLayout ({ { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled() },
                                          { juce::AudioChannelSet::stereo() } }));
    plugin.prepareToPlay (48000.0, 512);
    for (const char* id : { "L/M FET In", "R/S FET In" })
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == id)
                p->setValue (1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int k = 0; k < 1000; ++k)
    {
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
    if (sanitizedHeap)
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
            afterFirst = residentKb();
    }
    const double perInstanceMb = (double) (residentKb() - afterFirst) / (instances - 1) / 1024.0;
    RecordProperty ("resident_mb_per_instance", std::to_string (perInstanceMb));
    std::printf ("resident memory per further instance: %.2f MB\n", perInstanceMb);
    EXPECT_LT (perInstanceMb, 4.0);
}
