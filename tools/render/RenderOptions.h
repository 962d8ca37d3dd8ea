#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>
#include <vector>

namespace korvel::render
{

struct RenderOptions
{
    juce::File input, output;
    std::vector<std::pair<juce::String, juce::String>> settings; // ID, value text
    std::optional<juce::File> stateIn, stateOut;                 // --state, --save-state
    std::optional<juce::String> preset;                          // factory name or user file, applied after the state
    bool listPresets = false;
    std::optional<double> rate;
    int blockSize = 512;
};

inline constexpr const char* usage =
    "usage: korvel-render IN.wav OUT.wav [--state FILE] [--preset NAME_OR_FILE] [--set ID=VALUE]... "
    "[--save-state FILE] [--rate HZ] [--block N] | korvel-render --list-presets";

// Parses the command line; on failure returns nothing and sets a one-line error.
std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error);

// Converts a value given in the parameter's own units into its normalised value.
std::optional<float> normalisedValueFor (juce::RangedAudioParameter& parameter, const juce::String& text,
                                         juce::String& error);

} // namespace korvel::render
