/*
 * Keeps the list of controls and answers from it: which entry a component belongs to, its help
 * line, and the titles and focus order given to the components. The order is worked out from where
 * the controls lie at that moment, so applyToComponents has to run after they are placed, and
 * again once they move.
 */
#include "editor/controls/ControlDirectory.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
// Controls whose tops lie this close share a row of the reading order.
constexpr int readingRowHeight = 24;

juce::String valueText (const ControlDirectory::Entry& e)
{
    // The parameter's text comes first, so "on" and "off" serve only toggle buttons without one.
    if (e.parameter != nullptr)
        return e.parameter->getCurrentValueAsText();
    if (auto* button = dynamic_cast<const juce::Button*> (e.component); button != nullptr && button->getClickingTogglesState())
        return button->getToggleState() ? "on" : "off";
    return {};
}
} // namespace

void ControlDirectory::add (juce::Component& c, const juce::String& title, const juce::String& description,
                            juce::RangedAudioParameter* parameter)
{
    // Component and parameter are not owned and must outlive the entry. A further add can move the
    // entries, so a pointer from find does not last beyond it.
    entries.push_back ({ &c, title, description, parameter });
}

const ControlDirectory::Entry* ControlDirectory::find (const juce::Component* c) const
{
    // Climbs from the component outwards, so a knob's value box finds its knob.
    for (; c != nullptr; c = c->getParentComponent())
        for (const auto& e : entries)
            if (e.component == c)
                return &e;
    return nullptr;
}

juce::String ControlDirectory::helpLine (const juce::Component* c) const
{
    const auto* e = find (c);
    if (e == nullptr)
        return {};
    auto line = e->title + "  -  " + e->description;
    if (const auto value = valueText (*e); value.isNotEmpty())
        line << "  -  " << value;
    return line;
}

void ControlDirectory::applyToComponents (const juce::Component& content) const
{
    std::vector<const Entry*> order;
    for (const auto& e : entries)
    {
        e.component->setTitle (e.title);
        e.component->setDescription (e.description);
        e.component->setWantsKeyboardFocus (true);
        e.component->setMouseClickGrabsKeyboardFocus (false);
        order.push_back (&e);
    }
    const auto topLeft = [&content] (const Entry* e) { return content.getLocalArea (e->component, e->component->getLocalBounds()).getTopLeft(); };
    std::stable_sort (order.begin(), order.end(), [&] (const Entry* a, const Entry* b) {
        const auto pa = topLeft (a), pb = topLeft (b);
        // Rows are fixed bands, which gives the sort a consistent order: tops from 24 to 47 are
        // row 1, and 48 begins row 2.
        const int rowA = pa.y / readingRowHeight, rowB = pb.y / readingRowHeight;
        return rowA != rowB ? rowA < rowB : pa.x < pb.x;
    });
    // Starts at 1 because JUCE takes 0 to mean that no order was set.
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->component->setExplicitFocusOrder ((int) i + 1);
}

} // namespace korvel
