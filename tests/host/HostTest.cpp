#include "HostedPlugins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The VST3 and LV2 bundles through the framework's own hosting.
using namespace korvel::hosttest;

namespace
{
// Both channel sets' compressor in, keyed from `source`; then 40 blocks of a quiet 220 Hz main
// tone with a loud 60 Hz tone on whatever key channels the plug-in's buffer has. Returns the
// main output's peak over the last ten blocks, and the whole main output in `out`.
float keyedRun (juce::AudioPluginInstance& plugin, const juce::String& source, juce::AudioBuffer<float>* out = nullptr)
{
    for (const char* set : { "L/M ", "R/S " })
    {
        setByText (plugin, juce::String (set) + "FET In", "On");
        setByText (plugin, juce::String (set) + "FET Key Source", source);
    }
    constexpr int n = 512, blocks = 40;
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::MidiBuffer midi;
    float peak = 0.0f;
    if (out != nullptr)
        out->setSize (2, n * blocks);
    for (int k = 0; k < blocks; ++k)
    {
        juce::AudioBuffer<float> b (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double t = (double) (k * n + i) / 48000.0;
                b.setSample (ch, i, ch < 2 ? 0.05f * (float) std::sin (2.0 * korvel::pi * 220.0 * t) : 0.9f * (float) std::sin (2.0 * korvel::pi * 60.0 * t));
            }
        plugin.processBlock (b, midi);
        if (k >= blocks - 10)
            peak = std::max ({ peak, b.getMagnitude (0, 0, n), b.getMagnitude (1, 0, n) });
        if (out != nullptr)
            for (int ch = 0; ch < 2; ++ch)
                out->copyFrom (ch, k * n, b, ch, 0, n);
    }
    return peak;
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST_F (HostedPlugin, IdentityAndParameters)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "KORVEL");
    EXPECT_EQ (d.manufacturerName, "BRELLOW AUDIO");
    EXPECT_EQ (d.version, KORVEL_PROJECT_VERSION);
    EXPECT_TRUE (d.category.contains ("EQ") && d.category.contains ("Dynamics")) << d.category;
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    // The key input is offered off, so that a host that routes none sees in = out.
    ASSERT_EQ (plugin->getBusCount (true), 2);
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Key");
    EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());

    // The 108 parameters, then the program switch the framework's wrapper adds for the programs.
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 109);
    EXPECT_TRUE (isProgramSwitch (*params[108]));
    EXPECT_EQ (params[0]->getName (100), "L/M Filters In");
    EXPECT_EQ (params[48]->getName (100), "L/M High In");
    EXPECT_EQ (params[49]->getName (100), "R/S Filters In");
    EXPECT_EQ (params[98]->getName (100), "Mode");
    EXPECT_EQ (params[101]->getName (100), "Bypass");
    EXPECT_EQ (params[105]->getName (100), "Solo");
    EXPECT_EQ (params[106]->getName (100), "L/M FET Key Source");
    EXPECT_EQ (params[107]->getName (100), "R/S FET Key Source");
    EXPECT_EQ (params[5]->getCurrentValueAsText(), "Off"); // l_high_cut at its default
}

TEST_F (HostedPlugin, ReportsLatencyAfterPrepare)
{
    prepare (juce::AudioChannelSet::stereo(), 512);
    EXPECT_GE (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getLatencySamples(), KORVEL_EXPECTED_LATENCY_48K);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 2.5);
}

TEST_F (HostedPlugin, ProcessesStereoAndMonoBlocksOfOddSizes)
{
    for (auto set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        prepare (set, 1024);
        juce::MidiBuffer midi;
        int position = 0;
        double energy = 0.0;
        for (int n : { 1, 7, 333, 1024, 97, 512 })
        {
            juce::AudioBuffer<float> b (set.size(), n);
            fillSine (b, position);
            position += n;
            plugin->processBlock (b, midi);
            expectFinite (b);
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (int i = 0; i < n; ++i)
                    energy += b.getSample (ch, i) * b.getSample (ch, i);
        }
        EXPECT_GT (energy, 1.0) << set.getDescription();
        plugin->releaseResources();
    }
}

