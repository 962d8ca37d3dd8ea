#include "PresetTestSupport.h"

#include "core/plugin/StateFormat.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetLoading.h"

#include <atomic>
#include <functional>
#include <thread>

// The factory presets as the host's program list: a program the host picks is the panel's load,
// and a restored state keeps its own values whatever program the host restores beside it.
using namespace korvel;
using namespace korvel::testing;

namespace
{
std::vector<float> allValues (KorvelProcessor& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back (q->getValue());
    return v;
}

juce::MemoryBlock stateOf (KorvelProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

juce::String presetNamedIn (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    return xml != nullptr ? xml->getStringAttribute (stateformat::presetAttribute) : juce::String();
}

// Runs the work on a thread of its own, as a host's thread, while this message thread keeps
// dispatching; returns once it is done.
void onHostThread (const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        work();
        done = true;
    });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();
}

// Counts parameter changes by the thread they happen on.
struct ChangeThreads : juce::AudioProcessorListener
{
    std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        ++(juce::MessageManager::existsAndIsCurrentThread() ? onMessageThread : elsewhere);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Counts the program changes the processor announces to its host.
struct ProgramNotices : juce::AudioProcessorListener
{
    int programChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged;
    }
};
} // namespace

TEST (HostPrograms, AreTheFactoryPresetsInMenuOrder)
{
    KorvelProcessor p;
    const auto& table = factoryPresets();
    ASSERT_EQ (p.getNumPrograms(), 31);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ (p.getProgramName (i), juce::String::fromUTF8 (table[(size_t) i].name.c_str())) << i;
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (31), "");
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

// Every program against the same preset picked from the panel's menu in a second processor: the
// same values for every parameter, the name in the box, no modified mark, one undo step.
TEST (HostPrograms, PickingOneIsThePanelsLoad)
{
    const auto menu = PresetMenu::build (juce::File());
    for (int i = 0; i < 31; ++i)
    {
        SCOPED_TRACE (factoryPresets()[(size_t) i].name);
        KorvelProcessor host, panel;
        moveEverythingOffDefault (host);
        moveEverythingOffDefault (panel);
        setReal (host, "solo", 3.0f);
        setReal (panel, "solo", 3.0f);
        host.flushGesture();
        const auto before = allValues (host);

        host.setCurrentProgram (i);
        ASSERT_TRUE (loadPreset (panel, menu, factoryItemId ((size_t) i)));
        EXPECT_EQ (allValues (host), allValues (panel));
        EXPECT_EQ (currentPresetName (host), host.getProgramName (i));
        EXPECT_FALSE (host.settingsDifferFromPreset());
        EXPECT_EQ (host.getCurrentProgram(), i);

        host.undo();
        EXPECT_EQ (allValues (host), before);
        EXPECT_FALSE (host.canUndo());
    }
}

TEST (HostPrograms, NumbersOutsideTheListChangeNothing)
{
    KorvelProcessor p;
    setReal (p, "l_dip", 4.0f);
    p.flushGesture();
    const auto before = allValues (p);
    for (int index : { -1, 31, 1000 })
        p.setCurrentProgram (index);
    EXPECT_EQ (allValues (p), before);
    EXPECT_EQ (currentPresetName (p), "Default");
}

// The current program is the one the shown name names: edited settings keep it, a user preset
// has none of its own, and a restored state brings its own.
TEST (HostPrograms, CurrentProgramFollowsTheShownPresetsName)
{
    TempFolder temp;
    KorvelProcessor p;
    p.setCurrentProgram (1);
    setReal (p, "l_lf_boost", 9.0f);
    EXPECT_TRUE (p.settingsDifferFromPreset());
    EXPECT_EQ (p.getCurrentProgram(), 1);

    const auto edited = stateOf (p);
    KorvelProcessor restored;
    restored.setStateInformation (edited.getData(), (int) edited.getSize());
    EXPECT_EQ (restored.getCurrentProgram(), 1);

    temp.write ("Mine.xml", presetDocument ("<PARAM id=\"l_dip\" value=\"3\"/>"));
    ASSERT_TRUE (loadPresetFile (p, temp.folder.getChildFile ("Mine.xml")));
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (28);
    EXPECT_EQ (p.getCurrentProgram(), 28);
}

// A host with a program list hears of every change of the shown preset, from the panel or undo,
// and not of a reload that leaves the name as it was.
TEST (HostPrograms, HostHearsOfEveryChangeOfTheShownPreset)
{
    KorvelProcessor p;
    ProgramNotices notices;
    p.addListener (&notices);
    const auto menu = PresetMenu::build (juce::File());
    ASSERT_TRUE (loadPreset (p, menu, factoryItemId (5)));
    EXPECT_EQ (notices.programChanges, 1);
    ASSERT_TRUE (loadPreset (p, menu, factoryItemId (5)));
    EXPECT_EQ (notices.programChanges, 1);
    p.undo();
    EXPECT_EQ (notices.programChanges, 2);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.removeListener (&notices);
}

// Hosts restore an LV2 preset, or pick a program, from threads of their own. The load runs on the
// message thread, and a state read before it runs gets the program's settings all the same.
TEST (HostPrograms, PickedOffTheMessageThreadLoadsThere)
{
    KorvelProcessor p;
    ChangeThreads threads;
    p.addListener (&threads);
    std::thread ([&p] { p.setCurrentProgram (3); }).join();
    EXPECT_EQ (currentPresetName (p), "Default") << "loaded on the host's thread";

    EXPECT_EQ (presetNamedIn (stateOf (p)), p.getProgramName (3));
    EXPECT_GT (threads.onMessageThread, 0);
    EXPECT_EQ (threads.elsewhere, 0);
    EXPECT_FALSE (p.settingsDifferFromPreset());
    p.undo();
    EXPECT_EQ (currentPresetName (p), "Default");
    p.removeListener (&threads);
}

TEST (HostPrograms, StateReadOffTheMessageThreadWaitsForAPickedProgram)
{
    KorvelProcessor p;
    juce::String named;
    onHostThread ([&] {
        p.setCurrentProgram (5);
        named = presetNamedIn (stateOf (p));
    });
    EXPECT_EQ (named, p.getProgramName (5));
}

// The trap: a host restoring a saved project restores a program index together with the state.
// An edited preset must come back edited. (A program restored after the state is the one the
// state names, which the VST3 wrapper does not load again; the hosting tests check that.)
TEST (HostPrograms, StateRestoredBesideAProgramKeepsItsOwnValues)
{
    KorvelProcessor saved;
    saved.setCurrentProgram (1);
    setReal (saved, "l_lf_boost", 9.0f);
    setReal (saved, "r_dip_freq", 6.0f);
    const auto state = stateOf (saved);
    const auto values = allValues (saved);

    struct Case
    {
        const char* name;
        bool offMessageThread;
    };
    for (const auto& c : { Case { "program then state", false }, Case { "program off the message thread, then state", true } })
    {
        SCOPED_TRACE (c.name);
        KorvelProcessor restored;
        auto restore = [&] {
            restored.setCurrentProgram (1);
            restored.setStateInformation (state.getData(), (int) state.getSize());
        };
        if (c.offMessageThread)
        {
            // The program still waits for the message thread when the state arrives.
            std::thread (restore).join();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
        else
        {
            restore();
        }
        EXPECT_EQ (allValues (restored), values);
        EXPECT_EQ (currentPresetName (restored), "Kick Weight 60");
        EXPECT_EQ (restored.getCurrentProgram(), 1);
    }
}
