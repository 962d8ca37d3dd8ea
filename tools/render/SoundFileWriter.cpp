/*
 * Writes planar float blocks to an audio file in the sample type its format asks for. create
 * validates the format, opens the file and configures the handle before audio goes in. write
 * interleaves and converts a range of frames into a buffer reused between calls, and close reports
 * whether the file could be completed. The dither state belongs to the writer, so its sequence
 * runs on from block to block.
 */
#include "render/SoundFileWriter.h"

#include <cmath>

namespace korvel::render
{
namespace
{
// For two channels the output order is source[0][start], source[1][start], source[0][start + 1]
// and so on. The source must hold at least start + frames samples in each channel.
template <class Sample, class Convert>
void interleave (std::vector<Sample>& into, const juce::AudioBuffer<float>& from, int channels, int start,
                 int frames, Convert&& convert)
{
    into.resize ((size_t) frames * (size_t) channels);
    const float* const* source = from.getArrayOfReadPointers();
    Sample* out = into.data();
    // Frame by frame, so that the dither sequence does not depend on the block size.
    for (int i = start; i < start + frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            *out++ = convert (source[ch][i]);
}
} // namespace

std::optional<SoundFileWriter> SoundFileWriter::create (const juce::File& path, const OutputFormat& format,
                                                        double sampleRate, int channels, const Metadata& metadata,
                                                        juce::String& error)
{
    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = channels;
    info.format = sndfileFormatOf (format);
    // Checked before opening, because opening for writing truncates an existing file; a refused
    // format leaves that file as it was.
    if (! sf_format_check (&info))
    {
        error = "this format cannot hold " + juce::String (channels) + " channels at " + juce::String (info.samplerate) + " Hz";
        return std::nullopt;
    }
    SndfileHandle handle (sf_open (path.getFullPathName().toRawUTF8(), SFM_WRITE, &info));
    if (handle == nullptr)
    {
        error = sf_strerror (nullptr);
        return std::nullopt;
    }
    // The quantiser does both; nothing may change the integers it hands over.
    SF_DITHER_INFO noDither {};
    noDither.type = SFD_NO_DITHER;
    sf_command (handle.get(), SFC_SET_DITHER_ON_WRITE, &noDither, sizeof (noDither));
    sf_command (handle.get(), SFC_SET_CLIPPING, nullptr, SF_FALSE);
    // The peak chunk carries the time of writing; without it the same render gives the same bytes.
    sf_command (handle.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // A container without a field for some string simply leaves it out.
    for (const auto& [type, text] : metadata)
        sf_set_string (handle.get(), type, text.c_str());
    return SoundFileWriter (std::move (handle), format, channels);
}

SoundFileWriter::SoundFileWriter (SndfileHandle handle, const OutputFormat& outputFormat, int channels)
    : file (std::move (handle))
    , format (outputFormat)
    , channelCount (channels)
{
}

bool SoundFileWriter::write (const juce::AudioBuffer<float>& from, int start, int frames)
{
    // An empty block counts as success and leaves the dither sequence where it was.
    if (frames <= 0)
        return true;
    sf_count_t written = 0;
    if (format.bits == SampleBits::pcm16)
    {
        // The lambda captures this so that every sample advances the writer's one dither state.
        interleave (shorts, from, channelCount, start, frames, [this] (float v) { return quantiseTo16 (v, dither); });
        written = sf_writef_short (file.get(), shorts.data(), frames);
    }
    else if (format.bits == SampleBits::pcm24)
    {
        interleave (ints, from, channelCount, start, frames, [] (float v) { return quantiseTo24 (v); });
        written = sf_writef_int (file.get(), ints.data(), frames);
    }
    else
    {
        interleave (floats, from, channelCount, start, frames, [] (float v) { return v; });
        written = sf_writef_float (file.get(), floats.data(), frames);
    }
    // A short write, as on a full disk, counts as failure even though some frames went out.
    return written == frames;
}

bool SoundFileWriter::close()
{
    // release() gives up ownership first, so SndfileCloser cannot close the same handle again. A
    // second call finds null and returns false.
    return file != nullptr && sf_close (file.release()) == 0;
}

} // namespace korvel::render
