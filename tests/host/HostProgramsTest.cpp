#include "HostedPlugins.h"

// The factory presets as the VST3's programs and the LV2's presets, as the framework's hosting
// lists and loads them, and as the CLAP's preset-load loads them: picking one renders as the
// panel's load (korvel-render --preset takes the panel's menu), and a saved project comes back as
// saved whatever program is restored beside it.
using namespace korvel::hosttest;

namespace
{
// Each a different part of the plug-in: shelves, mid/side with one side set, the compressor with
// its key bell, the key low-pass at its steepest.
const juce::StringArray renderedPresets { "Kick Weight 60", "Mid/Side Wide Air", "Vocal De-Ess Comp (KEY)",
                                          "Kick Pump (KEY)" };

int programNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    return -1;
}

// Every parameter but the program switch, which loads rather than holds a value.
std::vector<float> valuesOf (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        if (! isProgramSwitch (*p))
            values.push_back (p->getValue());
    return values;
}

void processSilence (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        block.clear();
        plugin.processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}
} // namespace

TEST_F (HostedPlugin, ListsTheFactoryPresetsAsItsPrograms)
{
    const auto names = factoryPresetNames();
    ASSERT_EQ (names.size(), 31);
    ASSERT_EQ (plugin->getNumPrograms(), 31);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (plugin->getProgramName (i), names[i]) << i;

    auto* programs = plugin->getParameters().getLast();
    ASSERT_TRUE (isProgramSwitch (*programs));
    EXPECT_EQ (programs->getNumSteps(), 31);
    EXPECT_EQ (programs->getText (1.0f / 30.0f, 100), "Kick Weight 60");
}

// Hosts read the state right after picking a program: without its window the plug-in has a
// message thread of its own, and the program is still loaded when the call returns.
TEST_F (HostedPlugin, ProgramRendersAsThePanelsLoad)
{
    for (const auto& name : renderedPresets)
    {
        SCOPED_TRACE (name);
        juce::String error;
        plugin = format.createInstanceFromDescription (*types[0], cf::sampleRate, cf::blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        const int program = programNamed (*plugin, name);
        ASSERT_GE (program, 0);
        plugin->setCurrentProgram (program);
        ASSERT_EQ (presetNamedIn (vst3PluginState (*plugin)), name);
        EXPECT_EQ (plugin->getCurrentProgram(), program);

        const auto rendered = renderWithTool ({ "--preset", name });
        ASSERT_EQ (rendered.audio.size(), cf::input().size()) << rendered.messages;
        prepare (juce::AudioChannelSet::stereo(), cf::blockSize);
        expectSameBitsAndAChange (processCrossFormatInput (*plugin), rendered.audio.data());
    }
}

// The trap: hosts save the program index with the project and restore it with the state, before
// or after it. An edited "Kick Weight 60 *" must come back edited, every parameter as saved.
TEST_F (HostedPlugin, EditedProgramComesBackEditedWhateverProgramIsRestoredBesideIt)
{
    prepare (juce::AudioChannelSet::stereo(), 512);
    const int kick = programNamed (*plugin, "Kick Weight 60");
    ASSERT_GE (kick, 0);
    plugin->setCurrentProgram (kick);
    ASSERT_EQ (presetNamedIn (vst3PluginState (*plugin)), "Kick Weight 60");
    // The host's loop and audio run before the user turns a knob.
    processSilence (*plugin, 20);
    parameterNamed (*plugin, "L/M Low Boost")->setValueNotifyingHost (0.93f);
    parameterNamed (*plugin, "R/S Dip Frequency")->setValueNotifyingHost (0.9f);
    processSilence (*plugin, 20);
    const auto saved = valuesOf (*plugin);
    const int savedProgram = plugin->getCurrentProgram();
    EXPECT_EQ (savedProgram, kick);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    struct Case
    {
        const char* name;
        bool programBefore, programAfter;
    };
    for (const auto& c : { Case { "state alone", false, false }, Case { "program then state", true, false },
                           Case { "state then program", false, true } })
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        auto restored = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (restored, nullptr) << error;
        restored->prepareToPlay (48000.0, 512);
        if (c.programBefore)
            restored->setCurrentProgram (savedProgram);
        restored->setStateInformation (state.getData(), (int) state.getSize());
        if (c.programAfter)
            restored->setCurrentProgram (savedProgram);
        processSilence (*restored, 20);

        EXPECT_EQ (valuesOf (*restored), saved);
        EXPECT_EQ (restored->getCurrentProgram(), savedProgram);
        EXPECT_EQ (presetNamedIn (vst3PluginState (*restored)), "Kick Weight 60");
    }
}

