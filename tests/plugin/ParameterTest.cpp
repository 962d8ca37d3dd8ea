/*
 * Pins down the processor's parameters as a host sees them: order, IDs, names, defaults, step
 * counts, version hints, ranges, and the conversion between values and text. The expected values
 * stand in tables that are walked in creation order, so a table row's position matters as much as
 * its content. The other tests pick single parameters and go through the fixture's two converters,
 * which turn plain values into text and text into plain values. Each test gets a freshly
 * constructed processor that is never prepared or run.
 */
#include "core/plugin/KorvelProcessor.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace
{
// One row describes a parameter without its channel: for the per-channel tables the ID and name
// are completed with a prefix, so "lf_boost" is checked as "l_lf_boost" and "r_lf_boost". Engine
// rows are used as they stand.
struct Expected
{
    const char* id;
    const char* name;
    // Compared exactly with the text of the default value, unit and decimals included, so this one
    // string covers both the default and its formatting.
    const char* defaultText;
    int numSteps; // 2 for switches, choice count, 0 for continuous
};

// Base names with display names and default texts, in creation order.
// clang-format off
const Expected channelTable[] {
    { "in_filter", "Filters In", "On", 2 }, { "in_shelf", "Low In", "On", 2 }, { "in_mid", "Mids In", "On", 2 },
    { "in_fet", "FET In", "Off", 2 }, { "low_cut", "Low Cut", "Off", 11 }, { "high_cut", "High Cut", "Off", 11 },
    { "filter_eq", "Filters EQ", "On", 2 }, { "lf_freq", "Low Frequency", "30 Hz", 4 },
    { "lf_boost", "Low Boost", "0.0", 0 }, { "lf_atten", "Low Atten", "0.0", 0 },
    { "hf_freq", "High Frequency", "8 kHz", 7 }, { "hf_boost", "High Boost", "0.0", 0 },
    { "hf_bw", "Bandwidth", "0.0", 0 }, { "hf_atten_freq", "High Atten Frequency", "10 kHz", 3 },
    { "hf_atten", "High Atten", "0.0", 0 }, { "shelf_eq", "Shelves EQ", "On", 2 },
    { "lm_freq", "Low Peak Frequency", "200 Hz", 5 }, { "lm_peak", "Low Peak", "0.0", 0 },
    { "dip_freq", "Dip Frequency", "700 Hz", 11 }, { "dip", "Dip", "0.0", 0 },
    { "hm_freq", "High Peak Frequency", "1.5 kHz", 5 }, { "hm_peak", "High Peak", "0.0", 0 },
    { "mid_eq", "Mids EQ", "On", 2 }, { "fet_input", "FET Input", "-40.57 dB", 0 },
    { "fet_output", "FET Output", "-17.96 dB", 0 }, { "fet_attack", "FET Attack", "4.00", 0 },
    { "fet_release", "FET Release", "5.00", 0 }, { "fet_ratio", "FET Ratio", "4:1", 5 },
    { "fet_link", "FET Link", "On", 2 }, { "fet_mix", "FET Dry/Wet", "100 %", 0 },
    { "fet_scf", "FET Sidechain Filter", "Off", 2 }, { "fet_scf_hz", "FET Sidechain Freq", "200 Hz", 0 },
    { "fet_punch", "FET Punch", "Off", 2 }, { "fet_hf", "FET HF Make-Up", "Off", 2 },
    { "fet_key_hp_slope", "FET Key HP Slope", "6 dB/oct", 3 }, { "fet_key_ls", "FET Key Low Shelf", "Off", 2 },
    { "fet_key_ls_hz", "FET Key Low Shelf Freq", "100 Hz", 0 }, { "fet_key_ls_db", "FET Key Low Shelf Gain", "0.0 dB", 0 },
    { "fet_key_bl", "FET Key Bell", "Off", 2 }, { "fet_key_bl_hz", "FET Key Bell Freq", "1.00 kHz", 0 },
    { "fet_key_bl_db", "FET Key Bell Gain", "0.0 dB", 0 }, { "fet_key_bl_q", "FET Key Bell Q", "1.00", 0 },
    { "fet_key_hs", "FET Key High Shelf", "Off", 2 }, { "fet_key_hs_hz", "FET Key High Shelf Freq", "5.00 kHz", 0 },
    { "fet_key_hs_db", "FET Key High Shelf Gain", "0.0 dB", 0 }, { "fet_key_lp", "FET Key Low-Pass", "Off", 2 },
    { "fet_key_lp_hz", "FET Key Low-Pass Freq", "10.00 kHz", 0 }, { "fet_key_lp_slope", "FET Key Low-Pass Slope", "12 dB/oct", 3 },
    { "in_high", "High In", "On", 2 },
};
// clang-format on

// clang-format off
const Expected engineTable[] {
    { "mode", "Mode", "Stereo", 3 }, { "fet_pre", "FET First", "Off", 2 }, { "out_db", "Output", "0.0 dB", 0 },
    { "bypass", "Bypass", "Off", 2 }, { "match", "Match", "Off", 2 }, { "delta", "Delta", "Off", 2 },
    { "listen", "Listen", "Stereo", 3 }, { "solo", "Solo", "Off", 7 },
};
// clang-format on

// Per-channel parameters created after the engine-wide ones, so that the earlier 106 kept their places.
const Expected lateChannelTable[] { { "fet_key_src", "FET Key Source", "Internal", 2 } };

// GoogleTest builds a new fixture for each test, so no value can carry over from one to another.
struct ParameterSet : ::testing::Test
{
    KorvelProcessor processor;
    // The id must exist: getParameter returns null for an unknown one, and the result is
    // dereferenced here.
    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.getState().getParameter (id); }
    // Takes a plain value such as 2500 Hz. getText expects the normalised 0 to 1 position, hence
    // the conversion first; 64 is the maximum text length.
    juce::String textAt (const juce::String& id, float value)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (value), 64);
    }
    // The reverse path: getValueForText gives a normalised position, which is converted back to
    // plain units. For a parameter whose range is itself 0 to 1, such as l_fet_input, the result
    // is the knob position, not decibels.
    float valueFromText (const juce::String& id, const juce::String& text)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
};

