/*
 * Renders one sound file block by block through a processor built for that call, with an optional
 * second file feeding the key bus. Setup runs in a fixed order: open and check the input, apply
 * the settings, open the key, set the bus layout, prepare, then create the output. The loop reads
 * a block, measures it, processes it in place and writes the range that OutputSpan picks, going on
 * with silence after the input until the span is complete. Output goes to a pending path and is
 * committed only at the end, so the early returns before that leave without committing it.
 */
#include "render/FileRender.h"
#include "core/plugin/KorvelProcessor.h"
#include "dsp/InputGuard.h"
#include "render/Interruption.h"
#include "render/OutputSpan.h"
#include "render/PendingFile.h"
#include "render/ProcessorSetup.h"
#include "render/RateRange.h"
#include "render/SoundFileReader.h"
#include "render/SoundFileWriter.h"

#include <array>
#include <chrono>
#include <optional>
#include <span>

namespace korvel::render
{
namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

float peakOf (const juce::AudioBuffer<float>& block, int start, int frames)
{
    float peak = 0.0f;
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        peak = std::max (peak, block.getMagnitude (ch, start, frames));
    return peak;
}

// The input's level as the processor hears it: its guard takes non-finite and huge samples for
// silence, and they are counted instead.
struct InputLevel
{
    float peak = 0.0f;
    int64_t silenced = 0;

    void add (const juce::AudioBuffer<float>& block, int frames) noexcept
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (const float x : std::span (block.getReadPointer (ch), (size_t) frames))
            {
                const double heard = guardedInput (x);
                // NaN compares unequal to 0, so a NaN the guard turns into 0 is counted, while a
                // sample that was already 0 is not.
                silenced += heard == 0.0 && x != 0.0 ? 1 : 0;
                peak = std::max (peak, (float) std::abs (heard));
            }
    }
};

// A peak of 0 gives -200 dB instead of minus infinity; a peak of 0.5 gives about -6.02 dB.
float toDbfs (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }

RenderResult failed (const juce::String& error) { return { error, false, {} }; }

RenderResult interrupted() { return { {}, true, {} }; }

// Any count other than 1 becomes stereo, so callers must have refused other counts first, as
// inputRefusal and KeySource::open do.
juce::AudioChannelSet layoutOf (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// The key file beside the input, read block by block into the key bus's channels; silence once
// it ends.
class KeySource
{
public:
    static std::optional<KeySource> open (const juce::File& file, double mainRate, juce::String& error)
    {
        auto reader = SoundFileReader::open (file, error);
        if (! reader)
        {
            error = "key " + file.getFullPathName() + ": " + error;
            return std::nullopt;
        }
        const int channels = reader->channels();
        if (channels != 1 && channels != 2)
        {
            error = "the key must be mono or stereo, not " + juce::String (channels) + " channels";
            return std::nullopt;
        }
        // Key and input frames are consumed one for one with no resampling, so the rates must
        // match exactly or the two would drift apart. The comparison is with the input file's own
        // rate, even when the options override the processing rate.
        if (reader->sampleRate() != mainRate)
        {
            error = "the key's rate (" + juce::String (reader->sampleRate()) + " Hz) differs from the input's";
            return std::nullopt;
        }
        return KeySource (std::move (*reader));
    }

    int channels() const noexcept { return reader.channels(); }

    // The next `frames` frames (at most `capacity`), or null on a read error.
    float* const* read (int frames, int capacity)
    {
        block.setSize (channels(), capacity, false, false, true);
        // Cleared on every call because nothing is read once `ended` is set: the cleared block is
        // then the silence handed out.
        block.clear();
        if (! ended)
        {
            const int got = reader.read (block, frames);
            if (got < 0)
                return nullptr;
            // A short read marks the end. A key of exactly 1024 frames read in blocks of 512 is
            // found to have ended on the third read, which gets 0 frames.
            ended = got < frames;
        }
        return block.getArrayOfWritePointers();
    }

private:
    explicit KeySource (SoundFileReader r)
        : reader (std::move (r))
    {}

    SoundFileReader reader;
    juce::AudioBuffer<float> block;
    bool ended = false;
};
} // namespace

juce::String inputRefusal (int channels, double fileRate, const RenderOptions& o)
{
    if (channels < 1 || channels > 2)
        return "input must be mono or stereo, not " + juce::String (channels) + " channels";
    // The file's rate matters only when no rate option is given; with one, processing and output
    // run at that rate and the file's own is not used for them.
    if (! o.rate && (fileRate < lowestRate || fileRate > highestRate))
        return "the input's sample rate " + juce::String ((int) fileRate) + " Hz is outside " + juce::String ((int) lowestRate)
            + " to " + juce::String ((int) highestRate) + " Hz; --rate HZ processes it at another";
    return {};
}

