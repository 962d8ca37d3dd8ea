#pragma once

#include "render/FileRender.h"

#include <vector>

namespace korvel::render
{

// Resolves each input's output file and format, and refuses (in the job's error) an input that is
// missing, unreadable, given twice or not renderable (see inputRefusal), and an output that is an
// input or another job's output. Returns nothing and sets an error for a problem of the whole run,
// such as an output folder that cannot be made or written in.
std::optional<std::vector<FileJob>> planJobs (const RenderOptions& options, juce::String& error);

} // namespace korvel::render
