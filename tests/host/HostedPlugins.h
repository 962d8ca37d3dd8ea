#pragma once

#include "CrossFormatRender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The built bundles loaded the way hosts load them, through the framework's own hosting, and what
// the hosting tests share: the cross-format render and the renderer's files.
namespace korvel::hosttest
{
// The bundle folder holds Contents/<arch>/KORVEL.so.
inline const juce::String bundlePath = juce::File (KORVEL_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();

struct HostedPlugin : ::testing::Test
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        format.findAllTypesForFile (types, bundlePath);
        ASSERT_EQ (types.size(), 1) << bundlePath;
        juce::String error;
        plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void prepare (const juce::AudioChannelSet& set, int maxBlock, const juce::AudioChannelSet& key = juce::AudioChannelSet::disabled())
    {
        ASSERT_TRUE (plugin->setBusesLayout ({ { set, key }, { set } }));
        plugin->prepareToPlay (48000.0, maxBlock);
        // The plug-in announces latency changes to the host asynchronously.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    static void fillSine (juce::AudioBuffer<float>& b, int start)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, 0.3f * (float) std::sin (0.031 * (start + i) + ch));
    }

    static void expectFinite (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (b.getSample (ch, i))) << ch << ":" << i;
    }
};

// Off-grid normalised values like a host's parameter fuzzing sets: switches short of and past
// the middle, choices between two steps, knobs anywhere. `round` picks a different set.
inline float offGridValue (const juce::AudioProcessorParameter& p, int index, int round)
{
    const float shift = 0.29f * (float) round;
    if (p.isBoolean())
    {
        // Round 1 crosses the middle, round 2 stays on the same side.
        const bool high = (index % 2 == 0) != (round == 1);
        const float offset = round == 2 ? 0.4f : 0.13f;
        return high ? 0.5f + offset : 0.5f - offset;
    }
    const int steps = p.getNumSteps();
    if (p.isDiscrete() && steps > 1)
    {
        const int below = (index + round) % (steps - 1);
        return ((float) below + 0.37f + shift) / (float) (steps - 1);
    }
    return std::fmod (0.123f + 0.618f * (float) index + shift, 1.0f);
}

// The parameter the VST3 wrapper adds for the program list.
inline bool isProgramSwitch (const juce::AudioProcessorParameter& p)
{
    return p.getName (100) == "Program";
}

namespace cf = korvel::test::crossformat;

inline juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// Sets a parameter by its text, as a host's menu would.
inline void setByText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    auto* p = parameterNamed (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValue (p->getValueForText (text));
}

// The shared cross-format input through the prepared plug-in in its blocks, interleaved.
inline std::vector<float> processCrossFormatInput (juce::AudioPluginInstance& plugin)
{
    auto audio = cf::input();
    // Room for the key's ports where the format always connects them (LV2), left silent.
    juce::AudioBuffer<float> block (std::max ({ cf::channels, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() }), cf::blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < cf::blocks; ++b)
    {
        const size_t offset = (size_t) (b * cf::blockSize * cf::channels);
        block.clear();
        for (int ch = 0; ch < cf::channels; ++ch)
            for (int i = 0; i < cf::blockSize; ++i)
                block.setSample (ch, i, audio[offset + (size_t) (i * cf::channels + ch)]);
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < cf::channels; ++ch)
            for (int i = 0; i < cf::blockSize; ++i)
                audio[offset + (size_t) (i * cf::channels + ch)] = block.getSample (ch, i);
    }
    return audio;
}

// Expects `other` to hold `output` bit for bit, and `output` to differ from the input enough for
// that to mean anything.
inline void expectSameBitsAndAChange (const std::vector<float>& output, const float* other)
{
    const auto input = cf::input();
    size_t differing = 0, first = output.size();
    double change = 0.0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        change += (double) (output[i] - input[i]) * (output[i] - input[i]);
        if (std::memcmp (&output[i], other + i, sizeof (float)) != 0)
        {
            ++differing;
            first = std::min (first, i);
        }
    }
    EXPECT_EQ (differing, 0u) << "first at interleaved sample " << first;
    EXPECT_GT (change, 1.0) << "the settings must change the sound for the comparison to mean anything";
}

#ifdef KORVEL_RENDER_TOOL
// A 32-bit float WAV of interleaved samples, and back; the renderer writes float for float input.
inline bool writeFloatWav (const juce::File& file, const std::vector<float>& samples, int channels, int rate)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (uint32_t) (samples.size() * sizeof (float));
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.write (samples.data(), dataBytes);
    return file.replaceWithData (out.getData(), out.getDataSize());
}

