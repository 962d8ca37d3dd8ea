/*
 * Checks the table of factory presets and what loading them does to a processor. The first tests
 * compare the table itself with the parameters: names, order, keys and legal values. The
 * FactoryLoad tests then load presets by name through the menu and read the parameters back.
 * Parameters are moved off their defaults before loads that should reset them, since a preset also
 * has to reset whatever it does not name.
 */
#include "PresetTestSupport.h"
#include "core/plugin/ChoiceParameter.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetLoading.h"
#include "presets/PresetMenu.h"

#include <map>
#include <set>

using namespace korvel;
using namespace korvel::testing;

namespace
{
struct FactoryLoad : ::testing::Test
{
    TempFolder temp;
    KorvelProcessor p;
    // Built from temp.folder, so it must stay declared after temp: members are initialised in the
    // order of their declaration.
    PresetMenu menu = PresetMenu::build (temp.folder);

    void load (const std::string& name)
    {
        // Finds the preset through the menu, so the name has to match the menu entry. A failed
        // assertion here ends only this helper, and the calling test goes on to its own checks.
        ASSERT_TRUE (loadPreset (p, menu, menu.findItemId (juce::String (name))));
    }
};
} // namespace

TEST (FactoryPresets, HasThe31UniquelyNamedEntriesInMenuOrder)
{
    const auto& table = factoryPresets();
    ASSERT_EQ (table.size(), 31u);
    // Two calls must return the same object, not two equal tables.
    EXPECT_EQ (&table, &factoryPresets()); // built once

    std::set<std::string> names;
    for (const auto& preset : table)
        EXPECT_TRUE (names.insert (preset.name).second) << preset.name;

    EXPECT_EQ (table.front().name, "Default");
    EXPECT_EQ (table.front().category, "");
    // With no values of its own, this preset turns every preset parameter back to its default.
    EXPECT_TRUE (table.front().values.empty());
    EXPECT_EQ (table[12].name, "Vocal Warm");
    EXPECT_EQ (table.back().name, "Kick Pump (KEY)");
    EXPECT_EQ (table.back().category, "FX");
}

TEST (FactoryPresets, EveryKeyNamesAPresetParameterAndEveryValueIsLegal)
{
    KorvelProcessor p;
    std::map<std::string, juce::RangedAudioParameter*> controlled;
    // Filled from the snapshot parameters only, so a preset that names a monitoring control such
    // as "bypass" fails the lookup below.
    for (auto* q : p.getSnapshotParams())
        controlled[q->getParameterID().toStdString()] = q;

    // Keys are expanded first, because an "x_" key stands for a left and a right parameter and is
    // not a parameter id itself.
    for (const auto& preset : factoryPresets())
        for (const auto& pair : expandPresetKeys (preset.values))
        {
            SCOPED_TRACE (preset.name + ": " + pair.key);
            const auto found = controlled.find (pair.key);
            ASSERT_NE (found, controlled.end());
            const auto& range = found->second->getNormalisableRange();
            EXPECT_GE (pair.value, range.start);
            EXPECT_LE (pair.value, range.end);
            // Choices and switches take whole indices.
            EXPECT_EQ (range.snapToLegalValue (pair.value), pair.value);
        }
}

TEST (FactoryPresets, BothSetsKeyExpandsIntoLeftThenRight)
{
    // Three pairs become four: "x_dip" splits in two and the others pass through unchanged. The
    // second "l_dip" is kept in its place, because its position decides which value wins.
    const auto expanded = expandPresetKeys ({ { "x_dip", 2.0f }, { "l_dip", 3.0f }, { "mode", 2.0f } });
    ASSERT_EQ (expanded.size(), 4u);
    EXPECT_EQ (expanded[0].key, "l_dip");
    EXPECT_EQ (expanded[1].key, "r_dip");
    EXPECT_EQ (expanded[1].value, 2.0f);
    EXPECT_EQ (expanded[2].key, "l_dip");
    EXPECT_EQ (expanded[3].key, "mode");
}

