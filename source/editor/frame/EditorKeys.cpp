#include "editor/frame/KorvelEditor.h"

#include "core/parameters/ParameterHelp.h"
#include "editor/bar/ChannelSetEdits.h"
#include "editor/controls/ControlWalk.h"
#include "editor/controls/ParameterMenu.h"
#include "editor/look/Palette.h"
#include "editor/look/StaticPanel.h"

// The editor's keyboard, its focus mark, the parameter menu and the directory of its controls
// that the help line and screen readers read.
namespace korvel
{

namespace
{
juce::String titleCase (const juce::String& caps)
{
    return caps.substring (0, 1) + caps.substring (1).toLowerCase();
}

const char* soloSection (int soloValue)
{
    switch (soloValue)
    {
        case soloChoice::filters: return "Filters";
        case soloChoice::low: return "Low";
        case soloChoice::mids: return "Mid";
        case soloChoice::fet: return "FET";
        default: return "High";
    }
}

// "Left Mid: Low Peak", "Left FET: Attack".
juce::String channelControlTitle (const juce::String& set, int param)
{
    const juce::String section (channelParamHelp[(size_t) param].section);
    const juce::String name (channelParamSpecs[(size_t) param].name);
    // The FET parameters' names carry their section already.
    return set + " " + section + ": " + (section == "FET" ? name.fromFirstOccurrenceOf ("FET ", false, false) : name);
}
} // namespace

void KorvelEditor::rebuildControlDirectory()
{
    controls.clear();
    const auto titles = StaticPanel::stripTitles (channelsets::currentMode (processor));
    for (auto& strip : strips)
    {
        const auto set = titleCase (titles[(size_t) strip.index]);
        for (auto& k : strip.knobs)
            controls.add (k.slider, channelControlTitle (set, k.paramIndex),
                          channelParamHelp[(size_t) k.paramIndex].description, k.slider.parameter);
        for (auto& s : strip.switches)
            controls.add (s.button, channelControlTitle (set, s.paramIndex),
                          channelParamHelp[(size_t) s.paramIndex].description, s.button.parameter);
        for (size_t i = 0; i < strip.solos.size(); ++i)
            controls.add (strip.solos[i], set + " " + soloSection (ChannelStrip::soloValues[i]) + ": Solo", bar::soloHelp);
        controls.add (strip.copyTo, set + ": Copy To", bar::copyToHelp);
        controls.add (strip.key, set + " FET: Key", bar::keyHelp);
    }
    controls.add (output.slider, engineParamSpecs[ep::outDb].name, engineParamHelp[ep::outDb].description,
                  output.slider.parameter);
    for (size_t i = 0; i < globals.size(); ++i)
    {
        const auto param = (size_t) bar::switches[i].param;
        controls.add (globals[i].button, engineParamSpecs[param].name, engineParamHelp[param].description,
                      globals[i].button.parameter);
    }
    for (size_t i = 0; i < barButtons.size(); ++i)
        controls.add (barButtons[i], bar::buttons[i].title, bar::buttons[i].help);
    controls.add (presetSelector, "Preset", bar::presetHelp);
    controls.applyToComponents (contentComponent);
}

void KorvelEditor::setHoveredControl (juce::Component* c)
{
    hoveredControl = c;
}

bool KorvelEditor::keyPressed (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    // Once a control has the keyboard the framework walks on from it; while the panel itself holds
    // it, only the panel knows where the walk starts.
    if (key == juce::KeyPress (juce::KeyPress::tabKey) || key == juce::KeyPress (juce::KeyPress::tabKey, shift, 0))
    {
        const auto* holder = getCurrentlyFocusedComponent();
        return (holder == nullptr || holder == this) && startTabWalk (! key.getModifiers().isShiftDown());
    }
    if (key == juce::KeyPress ('z', command, 0))
    {
        processor.undo();
        return true;
    }
    if (key == juce::KeyPress ('z', command | shift, 0) || key == juce::KeyPress ('y', command, 0))
    {
        processor.redo();
        return true;
    }
    return false;
}

std::unique_ptr<juce::ComponentTraverser> KorvelEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<ControlWalk> (controls);
}

bool KorvelEditor::startTabWalk (bool forwards)
{
    const auto order = createKeyboardFocusTraverser()->getAllComponents (this);
    if (order.empty())
        return false;
    (forwards ? order.front() : order.back())->grabKeyboardFocus();
    return true;
}

void KorvelEditor::takeKeyboardForPress (juce::Component* pressed)
{
    const auto* entry = controls.find (pressed);
    if (entry == nullptr || ! entry->component->isShowing() || ! entry->component->isEnabled())
        return;
    // A button acts on the click alone; taking the keyboard halfway through one loses the click
    // in an embedded window that does not hold the X focus.
    if (dynamic_cast<juce::Button*> (entry->component) != nullptr)
        return;
    if (! entry->component->hasKeyboardFocus (true))
    {
        pressedControl = entry->component;
        entry->component->grabKeyboardFocus();
    }
}

void KorvelEditor::globalFocusChanged (juce::Component* focused)
{
    // The keyboard went to the window around the panel (the stand-alone program's, a host's
    // wrapper) or to nothing (a value box gives it away as it closes): it goes on into the panel,
    // or keys would reach no control of it. Only while the window has it, so the panel never takes
    // it from another window.
    if ((focused == nullptr || focused->isParentOf (this)) && getPeer() != nullptr && getPeer()->isFocused()
        && ! isCurrentlyBlockedByAnotherModalComponent())
    {
        grabKeyboardFocus();
        return;
    }

    juce::Rectangle<int> area;
    if (focused != nullptr && contentComponent.isParentOf (focused))
        if (const auto* entry = controls.find (focused))
        {
            // A control the mouse gave the keyboard to gets no mark: that is for the keys' walk.
            if (entry->component != pressedControl.getComponent())
            {
                pressedControl = nullptr;
                area = getLocalArea (entry->component, entry->component->getLocalBounds()).expanded (3);
            }
            lastFocusedControl = entry->component;
        }
    if (area == focusMarkArea)
        return;
    repaint (focusMarkArea);
    repaint (area);
    focusMarkArea = area;
}

void KorvelEditor::focusGained (FocusChangeType)
{
    if (auto* control = lastFocusedControl.getComponent(); control != nullptr && control->isShowing() && control->isEnabled())
        control->grabKeyboardFocus();
}

void KorvelEditor::paintOverChildren (juce::Graphics& g)
{
    if (focusMarkArea.isEmpty())
        return;
    g.setColour (palette::focusMark);
    g.drawRoundedRectangle (focusMarkArea.toFloat().reduced (1.0f), 4.0f, 2.0f);
}

void KorvelEditor::showParameterMenu (juce::Component& control, juce::Point<float> at)
{
    const auto* entry = controls.find (&control);
    auto* parameter = entry != nullptr ? entry->parameter : nullptr;
    if (parameter == nullptr)
        return;
    if (auto* host = getHostContext())
        if (auto menu = host->getContextMenuForParameter (parameter))
        {
            menu->showNativeMenu (getLocalPoint (&control, at).roundToInt());
            return;
        }
    juce::Component::SafePointer<juce::Component> safe (entry->component);
    const bool canEnterValue = dynamic_cast<juce::Slider*> (entry->component) != nullptr;
    parametermenu::build (canEnterValue)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (entry->component), [safe, parameter] (int item) {
            if (safe != nullptr)
                parametermenu::apply (item, *parameter, *safe);
        });
}

} // namespace korvel