inline std::vector<float> readFloatWavData (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < 12)
        return {};
    const auto* bytes = static_cast<const char*> (data.getData());
    for (size_t pos = 12; pos + 8 <= data.getSize();)
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + pos + 4);
        if (std::memcmp (bytes + pos, "data", 4) == 0 && pos + 8 + size <= data.getSize())
        {
            std::vector<float> samples (size / sizeof (float));
            std::memcpy (samples.data(), bytes + pos + 8, samples.size() * sizeof (float));
            return samples;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

// The cross-format input through korvel-render with these options, uncompensated and in the same
// blocks, as a host runs the plug-in; no audio, and the tool's messages, when it fails.
struct ToolRender
{
    std::vector<float> audio;
    juce::String messages;
};

inline ToolRender renderWithTool (const juce::StringArray& options)
{
    const auto folder = juce::File::createTempFile (".render-match");
    if (! folder.createDirectory() || ! writeFloatWav (folder.getChildFile ("in.wav"), cf::input(), cf::channels, (int) cf::sampleRate))
        return { {}, "cannot write the input" };
    juce::StringArray command { KORVEL_RENDER_TOOL, folder.getChildFile ("in.wav").getFullPathName(),
                                folder.getChildFile ("out.wav").getFullPathName(), "--no-compensate", "--quiet",
                                "--block", juce::String (cf::blockSize) };
    command.addArray (options);
    ToolRender result;
    juce::ChildProcess render;
    if (render.start (command))
    {
        result.messages = render.readAllProcessOutput();
        if (render.waitForProcessToFinish (60000) && render.getExitCode() == 0)
            result.audio = readFloatWavData (folder.getChildFile ("out.wav"));
    }
    folder.deleteRecursively();
    return result;
}

// The factory part of the panel's preset menu, in its order, as korvel-render lists it.
inline juce::StringArray factoryPresetNames()
{
    juce::ChildProcess list;
    if (! list.start (juce::StringArray { KORVEL_RENDER_TOOL, "--list-presets" }))
        return {};
    juce::StringArray names;
    for (const auto& line : juce::StringArray::fromLines (list.readAllProcessOutput()))
    {
        const auto id = line.trim().upToFirstOccurrenceOf (" ", false, false);
        // Headings are bracketed; user presets start at item 1000.
        if (id.containsOnly ("0123456789") && id.isNotEmpty() && id.getIntValue() < 1000)
            names.add (line.trim().fromFirstOccurrenceOf (" ", false, false).trim());
    }
    return names;
}
#endif

// The preset the plug-in's own state names, from the state a hosting saves around it.
inline juce::String presetNamedIn (const juce::MemoryBlock& pluginState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    return xml != nullptr ? xml->getStringAttribute ("preset", "<no name>") : "<no state>";
}

// The VST3 hosting keeps the plug-in's state in an XML element of its own, in base 64.
inline juce::MemoryBlock vst3PluginState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, pluginState;
    plugin.getStateInformation (hostState);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            pluginState.fromBase64Encoding (component->getAllSubText());
    return pluginState;
}

// The LV2 hosting keeps it as the plug-in stored it: a base-64 string property in Turtle.
inline juce::MemoryBlock lv2PluginState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, pluginState;
    plugin.getStateInformation (hostState);
    const auto text = hostState.toString();
    const auto value = text.fromFirstOccurrenceOf ("StateString>", false, false)
                           .fromFirstOccurrenceOf ("\"", false, false)
                           .upToFirstOccurrenceOf ("\"", false, false);
    pluginState.fromBase64Encoding (value);
    return pluginState;
}

#if JUCE_PLUGINHOST_LV2
// The LV2 bundle through the framework's LV2 hosting, which only searches ~/.lv2 and the system
// folders: the bundle goes into a home of its own for the test.
struct HostedLv2 : ::testing::Test
{
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korvel-lv2-home-" + juce::Uuid().toString());
    juce::String previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    std::unique_ptr<juce::LV2PluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        const auto bundle = juce::File (KORVEL_LV2_BUNDLE);
        ASSERT_TRUE (bundle.copyDirectoryTo (home.getChildFile (".lv2").getChildFile (bundle.getFileName())));
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        format = std::make_unique<juce::LV2PluginFormat>();
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, KORVEL_LV2_URI);
        ASSERT_EQ (types.size(), 1);
        juce::String error;
        plugin = format->createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        plugin.reset();
        format.reset();
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // The host learns the plug-in's own values from what it sends while processing.
    void process()
    {
        // Room for the key's ports, which LV2 hosts always connect.
        juce::AudioBuffer<float> block (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 3; ++i)
        {
            block.clear();
            plugin->processBlock (block, midi);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
};
#endif
} // namespace korvel::hosttest