TEST_F (HostedPlugin, NonFiniteInputGivesFiniteOutput)
{
    prepare (juce::AudioChannelSet::stereo(), 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> b (2, 256);
        fillSine (b, block * 256);
        b.setSample (0, 3 + block, std::numeric_limits<float>::quiet_NaN());
        b.setSample (1, 50, std::numeric_limits<float>::infinity());
        b.setSample (0, 90, -std::numeric_limits<float>::infinity());
        plugin->processBlock (b, midi);
        expectFinite (b);
    }
}

TEST_F (HostedPlugin, StateRoundTripThroughTheHost)
{
    auto* boost = plugin->getParameters()[8]; // L/M Low Boost
    boost->setValueNotifyingHost (0.37f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    juce::String error;
    auto other = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (other, nullptr) << error;
    other->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (other->getParameters()[8]->getValue(), 0.37f, 1e-6);
}

TEST_F (HostedPlugin, OpensItsOwnEditorAtTheDefaultSize)
{
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (editor->getWidth(), 1316);
    EXPECT_EQ (editor->getHeight(), 731);
}

TEST_F (HostedPlugin, RestoredStatePutsEveryParameterBackExactly)
{
    prepare (juce::AudioChannelSet::stereo(), 512);
    const auto& params = plugin->getParameters();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);
    // The program switch loads a program rather than holding a value: the state gives it the
    // program it names, checked with the rest.
    auto setAll = [&] (int round) {
        for (int i = 0; i < params.size(); ++i)
            if (! isProgramSwitch (*params[i]))
                params[i]->setValue (offGridValue (*params[i], i, round));
        block.clear();
        plugin->processBlock (block, midi);
    };

    setAll (0);
    std::vector<float> saved;
    for (auto* p : params)
        saved.push_back (p->getValue());
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // Twice: once with every switch on the other side of the middle, once on the same side.
    for (int round : { 1, 2 })
    {
        setAll (round);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        for (int i = 0; i < params.size(); ++i)
        {
            // The host's own value and the plug-in's float plain value can differ in the last
            // bit for knobs; stepped parameters must come back exactly.
            if (params[i]->isDiscrete())
                EXPECT_EQ (params[i]->getValue(), saved[(size_t) i]) << params[i]->getName (64) << " round " << round;
            else
                EXPECT_NEAR (params[i]->getValue(), saved[(size_t) i], 1.0e-6f) << params[i]->getName (64);
        }
    }
}

#ifdef KORVEL_CLAP_TESTER
// The CLAP build is the same plug-in: for the same settings and input its output is bit for bit
// the VST3's, and it reports the same latency at every rate. The CLAP side renders in the CLAP
// host test's own process.
TEST_F (HostedPlugin, ClapRendersBitIdenticallyWithTheSameLatency)
{
    const auto file = juce::File::createTempFile (".clap-render");
    juce::ChildProcess clap;
    ASSERT_TRUE (clap.start (juce::StringArray { KORVEL_CLAP_TESTER, "--render", file.getFullPathName() }));
    ASSERT_TRUE (clap.waitForProcessToFinish (120000));
    ASSERT_EQ (clap.getExitCode(), 0u) << clap.readAllProcessOutput();
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    file.deleteFile();
    const auto samples = (size_t) (cf::blockSize * cf::blocks * cf::channels);
    ASSERT_EQ (data.getSize(), 3 * sizeof (uint32_t) + samples * sizeof (float));
    const auto* clapLatency = static_cast<const uint32_t*> (data.getData());
    const auto* clapAudio = reinterpret_cast<const float*> (clapLatency + 3);

    const double rates[3] { 44100.0, 48000.0, 96000.0 };
    for (int i = 0; i < 3; ++i)
    {
        juce::String error;
        auto atRate = format.createInstanceFromDescription (*types[0], rates[i], 512, error);
        ASSERT_NE (atRate, nullptr) << error;
        atRate->prepareToPlay (rates[i], 512);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ ((uint32_t) atRate->getLatencySamples(), clapLatency[i]) << rates[i];
    }

    prepare (juce::AudioChannelSet::stereo(), cf::blockSize);
    for (const auto& setting : cf::settings)
    {
        auto* p = parameterNamed (*plugin, setting.name);
        ASSERT_NE (p, nullptr) << setting.name;
        p->setValue (setting.normalised);
    }
    expectSameBitsAndAChange (processCrossFormatInput (*plugin), clapAudio);
}
#endif

