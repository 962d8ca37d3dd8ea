// korvel-render: runs audio files through the plug-in's processor.
#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/Version.h"
#include "presets/PresetFolder.h"
#include "render/BatchPlan.h"
#include "render/BatchRun.h"
#include "render/Interruption.h"
#include "render/ParameterListing.h"
#include "render/ProcessorSetup.h"
#include "render/RenderOptions.h"
#include "render/RenderPresets.h"

#include <cstdio>

using namespace korvel;

namespace
{
// Returns the exit status 1, so that a caller can report and leave in one statement.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "korvel-render: %s\n", message.toRawUTF8());
    return 1;
}

int printed (const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stdout);
    return 0;
}

int renderFiles (const render::RenderOptions& options)
{
    render::interruption::install();
    // Settings that cannot apply stop the run before any file, with one line rather than one per file.
    {
        // Lives only in this block, so the trial processor is gone before the batch starts
        // building its own.
        KorvelProcessor probe;
        if (const auto error = render::applySettings (probe, options); error.isNotEmpty())
            return fail (error);
    }
    juce::String error;
    const auto jobs = render::planJobs (options, error);
    if (! jobs)
        return fail (error);

    // Entries follow the order of the jobs; a file that does not state its length gets 0.
    std::vector<render::ProgressBar::File> files;
    for (const auto& job : *jobs)
        files.push_back ({ job.input.getFileName(), job.frames.value_or (0) });
    int failures = 0;
    {
        render::Console console (! options.quiet, std::move (files));
        failures = render::renderBatch (*jobs, options, console);
    } // the progress bar is gone before the last line
    // An interruption outranks the failure count, since stopped files are not counted and the
    // batch could otherwise look successful. SIGINT, number 2, gives 130.
    if (render::interruption::requested())
    {
        render::interruption::report();
        return render::interruption::exitStatus();
    }
    // The count is reduced to 1 because an exit status keeps only its low 8 bits: 256 failures
    // returned as they are would read as success.
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it outlives the processors created further down, which need JUCE
    // initialised until they are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    const auto args = render::argumentsAsText (argc, argv, error);
    if (! args)
        return fail (error);
    const auto options = render::parseArguments (*args, error);
    if (! options)
        return fail (error);
    // Commands that only print return here, before signal handlers are installed or jobs planned.
    switch (options->command)
    {
        case render::Command::help: return printed (render::helpText());
        case render::Command::version: return printed (juce::String ("korvel-render ") + productVersion + "\n");
        case render::Command::listParams: return printed (render::parameterListing());
        case render::Command::listPresets: return printed (render::presetMenuListing (presetFolder()));
        case render::Command::render: break;
    }
    return renderFiles (*options);
}
