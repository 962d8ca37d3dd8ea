#pragma once

#include "editor/frame/QuestionBox.h"
#include "presets/PresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace korvel
{
class KorvelProcessor;

// The preset box. Every pick from its menu is reported, the item already shown included, so that
// picking the shown preset again reloads it.
class PresetSelector : public juce::ComboBox
{
public:
    std::function<void (int itemId)> onPick;
    void showPopup() override;
};

// What the preset selector, its arrows and "SAVE" do: the menu behind the combo box, loading the chosen
// preset and saving the current settings as a user preset.
class PresetControls
{
public:
    PresetControls (KorvelProcessor&, PresetSelector& selector, juce::File presetFolder);

    // Fills the box from the factory table and the folder, showing the current preset's name.
    void rebuildMenu();

    // Loads a menu item (one undo step), the one shown too; an ID with no preset does nothing.
    void pick (int itemId);

    // Loads the preset `direction` items away from the shown one in the menu's order (factory,
    // then user), wrapping at the ends; from the first or last when none is shown.
    void step (int direction);

    // The shown name, with " *" while the settings differ from the loaded preset's.
    juce::String shownName() const;
    // Brings the box's text up to date; cheap when nothing changed.
    void refreshShownName();

    // Opens the save dialog; its answer goes to saveChosen.
    void saveAs();

    // The save dialog's answer. A preset of that name that exists already is replaced only after
    // the user agrees in an asynchronous question; otherwise the file is written at once. True
    // when it was written now.
    bool saveChosen (const juce::File& chosen);

    // Writes the chosen file, names the preset after it and lists it. False when it could not be written.
    bool saveTo (const juce::File& chosen);

    const PresetMenu& getMenu() const noexcept { return menu; }

private:
    KorvelProcessor& processor;
    PresetSelector& selector;
    const juce::File folder;
    PresetMenu menu;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<QuestionBox> question; // "Replace it?", owned so it goes with the window

    // What the box last showed and what it was worked out from.
    struct ShownFrom
    {
        uint32_t parameterChanges = 0, referenceChanges = 0;
        int32_t stateVersion = -1;
        bool valid = false;
    };
    ShownFrom shownFrom;
};

} // namespace korvel
