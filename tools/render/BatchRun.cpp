/*
 * Renders the jobs that planning accepted on a group of threads and returns how many jobs failed.
 * Refused jobs are reported first, on the calling thread; the workers then take the rest from a
 * shared atomic counter. They also share the failure count and the console, which several of them
 * may call at once. All are joined before the return, because they use this function's locals by
 * reference.
 */
#include "render/BatchRun.h"
#include "render/Interruption.h"

#include <atomic>
#include <thread>

namespace korvel::render
{
namespace
{
// The tail is the output's extra length: 4800 more frames than the input at 48000 Hz print as
// 0.100 s.
juce::String summaryOf (const FileJob& job, const RenderReport& r, const RenderOptions& o)
{
    juce::String line;
    line << job.output.getFullPathName() << ": latency " << r.latency << " samples";
    if (o.compensate)
        line << " (compensated), tail " << juce::String ((double) (r.outputFrames - r.inputFrames) / r.sampleRate, 3) << " s";
    else
        line << " (not compensated)";
    line << ", peak in " << juce::String (r.peakInDb, 2) << " dBFS, peak out " << juce::String (r.peakOutDb, 2) << " dBFS";
    if (r.silencedSamples > 0)
        line << ", " << juce::String (r.silencedSamples) << " input samples not finite or above +80 dBFS, rendered as silence";
    if (o.timing)
        line << ", processing " << juce::String (r.processSeconds, 3) << " s of " << juce::String (r.totalSeconds, 3) << " s";
    return line;
}

int workerCount (const RenderOptions& o, size_t files)
{
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1.
    const int wanted = o.jobs > 0 ? o.jobs : (int) std::max (1u, std::thread::hardware_concurrency());
    return (int) std::min<size_t> ((size_t) wanted, std::max<size_t> (files, 1));
}
} // namespace

int renderBatch (const std::vector<FileJob>& jobs, const RenderOptions& o, Console& console)
{
    std::atomic<int> failures { 0 };
    auto fail = [&] (const FileJob& job, const juce::String& error) {
        console.error ("korvel-render: " + job.input.getFullPathName() + ": " + error);
        ++failures;
    };
    std::vector<size_t> runnable;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (jobs[i].error.isNotEmpty())
        {
            fail (jobs[i], jobs[i].error);
            console.finished (i);
        }
        else
            runnable.push_back (i);
    }

    // Each next++ hands an index to one worker only. It may run past the end, where the size test
    // stops the loop.
    std::atomic<size_t> next { 0 };
    auto work = [&] {
        // Once interrupted, a file under way stops and the ones after it do not start.
        for (size_t k = next++; k < runnable.size() && ! interruption::requested(); k = next++)
        {
            const size_t i = runnable[k];
            console.started (i);
            const auto result = renderFile (jobs[i], o, [&] (int64_t frames) { console.advanced (i, frames); });
            console.finished (i);
            // An interrupted file is marked finished but gets no summary and does not count as a
            // failure.
            if (result.interrupted)
                continue;
            if (result.error.isNotEmpty())
                fail (jobs[i], result.error);
            else if (! o.quiet)
                console.out (summaryOf (jobs[i], result.report, o));
        }
    };
    // Every file renders on a worker, so none runs on the message thread and all run alike.
    std::vector<std::thread> workers;
    for (int t = 0; t < workerCount (o, runnable.size()); ++t)
        workers.emplace_back (work);
    for (auto& w : workers)
        w.join();
    return failures.load();
}

} // namespace korvel::render
