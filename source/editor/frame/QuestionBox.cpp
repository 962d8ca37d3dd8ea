/*
 * Puts a two-button question on top of another component and reports the choice through a
 * callback. ask attaches and centres the box, starts its modal state and returns at once. A button
 * click or a key press later reaches answer, which closes the box before it passes the result on.
 */
#include "editor/frame/QuestionBox.h"

#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"

namespace korvel
{
namespace
{
constexpr int boxWidth = 420, boxHeight = 120, buttonWidth = 100, buttonHeight = 28, margin = 16;
}

QuestionBox::QuestionBox (const juce::String& text, const juce::String& yesText, const juce::String& noText,
                          std::function<void (bool)> answered)
    : message (text)
    , onAnswer (std::move (answered))
{
    yesButton.setButtonText (yesText);
    noButton.setButtonText (noText);
    for (auto* b : { &yesButton, &noButton })
    {
        b->setColour (juce::TextButton::buttonColourId, palette::button);
        b->setColour (juce::TextButton::textColourOffId, palette::labelText);
        addAndMakeVisible (*b);
    }
    yesButton.onClick = [this] { answer (true); };
    noButton.onClick = [this] { answer (false); };
    // Without this the box could not take the focus that ask requests, and keyPressed would get no
    // keys.
    setWantsKeyboardFocus (true);
    setSize (boxWidth, boxHeight);
}

void QuestionBox::ask (juce::Component& over)
{
    over.addAndMakeVisible (*this);
    // A child is placed in its parent's coordinates, so the parent's local centre fits directly:
    // over 1000 by 600 the box lands at 290, 240.
    setCentrePosition (over.getLocalBounds().getCentre());
    // The last argument keeps the object alive after dismissal, so its owner still destroys it.
    enterModalState (true, nullptr, false);
}

void QuestionBox::answer (bool yes)
{
    // Modal state and visibility end first, so whatever the callback opens is not blocked or
    // covered by this box.
    exitModalState (yes ? 1 : 0);
    setVisible (false);
    if (onAnswer)
        onAnswer (yes);
}

void QuestionBox::paint (juce::Graphics& g)
{
    g.setColour (palette::knobFill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (palette::comboOutline);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
    g.setColour (palette::lightText);
    g.setFont (panelfonts::font (15.0f, false));
    g.drawFittedText (message, getLocalBounds().reduced (margin).withTrimmedBottom (buttonHeight + margin),
                      juce::Justification::centred, 2);
}

void QuestionBox::resized()
{
    // The row spans x 16 to 404 and y 76 to 104. Taken from the right, No gets 304 to 404 and,
    // after the gap, Yes gets 188 to 288.
    auto row = getLocalBounds().reduced (margin).removeFromBottom (buttonHeight);
    noButton.setBounds (row.removeFromRight (buttonWidth));
    row.removeFromRight (margin);
    yesButton.setBounds (row.removeFromRight (buttonWidth));
}

bool QuestionBox::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey)
    {
        answer (key == juce::KeyPress::returnKey);
        return true;
    }
    return false;
}

} // namespace korvel
