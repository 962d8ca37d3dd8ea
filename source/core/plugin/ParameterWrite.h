#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvel
{

enum class AsGesture
{
    no,
    yes
};

// Moves a parameter to a normalised value unless it holds exactly that value already. The
// comparison is exact on purpose: a host may have left a stepped parameter between two steps,
// where a tolerance or a comparison of plain values would see nothing to do and keep the host's
// value instead of the one being loaded. False when the value was there already.
inline bool moveParameter (juce::RangedAudioParameter& parameter, float normalised, AsGesture gesture)
{
    if (parameter.getValue() == normalised)
        return false;
    if (gesture == AsGesture::yes)
        parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    if (gesture == AsGesture::yes)
        parameter.endChangeGesture();
    return true;
}

} // namespace korvel
