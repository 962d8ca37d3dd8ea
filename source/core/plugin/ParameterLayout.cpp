#include "core/plugin/ParameterLayout.h"
#include "core/plugin/FetKnobMapping.h"
#include "core/engine/ParameterIds.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvel
{
namespace paramtext
{
namespace
{
// The number a text starts with, NaN when it does not start with one.
double leadingNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double v = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() ? std::numeric_limits<double>::quiet_NaN() : v;
}
} // namespace

juce::String oneDecimal (float v) { return juce::String (v, 1); }
juce::String twoDecimals (float v) { return juce::String (v, 2); }
juce::String signedGain (float v) { return (v > 0.0f ? "+" : "") + juce::String (v, 1) + " dB"; }
juce::String percent (float v) { return juce::String (juce::roundToInt (v)) + " %"; }

juce::String frequency (float v)
{
    if (v >= 1000.0f)
        return juce::String (v / 1000.0f, 2) + " kHz";
    return juce::String (juce::roundToInt (v)) + " Hz";
}

juce::String fetGain (float k)
{
    const double db = fetknob::gainDb (k);
    return std::isinf (db) ? juce::String ("-Inf dB") : juce::String (db, 2) + " dB";
}

float fetGainPosition (const juce::String& t) { return (float) fetknob::gainPositionFromDb (leadingNumber (t)); }
juce::String fetAttack (float k) { return juce::String (fetknob::attackDisplay (k), 2); }
float fetAttackPosition (const juce::String& t) { return (float) fetknob::attackPositionFromDisplay (leadingNumber (t)); }
juce::String fetRelease (float k) { return juce::String (fetknob::releaseDisplay (k), 2); }
float fetReleasePosition (const juce::String& t) { return (float) fetknob::releasePositionFromDisplay (leadingNumber (t)); }
} // namespace paramtext

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Attributes = juce::AudioParameterFloatAttributes;
using ToText = juce::String (*) (float);
using FromText = float (*) (const juce::String&);

struct Prefix
{
    juce::String id, name;
};

juce::NormalisableRange<float> logRange (float start, float end)
{
    return { start, end,
             [] (float s, float e, float p) { return s * std::pow (e / s, p); },
             [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); } };
}

Attributes withText (const juce::String& label, ToText toText, FromText fromText = nullptr)
{
    auto a = Attributes().withLabel (label).withStringFromValueFunction ([toText] (float v, int) { return toText (v); });
    if (fromText != nullptr)
        a = a.withValueFromStringFunction ([fromText] (const juce::String& t) { return fromText (t); });
    return a;
}

class Builder
{
public:
    Builder (Layout& l, Prefix p) : layout (l), prefix (std::move (p)) {}

    void toggle (const char* id, const char* name, bool def)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), fullName (name), def));
    }
    void choice (const char* id, const char* name, const juce::StringArray& items, int def)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), fullName (name), items, def));
    }
    void knob (const char* id, const char* name)
    {
        number (id, name, { 0.0f, 10.0f }, 0.0f, withText ({}, paramtext::oneDecimal));
    }
    void number (const char* id, const char* name, juce::NormalisableRange<float> range, float def, Attributes a)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), fullName (name), range, def, a));
    }

private:
    juce::ParameterID pid (const char* id) const
    {
        return { prefix.id + id, juce::String (id) == "in_high" ? 2 : 1 };
    }
    juce::String fullName (const char* name) const { return prefix.name + name; }

    Layout& layout;
    Prefix prefix;
};

const juce::StringArray slopes { "6 dB/oct", "12 dB/oct", "24 dB/oct" };

