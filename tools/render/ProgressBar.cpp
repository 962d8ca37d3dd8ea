/*
 * Shows the progress of several files by erasing and redrawing a block of lines. Workers store
 * phases and frame counts in per-file atomics, and the ticker thread turns them into text on a
 * timer or as soon as a file starts or finishes. The mutex guards the terminal, drawnLines and
 * stopping, and its holder erases the old block before writing anything else. The destructor has
 * to join the ticker before its own last erase, or the bar could be drawn again.
 */
#include "render/ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace korvel::render
{
namespace
{
constexpr auto redrawInterval = std::chrono::milliseconds (200);
constexpr int nameWidth = 24;

int terminalWidth (FILE* terminal)
{
    winsize size {};
    if (ioctl (fileno (terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;
    return 80;
}

juce::String fitted (const juce::String& text, int width)
{
    if (text.length() > width)
        return text.substring (0, width - 3) + "...";
    return text.paddedRight (' ', width);
}

juce::String bar (double fraction, int width)
{
    const int filled = juce::jlimit (0, width, (int) std::lround (fraction * width));
    return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", width - filled) + "]";
}

juce::String percent (double fraction)
{
    // Rounded down, so 99.9% still reads 99% and 100% appears only when the fraction has reached
    // 1.
    return juce::String ((int) std::floor (fraction * 100.0)).paddedLeft (' ', 3) + "%";
}

juce::String clockTime (double seconds)
{
    const auto whole = (int64_t) std::ceil (seconds);
    const auto minutes = whole / 60, rest = whole % 60;
    return juce::String (minutes) + ":" + juce::String (rest).paddedLeft ('0', 2);
}
} // namespace

ProgressBar::ProgressBar (std::vector<File> fileList, FILE* terminalStream)
    : files (std::move (fileList))
    , states (std::make_unique<State[]> (files.size()))
    , terminal (terminalStream)
    , start (std::chrono::steady_clock::now())
{
    // A file of unknown length weighs as much as an average known one.
    double known = 0.0;
    int knownCount = 0;
    for (const auto& f : files)
        if (f.frames > 0)
        {
            known += (double) f.frames;
            ++knownCount;
        }
    // Lengths of 100, 300 and unknown give the weights 100, 300 and 200. With no length known,
    // each file weighs 1.
    const double average = knownCount > 0 ? known / knownCount : 1.0;
    for (const auto& f : files)
        weights.push_back (f.frames > 0 ? (double) f.frames : average);
    for (const double w : weights)
        totalWeight += w;
    draw(); // at once, however quick the run
    // Started last, because run() uses the members set up above. The first draw needs no lock, as
    // no other thread draws yet.
    ticker = std::thread ([this] { run(); });
}

ProgressBar::~ProgressBar()
{
    {
        const std::lock_guard<std::mutex> lock (drawing);
        // Set under the lock, so the change cannot fall between the ticker's test of stopping and
        // its going to sleep, where the wake-up would be lost.
        stopping = true;
    }
    wake.notify_all();
    ticker.join();
    const std::lock_guard<std::mutex> lock (drawing);
    erase();
    std::fflush (terminal);
}

void ProgressBar::started (size_t file) noexcept
{
    // The phase is stored before the flag, so a ticker that takes the flag also sees the new
    // phase. No lock is taken, which keeps workers from waiting on terminal output.
    states[file].phase.store (running);
    changed.store (true);
    wake.notify_all();
}

void ProgressBar::advanced (size_t file, int64_t frames) noexcept
{
    // Takes the total so far, not an increment. It wakes nobody; the next timed redraw picks the
    // count up.
    states[file].frames.store (frames, std::memory_order_relaxed);
}

void ProgressBar::finished (size_t file) noexcept
{
    states[file].phase.store (done);
    changed.store (true);
    wake.notify_all();
}

void ProgressBar::print (FILE* stream, const juce::String& line)
{
    const std::lock_guard<std::mutex> lock (drawing);
    erase();
    std::fputs ((line + "\n").toRawUTF8(), stream);
    // Flushed before the redraw, since the stream may not be the terminal's own and its line could
    // otherwise arrive after the bar.
    std::fflush (stream);
    draw();
}

void ProgressBar::run()
{
    std::unique_lock<std::mutex> lock (drawing);
    while (! stopping)
    {
        erase();
        draw();
        // Waiting releases the lock, which lets print() in between redraws. The exchange clears
        // the flag as it is read, so one change causes one early redraw.
        wake.wait_for (lock, redrawInterval, [this] { return stopping || changed.exchange (false); });
    }
}

double ProgressBar::fractionOf (size_t file) const noexcept
{
    const int phase = states[file].phase.load();
    if (phase == done)
        return 1.0;
    // A file of unknown length stays at 0 until it is done, then counts with its whole weight.
    if (phase == waiting || files[file].frames <= 0)
        return 0.0;
    return std::min (1.0, (double) states[file].frames.load (std::memory_order_relaxed) / (double) files[file].frames);
}

juce::String ProgressBar::lines (int width) const
{
    const int barWidth = std::max (10, width - nameWidth - 24);
    juce::String text;
    double overall = 0.0;
    int doneCount = 0;
    for (size_t i = 0; i < files.size(); ++i)
    {
        const double fraction = fractionOf (i);
        overall += fraction * weights[i];
        const int phase = states[i].phase.load();
        doneCount += phase == done ? 1 : 0;
        if (phase == running)
            text << fitted (files[i].name, nameWidth) << " " << bar (fraction, barWidth) << " "
                 << (files[i].frames > 0 ? percent (fraction) : juce::String ("  ?%")) << "\n";
    }
    overall = totalWeight > 0.0 ? overall / totalWeight : 0.0;
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // Assumes the pace so far holds: 30 s at a quarter done gives 30 * 0.75 / 0.25 = 90 s, shown
    // as "1:30 left". At zero progress there is nothing to divide by.
    const auto left = overall > 0.0 ? clockTime (elapsed * (1.0 - overall) / overall) + " left" : juce::String ("--:-- left");
    const auto label = "total " + juce::String (doneCount) + "/" + juce::String ((int) files.size()) + " files";
    text << fitted (label, nameWidth) << " " << bar (overall, barWidth) << " " << percent (overall) << "  " << left << "\n";
    return text;
}

// Each line stays shorter than the terminal, so that none wraps and moving up by the count of
// lines drawn finds the bar's first line again.
void ProgressBar::draw()
{
    const int width = terminalWidth (terminal);
    const auto text = lines (width);
    juce::String out;
    drawnLines = 0;
    for (const auto& line : juce::StringArray::fromLines (text.trimEnd()))
    {
        out << line.substring (0, width - 1) << "\n";
        ++drawnLines;
    }
    std::fputs (out.toRawUTF8(), terminal);
    std::fflush (terminal);
}

void ProgressBar::erase()
{
    // Moves up by the lines drawn, returns to the first column and clears to the end of the
    // screen. Zero is skipped because terminals take a count of 0 as 1.
    if (drawnLines > 0)
        std::fprintf (terminal, "\x1b[%dA\r\x1b[J", drawnLines);
    drawnLines = 0;
}

} // namespace korvel::render
