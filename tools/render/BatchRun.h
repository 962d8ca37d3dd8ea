#pragma once

#include "render/Console.h"
#include "render/FileRender.h"

#include <vector>

namespace korvel::render
{

// Renders the jobs on up to options.jobs threads (one per core by default), each file through a
// processor of its own. A failed file is reported on one line naming it and the others go on.
// Returns the number of files that failed, refused ones included; files an interruption stopped
// are not reported and not counted.
int renderBatch (const std::vector<FileJob>& jobs, const RenderOptions& options, Console& console);

} // namespace korvel::render
