/*
 * Turns the command line into a checked RenderOptions or a single error line, and supplies the
 * help text. argumentsAsText comes first and rejects bytes that are not UTF-8. parseArguments then
 * registers each option with CLI11 as a callback that writes into one RenderOptions, runs the
 * parser, sorts what it left over into files and unknown options, and last checks the combinations
 * that no single option can judge. Setting IDs and their values are kept as text here and are not
 * looked up.
 */
#include "render/RenderOptions.h"
#include "core/plugin/Utf8Validation.h"
#include "render/ParameterValues.h"
#include "render/RateRange.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstring>
#include <functional>

namespace korvel::render
{
namespace
{
juce::File fileArgument (const juce::String& path)
{
    // getChildFile resolves a relative path against the working directory and takes an absolute
    // one as it is, so both forms of argument work.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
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
  --key FILE             feeds the key input (same rate; mono or stereo) for the
                         channel sets whose FET Key Source is External; without it they key
                         from their own signal

Rendering:
  --no-compensate        the raw stream: delayed by the latency, cut at the input's length
  --tail SECONDS         longest tail after the input (default 10); it ends once the output
                         stays below -120 dBFS for 100 ms
  --rate HZ              process at another rate than the file's (no resampling); the
                         processor runs from {lowest} to {highest} Hz
  --block N              host block size (default 512)
  --quiet                no progress bar and no summary
  --timing               adds the seconds spent in the processor to the summary

Information:
  --list-params          every parameter: ID, name, default, unit, values
  --list-presets         the preset menu
  --version, --help

Exit status:
  0 every file rendered; 1 an error, each on a line naming its file; 130 or 143 stopped by
  Ctrl-C or SIGTERM, with no partial file left behind

Examples:
  korvel-render mix.wav mix-out.wav --preset "Master Air & Weight"
  korvel-render take.flac take-out.flac --set l_low_cut="80 Hz" --set l_lf_boost=4 --set out_db=-1
  korvel-render episodes/*.mp3 -o done --format flac --bits 16 --preset "Podcast Voice"
  korvel-render vocal.wav vocal-out.wav --set mode=Mid/Side --set l_in_fet=On --set l_fet_input=-30
  korvel-render bass.wav bass-out.wav --key kick.wav --set l_in_fet=On --set l_fet_key_src=External
)";
} // namespace

juce::String helpText()
{
    // The limits come from the same constants that the --rate check uses, so the help follows when
    // they change.
    return (juce::String (usage) + "\n" + helpBody)
        .replace ("{lowest}", juce::String (lowestRate, 0))
        .replace ("{highest}", juce::String (highestRate, 0));
}

std::optional<juce::StringArray> argumentsAsText (int argc, const char* const* argv, juce::String& error)
{
    juce::StringArray args;
    // Starts after the program's name, so the position in the error counts the user's own
    // arguments from 1.
    for (int i = 1; i < argc; ++i)
    {
        // Named by its position: the bytes cannot go into the error line either.
        if (! isValidUtf8 (argv[i], std::strlen (argv[i])))
        {
            error = "argument " + juce::String (i) + " is not valid UTF-8 text";
            return std::nullopt;
        }
        args.add (juce::String::fromUTF8 (argv[i]));
    }
    return args;
}

std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error)
{
    // The callbacks below keep references to this object and its fields, so it has to stay in
    // place until the parse has run.
    RenderOptions o;
    CLI::App app;
    app.set_help_flag(); // --help prints helpText(), not CLI11's own
    app.allow_extras();  // the files, sorted from unknown options below

    // Every option acts as it comes (trigger_on_parse): --set keeps its order, the last command
    // given wins and a refused value stops the parse where it stands.
    const auto flag = [&app] (const std::string& names, std::function<void()> act) {
        app.add_flag_callback (names, std::move (act))->trigger_on_parse();
    };
    // take stores the value, or returns false to refuse it for the reason given; the refusal
    // stops the parse with the whole error line.
    const auto option = [&app] (const std::string& names, const juce::String& reason, std::function<bool (const juce::String&)> take) {
        // Errors use the long name: "-o,--output-dir" is cut at the first "--" and gives
        // "--output-dir". An empty reason is for options whose take never refuses.
        app.add_option_function<std::string> (names, [name = juce::String (names.substr (names.find ("--"))), reason, take] (const std::string& text) {
               const auto value = juce::String::fromUTF8 (text.c_str());
               // The exception leaves app.parse at once, and its text becomes the error line in
               // the handler below.
               if (! take (value))
                   throw CLI::ValidationError ((name + " " + reason + ": " + value).toStdString());
           })
            ->trigger_on_parse();
    };
    const auto file = [&option] (const std::string& names, std::optional<juce::File>& f) {
        option (names, {}, [&f] (const juce::String& v) { f = fileArgument (v); return true; });
    };
    // Since the lowest accepted number is 1, 0 can stand for a refusal: "512" gives 512, while
    // "2.5", "0" and "abc" all give 0. The range is tested before the cast, so the cast only sees
    // values that fit an int.
    const auto whole = [&option] (const std::string& name, int& n, int high) {
        option (name, "must be a whole number from 1 to " + juce::String (high), [&n, high] (const juce::String& v) {
            const auto w = strictNumber (v, {}).value_or (0.0);
            n = w >= 1 && w <= high && w == std::floor (w) ? (int) w : 0;
            return n != 0;
        });
    };

    flag ("-h,--help", [&o] { o.command = Command::help; });
    flag ("--version", [&o] { o.command = Command::version; });
    flag ("--list-params", [&o] { o.command = Command::listParams; });
    flag ("--list-presets", [&o] { o.command = Command::listPresets; });
    flag ("--no-compensate", [&o] { o.compensate = false; });
    flag ("-q,--quiet", [&o] { o.quiet = true; });
    flag ("--timing", [&o] { o.timing = true; });
    // Splits at the first "=", so the value may contain further ones: "l_low_cut=80 Hz" gives the
    // ID "l_low_cut" and the text "80 Hz". Repeated settings are all kept, in the order typed.
    option ("--set", "expects ID=VALUE", [&o] (const juce::String& v) {
        if (v.contains ("="))
            o.settings.emplace_back (v.upToFirstOccurrenceOf ("=", false, false).trim(), v.fromFirstOccurrenceOf ("=", false, false));
        return v.contains ("=");
    });
    file ("--state", o.stateIn);
    file ("--save-state", o.stateOut);
    file ("--key", o.key);
    file ("-o,--output-dir", o.outputDir);
    option ("--preset", {}, [&o] (const juce::String& v) { o.preset = v; return true; });
    // The result is stored first and then tested, so an unknown name leaves the field empty and is
    // refused. --bits works the same way.
    option ("--format", "must be one of " + containerNames(), [&o] (const juce::String& v) { return (o.format = containerNamed (v)).has_value(); });
    option ("--bits", "must be one of " + bitsNames(), [&o] (const juce::String& v) { return (o.bits = bitsNamed (v)).has_value(); });
    // Both limits are accepted. No unit is passed to strictNumber, so "48000" is read but "48000
    // Hz" is refused.
    option ("--rate", "must be a sample rate between " + juce::String ((int) lowestRate) + " and " + juce::String ((int) highestRate) + " Hz", [&o] (const juce::String& v) {
        o.rate = strictNumber (v, {});
        return o.rate && *o.rate >= lowestRate && *o.rate <= highestRate;
    });
    whole ("--block", o.blockSize, 65536);
    option ("--tail", "must be a number of seconds from 0 to 3600", [&o] (const juce::String& v) {
        // "5", "5s" and "5 s" all read as 5. Text that is not a number becomes -1, which the range
        // test below then refuses.
        o.tailSeconds = strictNumber (v, "s").value_or (-1.0);
        // Recorded separately because a typed "--tail 10" equals the default, and the later check
        // against --no-compensate has to tell the two apart.
        o.tailGiven = true;
        return o.tailSeconds >= 0.0 && o.tailSeconds <= 3600.0;
    });
    whole ("--jobs", o.jobs, 256);

    std::vector<std::string> argv; // CLI11 takes them last first
    // Walks backwards to build the reversed order: the arguments "a b" are pushed as "b", "a".
    for (int i = args.size(); --i >= 0;)
        argv.push_back (args[i].toStdString());
    juce::String stopped;
    try
    {
        // ArgumentMismatch derives from ParseError, so its handler has to stand first or the
        // general one would take it.
        app.parse (argv);
    }
    catch (const CLI::ArgumentMismatch&) // only an option at the very end goes without its value
    {
        stopped = args[args.size() - 1] + " needs a value";
    }
    catch (const CLI::ParseError& e) // a refused value, or a form only CLI11 knows (--quiet=maybe)
    {
        stopped = juce::String::fromUTF8 (e.what());
    }

    // What CLI11 left, in order up to where it stopped: the files, the "--" that ends the options
    // and unknown options, which come before whatever stopped it.
    juce::StringArray positional;
    // After "--" everything is a file, so "-- -take.wav" names the file "-take.wav". A lone "-"
    // counts as a file name even before it.
    bool optionsEnded = false;
    for (const auto& left : app.remaining())
    {
        const auto a = juce::String::fromUTF8 (left.c_str());
        if (optionsEnded || ! a.startsWith ("-") || a == "-")
            positional.add (a);
        else if (a == "--")
            optionsEnded = true;
        else
        {
            error = "unknown option " + a + " (--help shows the options)";
            return std::nullopt;
        }
    }
    if (stopped.isNotEmpty())
    {
        error = stopped;
        return std::nullopt;
    }

    // The information commands return from this branch, ahead of the checks below that demand
    // inputs and an output.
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
    // With a folder given, each positional argument is an input: "-o done a.wav b.wav" renders
    // both files, where without -o the second would be the output.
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
        // Three or more files get the hint about -o, none or a single one the usage line.
        error = positional.size() > 2 ? juce::String ("several inputs need an output folder: -o DIR") : juce::String (usage);
        return std::nullopt;
    }
    // Can only be checked here, once the inputs are collected, because options and files may come
    // in either order on the command line.
    if (o.stateOut && o.inputs.size() > 1)
    {
        error = "--save-state takes a single input";
        return std::nullopt;
    }
    return o;
}

} // namespace korvel::render
