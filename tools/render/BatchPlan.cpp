/*
 * Turns the options into one job per input, in input order. A bad output location or state path
 * ends the whole plan, while trouble with one input is stored in that job and the others carry on.
 * planOne opens the input and settles format and output path; planJobs then compares that path
 * with the inputs and the outputs accepted so far. Planning touches the disk: it can create the
 * output folder, and it makes and deletes a probe file.
 */
#include "render/BatchPlan.h"
#include "render/SoundFileReader.h"

#include <filesystem>

namespace korvel::render
{
namespace
{
bool sameFile (const juce::File& a, const juce::File& b)
{
    // Two existing files are compared by identity, which sees through links. An output not yet
    // made has none, so the fallback compares cleaned-up paths: out/../a.wav equals a.wav. With ec
    // passed in, these calls report errors there instead of throwing.
    std::error_code ec;
    const std::filesystem::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    if (std::filesystem::exists (pa, ec) && std::filesystem::exists (pb, ec) && std::filesystem::equivalent (pa, pb, ec))
        return true;
    return std::filesystem::weakly_canonical (pa, ec) == std::filesystem::weakly_canonical (pb, ec);
}

bool isAnyOf (const juce::File& file, const std::vector<juce::File>& files)
{
    return std::any_of (files.begin(), files.end(), [&] (const juce::File& f) { return sameFile (file, f); });
}

// Why no file can be made in `folder`, or nothing. Tried rather than asked: permissions do not stop
// root, while a read-only mount or a system folder stops everyone.
juce::String unwritable (const juce::File& folder)
{
    if (! folder.isDirectory())
        return folder.exists() ? folder.getFullPathName() + " is not a folder" : folder.getFullPathName() + " does not exist";
    // The name is one not in use, so neither create nor deleteFile touches a file that was there
    // before.
    const auto probe = folder.getNonexistentChildFile (".korvel-render-probe", ".tmp", false);
    const auto made = probe.create();
    probe.deleteFile();
    return made.wasOk() ? juce::String() : made.getErrorMessage();
}

// Needs either o.output or o.outputDir to be set, since the folder is dereferenced when there is
// no output file. An empty error in the returned job means it can be rendered.
FileJob planOne (const juce::File& input, const RenderOptions& o)
{
    FileJob job;
    job.input = input;
    if (! input.existsAsFile())
    {
        job.error = input.isDirectory() ? "input is a folder, not an audio file" : "input not found";
        return job;
    }
    auto reader = SoundFileReader::open (input, job.error);
    if (! reader)
        return job;
    if (job.error = inputRefusal (reader->channels(), reader->sampleRate(), o); job.error.isNotEmpty())
        return job;
    job.frames = reader->frames();
    // In the single-file form the output's name says the format, unless --format does.
    auto container = o.format;
    if (o.output && ! container && o.output->getFileExtension().isNotEmpty())
    {
        container = containerForFileName (o.output->getFileName());
        if (! container)
        {
            job.error = "cannot write " + o.output->getFileExtension() + " files; give the output an extension of "
                + containerNames() + " or use --format";
            return job;
        }
    }
    // Container is still empty for an output folder without --format, or an output name without an
    // extension; the input's own format is passed along for that case.
    const auto format = chooseOutputFormat (reader->format(), container, o.bits, job.error);
    if (! format)
        return job;
    job.format = *format;
    // Folder outputs keep only the input's base name, so a/take.wav and b/take.wav lead to one
    // path; planJobs refuses the second.
    job.output = o.output ? *o.output
                          : o.outputDir->getChildFile (input.getFileNameWithoutExtension() + extensionOf (format->container));
    return job;
}
} // namespace

std::optional<std::vector<FileJob>> planJobs (const RenderOptions& o, juce::String& error)
{
    if (o.outputDir)
    {
        if (o.outputDir->existsAsFile())
        {
            error = "-o names a file, not a folder: " + o.outputDir->getFullPathName();
            return std::nullopt;
        }
        if (! o.outputDir->createDirectory())
        {
            error = "cannot create the output folder " + o.outputDir->getFullPathName();
            return std::nullopt;
        }
        if (const auto why = unwritable (*o.outputDir); why.isNotEmpty())
        {
            error = "cannot write in the output folder " + o.outputDir->getFullPathName() + " (" + why + ")";
            return std::nullopt;
        }
    }
    else if (const auto why = unwritable (o.output->getParentDirectory()); why.isNotEmpty())
    {
        error = "cannot write output " + o.output->getFullPathName() + " (" + why + ")";
        return std::nullopt;
    }

    std::vector<FileJob> jobs;
    std::vector<juce::File> earlierInputs, outputs;
    for (const auto& input : o.inputs)
    {
        auto job = isAnyOf (input, earlierInputs) ? FileJob { input, {}, {}, {}, "input given twice; taken once, at its first mention" }
                                                  : planOne (input, o);
        earlierInputs.push_back (input);
        // Compared with the whole input list, not just the earlier ones, as a later job may still
        // have to read that file.
        if (job.error.isEmpty() && isAnyOf (job.output, o.inputs))
            job.error = "output " + job.output.getFullPathName() + " is an input file; refusing to overwrite it";
        if (job.error.isEmpty() && isAnyOf (job.output, outputs))
            job.error = "output " + job.output.getFullPathName() + " is written for an earlier input already";
        // A refused job does not claim its path, so a later input may still use it.
        if (job.error.isEmpty())
            outputs.push_back (job.output);
        jobs.push_back (std::move (job));
    }

    // Waits until after the loop, when outputs is complete.
    if (o.stateOut && (isAnyOf (*o.stateOut, o.inputs) || isAnyOf (*o.stateOut, outputs)))
    {
        error = "--save-state path is the input or output audio; refusing to overwrite it";
        return std::nullopt;
    }
    return jobs;
}

} // namespace korvel::render