TEST_F (FactoryLoad, EveryPresetSetsWhatItNamesAndDefaultsTheRest)
{
    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // Needed before every preset, since they all load into the same processor and the one
        // before leaves many parameters at their defaults.
        moveEverythingOffDefault (p);
        load (preset.name);
        EXPECT_EQ (currentPresetName (p), juce::String (preset.name));

        std::map<juce::String, float> named;
        for (const auto& pair : expandPresetKeys (preset.values))
            named[juce::String (pair.key)] = pair.value;
        // Assigning into the map lets a later pair replace an earlier one, the same rule that
        // loading follows.
        for (auto* q : p.getSnapshotParams())
        {
            const auto found = named.find (q->getParameterID());
            if (found == named.end())
            {
                EXPECT_TRUE (isAtDefault (*q)) << q->getParameterID();
            }
            else
            {
                EXPECT_NEAR (q->convertFrom0to1 (q->getValue()), found->second, 1.0e-4f) << q->getParameterID();
            }
        }
    }
}

TEST_F (FactoryLoad, DefaultResetsEveryPresetParameterButNotTheMonitoring)
{
    moveEverythingOffDefault (p);
    // Neither of these two is a snapshot parameter, so the preset must leave them where they are.
    setReal (p, "bypass", 1.0f);
    setReal (p, "solo", 3.0f);
    load ("Default");
    for (auto* q : p.getSnapshotParams())
        EXPECT_TRUE (isAtDefault (*q)) << q->getParameterID();
    EXPECT_EQ (real (p, "bypass"), 1.0f);
    EXPECT_EQ (real (p, "solo"), 3.0f);
}

TEST_F (FactoryLoad, MidSidePresetsSwitchModeAndSetOnlyOneSide)
{
    moveEverythingOffDefault (p);
    load ("Mid/Side Wide Air");
    EXPECT_EQ (real (p, "mode"), 2.0f);
    EXPECT_EQ (real (p, "r_low_cut"), 4.0f);
    EXPECT_EQ (real (p, "r_hf_bw"), 7.0f);
    // The specs hold ids without a side, so the prefix picks the side to check. Here the whole
    // left set must be at its default.
    for (const auto& definition : channelParamSpecs)
        EXPECT_TRUE (isAtDefault (param (p, juce::String ("l_") + definition.id))) << definition.id;

    moveEverythingOffDefault (p);
    load ("Mid/Side Solid Center");
    EXPECT_EQ (real (p, "mode"), 2.0f);
    EXPECT_EQ (real (p, "l_lf_boost"), 2.0f);
    EXPECT_EQ (real (p, "r_low_cut"), 5.0f);
    for (const auto& definition : channelParamSpecs)
        if (juce::String (definition.id) != "low_cut")
        {
            EXPECT_TRUE (isAtDefault (param (p, juce::String ("r_") + definition.id))) << definition.id;
        }
}

TEST_F (FactoryLoad, VocalAirPutsTheCompressorFirst)
{
    load ("Vocal Air & Presence");
    EXPECT_EQ (real (p, "fet_pre"), 1.0f);
    EXPECT_EQ (real (p, "l_in_fet"), 1.0f);
    EXPECT_EQ (real (p, "r_in_fet"), 1.0f);
}

TEST_F (FactoryLoad, KickPumpSetsTheKeyLowPassTo24dB)
{
    load ("Kick Pump (KEY)");
    for (const char* set : { "l_", "r_" })
    {
        // The cast gives access to the index and the name of the choice, so the test also notices
        // if the list of slopes is reordered.
        auto* slope = dynamic_cast<korvel::ChoiceParameter*> (&param (p, juce::String (set) + "fet_key_lp_slope"));
        ASSERT_NE (slope, nullptr);
        EXPECT_EQ (slope->getIndex(), 2);
        EXPECT_EQ (slope->getCurrentChoiceName(), "24 dB/oct");
        EXPECT_NEAR (real (p, juce::String (set) + "fet_key_lp_hz"), 150.0f, 1.0e-3f);
    }
}

TEST_F (FactoryLoad, LaterPairForTheSameParameterWins)
{
    // "x_dip" first gives both sides 2, then the single keys replace that with 3 on the left and 4
    // on the right. "x_lm_peak" has no later pair, so both sides keep 5.
    applyPreset (p, "Test", expandPresetKeys ({ { "x_dip", 2.0f }, { "l_dip", 3.0f }, { "r_dip", 4.0f }, { "x_lm_peak", 5.0f } }));
    EXPECT_EQ (real (p, "l_dip"), 3.0f);
    EXPECT_EQ (real (p, "r_dip"), 4.0f);
    EXPECT_EQ (real (p, "l_lm_peak"), 5.0f);
    EXPECT_EQ (real (p, "r_lm_peak"), 5.0f);
}
