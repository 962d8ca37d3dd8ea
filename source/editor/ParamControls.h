#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korvel
{

// A knob with its caption, bound to a per-channel parameter by index (set chosen at binding) or
// to a global parameter by ID.
struct ParamKnob
{
    juce::Slider slider;
    juce::Label caption;
    int paramIndex = -1; // index into the per-channel parameters, -1 = global
    bool global = false;
    juce::String globalId;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    // Drops the attachment. A drag in progress is ended first, while still attached, so the host
    // sees its gesture close; the rest of that drag then moves nothing.
    void detach();
};

// A switch bound like a knob.
struct ParamSwitch
{
    juce::TextButton button;
    int paramIndex = -1;
    juce::String globalId;
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;
};

} // namespace korvel
