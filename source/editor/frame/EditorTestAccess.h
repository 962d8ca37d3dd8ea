#pragma once

#include "editor/frame/KorvelEditor.h"

#include <functional>

namespace korvel
{

// What tests and the screenshot tool reach inside the editor: its controls, what it shows, the
// answers its menus and dialogs would give, and a display frame on demand. The plug-in itself
// never uses it.
class EditorTestAccess
{
public:
    explicit EditorTestAccess (KorvelEditor& e) noexcept
        : editor (e)
    {
    }

    static constexpr int numGlobalSwitches = KorvelEditor::numGlobalSwitches;

    // One display frame, as the display's refresh runs it.
    void frameUpdate (double dt) { editor.frameUpdate (dt); }

    juce::Component& getContent() noexcept { return editor.contentComponent; }
    ChannelStrip& getStrip (int t) noexcept { return editor.strips[(size_t) t]; }
    ParamKnob& getOutputKnob() noexcept { return editor.output; }
    ParamSwitch& getGlobalSwitch (int i) noexcept { return editor.globals[(size_t) i]; }
    juce::TextButton& barButton (bar::Button b) noexcept { return editor.barButton (b); }
    PresetSelector& getPresetSelector() noexcept { return editor.presetSelector; }

    const PresetMenu& getPresetMenu() const noexcept { return editor.presets.getMenu(); }
    // Every control's name, help and parameter: what tests find the panel's controls by.
    const ControlDirectory& getControls() const noexcept { return editor.controls; }
    const StatusText& getStatusText() const noexcept { return editor.statusText; }
    const StaticPanel& getStaticPanel() const noexcept { return editor.staticPanel; }
    const DotEditing& getDots() const noexcept { return editor.dots; }
    DisplayRecord displayRecord() const { return editor.displayRecord(); }
    DotView dotView() const { return editor.dotView(); }
    // Repaints of the display the editor asked for.
    int getDisplayRepaintCount() const noexcept { return editor.displayRepaints; }

    double getScale() const noexcept { return editor.scale; }
    double getDbRange() const noexcept { return editor.dbRange; }
    bool isDotsView() const noexcept { return editor.dotsView; }
    int getSelectedChannel() const noexcept { return editor.selectedChannel; }
    int getKeyEditChannel() const noexcept { return editor.keyEditChannel; }

    void setDotsView (bool on) { editor.setDotsView (on); }
    void setDbRange (double range) { editor.setDbRange (range); }
    void selectChannel (int set) { editor.selectChannel (set); }
    // The scale menu's answer: an item ID, or 0 when it was dismissed.
    void chooseScale (int itemId) { editor.chooseScale (itemId); }
    // The save dialog's answer.
    bool savePresetTo (const juce::File& chosen) { return editor.presets.saveChosen (chosen); }
    // What the logo's click opens the site with.
    std::function<bool (const juce::URL&)>& openSite() noexcept { return editor.openSite; }

private:
    KorvelEditor& editor;
};

} // namespace korvel
