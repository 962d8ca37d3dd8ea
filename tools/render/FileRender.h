#pragma once

#include "render/OutputFormat.h"
#include "render/RenderOptions.h"

#include <cstdint>
#include <functional>

namespace korvel::render
{

// One input and where it goes; `error` is set when it was refused before rendering.
struct FileJob
{
    juce::File input, output;
    OutputFormat format;
    std::optional<int64_t> frames; // the input's length, where its file states it
    juce::String error;
};

struct RenderReport
{
    int latency = 0;
    int64_t inputFrames = 0, outputFrames = 0;
    double sampleRate = 0.0;
    float peakInDb = 0.0f, peakOutDb = 0.0f;         // the input's as the processor hears it
    int64_t silencedSamples = 0;                     // input samples its guard takes for silence
    double processSeconds = 0.0, totalSeconds = 0.0; // in processBlock, and the whole file
};

struct RenderResult
{
    juce::String error;       // empty when the file was written
    bool interrupted = false; // stopped by a signal; nothing was written
    RenderReport report;
};

// Why an input of this many channels at this rate cannot be rendered with these options, or nothing.
juce::String inputRefusal (int channels, double fileRate, const RenderOptions& options);

// Called after each block with the input frames read so far.
using ProgressCallback = std::function<void (int64_t framesRead)>;

// Renders one file through a processor of its own; any thread. Stops between blocks once an
// interruption is requested.
RenderResult renderFile (const FileJob& job, const RenderOptions& options, const ProgressCallback& progress);

} // namespace korvel::render
