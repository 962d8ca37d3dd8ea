#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace korvel::render
{

enum class Container
{
    wav,
    aiff,
    flac,
    ogg // Ogg Vorbis
};

enum class SampleBits
{
    pcm16,
    pcm24,
    float32
};

struct OutputFormat
{
    Container container = Container::wav;
    std::optional<SampleBits> bits; // nothing for a lossy container, which has no sample format
};

// The names the command line takes: "wav", "aiff", "flac", "ogg" and "16", "24", "32f".
std::optional<Container> containerNamed (const juce::String& name);
std::optional<SampleBits> bitsNamed (const juce::String& name);
juce::String containerNames();
juce::String bitsNames();

// The container a file name's extension stands for ("out.aif"), if any.
std::optional<Container> containerForFileName (const juce::String& fileName);
juce::String extensionOf (Container container); // with the dot

// The output format for an input of the given libsndfile format: the requested container, else
// the input's where it is one of ours, else WAV; the requested bits, else the input's where the
// container holds them. Returns nothing and sets an error when the request cannot be written.
std::optional<OutputFormat> chooseOutputFormat (int inputSndfileFormat, std::optional<Container> container,
                                                std::optional<SampleBits> bits, juce::String& error);

// The libsndfile format word of an output format.
int sndfileFormatOf (const OutputFormat& format);

} // namespace korvel::render
