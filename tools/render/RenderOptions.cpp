#include "render/RenderOptions.h"
#include "render/ParameterValues.h"

#include <cmath>

namespace korvel::render
{
namespace
{
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::optional<int> wholeNumber (const juce::String& text, int low, int high)
{
    const auto n = strictNumber (text, {});
    if (! n || *n != std::floor (*n) || *n < low || *n > high)
        return std::nullopt;
    return (int) *n;
}

// The options that stand alone; each prints something and exits.
std::optional<Command> commandOption (const juce::String& a)
{
    if (a == "--help" || a == "-h")
        return Command::help;
    if (a == "--version")
        return Command::version;
    if (a == "--list-params")
        return Command::listParams;
    if (a == "--list-presets")
        return Command::listPresets;
    return std::nullopt;
}

bool refuse (juce::String& why, const juce::String& reason)
{
    why = reason;
    return false;
}

// An option that takes a value: its names and how it reads the value into the options, false
// with the reason when it refuses the value.
struct ValueOption
{
    const char* name;
    const char* shortName;
    bool (*take) (const juce::String& value, RenderOptions& o, juce::String& why);
};

const ValueOption valueOptions[] {
    { "--set", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String& why) {
         if (! v.contains ("="))
             return refuse (why, "expects ID=VALUE");
         o.settings.emplace_back (v.upToFirstOccurrenceOf ("=", false, false).trim(), v.fromFirstOccurrenceOf ("=", false, false));
         return true;
     } },
    { "--state", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String&) {
         o.stateIn = fileArgument (v);
         return true;
     } },
    { "--save-state", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String&) {
         o.stateOut = fileArgument (v);
         return true;
     } },
    { "--preset", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String&) {
         o.preset = v;
         return true;
     } },
    { "--output-dir", "-o", [] (const juce::String& v, RenderOptions& o, juce::String&) {
         o.outputDir = fileArgument (v);
         return true;
     } },
    { "--format", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String& why) {
         o.format = containerNamed (v);
         return o.format.has_value() || refuse (why, "must be one of " + containerNames());
     } },
    { "--bits", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String& why) {
         o.bits = bitsNamed (v);
         return o.bits.has_value() || refuse (why, "must be one of " + bitsNames());
     } },
    { "--rate", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String& why) {
         const auto n = strictNumber (v, {});
         if (! n || ! (*n >= 8000.0 && *n <= 768000.0))
             return refuse (why, "must be a sample rate between 8000 and 768000 Hz");
         o.rate = *n;
         return true;
     } },
    { "--block", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String& why) {
         const auto n = wholeNumber (v, 1, 65536);
         o.blockSize = n.value_or (o.blockSize);
         return n.has_value() || refuse (why, "must be a whole number from 1 to 65536");
     } },
    { "--tail", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String& why) {
         const auto n = strictNumber (v, "s");
         if (! n || ! (*n >= 0.0 && *n <= 3600.0))
             return refuse (why, "must be a number of seconds from 0 to 3600");
         o.tailSeconds = *n;
         o.tailGiven = true;
         return true;
     } },
    { "--jobs", nullptr, [] (const juce::String& v, RenderOptions& o, juce::String& why) {
         const auto n = wholeNumber (v, 1, 256);
         o.jobs = n.value_or (o.jobs);
         return n.has_value() || refuse (why, "must be a whole number from 1 to 256");
     } },
};

const ValueOption* valueOptionNamed (const juce::String& a)
{
    for (const auto& option : valueOptions)
        if (a == option.name || (option.shortName != nullptr && a == option.shortName))
            return &option;
    return nullptr;
}

constexpr const char* helpBody = R"(
Runs mono or stereo audio files through the KORVEL processor and writes the result.
Reads WAV, AIFF, FLAC, Ogg Vorbis and whatever else libsndfile reads (MP3 too); writes WAV,
AIFF, FLAC or Ogg Vorbis. The input file is never overwritten.

Files:
  IN OUT                 one file; OUT's extension picks the format unless --format does
  -o, --output-dir DIR   any number of inputs, each written to DIR under its own name
  --format wav|aiff|flac|ogg   output container (default: the input's, else WAV)
  --bits 16|24|32f       output samples (default: the input's; 16 bits are TPDF-dithered)
  --jobs N               files rendered at once (default: one per core)

Settings, applied in this order:
  --state FILE           a saved plug-in state
  --preset NAME_OR_FILE  a factory preset by name, or a user preset file
  --set ID=VALUE         one parameter in its own units, as --list-params shows them
  --save-state FILE      writes the state after rendering (one input only)

Rendering:
  --no-compensate        the raw stream: delayed by the latency, cut at the input's length
  --tail SECONDS         longest tail after the input (default 10); it ends once the output
                         stays below -120 dBFS for 100 ms
  --rate HZ              process at another rate than the file's (no resampling)
  --block N              host block size (default 512)
  --quiet                no progress bar and no summary
  --timing               adds the seconds spent in the processor to the summary

Information:
  --list-params          every parameter: ID, name, default, unit, values
  --list-presets         the preset menu
  --version, --help

Examples:
  korvel-render mix.wav mix-out.wav --preset "Master Air & Weight"
  korvel-render take.flac take-out.flac --set l_low_cut="80 Hz" --set l_lf_boost=4 --set out_db=-1
  korvel-render episodes/*.mp3 -o done --format flac --bits 16 --preset "Podcast Voice"
  korvel-render vocal.wav vocal-out.wav --set mode=Mid/Side --set l_in_fet=On --set l_fet_input=-30
)";
} // namespace

juce::String helpText()
{
    return juce::String (usage) + "\n" + helpBody;
}

std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    juce::StringArray positional;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (optionsEnded || ! a.startsWith ("-") || a == "-")
            positional.add (a);
        else if (a == "--")
            optionsEnded = true;
        else if (const auto command = commandOption (a))
            o.command = *command;
        else if (a == "--no-compensate")
            o.compensate = false;
        else if (a == "--quiet" || a == "-q")
            o.quiet = true;
        else if (a == "--timing")
            o.timing = true;
        else if (const auto* option = valueOptionNamed (a))
        {
            if (i + 1 >= args.size())
            {
                error = a + " needs a value";
                return std::nullopt;
            }
            const auto& value = args[++i];
            juce::String why;
            if (! option->take (value, o, why))
            {
                error = a + " " + why + ": " + value;
                return std::nullopt;
            }
        }
        else
        {
            error = "unknown option " + a + " (--help shows the options)";
            return std::nullopt;
        }
    }

    if (o.command != Command::render)
    {
        if (! positional.isEmpty())
        {
            error = "this option takes no files: " + positional.joinIntoString (" ");
            return std::nullopt;
        }
        return o;
    }
    if (o.tailGiven && ! o.compensate)
    {
        error = "--tail needs the compensated output; it has no effect with --no-compensate";
        return std::nullopt;
    }
    if (o.outputDir)
    {
        for (const auto& path : positional)
            o.inputs.push_back (fileArgument (path));
        if (o.inputs.empty())
        {
            error = "no input files given for -o " + o.outputDir->getFullPathName();
            return std::nullopt;
        }
    }
    else if (positional.size() == 2)
    {
        o.inputs.push_back (fileArgument (positional[0]));
        o.output = fileArgument (positional[1]);
    }
    else
    {
        error = positional.size() > 2 ? juce::String ("several inputs need an output folder: -o DIR") : juce::String (usage);
        return std::nullopt;
    }
    if (o.stateOut && o.inputs.size() > 1)
    {
        error = "--save-state takes a single input";
        return std::nullopt;
    }
    return o;
}

} // namespace korvel::render
