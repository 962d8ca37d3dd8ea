#pragma once

#include "render/SoundFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

namespace korvel::render
{

// An audio file opened through libsndfile, read in blocks of planar floats (full scale 1.0).
class SoundFileReader
{
public:
    // Returns nothing and sets a one-line reason when the file is no audio libsndfile reads.
    static std::optional<SoundFileReader> open (const juce::File& file, juce::String& error);

    int channels() const noexcept { return info.channels; }
    double sampleRate() const noexcept { return (double) info.samplerate; }
    int format() const noexcept { return info.format; }
    // The length in frames, where the file states it.
    std::optional<int64_t> frames() const noexcept;
    const Metadata& metadata() const noexcept { return strings; }

    // Fills the first channels of `into` with up to `frames` frames; fewer only at the end of the
    // file. Returns -1 on a read error.
    int read (juce::AudioBuffer<float>& into, int frames);

private:
    SoundFileReader (SndfileHandle handle, const SF_INFO& fileInfo);

    SndfileHandle file;
    SF_INFO info;
    Metadata strings;
    std::vector<float> interleaved;
};

} // namespace korvel::render