#ifdef KORVEL_RENDER_TOOL
// korvel-render --no-compensate is the plug-in as a host runs it: for the same settings (given
// to both as the parameters' own texts) and input, the VST3's output bit for bit.
TEST_F (HostedPlugin, RendererMatchesTheHostedPluginBitForBit)
{
    juce::StringArray options;
    for (const auto& setting : cf::settings)
    {
        auto* p = parameterNamed (*plugin, setting.name);
        ASSERT_NE (p, nullptr) << setting.name;
        const auto text = p->getText (setting.normalised, 100);
        p->setValue (p->getValueForText (text));
        options.addArray ({ "--set", juce::String (setting.id) + "=" + text });
    }
    const auto rendered = renderWithTool (options);
    ASSERT_EQ (rendered.audio.size(), cf::input().size()) << rendered.messages;

    prepare (juce::AudioChannelSet::stereo(), cf::blockSize);
    expectSameBitsAndAChange (processCrossFormatInput (*plugin), rendered.audio.data());
}
#endif

// The key as a VST3 host routes it: the aux input bus switched on.
TEST_F (HostedPlugin, ALoudKeyCompressesTheMainSignalOnlyWhenExternal)
{
    juce::String error;
    auto internal = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (internal, nullptr) << error;
    for (auto* p : { plugin.get(), internal.get() })
    {
        ASSERT_TRUE (p->setBusesLayout ({ { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } }));
        p->prepareToPlay (48000.0, 512);
    }
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 4);
    const float keyed = keyedRun (*plugin, "External"), plain = keyedRun (*internal, "Internal");
    EXPECT_LT (juce::Decibels::gainToDecibels (keyed / plain), -6.0f);
}

// With the key bus off, External falls back to the internal key: the output is the same bits.
TEST_F (HostedPlugin, WithTheKeyBusOffExternalChangesNoBit)
{
    juce::String error;
    auto internal = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (internal, nullptr) << error;
    for (auto* p : { plugin.get(), internal.get() })
        p->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> a, b;
    keyedRun (*plugin, "External", &a);
    keyedRun (*internal, "Internal", &b);
    EXPECT_TRUE (sameBits (a, b));
}

#if JUCE_PLUGINHOST_LV2
// LV2 hosts connect the key's ports, marked as a sidechain, always: silence when nothing is routed.
TEST_F (HostedLv2, ALoudKeyCompressesTheMainSignalOnlyWhenExternal)
{
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 4);
    const float keyed = keyedRun (*plugin, "External");
    plugin->reset();
    const float plain = keyedRun (*plugin, "Internal");
    EXPECT_LT (juce::Decibels::gainToDecibels (keyed / plain), -6.0f);
}

// Whatever values a host set before, a restored state gives every parameter exactly the value
// the state implies (LV2 carries plain values, which the plug-in takes onto its steps).
TEST_F (HostedLv2, RestoredStateGivesEveryParameterTheSameValue)
{
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 108); // and the host's own switch for the "enabled" port
    auto setAll = [&] (int round) {
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValue (offGridValue (*params[i], i, round));
        process();
    };

    setAll (0);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    process();
    std::vector<float> implied;
    for (auto* p : params)
        implied.push_back (p->getValue());

    for (int round : { 1, 2 })
    {
        setAll (round);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        process();
        for (int i = 0; i < params.size(); ++i)
            EXPECT_EQ (params[i]->getValue(), implied[(size_t) i]) << params[i]->getName (64) << " round " << round;
    }
}
#endif
