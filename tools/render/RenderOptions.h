#pragma once

#include "render/OutputFormat.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace korvel::render
{

enum class Command
{
    render,
    help,
    version,
    listParams,
    listPresets
};

struct RenderOptions
{
    Command command = Command::render;
    std::vector<juce::File> inputs;
    std::optional<juce::File> output;    // the single-file form IN OUT
    std::optional<juce::File> outputDir; // -o DIR, for any number of inputs
    std::optional<Container> format;
    std::optional<SampleBits> bits;
    std::vector<std::pair<juce::String, juce::String>> settings; // ID, value text
    std::optional<juce::File> stateIn, stateOut;                 // --state, --save-state
    std::optional<juce::String> preset;                          // factory name or user file, applied after the state
    std::optional<juce::File> key;                               // --key: the key input's signal
    std::optional<double> rate;
    int blockSize = 512;
    bool compensate = true;
    double tailSeconds = 10.0;
    bool tailGiven = false;
    int jobs = 0; // 0: one per core
    bool quiet = false;
    bool timing = false;
};

inline constexpr const char* usage =
    "usage: korvel-render IN OUT [options] | korvel-render IN... -o DIR [options] | korvel-render --help "
    "| --list-params | --list-presets | --version";

// The full usage with examples, for --help.
juce::String helpText();

// The program's arguments after its name as text; nothing, with an error line, when one is not
// UTF-8, whose bytes the framework's strings read past the end of.
std::optional<juce::StringArray> argumentsAsText (int argc, const char* const* argv, juce::String& error);

// Parses the command line; on failure returns nothing and sets a one-line error.
std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error);

} // namespace korvel::render
