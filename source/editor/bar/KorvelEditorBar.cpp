/*
 * Connects the bar and strip buttons to the processor, the presets and the saved UI settings, and
 * brings what they show up to date. A press mostly changes a parameter or the processor; the
 * update methods then read that state back and light the buttons from it. The selected channel and
 * the key filter being edited live in the editor itself, so selectChannel and pressKey set their
 * own buttons. The meters and status text are advanced first and repainted only when their picture
 * or text has changed.
 */
#include "editor/frame/KorvelEditor.h"

#include "core/parameters/ParameterTable.h"
#include "editor/bar/BarButtonRules.h"
#include "editor/bar/ChannelSetEdits.h"
#include "editor/bar/ScaleMenu.h"
#include "editor/frame/DesignSpace.h"
#include "editor/frame/UiSettings.h"

// The editor's bar and strip buttons, its meters and its status lines.
namespace korvel
{

void KorvelEditor::wireBarButtons()
{
    // onPick comes from the popup, onChange from the combo box itself, for instance when the arrow
    // keys move the selection. A JUCE combo box reports no change when the shown item is chosen
    // again, so onPick is what lets the same preset be reloaded.
    presetSelector.onPick = [this] (int itemId) { presets.pick (itemId); };
    presetSelector.onChange = [this] { presets.pick (presetSelector.getSelectedId()); };
    barButton (bar::presetPrevious).onClick = [this] { presets.step (-1); };
    barButton (bar::presetNext).onClick = [this] { presets.step (1); };
    barButton (bar::save).onClick = [this] { presets.saveAs(); };
    barButton (bar::slotA).onClick = [this] { processor.selectSlot (0); };
    barButton (bar::slotB).onClick = [this] { processor.selectSlot (1); };
    // The copy records its own undo step.
    barButton (bar::copySlot).onClick = [this] { processor.copyToOtherSlot(); };
    barButton (bar::undo).onClick = [this] { processor.undo(); };
    barButton (bar::redo).onClick = [this] { processor.redo(); };
    for (const auto& b : bar::modeButtons)
        barButton (b.button).onClick = [this, mode = b.mode] { setMode (mode); };
    barButton (bar::link).onClick = [this] { pressLink(); };
    barButton (bar::left).onClick = [this] { selectChannel (0); };
    barButton (bar::right).onClick = [this] { selectChannel (1); };
    barButton (bar::listenMid).onClick = [this] { channelsets::toggleListen (processor, ListenMode::mid); };
    barButton (bar::listenSide).onClick = [this] { channelsets::toggleListen (processor, ListenMode::side); };
    // This button flips its own state before onClick runs, so getToggleState already gives the new
    // state. The same holds for the analyzer and dots buttons.
    barButton (bar::steps).onClick = [this] {
        uisettings::write (processor, uisettings::steps, barButton (bar::steps).getToggleState());
        applySteps();
    };
    barButton (bar::analyzer).onClick = [this] {
        uisettings::write (processor, uisettings::analyzer, barButton (bar::analyzer).getToggleState());
        processor.getMeters().analyzerEnabled.store (barButton (bar::analyzer).getToggleState());
    };
    barButton (bar::dots).onClick = [this] { setDotsView (barButton (bar::dots).getToggleState()); };
    barButton (bar::dbRange).onClick = [this] { setDbRange (barrules::nextDbRange (dbRange)); };
    barButton (bar::scale).onClick = [this] { showScaleMenu(); };
}

void KorvelEditor::wireStripButtons()
{
    for (auto& strip : strips)
    {
        const int t = strip.index;
        // The solo value is copied into the handler, which therefore does not depend on the loop
        // variable after wiring.
        for (size_t i = 0; i < strip.solos.size(); ++i)
            strip.solos[i].onClick = [this, value = ChannelStrip::soloValues[i]] { channelsets::toggleChoice (processor, ep::solo, value); };
        // The other channel is 1 - t: strip 0 copies onto set 1 and strip 1 onto set 0.
        strip.copyTo.onClick = [this, t] { channelsets::copyChannelAsEdit (processor, t, 1 - t); };
        strip.key.onClick = [this, t] { pressKey (t); };
    }
}

void KorvelEditor::wireParameterMenus()
{
    // The handler refers to its control by reference, so a control must stay at the same address
    // for as long as its menu can be opened.
    const auto menuFor = [this] (juce::Component& control) {
        return [this, &control] (const juce::MouseEvent& e) { showParameterMenu (control, e.position); };
    };
    for (auto& strip : strips)
    {
        for (auto& k : strip.knobs)
            k.slider.onContextMenu = menuFor (k.slider);
        for (auto& s : strip.switches)
            s.button.onContextMenu = menuFor (s.button);
    }
    output.slider.onContextMenu = menuFor (output.slider);
    for (auto& s : globals)
        s.button.onContextMenu = menuFor (s.button);
}

void KorvelEditor::setMode (RoutingMode mode)
{
    channelsets::setMode (processor, mode);
}

// Linking remembers the mode being left, and unlinking returns to the remembered one. From
// Mid/Side, one press stores Mid/Side and goes to Stereo, and the next goes back to Mid/Side. The
// mode is read once at the top, so the stored value is the one from before the switch.
void KorvelEditor::pressLink()
{
    const auto mode = channelsets::currentMode (processor);
    if (! modes::isLinked (mode))
    {
        uisettings::write (processor, uisettings::unlinkMode, modes::choiceOf (mode));
        setMode (RoutingMode::stereo);
    }
    else
    {
        setMode (uisettings::readUnlinkMode (processor.copyStateProperties()));
    }
}

// Opens a strip's key filter for editing, or closes it when its set is already open; -1 means none
// is open. In Stereo both strips stand for set 0, so a press on either one closes what the other
// opened.
void KorvelEditor::pressKey (int strip)
{
    const int set = barrules::keySetForStrip (strip, channelsets::currentMode (processor));
    keyEditChannel = set == keyEditChannel ? -1 : set;
    processor.getMeters().analyzerSource.store (keyEditChannel);
    clearDotFocus();
    // keyEditChannel already equals set here, so selectChannel skips its own key update and the
    // calls below do that work once.
    if (keyEditChannel >= 0)
        selectChannel (set);
    keyCurveChanged();
    updateKeyButtons();
    repaintEverything();
}

// Key editing follows the selected channel: with set 0's key filter open, selecting channel 1
// moves the editing and the analyzer source to set 1. With none open, only the selection changes.
// An index outside 0 to 1 is clamped.
void KorvelEditor::selectChannel (int set)
{
    const int b = juce::jlimit (0, 1, set);
    selectedChannel = b;
    clearDotFocus();
    if (keyEditChannel >= 0 && keyEditChannel != b)
    {
        keyEditChannel = b;
        processor.getMeters().analyzerSource.store (b);
        keyCurveChanged();
        updateKeyButtons();
    }
    barButton (bar::left).setToggleState (b == 0, juce::dontSendNotification);
    barButton (bar::right).setToggleState (b == 1, juce::dontSendNotification);
    repaint();
}

void KorvelEditor::updateKeyButtons()
{
    const auto mode = channelsets::currentMode (processor);
    for (auto& strip : strips)
        strip.key.setToggleState (barrules::keyButtonLit (strip.index, keyEditChannel, mode), juce::dontSendNotification);
}

void KorvelEditor::showScaleMenu()
{
    // The menu answers later, when the editor may already be closed; the safe pointer is null by
    // then and the answer is dropped.
    juce::Component::SafePointer<KorvelEditor> safeThis (this);
    scalemenu::build (scale).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&barButton (bar::scale)),
                                            [safeThis] (int itemId) {
                                                if (safeThis != nullptr)
                                                    safeThis->chooseScale (itemId);
                                            });
}

