// The renderer's settings inputs: a command line with --state, --preset and --set, and the state
// and preset files it names, parsed and applied as korvel-render does before it renders. Settings
// that are refused change nothing; settings that take leave a consistent state that saves and
// loads again.
//
// An input is three parts split by lines holding "%%": the arguments after "IN OUT", one a line,
// converted to text as the program's entry point should (argumentsAsText), then the bytes of a
// state file and of a preset file. "@STATE" and "@PRESET" in an argument
// stand for those files' paths.
#include "ProcessorChecks.h"
#include "render/ProcessorSetup.h"
#include "render/RenderOptions.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
struct Host
{
    juce::ScopedJuceInitialiser_GUI juce; // the fuzzing thread becomes the message thread
    korvel::KorvelProcessor processor, reloaded;
    // A folder of this process's own, so that fuzzers running side by side never share a file.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("korvel-render-fuzz", {}, false);
    juce::File stateFile = folder.getChildFile ("fuzzed.state"), presetFile = folder.getChildFile ("Fuzzed Preset.xml");

    Host()
    {
        processor.prepareToPlay (48000.0, 512);
        reloaded.prepareToPlay (48000.0, 512);
        folder.createDirectory();
    }
};

Host* host = nullptr;

// The input's parts, up to three; missing ones are empty.
std::array<std::string_view, 3> splitParts (std::string_view input)
{
    constexpr std::string_view separator = "\n%%\n";
    std::array<std::string_view, 3> parts;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto end = i + 1 < parts.size() ? input.find (separator) : std::string_view::npos;
        parts[i] = input.substr (0, end);
        if (end == std::string_view::npos)
            break;
        input.remove_prefix (end + separator.size());
    }
    return parts;
}

// The lines as the program's arguments after "IN OUT", bytes as they come.
std::vector<std::string> argumentBytes (std::string_view lines)
{
    std::vector<std::string> args { "korvel-render", "in.wav", "out.wav" };
    const std::pair<const char*, std::string> files[] { { "@STATE", host->stateFile.getFullPathName().toStdString() },
                                                        { "@PRESET", host->presetFile.getFullPathName().toStdString() } };
    while (! lines.empty())
    {
        const auto end = lines.find ('\n');
        auto& line = args.emplace_back (lines.substr (0, end));
        line.resize (std::strlen (line.c_str())); // as a C string, up to a zero byte
        for (const auto& [mark, path] : files)
            for (auto at = line.find (mark); at != std::string::npos; at = line.find (mark, at + path.size()))
                line.replace (at, std::strlen (mark), path);
        lines.remove_prefix (end == std::string_view::npos ? lines.size() : end + 1);
    }
    return args;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = new Host(); // kept to the end: teardown order at exit is not under test
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace korvel::fuzz;
    const auto parts = splitParts ({ reinterpret_cast<const char*> (data), size });
    check (host->stateFile.replaceWithData (parts[1].data(), parts[1].size()), "cannot write the state file");
    check (host->presetFile.replaceWithData (parts[2].data(), parts[2].size()), "cannot write the preset file");

    const auto bytes = argumentBytes (parts[0]);
    std::vector<const char*> argv;
    for (const auto& a : bytes)
        argv.push_back (a.c_str());
    juce::String error;
    const auto args = korvel::render::argumentsAsText ((int) argv.size(), argv.data(), error);
    if (! args)
        return 0;
    const auto options = korvel::render::parseArguments (*args, error);
    if (! options)
        return 0;
    auto& p = host->processor;
    const ProcessorSnapshot before (p);
    if (korvel::render::applySettings (p, *options).isNotEmpty())
    {
        check (ProcessorSnapshot (p) == before, "refused settings changed the processor");
        return 0;
    }
    checkConsistent (p);
    checkSavedStateLoads (p, host->reloaded);
    return 0;
}
