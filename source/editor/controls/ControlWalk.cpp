/*
 * Walks the directory's controls in the focus order that ControlDirectory::applyToComponents gave
 * them, so that has to run first. The list is built afresh for every move, which lets controls
 * that were hidden or disabled meanwhile drop out.
 */
#include "editor/controls/ControlWalk.h"

#include <algorithm>

namespace korvel
{

juce::Component* ControlWalk::getDefaultComponent (juce::Component* parent)
{
    const auto all = getAllComponents (parent);
    return all.empty() ? nullptr : all.front();
}

juce::Component* ControlWalk::getNextComponent (juce::Component* current)
{
    return step (current, 1);
}

juce::Component* ControlWalk::getPreviousComponent (juce::Component* current)
{
    return step (current, -1);
}

std::vector<juce::Component*> ControlWalk::getAllComponents (juce::Component* parent)
{
    std::vector<juce::Component*> walk;
    for (const auto& e : directory.getEntries())
        if (parent != nullptr && parent->isParentOf (e.component) && e.component->isShowing()
            && e.component->isEnabled() && e.component->getWantsKeyboardFocus())
            walk.push_back (e.component);
    std::stable_sort (walk.begin(), walk.end(),
                      [] (auto* a, auto* b) { return a->getExplicitFocusOrder() < b->getExplicitFocusOrder(); });
    return walk;
}

juce::Component* ControlWalk::step (juce::Component* current, int by)
{
    // find climbs the parents, so a move from inside a knob's value box starts at the knob.
    const auto* entry = directory.find (current);
    if (entry == nullptr)
        return nullptr;
    const auto walk = getAllComponents (entry->component->findKeyboardFocusContainer());
    const auto at = std::find (walk.begin(), walk.end(), entry->component);
    // Reached when the current control can no longer take the keyboard, or when it has no focus
    // container and the walk is empty.
    if (at == walk.end())
        return nullptr;
    // The difference is signed, so stepping back from the first control gives -1 and returns null.
    const auto index = (at - walk.begin()) + by;
    return index >= 0 && index < (std::ptrdiff_t) walk.size() ? walk[(size_t) index] : nullptr;
}

} // namespace korvel
