#pragma once

#include "editor/display/DisplayRecord.h"
#include "editor/dots/DotGeometry.h"
#include "editor/dots/DotPainting.h"
#include "editor/dots/DotTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace korvel
{

// What the dots need for one event or one paint: the display's record and the curves they sit on.
struct DotView : DisplayRecord
{
    const std::vector<float>* response = nullptr; // the selected set's response curve
    const std::vector<float>* keyCurve = nullptr;
};

// The band dots on the curve view: where they are, what they show, and how dragging, wheeling and
// double-clicking them edits the parameters. Every edit is wrapped in host gestures so that the
// edit history records a drag as one step. Points are design units.
class DotEditing
{
public:
    explicit DotEditing (juce::AudioProcessorValueTreeState&);
    // A window closed in the middle of a drag still closes its gestures.
    ~DotEditing();

    struct Dot
    {
        int row = -1;
        bool key = false;

        bool exists() const noexcept { return row >= 0; }
        bool operator== (const Dot& o) const noexcept { return row == o.row && (row < 0 || key == o.key); }
        bool operator!= (const Dot& o) const noexcept { return ! operator== (o); }
    };

    // The dot under a point in this view, if any: key dots in KEY mode, else the equaliser's in
    // the dots view.
    Dot dotAt (const DotView&, juce::Point<float>) const;

    // Mouse steps. `hover` and `doubleClick` tell whether the dots need repainting.
    bool hover (const DotView&, juce::Point<float>);
    void leave();
    void press (const DotView&, juce::Point<float>, bool altHeld);
    void drag (const DotView&, juce::Point<float>, bool shiftHeld);
    void release();
    bool doubleClick (const DotView&, juce::Point<float>);
    // False when the point is over no dot: the wheel is then someone else's.
    bool wheel (const DotView&, juce::Point<float>, float deltaY);

    // Forgets the hovered and dragged dots; a drag in progress closes its gestures.
    void clear();

    Dot getHovered() const noexcept { return hovered; }
    Dot getDragged() const noexcept { return pressed.dot; }

    std::array<juce::Point<float>, 8> eqPositions (const DotView&) const;
    std::array<juce::Point<float>, 5> keyPositions (const DotView&) const;
    juce::String pillText (int channel, Dot) const;

    // The dots of the view as painted, with the pill of the dragged (else hovered) one.
    DotScene scene (const DotView&) const;

    static constexpr float dragThreshold = 3.0f;

private:
    struct Press
    {
        Dot dot;
        int channel = 0;
        juce::Point<float> at;
        bool alt = false;
        float dotX = 0.0f;
        float frequency = 0.0f; // a choice index for equaliser dots, Hz for key dots
        float amount = 0.0f;    // boost or key gain
        float atten = 0.0f;
    };

    juce::RangedAudioParameter* parameter (int channel, int index) const;
    float plain (int channel, int index) const;
    void beginGesture (juce::RangedAudioParameter*);
    void endGestures();
    void dragEq (juce::Point<float> delta, bool shift, bool steps);
    void dragKey (juce::Point<float> delta, bool shift, double dbRange);
    void wheelEq (int channel, int row, int step);
    void wheelKey (int channel, int row, int step);
    bool isActive (const DotView&, Dot) const;

    juce::AudioProcessorValueTreeState& state;
    Dot hovered;
    Press pressed;
    bool moved = false;
    std::array<juce::RangedAudioParameter*, 3> gestures {};
    int numGestures = 0;

    JUCE_DECLARE_NON_COPYABLE (DotEditing)
};

} // namespace korvel
