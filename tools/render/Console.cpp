/*
 * Sends each line through the progress bar when there is one, and otherwise straight to the stream
 * under a mutex; per-file progress goes to the bar or is dropped.
 */
#include "render/Console.h"

#include <unistd.h>

namespace korvel::render
{

Console::Console (bool wantProgress, std::vector<ProgressBar::File> files)
{
    if (wantProgress && isatty (fileno (stderr)) != 0)
        bar.emplace (std::move (files), stderr);
}

void Console::print (FILE* stream, const juce::String& line)
{
    if (bar)
        return bar->print (stream, line);
    const std::lock_guard<std::mutex> lock (printing);
    std::fputs ((line + "\n").toRawUTF8(), stream);
    // Flushed while still locked, so a line on a buffered stdout is not held back behind later
    // ones on stderr.
    std::fflush (stream);
}

void Console::started (size_t file) noexcept
{
    if (bar)
        bar->started (file);
}

void Console::advanced (size_t file, int64_t frames) noexcept
{
    if (bar)
        bar->advanced (file, frames);
}

void Console::finished (size_t file) noexcept
{
    if (bar)
        bar->finished (file);
}

} // namespace korvel::render