#ifdef KORVEL_CLAP_TESTER
// The CLAP host test loads each preset the way its preset discovery lists it, through preset-load,
// and renders in its own process.
TEST_F (HostedPlugin, ClapPresetLoadRendersAsThePanelsLoad)
{
    for (const auto& name : renderedPresets)
    {
        SCOPED_TRACE (name);
        const auto file = juce::File::createTempFile (".clap-preset-render");
        juce::ChildProcess clap;
        ASSERT_TRUE (clap.start (juce::StringArray { KORVEL_CLAP_TESTER, "--render-preset", name, file.getFullPathName() }));
        ASSERT_TRUE (clap.waitForProcessToFinish (120000));
        ASSERT_EQ (clap.getExitCode(), 0u) << clap.readAllProcessOutput();
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        file.deleteFile();
        ASSERT_EQ (data.getSize(), cf::input().size() * sizeof (float));
        std::vector<float> clapAudio (cf::input().size());
        std::memcpy (clapAudio.data(), data.getData(), data.getSize());

        const auto rendered = renderWithTool ({ "--preset", name });
        ASSERT_EQ (rendered.audio.size(), cf::input().size()) << rendered.messages;
        expectSameBitsAndAChange (clapAudio, rendered.audio.data());
    }
}
#endif

#if JUCE_PLUGINHOST_LV2
TEST_F (HostedLv2, ListsTheFactoryPresets)
{
    // The hosting lists presets in the order the LV2 world gives them.
    auto names = factoryPresetNames();
    ASSERT_EQ (names.size(), 31);
    juce::StringArray listed;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        listed.add (plugin->getProgramName (i));
    names.sort (false);
    listed.sort (false);
    EXPECT_EQ (listed, names);
}

TEST_F (HostedLv2, PresetRendersAsThePanelsLoad)
{
    for (const auto& name : renderedPresets)
    {
        SCOPED_TRACE (name);
        TearDown();
        SetUp();
        const int preset = programNamed (*plugin, name);
        ASSERT_GE (preset, 0);
        plugin->setCurrentProgram (preset);
        ASSERT_EQ (presetNamedIn (lv2PluginState (*plugin)), name);

        const auto rendered = renderWithTool ({ "--preset", name });
        ASSERT_EQ (rendered.audio.size(), cf::input().size()) << rendered.messages;
        expectSameBitsAndAChange (processCrossFormatInput (*plugin), rendered.audio.data());
    }
}

// A state the host saves after a preset and an edit reloads exactly in a fresh instance.
TEST_F (HostedLv2, EditedPresetComesBackEdited)
{
    plugin->setCurrentProgram (programNamed (*plugin, "Kick Weight 60"));
    ASSERT_EQ (presetNamedIn (lv2PluginState (*plugin)), "Kick Weight 60");
    process();
    parameterNamed (*plugin, "L/M Low Boost")->setValueNotifyingHost (0.93f);
    process();
    const auto saved = valuesOf (*plugin);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    TearDown();
    SetUp();
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    process();
    EXPECT_EQ (valuesOf (*plugin), saved);
    EXPECT_EQ (presetNamedIn (lv2PluginState (*plugin)), "Kick Weight 60");
}
#endif