// The ASSERT leaves only this helper, not the calling test. The caller has already advanced its
// index by then, so the rows that follow are still matched with their own parameters.
void checkParameter (juce::AudioProcessorParameter* p, const juce::String& id, const juce::String& name,
                     const Expected& e, int version)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
    ASSERT_NE (ranged, nullptr);
    EXPECT_EQ (ranged->getParameterID(), id);
    EXPECT_EQ (ranged->getName (100), name);
    EXPECT_EQ (ranged->getText (ranged->getDefaultValue(), 64), juce::String (e.defaultText)) << id;
    EXPECT_EQ (ranged->getVersionHint(), version) << id;
    // Zero marks a continuous parameter, whose step count is left unchecked.
    if (e.numSteps > 0)
    {
        EXPECT_EQ (ranged->getNumSteps(), e.numSteps) << id;
    }
}
} // namespace

TEST_F (ParameterSet, IdsNamesOrderDefaultsAndVersionHints)
{
    const auto& params = processor.getParameters();
    // 49 rows for each of two channels make 98, 8 engine rows make 106, and the late row for both
    // channels makes 108. It is an ASSERT because the walk below indexes the list by position.
    ASSERT_EQ (params.size(), 108);
    const char* prefixes[2][2] { { "l_", "L/M " }, { "r_", "R/S " } };
    int index = 0;
    for (auto& prefix : prefixes)
        for (const auto& e : channelTable)
        {
            // The last row of the channel table carries version hint 2, its neighbours 1. It sits
            // at index 48 for the left prefix and 97 for the right.
            const bool isHighIn = juce::String (e.id) == "in_high";
            checkParameter (params[index++], juce::String (prefix[0]) + e.id, juce::String (prefix[1]) + e.name, e,
                            isHighIn ? 2 : 1);
        }
    for (const auto& e : engineTable)
        checkParameter (params[index++], e.id, e.name, e, 1);
    for (auto& prefix : prefixes)
        for (const auto& e : lateChannelTable)
            checkParameter (params[index++], juce::String (prefix[0]) + e.id, juce::String (prefix[1]) + e.name, e, 3);
    // Compares addresses: the host's bypass must be the very parameter held in the state, not a
    // second one with the same meaning.
    EXPECT_EQ (processor.getBypassParameter(), &param ("bypass"));
    // The tables check only the default choice, so the other one is read here at normalised 1, the
    // last of the two.
    EXPECT_EQ (param ("r_fet_key_src").getText (1.0f, 64), "External");
}

TEST_F (ParameterSet, RangesAndLabels)
{
    struct Case
    {
        const char* id;
        float lo, hi, def;
        const char* label;
    };
    for (auto c : { Case { "l_lf_boost", 0, 10, 0, "" }, Case { "r_fet_mix", 0, 100, 100, "%" },
                    Case { "out_db", -24, 24, 0, "dB" }, Case { "l_fet_scf_hz", 20, 2000, 200, "Hz" },
                    Case { "l_fet_key_bl_q", 0.3f, 10, 1, "" }, Case { "l_fet_key_hs_db", -18, 18, 0, "dB" },
                    Case { "l_fet_input", 0, 1, 0.199982f, "" } })
    {
        auto& p = param (c.id);
        EXPECT_FLOAT_EQ (p.getNormalisableRange().start, c.lo) << c.id;
        EXPECT_FLOAT_EQ (p.getNormalisableRange().end, c.hi) << c.id;
        // getDefaultValue is normalised, so it is converted before being compared in plain units.
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), c.def, 1e-4) << c.id;
        EXPECT_EQ (p.getLabel(), juce::String (c.label)) << c.id;
    }
    // Log ranges map the middle position to the geometric mean.
    EXPECT_NEAR (param ("l_fet_key_ls_hz").convertFrom0to1 (0.5f), 632.456f, 0.01f);
    // From 20 to 2000 Hz the geometric mean is sqrt(20 * 2000) = 200, so the default lies exactly
    // in the middle.
    EXPECT_NEAR (param ("l_fet_scf_hz").convertTo0to1 (200.0f), 0.5f, 1e-6);
}

