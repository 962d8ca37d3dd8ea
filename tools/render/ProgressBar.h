#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::render
{

// A bar per running file and one for the whole run with the time left, redrawn in place on a
// terminal a few times a second. Workers report through the atomics; only the drawing thread and
// print() write to the terminal.
class ProgressBar
{
public:
    struct File
    {
        juce::String name;
        int64_t frames = 0; // 0 where the length is unknown
    };

    ProgressBar (std::vector<File> files, FILE* terminal);
    ~ProgressBar(); // clears the bar

    void started (size_t file) noexcept;
    void advanced (size_t file, int64_t frames) noexcept;
    void finished (size_t file) noexcept;

    // Prints a line on the stream (stdout or this terminal) above the bar.
    void print (FILE* stream, const juce::String& line);

    JUCE_DECLARE_NON_COPYABLE (ProgressBar)

private:
    enum Phase : int
    {
        waiting,
        running,
        done
    };

    struct State
    {
        std::atomic<int> phase { waiting };
        std::atomic<int64_t> frames { 0 };
    };

    void run();
    void draw();  // holds `drawing`
    void erase(); // holds `drawing`
    double fractionOf (size_t file) const noexcept;
    juce::String lines (int width) const;

    const std::vector<File> files;
    const std::unique_ptr<State[]> states;
    double totalWeight = 0.0;
    std::vector<double> weights;
    FILE* const terminal;
    const std::chrono::steady_clock::time_point start;

    std::mutex drawing;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> changed { false }; // a file started or finished: redraw now
    int drawnLines = 0;
    std::thread ticker;
};

} // namespace korvel::render
