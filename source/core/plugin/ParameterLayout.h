#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvel
{

// The parameters in creation order: set L/M, set R/S, the eight engine-wide ones, then the late
// per-channel ones (firstLateChannelParam on) of set L/M and of set R/S.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The host ID of a per-channel parameter in set 0 (L/M) or 1 (R/S).
juce::String channelParamId (int set, int channelParam);

// Text formats shared by the parameters and the editor.
namespace paramtext
{
juce::String oneDecimal (float value);
juce::String signedGain (float value);
juce::String percent (float value);
juce::String frequency (float value);
float frequencyValue (const juce::String& text);
juce::String twoDecimals (float value);
juce::String fetGain (float position);
float fetGainPosition (const juce::String& text);
juce::String fetAttack (float position);
float fetAttackPosition (const juce::String& text);
juce::String fetRelease (float position);
float fetReleasePosition (const juce::String& text);
} // namespace paramtext

} // namespace korvel
