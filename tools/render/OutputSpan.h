#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvel::render
{

// The tail ends once the output has stayed below this level for this long.
inline constexpr double tailQuietDbfs = -120.0;
inline constexpr double tailQuietSeconds = 0.1;

// Which processed frames become output. Compensated, the first `latency` frames are dropped so
// the output lines up with the input, and after the input's end the tail runs until the output
// has stayed quiet for tailQuietSeconds (or was quiet throughout) or reaches the cap. Raw, it is
// dropFrames 0 and a cap of 0: exactly the processed input.
class OutputSpan
{
public:
    struct Range
    {
        int begin = 0, end = 0;
    };

    OutputSpan (int64_t dropFrames, int64_t tailCapFrames, double sampleRate) noexcept
        : toDrop (dropFrames)
        , tailCap (tailCapFrames)
        , quietFrames ((int64_t) std::llround (tailQuietSeconds * sampleRate))
        , quietLevel ((float) std::pow (10.0, tailQuietDbfs / 20.0))
    {
    }

    // Whether the output is complete for an input that ended after `inputFrames`.
    bool complete (int64_t inputFrames) const noexcept
    {
        if (emitted < inputFrames)
            return false;
        return emitted >= inputFrames + tailCap || quietRun >= quietFrames || quietRun == emitted;
    }

    // The frames of a processed block that are output. `inputFrames` is the input's length once
    // it has ended, and negative before.
    Range take (const juce::AudioBuffer<float>& block, int frames, int64_t inputFrames) noexcept
    {
        const bool ended = inputFrames >= 0;
        Range range;
        range.begin = (int) std::min<int64_t> (toDrop, frames);
        toDrop -= range.begin;
        range.end = range.begin;
        if (ended && complete (inputFrames))
            return range;
        const float* const* channels = block.getArrayOfReadPointers();
        const int channelCount = block.getNumChannels();
        for (int i = range.begin; i < frames; ++i)
        {
            bool quiet = true;
            for (int ch = 0; ch < channelCount; ++ch)
                quiet = quiet && std::abs (channels[ch][i]) < quietLevel;
            quietRun = quiet ? quietRun + 1 : 0;
            ++emitted;
            range.end = i + 1;
            if (ended && complete (inputFrames))
                break;
        }
        return range;
    }

    int64_t emittedFrames() const noexcept { return emitted; }

private:
    int64_t toDrop;
    const int64_t tailCap;
    const int64_t quietFrames;
    const float quietLevel;
    int64_t emitted = 0;
    int64_t quietRun = 0;
};

} // namespace korvel::render