TEST_F (ParameterSet, ValueTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The edge cases are rounding (99.6 shows as 100 %, 199.7 as 200 Hz), the switch to kHz with
    // two decimals, and the FET input's bottom position, which reads -Inf. Attack and release show
    // 1 to 7 over the knob's travel, so 0.5 reads 4.00.
    for (auto c : { Case { "l_lf_boost", 2.5f, "2.5" }, Case { "out_db", 3.5f, "+3.5 dB" }, Case { "out_db", -6.0f, "-6.0 dB" },
                    Case { "l_fet_mix", 99.6f, "100 %" }, Case { "l_fet_key_bl_hz", 2500.0f, "2.50 kHz" },
                    Case { "l_fet_key_bl_hz", 199.7f, "200 Hz" }, Case { "l_fet_input", 0.0f, "-Inf dB" },
                    Case { "l_fet_input", 1.0f, "0.00 dB" }, Case { "l_fet_output", 0.75f, "-12.00 dB" },
                    Case { "l_fet_input", 0.25f, "-36.00 dB" }, Case { "l_fet_attack", 0.0f, "1.00" },
                    Case { "l_fet_attack", 1.0f, "7.00" }, Case { "l_fet_release", 0.5f, "4.00" },
                    Case { "l_fet_key_bl_q", 1.0f, "1.00" } })
        EXPECT_EQ (textAt (c.id, c.value), juce::String (c.text)) << c.id << " " << c.value;
}

TEST_F (ParameterSet, FetTextEntry)
{
    // Frequencies read back what they show, in kHz too, and what a user types.
    struct FrequencyCase
    {
        const char* text;
        float hz;
    };
    // Entries outside 20 Hz to 20 kHz end at the nearer limit, and text without a number ends at
    // the lower one. The tolerance grows with the frequency: 0.2 Hz at 20 kHz.
    for (const auto& c : { FrequencyCase { "2.00 kHz", 2000.0f }, FrequencyCase { "20.00 kHz", 20000.0f },
                           FrequencyCase { "1.5k", 1500.0f }, FrequencyCase { "1.5 KHZ", 1500.0f },
                           FrequencyCase { "150 Hz", 150.0f }, FrequencyCase { "800", 800.0f },
                           FrequencyCase { "5 Hz", 20.0f }, FrequencyCase { "30 kHz", 20000.0f },
                           FrequencyCase { "loud", 20.0f } })
        EXPECT_NEAR (valueFromText ("l_fet_key_bl_hz", c.text), c.hz, c.hz * 1e-5f) << c.text;
    // The shown text is in kHz, so losing the unit on the way back would give 2 Hz, held at the
    // lower limit of 20, instead of 2000.
    EXPECT_NEAR (valueFromText ("l_fet_scf_hz", textAt ("l_fet_scf_hz", 2000.0f)), 2000.0f, 0.01f);
    // The sign is ignored for the input: 6 dB of attenuation may be typed either way, and both
    // give 1 - 6 / 48 = 0.875.
    EXPECT_FLOAT_EQ (valueFromText ("l_fet_input", "+6"), valueFromText ("l_fet_input", "-6"));
    EXPECT_NEAR (valueFromText ("l_fet_input", "-6"), 1.0f - 6.0f / 48.0f, 1e-6);
    // Low positions follow a steeper line than the 48 dB one: (-48 + 60.0017) / 97.1676 is about
    // 0.1235. The input's default lies on it too, as 0.199982 * 97.1676 - 60.0017 = -40.57 dB.
    EXPECT_NEAR (valueFromText ("l_fet_output", "-48"), (float) ((-48 + 60.0017) / 97.1676), 1e-6);
    EXPECT_EQ (valueFromText ("l_fet_output", "-80"), 0.0f);
    EXPECT_EQ (valueFromText ("l_fet_output", "loud"), 0.0f);
    EXPECT_EQ (valueFromText ("l_fet_attack", "0.5"), 0.0f);
    EXPECT_EQ (valueFromText ("l_fet_attack", "9"), 1.0f);
    // Surrounding spaces are accepted. On the 1 to 7 scale 4.03 is position (4.03 - 1) / 6 =
    // 0.505, which must show as the same text again.
    const float k = valueFromText ("l_fet_attack", " 4.03 ");
    EXPECT_EQ (textAt ("l_fet_attack", k), "4.03");
    EXPECT_NEAR (valueFromText ("l_fet_release", "4"), 0.5f, 1e-6);
    EXPECT_EQ (valueFromText ("l_fet_release", "12"), 1.0f);
    EXPECT_EQ (valueFromText ("l_fet_release", "x"), 0.0f);
}
