#pragma once

#include "editor/controls/ControlDirectory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace korvel
{

// Where Tab goes: from control to control of the directory in its reading order, and never into
// a control's own parts (a knob's value box would take Tab for typing, and the arrows with it).
class ControlWalk : public juce::ComponentTraverser
{
public:
    explicit ControlWalk (const ControlDirectory& d)
        : directory (d)
    {}

    juce::Component* getDefaultComponent (juce::Component* parent) override;
    // Null at either end: the framework then wraps around.
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    // The controls inside `parent` that can take the keyboard now, in order.
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

private:
    juce::Component* step (juce::Component* current, int by);

    const ControlDirectory& directory;
};

} // namespace korvel
