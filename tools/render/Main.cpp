// korvel-render: runs a WAV file through the plug-in's processor.
#include "core/plugin/KorvelProcessor.h"
#include "presets/PresetFolder.h"
#include "render/RenderOptions.h"
#include "render/RenderPresets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <filesystem>

using namespace korvel;

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "korvel-render: %s\n", message.toRawUTF8());
    return 1;
}

// Links to one file count as the same file, because equivalent() compares the files themselves. It
// needs both to exist, so for a path not yet created the resolved paths are compared instead.
bool sameFile (const juce::File& a, const juce::File& b)
{
    std::error_code ec;
    const std::filesystem::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    if (std::filesystem::exists (pb, ec) && std::filesystem::equivalent (pa, pb, ec))
        return true;
    return std::filesystem::weakly_canonical (pa, ec) == std::filesystem::weakly_canonical (pb, ec);
}

// Largest absolute sample across the channels, in dB relative to 1.0: 0.5 gives about -6.02.
// Silence gives the -200 floor instead of minus infinity.
float peakDb (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, b.getMagnitude (ch, 0, b.getNumSamples()));
    return juce::Decibels::gainToDecibels (peak, -200.0f);
}

// Returns an error line, or nothing when the file held a state the processor took.
juce::String loadState (KorvelProcessor& processor, const juce::File& file)
{
    if (! file.existsAsFile())
        return "state file not found: " + file.getFullPathName();
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return "cannot read state file: " + file.getFullPathName();
    // setStateInformation returns nothing, so an unchanged counter is the sign that the state was
    // not taken. Its size argument is an int; larger data skips the call and ends in the same
    // error.
    const int before = processor.stateVersion.load();
    if (data.getSize() <= (size_t) std::numeric_limits<int>::max())
        processor.setStateInformation (data.getData(), (int) data.getSize());
    if (processor.stateVersion.load() == before)
        return "not a saved KORVEL state: " + file.getFullPathName();
    return {};
}

// The data goes to a ".part" sibling first, so a failed write returns before the target is
// touched. A failed move removes the sibling.
bool writeAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    const auto temp = target.getSiblingFile (target.getFileName() + ".part");
    if (! temp.replaceWithData (data.getData(), data.getSize()))
        return false;
    if (temp.moveFileTo (target))
        return true;
    temp.deleteFile();
    return false;
}

// The whole render happens in memory before the output is written, so a bad input, state, preset
// or setting leaves an existing output as it was. Returns the exit code.
int renderFile (const render::RenderOptions& o)
{
    if (! o.input.existsAsFile())
        return fail ("input not found: " + o.input.getFullPathName());
    if (sameFile (o.input, o.output))
        return fail ("output path is the input file; refusing to overwrite it");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (o.input));
    if (reader == nullptr)
        return fail ("cannot read input as audio: " + o.input.getFullPathName());
    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        return fail ("input must be mono or stereo, not " + juce::String (channels) + " channels");
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
        return fail ("input is too long");

    // The state is written after the audio, so a shared path would replace the finished render.
    if (o.stateOut && (sameFile (o.input, *o.stateOut) || sameFile (o.output, *o.stateOut)))
        return fail ("--save-state path is the input or output audio; refusing to overwrite it");

    KorvelProcessor processor;
    if (o.stateIn)
    {
        const juce::String error = loadState (processor, *o.stateIn);
        if (error.isNotEmpty())
            return fail (error);
    }
    // After the state and before --set, so single settings can adjust a preset.
    if (o.preset)
    {
        const juce::String error = render::applyNamedPreset (processor, *o.preset);
        if (error.isNotEmpty())
            return fail (error);
    }
    // Applied in command-line order, so when an ID is given twice the last value stands.
    for (const auto& [id, text] : o.settings)
    {
        auto* p = processor.getState().getParameter (id);
        if (p == nullptr)
            return fail ("unknown parameter ID: " + id);
        juce::String error;
        const auto value = render::normalisedValueFor (*p, text, error);
        if (! value)
            return fail (error);
        p->setValueNotifyingHost (*value);
    }

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (! processor.setBusesLayout ({ { set }, { set } }))
        return fail ("channel layout not supported");
    // Nothing is resampled: --rate sets the rate the processor runs at and the WAV header carries.
    // A one-second 48 kHz file rendered with --rate 96000 plays for half a second.
    const double rate = o.rate.value_or (reader->sampleRate);
    processor.prepareToPlay (rate, o.blockSize);

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio (channels, length);
    if (! reader->read (&audio, 0, length, 0, true, true))
        return fail ("cannot read input samples: " + o.input.getFullPathName());
    // Measured now because the loop below overwrites this buffer.
    const float peakIn = peakDb (audio);

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += o.blockSize)
    {
        const int n = std::min (o.blockSize, length - start);
        // Refers to a slice of audio without copying, so processing is in place. The last block
        // may be shorter: 1000 samples at block size 512 run as 512 and 488.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, n);
        processor.processBlock (block, midi);
    }

    // Written beside the target first, so a failed write never leaves a partial file.
    const auto temp = o.output.getSiblingFile (o.output.getFileName() + ".part");
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (temp);
        // FileOutputStream opens an existing file at its end, so a leftover ".part" has to be
        // rewound and emptied first.
        if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
            return fail ("cannot write output: " + o.output.getFullPathName());
        // The writer takes over the stream only if creation succeeds, so the unique_ptr keeps it
        // until the null check has passed. At 32 bits JUCE writes float samples, which keeps peaks
        // above 0 dBFS.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) channels, 32, {}, 0));
        if (writer == nullptr)
            return fail ("cannot write output: " + o.output.getFullPathName());
        stream.release();
        if (! writer->writeFromAudioSampleBuffer (audio, 0, length))
            return fail ("cannot write output: " + o.output.getFullPathName());
    }
    // The writer's scope has ended, which completes the WAV header and closes the file before the
    // move.
    if (! temp.moveFileTo (o.output))
    {
        temp.deleteFile();
        return fail ("cannot write output: " + o.output.getFullPathName());
    }

    if (o.stateOut)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (! writeAtomically (*o.stateOut, state))
            return fail ("cannot write state: " + o.stateOut->getFullPathName());
    }

    // The output is as long as the input, so a latency of 64 means 64 samples of delay at the
    // start and no result for the last 64 input samples.
    std::printf ("latency: %d samples (output not compensated)\n", processor.getLatencySamples());
    std::printf ("peak in: %.2f dBFS\npeak out: %.2f dBFS\n", peakIn, peakDb (audio));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    juce::String error;
    const auto options = render::parseArguments (args, error);
    if (! options)
        return fail (error);
    if (options->listPresets)
    {
        std::fputs (render::presetMenuListing (presetFolder()).toRawUTF8(), stdout);
        return 0;
    }
    return renderFile (*options);
}
