#pragma once

// The plug-in's parameters, written once: IDs, display names, kinds, ranges, defaults, choice
// texts, text formats and version hints. The plug-in layer builds its host parameters from this
// table and the engine reads choice counts and defaults from it; nothing else restates them. The
// stepped frequency switches take their defaults from the stage tables, as the compressor's
// knobs take theirs from its settings.

#include "eq/cut/CutTables.h"
#include "eq/mid/MidTables.h"
#include "eq/shelf/ShelfTables.h"
#include "fet/FetSettings.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace korvel
{

enum class ParamKind
{
    toggle,     // off / on
    choice,     // an index into the choice texts
    knob,       // 0..10, one decimal
    fetKnob,    // a compressor knob position 0..1 shown through its own mapping
    linear,     // a linear range
    logarithmic // start * (end / start)^p
};

// How a value is shown (and read back from text).
enum class ParamText
{
    standard, // the framework's own texts (switches and choices)
    oneDecimal,
    twoDecimals,
    signedGain, // "+3.5 dB"
    percent,    // "100 %"
    frequency,  // "200 Hz", "2.50 kHz"
    fetGain,    // "-12.00 dB", "-Inf dB"
    fetAttack,
    fetRelease
};

struct ChoiceTexts
{
    const char* const* items = nullptr;
    int count = 0;
};

struct ParamSpec
{
    const char* id;   // per-channel parameters: the base name without "l_" / "r_"
    const char* name; // per-channel parameters: without "L/M " / "R/S "
    ParamKind kind;
    double min, max;     // plain range; choices 0..count-1, switches 0..1
    double defaultValue; // plain value; the index for choices, 0 or 1 for switches
    ChoiceTexts choices;
    const char* label;
    ParamText text;
    int versionHint;

    constexpr int lastChoice() const noexcept { return choices.count - 1; }
};

namespace paramtable
{
template <std::size_t N>
constexpr ChoiceTexts texts (const std::array<const char*, N>& items) noexcept
{
    return { items.data(), (int) N };
}

constexpr ParamSpec toggle (const char* id, const char* name, bool on, int version = 1) noexcept
{
    return { id, name, ParamKind::toggle, 0.0, 1.0, on ? 1.0 : 0.0, {}, "", ParamText::standard, version };
}

constexpr ParamSpec choice (const char* id, const char* name, ChoiceTexts items, int defaultIndex, int version = 1) noexcept
{
    return { id, name, ParamKind::choice, 0.0, (double) (items.count - 1), (double) defaultIndex, items, "",
             ParamText::standard, version };
}

constexpr ParamSpec knob (const char* id, const char* name) noexcept
{
    return { id, name, ParamKind::knob, 0.0, 10.0, 0.0, {}, "", ParamText::oneDecimal, 1 };
}

constexpr ParamSpec fetKnob (const char* id, const char* name, double defaultPosition, ParamText text) noexcept
{
    return { id, name, ParamKind::fetKnob, 0.0, 1.0, defaultPosition, {}, "", text, 1 };
}

constexpr ParamSpec linear (const char* id, const char* name, double min, double max, double def, const char* label,
                            ParamText text) noexcept
{
    return { id, name, ParamKind::linear, min, max, def, {}, label, text, 1 };
}

constexpr ParamSpec logarithmic (const char* id, const char* name, double min, double max, double def,
                                 const char* label, ParamText text) noexcept
{
    return { id, name, ParamKind::logarithmic, min, max, def, {}, label, text, 1 };
}

// The stepped frequencies' texts; SteppedFrequencies.h checks them against the stage tables.
inline constexpr std::array<const char*, 11> lowCutTexts { "Off", "50 Hz", "80 Hz", "100 Hz", "150 Hz", "250 Hz",
                                                           "500 Hz", "750 Hz", "1 kHz", "1.5 kHz", "2 kHz" };
inline constexpr std::array<const char*, 11> highCutTexts { "1.5 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz", "6 kHz",
                                                            "8 kHz", "10 kHz", "12 kHz", "15 kHz", "Off" };
inline constexpr std::array<const char*, 4> lowFreqTexts { "20 Hz", "30 Hz", "60 Hz", "100 Hz" };
inline constexpr std::array<const char*, 7> highFreqTexts { "3 kHz", "4 kHz", "5 kHz", "8 kHz",
                                                            "10 kHz", "12 kHz", "16 kHz" };
inline constexpr std::array<const char*, 3> highAttenFreqTexts { "5 kHz", "10 kHz", "20 kHz" };
inline constexpr std::array<const char*, 5> lowPeakTexts { "200 Hz", "300 Hz", "500 Hz", "700 Hz", "1 kHz" };
inline constexpr std::array<const char*, 11> dipTexts { "200 Hz", "300 Hz", "500 Hz", "700 Hz", "1 kHz", "1.5 kHz",
                                                        "2 kHz", "3 kHz", "4 kHz", "5 kHz", "7 kHz" };
inline constexpr std::array<const char*, 5> highPeakTexts { "1.5 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz" };
inline constexpr std::array<const char*, 5> ratioTexts { "4:1", "8:1", "12:1", "20:1", "ALL" };
inline constexpr std::array<const char*, 3> slopeTexts { "6 dB/oct", "12 dB/oct", "24 dB/oct" };
inline constexpr std::array<const char*, 3> modeTexts { "Stereo", "Dual L/R", "Mid/Side" };
inline constexpr std::array<const char*, 3> listenTexts { "Stereo", "Mid", "Side" };
inline constexpr std::array<const char*, 2> keySourceTexts { "Internal", "External" };
inline constexpr std::array<const char*, 7> soloTexts { "Off", "Filters", "Shelves", "Mids", "FET", "Low", "High" };

// Key filter slopes in dB/oct by choice index.
inline constexpr std::array<int32_t, 3> slopeDbPerOctave { 6, 12, 24 };

constexpr int slopeIndex (int32_t dbPerOctave) noexcept
{
    for (int i = 0; i < (int) slopeDbPerOctave.size(); ++i)
        if (slopeDbPerOctave[(std::size_t) i] == dbPerOctave)
            return i;
    return 0;
}
} // namespace paramtable

// The "solo" choices, in the order of their texts.
namespace soloChoice
{
// clang-format off
enum : int { off = 0, filters = 1, shelves = 2, mids = 3, fet = 4, low = 5, high = 6, count = 7 };
// clang-format on
static_assert (count == (int) paramtable::soloTexts.size());
} // namespace soloChoice

// Per-channel parameters in creation order; "l_" and "r_" make the two sets.
namespace cp
{
// clang-format off
enum : int
{
    inFilter, inShelf, inMid, inFet, lowCut, highCut, filterEq,
    lfFreq, lfBoost, lfAtten, hfFreq, hfBoost, hfBw, hfAttenFreq,
    hfAtten, shelfEq, lmFreq, lmPeak, dipFreq, dip, hmFreq, hmPeak,
    midEq, fetInput, fetOutput, fetAttack, fetRelease, fetRatio, fetLink,
    fetMix, fetScf, fetScfHz, fetPunch, fetHf, fetKeyHpSlope, fetKeyLs,
    fetKeyLsHz, fetKeyLsDb, fetKeyBl, fetKeyBlHz, fetKeyBlDb,
    fetKeyBlQ, fetKeyHs, fetKeyHsHz, fetKeyHsDb, fetKeyLp,
    fetKeyLpHz, fetKeyLpSlope, inHigh,
    fetKeySrc,
    count
};
// clang-format on
} // namespace cp

// The per-channel parameters from here on are created after the engine-wide ones, so that adding
// them moved no earlier parameter's place.
inline constexpr int firstLateChannelParam = cp::fetKeySrc;

// The "fet_key_src" choices.
namespace keySource
{
// clang-format off
enum : int { internal = 0, external = 1 };
// clang-format on
} // namespace keySource

// Engine-wide parameters in creation order, after the leading parameters of both sets.
namespace ep
{
// clang-format off
enum : int { mode, fetPre, outDb, bypass, match, delta, listen, solo, count };
// clang-format on
} // namespace ep

inline constexpr int numChannelParams = cp::count; // 50
inline constexpr int numEngineParams = ep::count;  // 8

inline constexpr std::array<ParamSpec, numChannelParams> channelParamSpecs = [] {
    using namespace paramtable;
    // The compressor's own defaults are the knobs' and key filter's defaults.
    constexpr FetCoreSettings core {};
    constexpr FetKeySettings key {};
    std::array<ParamSpec, numChannelParams> t {};
    t[cp::inFilter] = toggle ("in_filter", "Filters In", true);
    t[cp::inShelf] = toggle ("in_shelf", "Low In", true);
    t[cp::inMid] = toggle ("in_mid", "Mids In", true);
    t[cp::inFet] = toggle ("in_fet", "FET In", false);
    t[cp::lowCut] = choice ("low_cut", "Low Cut", texts (lowCutTexts), cut::lowCutDefault);
    t[cp::highCut] = choice ("high_cut", "High Cut", texts (highCutTexts), cut::highCutDefault);
    t[cp::filterEq] = toggle ("filter_eq", "Filters EQ", true);
    t[cp::lfFreq] = choice ("lf_freq", "Low Frequency", texts (lowFreqTexts), shelf::lowFreqDefault);
    t[cp::lfBoost] = knob ("lf_boost", "Low Boost");
    t[cp::lfAtten] = knob ("lf_atten", "Low Atten");
    t[cp::hfFreq] = choice ("hf_freq", "High Frequency", texts (highFreqTexts), shelf::highFreqDefault);
    t[cp::hfBoost] = knob ("hf_boost", "High Boost");
    t[cp::hfBw] = knob ("hf_bw", "Bandwidth");
    t[cp::hfAttenFreq] = choice ("hf_atten_freq", "High Atten Frequency", texts (highAttenFreqTexts), shelf::attenFreqDefault);
    t[cp::hfAtten] = knob ("hf_atten", "High Atten");
    t[cp::shelfEq] = toggle ("shelf_eq", "Shelves EQ", true);
    t[cp::lmFreq] = choice ("lm_freq", "Low Peak Frequency", texts (lowPeakTexts), mid::lowPeakDefault);
    t[cp::lmPeak] = knob ("lm_peak", "Low Peak");
    t[cp::dipFreq] = choice ("dip_freq", "Dip Frequency", texts (dipTexts), mid::dipDefault);
    t[cp::dip] = knob ("dip", "Dip");
    t[cp::hmFreq] = choice ("hm_freq", "High Peak Frequency", texts (highPeakTexts), mid::highPeakDefault);
    t[cp::hmPeak] = knob ("hm_peak", "High Peak");
    t[cp::midEq] = toggle ("mid_eq", "Mids EQ", true);
    t[cp::fetInput] = fetKnob ("fet_input", "FET Input", core.input, ParamText::fetGain);
    t[cp::fetOutput] = fetKnob ("fet_output", "FET Output", core.output, ParamText::fetGain);
    t[cp::fetAttack] = fetKnob ("fet_attack", "FET Attack", core.attack, ParamText::fetAttack);
    t[cp::fetRelease] = fetKnob ("fet_release", "FET Release", core.release, ParamText::fetRelease);
    t[cp::fetRatio] = choice ("fet_ratio", "FET Ratio", texts (ratioTexts), core.ratio);
    t[cp::fetLink] = toggle ("fet_link", "FET Link", key.link);
    t[cp::fetMix] = linear ("fet_mix", "FET Dry/Wet", 0.0, 100.0, key.mix * 100.0, "%", ParamText::percent);
    t[cp::fetScf] = toggle ("fet_scf", "FET Sidechain Filter", false);
    t[cp::fetScfHz] = logarithmic ("fet_scf_hz", "FET Sidechain Freq", 20.0, 2000.0, 200.0, "Hz", ParamText::frequency);
    t[cp::fetPunch] = toggle ("fet_punch", "FET Punch", key.punch);
    t[cp::fetHf] = toggle ("fet_hf", "FET HF Make-Up", key.hf);
    t[cp::fetKeyHpSlope] = choice ("fet_key_hp_slope", "FET Key HP Slope", texts (slopeTexts), slopeIndex (key.hpSlope));
    t[cp::fetKeyLs] = toggle ("fet_key_ls", "FET Key Low Shelf", key.lsOn);
    t[cp::fetKeyLsHz] = logarithmic ("fet_key_ls_hz", "FET Key Low Shelf Freq", 20.0, 20000.0, key.lsHz, "Hz", ParamText::frequency);
    t[cp::fetKeyLsDb] = linear ("fet_key_ls_db", "FET Key Low Shelf Gain", -18.0, 18.0, key.lsDb, "dB", ParamText::signedGain);
    t[cp::fetKeyBl] = toggle ("fet_key_bl", "FET Key Bell", key.blOn);
    t[cp::fetKeyBlHz] = logarithmic ("fet_key_bl_hz", "FET Key Bell Freq", 20.0, 20000.0, key.blHz, "Hz", ParamText::frequency);
    t[cp::fetKeyBlDb] = linear ("fet_key_bl_db", "FET Key Bell Gain", -18.0, 18.0, key.blDb, "dB", ParamText::signedGain);
    t[cp::fetKeyBlQ] = logarithmic ("fet_key_bl_q", "FET Key Bell Q", 0.3, 10.0, key.blQ, "", ParamText::twoDecimals);
    t[cp::fetKeyHs] = toggle ("fet_key_hs", "FET Key High Shelf", key.hsOn);
    t[cp::fetKeyHsHz] = logarithmic ("fet_key_hs_hz", "FET Key High Shelf Freq", 20.0, 20000.0, key.hsHz, "Hz", ParamText::frequency);
    t[cp::fetKeyHsDb] = linear ("fet_key_hs_db", "FET Key High Shelf Gain", -18.0, 18.0, key.hsDb, "dB", ParamText::signedGain);
    t[cp::fetKeyLp] = toggle ("fet_key_lp", "FET Key Low-Pass", key.lpOn);
    t[cp::fetKeyLpHz] = logarithmic ("fet_key_lp_hz", "FET Key Low-Pass Freq", 20.0, 20000.0, key.lpHz, "Hz", ParamText::frequency);
    t[cp::fetKeyLpSlope] = choice ("fet_key_lp_slope", "FET Key Low-Pass Slope", texts (slopeTexts), slopeIndex (key.lpSlope));
    t[cp::inHigh] = toggle ("in_high", "High In", true, 2);
    t[cp::fetKeySrc] = choice ("fet_key_src", "FET Key Source", texts (keySourceTexts),
                               key.externalKey ? keySource::external : keySource::internal, 3);
    return t;
}();

inline constexpr std::array<ParamSpec, numEngineParams> engineParamSpecs = [] {
    using namespace paramtable;
    std::array<ParamSpec, numEngineParams> t {};
    t[ep::mode] = choice ("mode", "Mode", texts (modeTexts), 0);
    t[ep::fetPre] = toggle ("fet_pre", "FET First", false);
    t[ep::outDb] = linear ("out_db", "Output", -24.0, 24.0, 0.0, "dB", ParamText::signedGain);
    t[ep::bypass] = toggle ("bypass", "Bypass", false);
    t[ep::match] = toggle ("match", "Match", false);
    t[ep::delta] = toggle ("delta", "Delta", false);
    t[ep::listen] = choice ("listen", "Listen", texts (listenTexts), 0);
    t[ep::solo] = choice ("solo", "Solo", texts (soloTexts), 0);
    return t;
}();

// "bypass", "match", "delta", "listen" and "solo" are monitoring controls: outside the A/B slots,
// the edit history and the presets.
constexpr bool isMonitoringParam (int engineParam) noexcept
{
    return engineParam >= ep::bypass;
}

// The set prefixes of the per-channel IDs and display names.
inline constexpr std::array<const char*, 2> channelSetIdPrefixes { "l_", "r_" };
inline constexpr std::array<const char*, 2> channelSetNamePrefixes { "L/M ", "R/S " };

// The standby comparison record: both channel sets, then the engine-wide values.
inline constexpr int numCapturedParams = 2 * numChannelParams + numEngineParams;
// The leading values whose change restarts loudness learning: both sets, "mode", "fet_pre", "out_db".
inline constexpr int numMatchRelevantParams = 2 * numChannelParams + ep::outDb + 1;

// A raw choice value as an index of the parameter's list; a non-finite value reads as 0.
inline int32_t choiceIndex (float value, int lastIndex) noexcept
{
    if (! std::isfinite (value))
        return 0;
    const long rounded = std::lround (value);
    return (int32_t) (rounded < 0 ? 0 : (rounded > lastIndex ? lastIndex : rounded));
}

inline int32_t choiceIndex (float value, const ParamSpec& definition) noexcept
{
    return choiceIndex (value, definition.lastChoice());
}

} // namespace korvel