void KorvelEditor::chooseScale (int itemId)
{
    const auto chosen = scalemenu::scaleForItem (itemId);
    // An item that stands for no scale leaves the window and the saved setting as they are.
    if (! chosen)
        return;
    scale = *chosen;
    uisettings::write (processor, uisettings::uiScale, scale);
    applyWindowScale();
}

void KorvelEditor::updateBarButtons()
{
    const int solo = channelsets::choiceValue (processor, ep::solo);
    // The states are set without notification. A notifying setToggleState would count as a click
    // in JUCE and run onClick, so merely showing a solo would toggle it.
    for (auto& strip : strips)
        for (size_t i = 0; i < strip.solos.size(); ++i)
            strip.solos[i].setToggleState (barrules::soloButtonLit (ChannelStrip::soloValues[i], solo),
                                           juce::dontSendNotification);

    updateListenButtons();

    const int slot = processor.getSlotIndex();
    barButton (bar::slotA).setToggleState (slot == 0, juce::dontSendNotification);
    barButton (bar::slotB).setToggleState (slot == 1, juce::dontSendNotification);
    barButton (bar::undo).setEnabled (processor.canUndo());
    barButton (bar::redo).setEnabled (processor.canRedo());
}

void KorvelEditor::updateModeButtons (RoutingMode mode)
{
    for (const auto& b : bar::modeButtons)
        barButton (b.button).setToggleState (b.mode == mode, juce::dontSendNotification);
}

void KorvelEditor::updateListenButtons()
{
    const auto listen = channelsets::currentListen (processor);
    barButton (bar::listenMid).setToggleState (listen == ListenMode::mid, juce::dontSendNotification);
    barButton (bar::listenSide).setToggleState (listen == ListenMode::side, juce::dontSendNotification);
}

void KorvelEditor::updateMeters (double dt)
{
    // Taking the readings resets the processor's peaks to 0, so a second caller would steal peaks
    // from this display. dt is the time since the last call, in seconds.
    if (meterDisplay.advance (MeterDisplay::take (processor.getMeters()), dt))
        repaintDesignArea (layout::meterArea);
}

void KorvelEditor::updateStatusText()
{
    auto& meters = processor.getMeters();
    StatusText::Inputs inputs;
    inputs.latencySamples = processor.getLatencySamples();
    inputs.matchOn = channelsets::switchIsOn (processor, ep::match);
    inputs.matchDb = meters.matchDb.load();
    inputs.matchValid = meters.matchValid.load();
    // The text is composed on each call, but its area is repainted only when update reports true.
    if (statusText.update (StatusText::compose (inputs)))
        repaintDesignArea (layout::matchTextArea);
}

void KorvelEditor::paintBarDisplays (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState saved (g);
    // The transform comes first, so the clip tests below compare areas in design units. The saved
    // state restores the caller's transform on return.
    g.addTransform (DesignSpace::of (*this).designToPixels());
    if (g.clipRegionIntersects (layout::meterArea.toRect()))
        meterDisplay.paint (g);
    if (g.clipRegionIntersects (layout::matchTextArea.toRect()))
        statusText.paint (g);
}

void KorvelEditor::repaintDesignArea (const layout::Box& box)
{
    repaint (DesignSpace::of (*this).repaintArea (box));
}

} // namespace korvel
