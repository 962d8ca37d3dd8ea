/*
 * Keeps the preset box, the preset menu and the processor's loaded preset in step. Popup picks,
 * box changes and the step buttons all end in pick, which loads and then shows the name the
 * processor reports. The menu supplies the item ids the box uses, so both are rebuilt together,
 * also after a save. refreshShownName can be called often, as it works out the name only after
 * something has changed.
 */
#include "editor/bar/PresetControls.h"

#include "core/plugin/KorvelProcessor.h"
#include "presets/PresetLoading.h"
#include "presets/PresetSaving.h"

#include <algorithm>

namespace korvel
{

void PresetSelector::showPopup()
{
    // This is a copy, so the ticks set below leave the box's own menu untouched.
    auto menu = *getRootMenu();
    const int shown = getSelectedId();
    // Entries with id 0 are passed over; otherwise they would be ticked whenever nothing is
    // selected, since shown is then 0 too.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (auto& item = it.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == shown;
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component::SafePointer<PresetSelector> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withItemThatMustBeVisible (shown)
                            .withInitiallySelectedItem (shown)
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (1)
                            .withStandardItemHeight (getHeight()),
                        [safe] (int itemId) {
                            // Id 0 means the menu was dismissed. The box may be gone by the time
                            // the answer arrives, and calling an empty onPick would throw.
                            if (safe != nullptr && itemId != 0 && safe->onPick)
                                safe->onPick (itemId);
                        });
}

PresetControls::PresetControls (KorvelProcessor& p, PresetSelector& box, juce::File presetFolder)
    : processor (p)
    , selector (box)
    , folder (std::move (presetFolder))
{
}

void PresetControls::rebuildMenu()
{
    menu = PresetMenu::build (folder);
    // Clearing also empties the text, so the name is set again at the end. With notifications,
    // these calls could reach onChange and load a preset.
    selector.clear (juce::dontSendNotification);
    for (const auto& entry : menu.getEntries())
    {
        if (entry.isHeading)
            selector.addSectionHeading (entry.text);
        else
            selector.addItem (entry.text, entry.itemId);
    }
    selector.setText (shownName(), juce::dontSendNotification);
}

void PresetControls::pick (int itemId)
{
    if (itemId <= 0)
        return;
    // A file that fails to load changes nothing: the box then names what is loaded, not what was picked.
    loadPreset (processor, menu, itemId);
    selector.setText (shownName(), juce::dontSendNotification);
}

void PresetControls::step (int direction)
{
    std::vector<int> items;
    for (const auto& entry : menu.getEntries())
        if (! entry.isHeading)
            items.push_back (entry.itemId);
    if (items.empty() || direction == 0)
        return;
    const int count = (int) items.size();
    // The position comes from the processor's preset name, not the box's text, which may carry a "
    // *".
    const int shown = menu.findItemId (currentPresetName (processor));
    const auto at = std::find (items.begin(), items.end(), shown);
    // When the loaded preset is not in the menu, starting at -1 or count makes a step forward land
    // on the first preset and a step back on the last.
    const int from = at != items.end() ? (int) std::distance (items.begin(), at) : (direction > 0 ? -1 : count);
    // C++ remainders keep the sign, hence the second one. With 5 presets, back from 0 gives -1,
    // then 4; forward from 4 gives 0.
    const int to = ((from + direction) % count + count) % count;
    pick (items[(size_t) to]);
}

juce::String PresetControls::shownName() const
{
    const auto name = currentPresetName (processor);
    return processor.settingsDifferFromPreset() ? name + " *" : name;
}

void PresetControls::refreshShownName()
{
    // The counters are read before the name is worked out, so a change that comes in between
    // differs from the stored counters and is caught by the next call.
    const ShownFrom now { processor.parameterChanges.load (std::memory_order_relaxed), processor.presetReferenceChanges,
                          processor.stateVersion.load(), true };
    if (shownFrom.valid && now.parameterChanges == shownFrom.parameterChanges
        && now.referenceChanges == shownFrom.referenceChanges && now.stateVersion == shownFrom.stateVersion)
        return;
    shownFrom = now;
    const auto name = shownName();
    if (selector.getText() != name)
        selector.setText (name, juce::dontSendNotification);
}

void PresetControls::saveAs()
{
    launchSavePresetDialog (chooser, folder, [this] (const juce::File& chosen) { saveChosen (chosen); });
}

// False means nothing has been saved yet, which includes the case where the replace question is
// still open. An empty choice passes through to saveTo, which turns it down.
bool PresetControls::saveChosen (const juce::File& chosen)
{
    const auto file = chosen == juce::File() ? chosen : chosen.withFileExtension (".xml");
    if (! file.existsAsFile())
        return saveTo (chosen);

    // The answer comes after this method has returned, so the handler holds its own copy of the
    // chosen file and the box is kept in a member.
    question = std::make_unique<QuestionBox> ("A preset named " + userPresetName (file) + " exists. Replace it?", "Replace",
                                              "Cancel", [this, chosen] (bool replace) {
                                                  if (replace)
                                                      saveTo (chosen);
                                              });
    if (auto* window = selector.getTopLevelComponent())
        question->ask (*window);
    return false;
}

bool PresetControls::saveTo (const juce::File& chosen)
{
    if (chosen == juce::File() || ! savePresetFile (processor, chosen))
        return false;
    // Only a successful save rebuilds the menu, so that the new preset appears in it and can be
    // found by step.
    rebuildMenu();
    return true;
}

} // namespace korvel
