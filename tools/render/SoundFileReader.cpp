/*
 * Opens an audio file through libsndfile and hands out its samples as separate channels. open
 * builds the reader, whose constructor copies the non-empty text strings at once. Each read
 * continues where the previous one stopped, because the position lives in the open handle.
 */
#include "render/SoundFileReader.h"

namespace korvel::render
{
namespace
{
constexpr int stringTypes[] { SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST, SF_STR_COMMENT,
                              SF_STR_DATE, SF_STR_ALBUM, SF_STR_LICENSE, SF_STR_TRACKNUMBER, SF_STR_GENRE };
} // namespace

std::optional<SoundFileReader> SoundFileReader::open (const juce::File& path, juce::String& error)
{
    // libsndfile would only say it does not know the format.
    if (path.existsAsFile() && path.getSize() == 0)
    {
        error = "empty file (0 bytes), no audio";
        return std::nullopt;
    }
    SF_INFO info {};
    SndfileHandle handle (sf_open (path.getFullPathName().toRawUTF8(), SFM_READ, &info));
    if (handle == nullptr)
    {
        // With no handle to ask, the null argument fetches the library's own last error.
        error = "cannot read input as audio (" + juce::String (sf_strerror (nullptr)) + ")";
        return std::nullopt;
    }
    return SoundFileReader (std::move (handle), info);
}

SoundFileReader::SoundFileReader (SndfileHandle handle, const SF_INFO& fileInfo)
    : file (std::move (handle))
    , info (fileInfo)
{
    for (const int type : stringTypes)
        if (const char* text = sf_get_string (file.get(), type); text != nullptr && *text != '\0')
            strings.emplace_back (type, text);
}

std::optional<int64_t> SoundFileReader::frames() const noexcept
{
    // Both values mean that the length is unknown, so the caller gets nothing instead of a bogus
    // count.
    if (info.frames < 0 || info.frames == SF_COUNT_MAX)
        return std::nullopt;
    return (int64_t) info.frames;
}

int SoundFileReader::read (juce::AudioBuffer<float>& into, int frames)
{
    const auto channelCount = (size_t) info.channels;
    interleaved.resize ((size_t) frames * channelCount);
    int got = 0;
    // A decoder may hand over less than asked before its end; only nothing at all is the end.
    while (got < frames)
    {
        // Counts are in frames: if 512 are wanted and 300 arrive, the next call asks for 212 and
        // stores them 300 * channelCount floats in.
        const auto n = sf_readf_float (file.get(), interleaved.data() + (size_t) got * channelCount, frames - got);
        if (n <= 0)
            break;
        got += (int) n;
    }
    // End of file and a decoding error both cut the loop short; only the handle's error state
    // tells them apart.
    if (got < frames && sf_error (file.get()) != SF_ERR_NO_ERROR)
        return -1;
    // The buffer needs at least info.channels channels; samples past the returned count keep their
    // old contents.
    for (int ch = 0; ch < info.channels; ++ch)
    {
        float* out = into.getWritePointer (ch);
        for (int i = 0; i < got; ++i)
            out[i] = interleaved[(size_t) i * channelCount + (size_t) ch];
    }
    return got;
}

} // namespace korvel::render
