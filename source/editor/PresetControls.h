#pragma once

#include "editor/QuestionBox.h"
#include "presets/PresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvel
{
class KorvelProcessor;

// What the preset selector and "SAVE" do: the menu behind the combo box, loading the chosen
// preset and saving the current settings as a user preset.
class PresetControls
{
public:
    PresetControls (KorvelProcessor&, juce::ComboBox& selector, juce::File presetFolder);

    // Fills the box from the factory table and the folder, showing the current preset's name.
    void rebuildMenu();

    // The box's selection changed: loads it (one undo step). Nothing selected does nothing.
    void loadSelected();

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
    juce::ComboBox& selector;
    const juce::File folder;
    PresetMenu menu;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<QuestionBox> question; // "Replace it?", owned so it goes with the window
};

} // namespace korvel
