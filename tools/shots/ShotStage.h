#pragma once

#include "core/plugin/KorvelProcessor.h"
#include "editor/frame/DesignLayout.h"
#include "editor/frame/EditorTestAccess.h"
#include "editor/frame/KorvelEditor.h"
#include "shots/TestSignal.h"

#include <memory>
#include <optional>

namespace korvel::shots
{

// A processor prepared as a host prepares it and, once opened, its editor, put into a state and
// drawn. Message thread only. The editor's frames are run from here with a fixed step, audio in
// between, never by the window's own clock, so meters and spectrum come out alike on every run.
class ShotStage
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 384;
    static constexpr int samplesPerFrame = 2 * blockSize; // 16 ms

    ShotStage();
    ~ShotStage();

    // Through the host's parameter, in the parameter's own units (a choice's index, 0 or 1, dB).
    void set (const juce::String& id, float plainValue);
    // A factory preset through the preset loader, as the preset box loads it.
    void loadPreset (const juce::String& name);
    // Stereo, Dual L/R or Mid/Side as the mode buttons switch it.
    void setMode (RoutingMode mode);
    // A stereo key on the Key input, as a host routes a track to it; before open.
    void connectKey();

    // Opens the editor at a scale (layout::defaultScale is 100 %) and runs its first frame.
    KorvelEditor& open (double scale);
    KorvelEditor& editor();
    // The open editor's controls and what it shows.
    EditorTestAccess inside() { return EditorTestAccess (editor()); }

    // A click on one of the panel's buttons, as the button takes it.
    void press (juce::Button&);
    // The mouse resting on a control, through the window's peer, as the help line learns of it.
    void hover (juce::Component&);
    // The mouse resting on a point of the panel itself (design units), as the dots learn of it.
    void hover (juce::Point<float> designPoint);

    // Right after open: runs frames until the curve worker's answer is on the display, false when
    // it never came. Parameters are set before open, so the first answer is the one for them.
    bool waitForCurves();
    // The test signal through processBlock for a while, a display frame after every 16 ms.
    void play (double seconds);

    // The window as drawn, or the part of it that a box in design units covers.
    juce::Image draw (std::optional<layout::Box> region);

private:
    void frame();
    juce::Rectangle<int> toWindow (layout::Box) const;

    KorvelProcessor processor;
    std::unique_ptr<KorvelEditor> window;
    TestSignal signal { sampleRate };
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
};

} // namespace korvel::shots
