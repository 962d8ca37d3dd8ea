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
    float peakInDb = 0.0f, peakOutDb = 0.0f;
    double processSeconds = 0.0, totalSeconds = 0.0; // in processBlock, and the whole file
};

struct RenderResult
{
    juce::String error; // empty when the file was written
    RenderReport report;
};

// Called after each block with the input frames read so far.
using ProgressCallback = std::function<void (int64_t framesRead)>;

// Renders one file through a processor of its own; any thread.
RenderResult renderFile (const FileJob& job, const RenderOptions& options, const ProgressCallback& progress);

} // namespace korvel::render
