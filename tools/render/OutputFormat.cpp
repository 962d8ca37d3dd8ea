/*
 * Maps between command-line names, file extensions, libsndfile format words and the tool's own
 * container and sample-bit enums. Two constant tables hold the facts, and the lookups and the
 * lists of names are loops over them. chooseOutputFormat combines the request with the input's
 * format into an OutputFormat, which sndfileFormatOf later turns into the word libsndfile takes.
 * Empty bits in that format stand for a lossy container throughout.
 */
#include "render/OutputFormat.h"

#include <sndfile.h>

#include <array>

namespace korvel::render
{
namespace
{
struct ContainerRow
{
    Container container;
    const char* name;
    // Separated by single spaces, which both containerForFileName and extensionOf rely on.
    const char* extensions; // the first is the one written
    int sndfileMajor;
    int lossySubtype; // 0 where the sample bits are chosen
    bool holdsFloat;
};

constexpr std::array<ContainerRow, 4> containers { {
    { Container::wav, "wav", ".wav .wave", SF_FORMAT_WAV, 0, true },
    { Container::aiff, "aiff", ".aiff .aif .aifc", SF_FORMAT_AIFF, 0, true },
    { Container::flac, "flac", ".flac", SF_FORMAT_FLAC, 0, false },
    { Container::ogg, "ogg", ".ogg .oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS, false },
} };

struct BitsRow
{
    SampleBits bits;
    const char* name;
    int sndfileSubtype;
};

constexpr std::array<BitsRow, 3> sampleBits { {
    { SampleBits::pcm16, "16", SF_FORMAT_PCM_16 },
    { SampleBits::pcm24, "24", SF_FORMAT_PCM_24 },
    { SampleBits::float32, "32f", SF_FORMAT_FLOAT },
} };

// The four containers each have a row, so the WAV fallback is reached only by an enum value added
// without one.
const ContainerRow& rowOf (Container container)
{
    for (const auto& row : containers)
        if (row.container == container)
            return row;
    return containers[0];
}

const BitsRow& rowOf (SampleBits bits)
{
    for (const auto& row : sampleBits)
        if (row.bits == bits)
            return row;
    return sampleBits[0];
}

std::optional<Container> containerOfInput (int sndfileFormat)
{
    switch (sndfileFormat & SF_FORMAT_TYPEMASK)
    {
        // The extended, RF64 and W64 variants have no rows of their own and count as WAV, so their
        // output is written as plain WAV unless another container is requested.
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_W64: return Container::wav;
        default: break;
    }
    for (const auto& row : containers)
        if ((sndfileFormat & SF_FORMAT_TYPEMASK) == row.sndfileMajor)
            return row.container;
    return std::nullopt;
}

// Samples of up to 16 bits (companded and ADPCM ones too) stay 16-bit and 24 stay 24; wider
// integers, floats and decoded lossy audio become float, so that nothing is lost on the way.
SampleBits bitsOfInput (int sndfileFormat)
{
    switch (sndfileFormat & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_MS_ADPCM:
        case SF_FORMAT_GSM610: return SampleBits::pcm16;
        case SF_FORMAT_PCM_24: return SampleBits::pcm24;
        default: return SampleBits::float32;
    }
}
} // namespace

std::optional<Container> containerNamed (const juce::String& name)
{
    for (const auto& row : containers)
        if (name == row.name)
            return row.container;
    return std::nullopt;
}

std::optional<SampleBits> bitsNamed (const juce::String& name)
{
    for (const auto& row : sampleBits)
        if (name == row.name)
            return row.bits;
    return std::nullopt;
}

juce::String containerNames()
{
    juce::StringArray names;
    for (const auto& row : containers)
        names.add (row.name);
    return names.joinIntoString ("|");
}

juce::String bitsNames()
{
    juce::StringArray names;
    for (const auto& row : sampleBits)
        names.add (row.name);
    return names.joinIntoString ("|");
}

std::optional<Container> containerForFileName (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');
    if (dot < 0)
        return std::nullopt;
    // Only the part from the last dot counts, in lower case: "take.1.WAV" gives ".wav". It must
    // equal a whole token, so ".ai" does not match ".aif".
    const auto extension = fileName.substring (dot).toLowerCase();
    for (const auto& row : containers)
        if (juce::StringArray::fromTokens (row.extensions, " ", "").contains (extension))
            return row.container;
    return std::nullopt;
}

juce::String extensionOf (Container container)
{
    // Where there is no space, as in ".flac", the whole string is returned.
    return juce::String (rowOf (container).extensions).upToFirstOccurrenceOf (" ", false, false);
}

std::optional<OutputFormat> chooseOutputFormat (int inputSndfileFormat, std::optional<Container> container,
                                                std::optional<SampleBits> bits, juce::String& error)
{
    OutputFormat format;
    format.container = container.value_or (containerOfInput (inputSndfileFormat).value_or (Container::wav));
    const auto& row = rowOf (format.container);
    // A lossy container returns with its bits left empty, which is what makes sndfileFormatOf use
    // the lossy subtype.
    if (row.lossySubtype != 0)
    {
        if (bits)
        {
            error = "--bits does not apply to " + juce::String (row.name) + " output";
            return std::nullopt;
        }
        return format;
    }
    // Only an explicit request for 32f is an error here; float that merely follows from the input
    // is lowered further down.
    if (bits == SampleBits::float32 && ! row.holdsFloat)
    {
        error = juce::String (row.name) + " output holds 16 or 24 bits, not 32f";
        return std::nullopt;
    }
    format.bits = bits.value_or (bitsOfInput (inputSndfileFormat));
    // A float WAV sent to FLAC without requested bits arrives here as float32 and is written with
    // 24 bits.
    if (format.bits == SampleBits::float32 && ! row.holdsFloat)
        format.bits = SampleBits::pcm24;
    return format;
}

int sndfileFormatOf (const OutputFormat& format)
{
    const auto& row = rowOf (format.container);
    // The container and the sample type occupy separate bits of the word, so they combine with an
    // or: 24-bit FLAC is SF_FORMAT_FLAC | SF_FORMAT_PCM_24. A lossless container must have its
    // bits set, as its lossySubtype of 0 would leave the word without a sample type.
    return row.sndfileMajor | (format.bits ? rowOf (*format.bits).sndfileSubtype : row.lossySubtype);
}

} // namespace korvel::render
