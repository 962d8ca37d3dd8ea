#pragma once

#include "render/ProgressBar.h"

#include <mutex>
#include <optional>

namespace korvel::render
{

// Whole lines on stdout and stderr from any thread, printed above the progress bar when one is shown.
class Console
{
public:
    // The bar is shown only where stderr is a terminal.
    Console (bool wantProgress, std::vector<ProgressBar::File> files);

    void out (const juce::String& line) { print (stdout, line); }
    void error (const juce::String& line) { print (stderr, line); }

    void started (size_t file) noexcept;
    void advanced (size_t file, int64_t frames) noexcept;
    void finished (size_t file) noexcept;

private:
    void print (FILE* stream, const juce::String& line);

    std::mutex printing;
    std::optional<ProgressBar> bar;
};

} // namespace korvel::render