RenderResult renderFile (const FileJob& job, const RenderOptions& o, const ProgressCallback& progress)
{
    const auto started = Clock::now();
    juce::String error;
    auto reader = SoundFileReader::open (job.input, error);
    if (! reader)
        return failed (error);
    const int channels = reader->channels();
    if (error = inputRefusal (channels, reader->sampleRate(), o); error.isNotEmpty())
        return failed (error);

    // On the heap: two engines and their buffers are too big for a worker's stack.
    auto processor = std::make_unique<KorvelProcessor>();
    if (error = applySettings (*processor, o); error.isNotEmpty())
        return failed (error);
    std::optional<KeySource> key;
    if (o.key)
        if (key = KeySource::open (*o.key, reader->sampleRate(), error); ! key)
            return failed (error);
    const auto layout = layoutOf (channels);
    const auto keyLayout = key ? layoutOf (key->channels()) : juce::AudioChannelSet::disabled();
    // The main and key buses are the two inputs, and the single output has the main input's
    // layout. Without a key file its bus is disabled, so processBlock gets the main channels
    // alone.
    if (! processor->setBusesLayout ({ { layout, keyLayout }, { layout } }))
        return failed ("channel layout not supported");
    const double rate = o.rate.value_or (reader->sampleRate());
    processor->prepareToPlay (rate, o.blockSize);

    RenderReport report;
    // Read after prepareToPlay, when the settings, rate and block size are in place, because the
    // span below drops exactly this many frames.
    report.latency = processor->getLatencySamples();
    report.sampleRate = rate;

    PendingFile pending (job.output);
    auto writer = SoundFileWriter::create (pending.path(), job.format, rate, channels, reader->metadata(), error);
    if (! writer)
        return failed ("cannot write output " + job.output.getFullPathName() + ": " + error);
    auto writeFailed = [&] { return failed ("cannot write output " + job.output.getFullPathName()); };

    // With compensation the cap is the tail length in frames, so 2 seconds at 48000 Hz allow
    // 96000. Without it both numbers are 0 and the output is as long as the input.
    OutputSpan span (o.compensate ? report.latency : 0,
                     o.compensate ? (int64_t) std::llround (o.tailSeconds * rate) : 0, rate);
    const int keyChannels = key ? key->channels() : 0;
    juce::AudioBuffer<float> block (channels, o.blockSize);
    // The processor's buffer: the main channels, then the key's.
    std::array<float*, 4> lines {};
    juce::MidiBuffer midi;
    int64_t inputFrames = 0;
    bool inputEnded = false;
    InputLevel level;
    float peakOut = 0.0f;
    // With 1000 input frames, blocks of 512, a latency of 64 and a cap of 0, the first block
    // yields 448 frames and the second, of 488 frames, brings that to 936. A third block of
    // silence supplies the missing 64, and the span then cuts it short.
    while (! (inputEnded && span.complete (inputFrames)))
    {
        if (interruption::requested())
            return interrupted();
        int frames = o.blockSize;
        if (! inputEnded)
        {
            frames = reader->read (block, o.blockSize);
            if (frames < 0)
                return failed ("cannot read input samples");
            inputFrames += frames;
            // A read that fills the block says nothing about the end, so an input that is an exact
            // multiple of the block size needs one more read, which returns 0.
            inputEnded = frames < o.blockSize;
            // Measured before processing, since processBlock overwrites these same samples.
            level.add (block, frames);
            if (progress)
                progress (inputFrames);
            // Nothing to process; the loop condition then decides whether silence must follow. An
            // empty input is complete at once and gives an output of no frames.
            if (frames == 0)
                continue;
        }
        else
        {
            // Past the input the processor hears silence, as in a host that plays on.
            block.clear();
        }
        // Fetched anew for each block, because getWritePointer also resets the buffer's internal
        // mark that it is clear. With pointers kept from before the loop, a second clear() would
        // skip the zeroing and getMagnitude would return 0 for processed audio.
        for (int ch = 0; ch < channels; ++ch)
            lines[(size_t) ch] = block.getWritePointer (ch);
        if (key)
        {
            // Asks for as many frames as the main block holds, which keeps the two aligned through
            // the last short block. A key longer than the input goes on sounding during the tail.
            auto* const* keyLines = key->read (frames, o.blockSize);
            if (keyLines == nullptr)
                return failed ("cannot read key samples");
            std::copy (keyLines, keyLines + keyChannels, lines.begin() + channels);
        }

        // Refers to the channels of `block` and the key without copying, so the processed main
        // channels end up in `block`, where the span, the peak and the writer find them.
        juce::AudioBuffer<float> view (lines.data(), channels + keyChannels, 0, frames);
        const auto processStart = Clock::now();
        processor->processBlock (view, midi);
        report.processSeconds += secondsSince (processStart);

        // The -1 tells the span that the input is still running, so it does not look for the end
        // of the tail yet. While latency is being dropped the range can be empty.
        const auto range = span.take (block, frames, inputEnded ? inputFrames : -1);
        peakOut = std::max (peakOut, peakOf (block, range.begin, range.end - range.begin));
        if (! writer->write (block, range.begin, range.end - range.begin))
            return writeFailed();
    }
    if (! writer->close())
        return writeFailed();
    // Catches a signal that arrived after the loop's last check, while the output can still be
    // given up.
    if (interruption::requested())
        return interrupted();

    // The state is written before the audio is committed, so that a run that fails leaves neither.
    std::optional<PendingFile> pendingState;
    if (o.stateOut)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        pendingState.emplace (*o.stateOut);
        if (! pendingState->path().replaceWithData (state.getData(), state.getSize()))
            return failed ("cannot write state: " + o.stateOut->getFullPathName());
    }
    if (! pending.commit())
        return writeFailed();
    if (pendingState && ! pendingState->commit())
        return failed ("cannot write state: " + o.stateOut->getFullPathName());

    report.inputFrames = inputFrames;
    report.outputFrames = span.emittedFrames();
    report.peakInDb = toDbfs (level.peak);
    report.silencedSamples = level.silenced;
    report.peakOutDb = toDbfs (peakOut);
    report.totalSeconds = secondsSince (started);
    return { {}, false, report };
}

} // namespace korvel::render