void addChannelSet (Layout& layout, Prefix prefix)
{
    Builder b (layout, std::move (prefix));
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    const juce::NormalisableRange<float> keyGain (-18.0f, 18.0f);

    b.toggle ("in_filter", "Filters In", true);
    b.toggle ("in_shelf", "Low In", true);
    b.toggle ("in_mid", "Mids In", true);
    b.toggle ("in_fet", "FET In", false);
    b.choice ("low_cut", "Low Cut", { "Off", "50 Hz", "80 Hz", "100 Hz", "150 Hz", "250 Hz", "500 Hz", "750 Hz", "1 kHz", "1.5 kHz", "2 kHz" }, 0);
    b.choice ("high_cut", "High Cut", { "1.5 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz", "6 kHz", "8 kHz", "10 kHz", "12 kHz", "15 kHz", "Off" }, 10);
    b.toggle ("filter_eq", "Filters EQ", true);
    b.choice ("lf_freq", "Low Frequency", { "20 Hz", "30 Hz", "60 Hz", "100 Hz" }, 1);
    b.knob ("lf_boost", "Low Boost");
    b.knob ("lf_atten", "Low Atten");
    b.choice ("hf_freq", "High Frequency", { "3 kHz", "4 kHz", "5 kHz", "8 kHz", "10 kHz", "12 kHz", "16 kHz" }, 3);
    b.knob ("hf_boost", "High Boost");
    b.knob ("hf_bw", "Bandwidth");
    b.choice ("hf_atten_freq", "High Atten Frequency", { "5 kHz", "10 kHz", "20 kHz" }, 1);
    b.knob ("hf_atten", "High Atten");
    b.toggle ("shelf_eq", "Shelves EQ", true);
    b.choice ("lm_freq", "Low Peak Frequency", { "200 Hz", "300 Hz", "500 Hz", "700 Hz", "1 kHz" }, 0);
    b.knob ("lm_peak", "Low Peak");
    b.choice ("dip_freq", "Dip Frequency", { "200 Hz", "300 Hz", "500 Hz", "700 Hz", "1 kHz", "1.5 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz", "7 kHz" }, 3);
    b.knob ("dip", "Dip");
    b.choice ("hm_freq", "High Peak Frequency", { "1.5 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz" }, 0);
    b.knob ("hm_peak", "High Peak");
    b.toggle ("mid_eq", "Mids EQ", true);
    b.number ("fet_input", "FET Input", unit, 0.199982f, withText ({}, paramtext::fetGain, paramtext::fetGainPosition));
    b.number ("fet_output", "FET Output", unit, 0.625916f, withText ({}, paramtext::fetGain, paramtext::fetGainPosition));
    b.number ("fet_attack", "FET Attack", unit, 0.5f, withText ({}, paramtext::fetAttack, paramtext::fetAttackPosition));
    b.number ("fet_release", "FET Release", unit, 0.665955f, withText ({}, paramtext::fetRelease, paramtext::fetReleasePosition));
    b.choice ("fet_ratio", "FET Ratio", { "4:1", "8:1", "12:1", "20:1", "ALL" }, 0);
    b.toggle ("fet_link", "FET Link", true);
    b.number ("fet_mix", "FET Dry/Wet", { 0.0f, 100.0f }, 100.0f, withText ("%", paramtext::percent));
    b.toggle ("fet_scf", "FET Sidechain Filter", false);
    b.number ("fet_scf_hz", "FET Sidechain Freq", logRange (20.0f, 2000.0f), 200.0f, withText ("Hz", paramtext::frequency));
    b.toggle ("fet_punch", "FET Punch", false);
    b.toggle ("fet_hf", "FET HF Make-Up", false);
    b.choice ("fet_key_hp_slope", "FET Key HP Slope", slopes, 0);
    b.toggle ("fet_key_ls", "FET Key Low Shelf", false);
    b.number ("fet_key_ls_hz", "FET Key Low Shelf Freq", logRange (20.0f, 20000.0f), 100.0f, withText ("Hz", paramtext::frequency));
    b.number ("fet_key_ls_db", "FET Key Low Shelf Gain", keyGain, 0.0f, withText ("dB", paramtext::signedGain));
    b.toggle ("fet_key_bl", "FET Key Bell", false);
    b.number ("fet_key_bl_hz", "FET Key Bell Freq", logRange (20.0f, 20000.0f), 1000.0f, withText ("Hz", paramtext::frequency));
    b.number ("fet_key_bl_db", "FET Key Bell Gain", keyGain, 0.0f, withText ("dB", paramtext::signedGain));
    b.number ("fet_key_bl_q", "FET Key Bell Q", logRange (0.3f, 10.0f), 1.0f, withText ({}, paramtext::twoDecimals));
    b.toggle ("fet_key_hs", "FET Key High Shelf", false);
    b.number ("fet_key_hs_hz", "FET Key High Shelf Freq", logRange (20.0f, 20000.0f), 5000.0f, withText ("Hz", paramtext::frequency));
    b.number ("fet_key_hs_db", "FET Key High Shelf Gain", keyGain, 0.0f, withText ("dB", paramtext::signedGain));
    b.toggle ("fet_key_lp", "FET Key Low-Pass", false);
    b.number ("fet_key_lp_hz", "FET Key Low-Pass Freq", logRange (20.0f, 20000.0f), 10000.0f, withText ("Hz", paramtext::frequency));
    b.choice ("fet_key_lp_slope", "FET Key Low-Pass Slope", slopes, 1);
    b.toggle ("in_high", "High In", true);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    addChannelSet (layout, { "l_", "L/M " });
    addChannelSet (layout, { "r_", "R/S " });

    Builder b (layout, {});
    b.choice ("mode", "Mode", { "Stereo", "Dual L/R", "Mid/Side" }, 0);
    b.toggle ("fet_pre", "FET First", false);
    b.number ("out_db", "Output", { -24.0f, 24.0f }, 0.0f, withText ("dB", paramtext::signedGain));
    b.toggle ("bypass", "Bypass", false);
    b.toggle ("match", "Match", false);
    b.toggle ("delta", "Delta", false);
    b.choice ("listen", "Listen", { "Stereo", "Mid", "Side" }, 0);
    b.choice ("solo", "Solo", { "Off", "Filters", "Shelves", "Mids", "FET", "Low", "High" }, 0);
    return layout;
}

} // namespace korvel
