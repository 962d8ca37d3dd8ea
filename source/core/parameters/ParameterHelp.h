/*
 * Holds the help texts as two compile-time tables, one indexed by cp:: and one by ep::, so a
 * lookup is a plain array access with the parameter's own index. Both channel sets share the cp::
 * entries, which is why their texts name no side. The tables start out with null pointers and are
 * filled by index; complete() then looks for entries still null, and the static_assert stops the
 * build if it finds one.
 */
#pragma once

// One line of help per parameter, in the panel's terms: the section its control sits in and what
// it does. The editor shows it when a control is hovered and gives it to screen readers.

#include "core/parameters/ParameterTable.h"

#include <array>

namespace korvel
{

// Both pointers refer to string literals, which live as long as the program, so entries can be
// copied freely and nothing has to be released. Null means the entry was never filled.
struct ParamHelp
{
    const char* section; // the panel section, "" for the bar
    const char* description;
};

// The lambda runs at compile time. Assigning by index ties each text to its enumerator, so the
// order of these lines doesn't matter and a reordered enum keeps its texts. If an index is
// assigned twice, the later line wins without an error; the check below notices only when another
// entry is left empty as a result.
inline constexpr std::array<ParamHelp, numChannelParams> channelParamHelp = [] {
    std::array<ParamHelp, numChannelParams> t {};
    t[cp::inFilter] = { "Filters", "Switches the low and high cut filters into the signal" };
    t[cp::inShelf] = { "Low", "Switches the low shelf into the signal" };
    t[cp::inMid] = { "Mid", "Switches the mid-range equaliser into the signal" };
    t[cp::inFet] = { "FET", "Switches the compressor into the signal" };
    t[cp::lowCut] = { "Filters", "Low cut: removes what lies below this frequency" };
    t[cp::highCut] = { "Filters", "High cut: removes what lies above this frequency" };
    // Separate from inFilter: that one sets the channel's filterOn, this one the eqIn flag inside
    // the cut settings.
    t[cp::filterEq] = { "Filters", "Takes the cut filters out while the section stays in" };
    t[cp::lfFreq] = { "Low", "Frequency of the low shelf's boost and atten" };
    t[cp::lfBoost] = { "Low", "Lifts the lows below the low frequency" };
    t[cp::lfAtten] = { "Low", "Lowers the lows; with the boost it shapes a dip above them" };
    t[cp::hfFreq] = { "High", "Frequency of the high boost" };
    t[cp::hfBoost] = { "High", "Lifts a band of highs at the high frequency" };
    t[cp::hfBw] = { "High", "Width of the high boost: sharp to broad" };
    t[cp::hfAttenFreq] = { "High", "Frequency of the high atten shelf" };
    t[cp::hfAtten] = { "High", "Lowers the highs above the atten frequency" };
    // Listed under Low, yet it covers the High section too, since both feed one shelf record with
    // a single eqIn flag.
    t[cp::shelfEq] = { "Low", "Takes the shelves out while their switches stay in" };
    t[cp::lmFreq] = { "Mid", "Frequency of the low peak" };
    t[cp::lmPeak] = { "Mid", "Lifts a band around the low peak frequency" };
    t[cp::dipFreq] = { "Mid", "Frequency of the dip" };
    t[cp::dip] = { "Mid", "Cuts a band around the dip frequency" };
    t[cp::hmFreq] = { "Mid", "Frequency of the high peak" };
    t[cp::hmPeak] = { "Mid", "Lifts a band around the high peak frequency" };
    t[cp::midEq] = { "Mid", "Takes the mid-range equaliser out while its section stays in" };
    t[cp::fetInput] = { "FET", "Drives the compressor: more input, more gain reduction" };
    t[cp::fetOutput] = { "FET", "The compressor's make-up gain" };
    t[cp::fetAttack] = { "FET", "How fast the compressor reacts: turn right for faster" };
    t[cp::fetRelease] = { "FET", "How fast the compressor lets go: turn right for faster" };
    // ALL is the last of the five ratio choices, index 4, and not a ratio of its own.
    t[cp::fetRatio] = { "FET", "Compression ratio; ALL presses every ratio button at once" };
    t[cp::fetLink] = { "FET", "Links the two channels' gain reduction in Stereo" };
    t[cp::fetMix] = { "FET", "Blends the dry signal with the compressed one" };
    // When this is off, the settings carry 0 Hz in place of the frequency chosen with fetScfHz.
    t[cp::fetScf] = { "FET", "Switches the sidechain high-pass filter on" };
    t[cp::fetScfHz] = { "FET", "The sidechain high-pass filter's frequency" };
    t[cp::fetPunch] = { "FET", "Makes the detector less sensitive to lows, so bass hits keep their punch" };
    t[cp::fetHf] = { "FET", "Restores the highs the compressor takes in deep reduction" };
    t[cp::fetKeyHpSlope] = { "FET", "Slope of the key's high-pass filter" };
    t[cp::fetKeyLs] = { "FET", "Switches the key's low shelf on" };
    t[cp::fetKeyLsHz] = { "FET", "Frequency of the key's low shelf" };
    t[cp::fetKeyLsDb] = { "FET", "Gain of the key's low shelf" };
    t[cp::fetKeyBl] = { "FET", "Switches the key's bell on" };
    t[cp::fetKeyBlHz] = { "FET", "Frequency of the key's bell" };
    t[cp::fetKeyBlDb] = { "FET", "Gain of the key's bell" };
    t[cp::fetKeyBlQ] = { "FET", "Width of the key's bell" };
    t[cp::fetKeyHs] = { "FET", "Switches the key's high shelf on" };
    t[cp::fetKeyHsHz] = { "FET", "Frequency of the key's high shelf" };
    t[cp::fetKeyHsDb] = { "FET", "Gain of the key's high shelf" };
    t[cp::fetKeyLp] = { "FET", "Switches the key's low-pass filter on" };
    t[cp::fetKeyLpHz] = { "FET", "Frequency of the key's low-pass filter" };
    t[cp::fetKeyLpSlope] = { "FET", "Slope of the key's low-pass filter" };
    // Stands apart from the other High entries because it follows the enum, where inHigh comes
    // near the end. Switched off, it zeroes the high boost and atten amounts but leaves the low
    // ones alone.
    t[cp::inHigh] = { "High", "Switches the high boost and atten into the signal" };
    // The text describes the External choice; with Internal, the externalKey setting is false.
    t[cp::fetKeySrc] = { "FET", "Keys the compressor from the plug-in's Key input, routed from another track" };
    return t;
}();

// Built in the same way as the channel table, but indexed by ep::. The two enums both start at 0,
// so an index from one used on the other table would compile and show the wrong text.
inline constexpr std::array<ParamHelp, numEngineParams> engineParamHelp = [] {
    std::array<ParamHelp, numEngineParams> t {};
    t[ep::mode] = { "", "One setting for both channels, left and right apart, or mid and side apart" };
    t[ep::fetPre] = { "", "Puts the compressor before the equaliser" };
    t[ep::outDb] = { "", "Output level after everything" };
    t[ep::bypass] = { "", "Bypasses the whole channel, loudness-matched when MATCH is on" };
    t[ep::match] = { "", "Matches the bypassed level to the processed one" };
    // Soloing the filters turns this on in the engine settings whatever the control says.
    t[ep::delta] = { "", "Listens to what the channel changes: processed minus dry" };
    t[ep::listen] = { "", "Listens to the mid or the side signal alone" };
    t[ep::solo] = { "", "Listens to one section alone" };
    return t;
}();

namespace parameterhelp
{
// Has to be constexpr and placed after both tables so that the assertion can evaluate it. It tests
// only for null, so an empty text passes. Say a parameter is added before cp::count: the channel
// table grows from 50 to 51 entries, the new one holds null until a line above fills it, and the
// function returns false.
constexpr bool complete() noexcept
{
    for (const auto& h : channelParamHelp)
        if (h.description == nullptr || h.section == nullptr)
            return false;
    for (const auto& h : engineParamHelp)
        if (h.description == nullptr || h.section == nullptr)
            return false;
    return true;
}
// Evaluated wherever the header is included, at no cost at run time. Code that reads the tables
// can therefore use both pointers without a null check, as long as its index is in range.
static_assert (complete(), "every parameter has a help line");
} // namespace parameterhelp

} // namespace korvel
