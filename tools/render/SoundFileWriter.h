#pragma once

#include "render/OutputFormat.h"
#include "render/Quantiser.h"
#include "render/SoundFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvel::render
{

// An audio file written through libsndfile from planar floats. Integer formats are quantised here
// (16 bits with TPDF dither, clipped), so libsndfile itself neither dithers nor clips.
class SoundFileWriter
{
public:
    static std::optional<SoundFileWriter> create (const juce::File& file, const OutputFormat& format,
                                                  double sampleRate, int channels, const Metadata& metadata,
                                                  juce::String& error);

    bool write (const juce::AudioBuffer<float>& from, int start, int frames);
    // Completes the file; false when it could not be.
    bool close();

private:
    SoundFileWriter (SndfileHandle handle, const OutputFormat& format, int channels);

    SndfileHandle file;
    OutputFormat format;
    int channelCount;
    TpdfDither dither;
    std::vector<float> floats;
    std::vector<int16_t> shorts;
    std::vector<int32_t> ints;
};

} // namespace korvel::render
