/*
 * Shortens the choices of a stepped knob and sets them in a ring around it, at the angles where
 * the knob points to them. draw asks place for the boxes and paints them, so the font that
 * measures the text is also the one that draws it.
 */
#include "editor/controls/ChoiceLabels.h"

#include "editor/look/PanelFonts.h"

#include <cmath>

namespace korvel::choicelabels
{

juce::String shortText (const juce::String& choice)
{
    if (choice == "Off")
        return "OFF";
    // Must come before the "Hz" test, which "1.5 kHz" would also pass, losing its "k".
    if (choice.contains ("kHz"))
        return choice.upToFirstOccurrenceOf (" ", false, false) + "k";
    if (choice.contains ("Hz"))
        return choice.upToFirstOccurrenceOf (" ", false, false);
    if (choice.contains (":"))
        return choice.upToFirstOccurrenceOf (":", false, false);
    return choice;
}

std::vector<Placed> place (juce::Slider& slider, const juce::StringArray& choices, const juce::Font& font)
{
    std::vector<Placed> placed;
    const int d = choices.size();
    if (d < 1)
        return placed;

    // The slider layout is relative to the slider; adding its position gives the parent's
    // coordinates.
    const auto area = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds + slider.getPosition();
    const auto centre = area.toFloat().getCentre();
    const float r = (float) juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - 9.0f;
    const auto rotary = slider.getRotaryParameters();

    for (int i = 0; i < d; ++i)
    {
        // The choices divide the sweep into one interval fewer than their number: four over 270
        // degrees stand 90 apart. jmax keeps a single choice from dividing by zero.
        const float a = rotary.startAngleRadians
            + (float) i * (rotary.endAngleRadians - rotary.startAngleRadians) / (float) juce::jmax (d - 1, 1);
        const auto text = shortText (choices[i]);
        const float tw = font.getStringWidthFloat (text);
        const float th = font.getHeight();
        // Moves the text's centre out by about half its extent in that direction: half the height
        // straight above the knob, half the width beside it. Long and short labels so keep a
        // similar gap to the ring.
        const float distance = std::abs (std::sin (a)) * tw * 0.5f + (r + 10.0f) + std::abs (std::cos (a)) * th * 0.5f;
        // Angles start at the top and y grows downwards, hence sine for x and minus cosine for y.
        placed.push_back ({ text, { centre.x + distance * std::sin (a) - (tw + 2.0f) * 0.5f, centre.y - distance * std::cos (a) - th * 0.5f, tw + 2.0f, th } });
    }
    return placed;
}

void draw (juce::Graphics& g, juce::Slider& slider, const juce::StringArray& choices)
{
    const auto font = panelfonts::font (fontHeight, false);
    g.setFont (font);
    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    for (const auto& label : place (slider, choices, font))
        g.drawText (label.text, label.box, juce::Justification::centred, false);
}

} // namespace korvel::choicelabels
