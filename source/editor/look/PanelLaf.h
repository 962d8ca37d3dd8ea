#pragma once

#include "editor/look/KnobImageCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvel
{

// The panel's look: the framework's light scheme, the embedded typeface for every text, and
// knobs drawn from their art with a shadow and tick marks.
class PanelLaf : public juce::LookAndFeel_V4
{
public:
    PanelLaf();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Slider properties the knob drawing reads.
    static const juce::Identifier ticksProperty; // number of choices of a stepped knob, else 11
    static const juce::Identifier bigProperty;   // a gain knob

private:
    struct KnobArt
    {
        KnobImageCache::Kind kind;
        float imageWidth; // the art's own width, pixels
        float bodyWidth;  // what 2r maps to
        juce::Point<float> pivot;
    };

    void drawKnobImage (juce::Graphics&, const KnobArt&, float radius, juce::Point<float> centre, float angle);

    KnobImageCache knobImages;
};

} // namespace korvel
