#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace korvel
{

// A knob as the panel's knobs behave: Shift while dragging or wheeling moves it finely, the arrow
// keys and Page Up / Page Down step it finely and coarsely, Home returns it to its default, Enter
// opens its value box for typing, and a right click asks for the parameter's menu instead of
// moving it.
class PanelSlider : public juce::Slider
{
public:
    static constexpr double fineFactor = 0.1;

    // The parameter behind the knob (null while unbound): key edits are gestures on it.
    juce::RangedAudioParameter* parameter = nullptr;
    std::function<void (const juce::MouseEvent&)> onContextMenu;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The parameter's default, as one gesture.
    void returnToDefault();
    // The value a key step leads to: `steps` fine steps or, when coarse, coarse ones.
    double steppedValue (int steps, bool coarse);

private:
    void setAsGesture (double value);

    juce::Point<float> lastDrag;
    double dragProportion = 0.0;
};

// A switch as the panel's switches behave: Home returns it to its default and a right click
// asks for the parameter's menu instead of switching it.
class PanelButton : public juce::TextButton
{
public:
    juce::RangedAudioParameter* parameter = nullptr;
    std::function<void (const juce::MouseEvent&)> onContextMenu;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
};

// A knob with its caption, bound to a per-channel parameter by index (set chosen at binding) or
// to a global parameter by ID.
struct ParamKnob
{
    PanelSlider slider;
    juce::Label caption;
    int paramIndex = -1; // index into the per-channel parameters, -1 = global
    bool global = false;
    juce::String globalId;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    void attach (juce::RangedAudioParameter&, juce::UndoManager*);
    // Drops the attachment. A drag in progress is ended first, while still attached, so the host
    // sees its gesture close; the rest of that drag then moves nothing.
    void detach();
};

// A switch bound like a knob.
struct ParamSwitch
{
    PanelButton button;
    int paramIndex = -1;
    juce::String globalId;
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    void attach (juce::RangedAudioParameter&, juce::UndoManager*);
    void detach();
};

} // namespace korvel
