#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvel
{

// A two-answer question drawn inside the plug-in's window and modal over the panel. A separate
// dialog window would float apart from the plug-in in many hosts. Return answers yes, Escape no.
class QuestionBox : public juce::Component
{
public:
    QuestionBox (const juce::String& message, const juce::String& yesText, const juce::String& noText,
                 std::function<void (bool)> onAnswer);

    // Shows the box centred over the component and waits for the answer without blocking.
    void ask (juce::Component& over);
    const juce::String& getMessage() const noexcept { return message; }

    juce::TextButton yesButton, noButton;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void answer (bool yes);

    const juce::String message;
    std::function<void (bool)> onAnswer;
};

} // namespace korvel
