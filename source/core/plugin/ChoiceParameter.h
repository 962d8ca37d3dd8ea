#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace korvel
{

// A choice among texts that keeps the normalised value a host sets as it is, between the steps
// too, the way the framework's switch parameter does. The framework's own choice parameter
// snaps it, so a host that wrote 0.37 would read back the step's value instead.
// Plain values (the index) are snapped as usual; the index is the nearest step.
class ChoiceParameter : public juce::RangedAudioParameter
{
public:
    ChoiceParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, const juce::StringArray& choices,
                     int defaultIndex);

    int getIndex() const noexcept { return (int) convertFrom0to1 (value.load()); }
    juce::String getCurrentChoiceName() const { return items[getIndex()]; }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    float getValue() const override { return value.load(); }
    void setValue (float newValue) override { value.store (newValue); }
    float getDefaultValue() const override { return defaultValue; }
    int getNumSteps() const override { return items.size(); }
    bool isDiscrete() const override { return true; }
    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::StringArray getAllValueStrings() const override { return items; }

private:
    const juce::StringArray items;
    const juce::NormalisableRange<float> range;
    const float defaultValue;
    std::atomic<float> value;
};

} // namespace korvel
