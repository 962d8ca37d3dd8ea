/*
 * Builds the plug-in window, attaches its controls to the processor's parameters and keeps the
 * panel in step with the processor. The constructor reads the stored view settings, binds and
 * wires the controls, sizes the window and only then starts the frame sources. From there the
 * display's blank or the timer leads through the frame clock to frameUpdate, which compares
 * version counters and the routing mode with those last seen and resyncs or rebinds on a
 * difference. Painting puts the curve view and bar displays over a static panel image that is
 * redrawn on request.
 */
#include "editor/frame/KorvelEditor.h"

#include "core/parameters/ParameterTable.h"
#include "editor/bar/ChannelSetEdits.h"
#include "editor/bar/ScaleMenu.h"
#include "editor/frame/DesignLayout.h"
#include "editor/frame/DesignSpace.h"
#include "editor/frame/UiSettings.h"
#include "editor/look/ChildPic.h"
#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"
#include "presets/PresetFolder.h"

#include <cmath>

namespace korvel
{

namespace
{
void colourBarButton (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, palette::button);
    b.setColour (juce::TextButton::buttonOnColourId, palette::amber);
    b.setColour (juce::TextButton::textColourOffId, palette::labelText);
    b.setColour (juce::TextButton::textColourOnId, palette::buttonTextOn);
}

juce::String dbRangeText (double range)
{
    // juce::String expects plain char literals to be ASCII, so the escaped UTF-8 bytes go through
    // CharPointer_UTF8. The range is rounded for display only: 17.6 would read as 18.
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (juce::roundToInt (range)) + " dB";
}

double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

} // namespace

// Members are built in the order the class declares them, not the order written here: processor
// must precede dots, which takes its state, and presetSelector must precede presets, which is
// handed it.
KorvelEditor::KorvelEditor (KorvelProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , presets (p, presetSelector, presetFolder())
{
    const auto state = processor.copyStateProperties();

    setLookAndFeel (&laf);
    addAndMakeVisible (contentComponent);
    // The content component itself lets clicks through to the editor, whose mouse handlers serve
    // the dots and the logo, while its children still receive their own.
    contentComponent.setInterceptsMouseClicks (false, true);
    hoverWatch.onHover = [this] (juce::Component* c) { setHoveredControl (c); };
    hoverWatch.onPress = [this] (juce::Component* c) { takeKeyboardForPress (c); };
    // The second argument includes nested children, so hovering and pressing are noticed on
    // controls inside other components too.
    contentComponent.addMouseListener (&hoverWatch, true);
    setWantsKeyboardFocus (true);
    // Tab walks the panel's controls, never out to the buttons of a window around it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    for (auto& strip : strips)
        strip.addTo (contentComponent);

    auto& out = output.slider;
    output.global = true;
    // The IDs must be set before bindControls(), which looks the parameters up by them.
    output.globalId = engineParamSpecs[ep::outDb].id;
    out.setSliderStyle (juce::Slider::LinearHorizontal);
    out.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 18);
    out.setColour (juce::Slider::trackColourId, palette::amber);
    out.setColour (juce::Slider::backgroundColourId, palette::button);
    out.setColour (juce::Slider::thumbColourId, palette::labelText);
    out.setColour (juce::Slider::textBoxTextColourId, palette::labelText);
    out.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    output.caption.setText ("OUTPUT", juce::dontSendNotification);
    output.caption.setFont (panelfonts::font (11.5f, true));
    output.caption.setJustificationType (juce::Justification::centred);
    output.caption.setColour (juce::Label::textColourId, palette::labelText);
    output.caption.setInterceptsMouseClicks (false, false);
    contentComponent.addAndMakeVisible (out);
    contentComponent.addAndMakeVisible (output.caption);

    for (size_t i = 0; i < globals.size(); ++i)
    {
        globals[i].globalId = engineParamSpecs[(size_t) bar::switches[i].param].id;
        globals[i].button.setButtonText (bar::switches[i].text);
        colourBarButton (globals[i].button);
        globals[i].button.setClickingTogglesState (true);
        contentComponent.addAndMakeVisible (globals[i].button);
    }

    for (size_t i = 0; i < barButtons.size(); ++i)
    {
        auto& b = barButtons[i];
        b.setButtonText (bar::buttons[i].text);
        b.setClickingTogglesState (bar::buttons[i].togglesItself);
        colourBarButton (b);
        contentComponent.addAndMakeVisible (b);
    }

    // Without notification, restoring a button's state is not taken for a click.
    barButton (bar::steps).setToggleState (uisettings::readSteps (state), juce::dontSendNotification);
    barButton (bar::analyzer).setToggleState (uisettings::readAnalyzer (state), juce::dontSendNotification);
    dbRange = uisettings::readDbRange (state);
    barButton (bar::dbRange).setButtonText (dbRangeText (dbRange));

    presetSelector.setColour (juce::ComboBox::backgroundColourId, palette::knobFill);
    presetSelector.setColour (juce::ComboBox::textColourId, palette::lightText);
    presetSelector.setColour (juce::ComboBox::outlineColourId, palette::comboOutline);
    presetSelector.setColour (juce::ComboBox::arrowColourId, palette::lightText);
    contentComponent.addAndMakeVisible (presetSelector);
    listenLabel.setColour (juce::Label::textColourId, palette::labelText);
    listenLabel.setFont (panelfonts::font (11.5f, true));
    listenLabel.setJustificationType (juce::Justification::centredRight);
    listenLabel.setInterceptsMouseClicks (false, false);
    contentComponent.addAndMakeVisible (listenLabel);

    updateModeButtons (channelsets::currentMode (processor));
    updateListenButtons();

    presets.rebuildMenu();
    bindControls();
    wireBarButtons();
    wireStripButtons();
    wireParameterMenus();

    processor.getMeters().analyzerEnabled.store (barButton (bar::analyzer).getToggleState());
    // The window has no size yet, so the resized() call inside returns at once and leaves the
    // stored scale untouched.
    setDotsView (uisettings::readDots (state));

    // This covers just the children present at this point, so controls have to be added above it.
    // Each component takes ownership of the image it is given.
    for (auto* child : contentComponent.getChildren())
        child->setCachedComponentImage (new ChildPic (*child));

    scale = uisettings::readScale (state);

    setResizable (true, true);
    setOpaque (true);
    applyWindowScale();

#if JUCE_MAJOR_VERSION >= 8
    // From JUCE 8 on, the callback brings the display's time stamp in seconds; earlier versions
    // pass none, so the wall clock stands in for it.
    verticalBlank = juce::VBlankAttachment (this, [this] (double t) { onVerticalBlank (t); });
#else
    verticalBlank = juce::VBlankAttachment (this, [this] { onVerticalBlank (nowSeconds()); });
#endif
    // The timer ticks about 30 times a second, but the frame clock grants it a frame only after
    // the blank has been quiet for more than 0.1 s.
    startTimer (33);
    resized();
}

KorvelEditor::~KorvelEditor()
{
    // Timer, focus and mouse listeners and the vertical blank go first, so that none of them calls
    // into the editor while its controls are being detached.
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    contentComponent.removeMouseListener (&hoverWatch);
    verticalBlank = {};
    processor.getMeters().analyzerEnabled.store (false);
    processor.getMeters().analyzerSource.store (-1);

    for (auto& strip : strips)
        strip.unbind();
    output.detach();
    for (auto& s : globals)
        s.detach();

    // laf is a member and is destroyed before the Component base class, which must not keep a
    // pointer to it.
    setLookAndFeel (nullptr);
}

// Runs at construction and again at each mode change, so old attachments are dropped before new
// ones are made. A global control whose ID finds no parameter stays detached.
void KorvelEditor::bindControls()
{
    auto& state = processor.getState();
    const bool linked = modes::isLinked (channelsets::currentMode (processor));
    // Only strip 1 in an unlinked mode gets the second prefix. In a linked mode both strips get
    // the first, so they move the same parameters.
    for (size_t t = 0; t < strips.size(); ++t)
        strips[t].bind (state, channelSetIdPrefixes[! linked && t == 1 ? 1 : 0]);

    output.detach();
    if (auto* param = state.getParameter (output.globalId))
    {
        output.attach (*param, state.undoManager);
        // The modifier applies to single clicks: Alt+click returns the output to 0, as a plain
        // double click does.
        output.slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    }
    for (auto& s : globals)
    {
        s.detach();
        if (auto* param = state.getParameter (s.globalId))
            s.attach (*param, state.undoManager);
    }
    applySteps();
    rebuildControlDirectory();
}

void KorvelEditor::applySteps()
{
    for (auto& strip : strips)
        strip.applySteps (barButton (bar::steps).getToggleState());
}

void KorvelEditor::applyWindowScale()
{
    // While this is set, resized() lays the panel out without storing a scale. Setting the limits
    // can already resize the window, and that passing size would otherwise overwrite scale before
    // it is read below. The flag is restored on return.
    const juce::ScopedValueSetter<bool> applying (applyingScale, true);
    const auto smallest = DesignSpace::atScale (layout::minScale), largest = DesignSpace::atScale (layout::maxScale);
    setResizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight());
    getConstrainer()->setFixedAspectRatio (layout::aspectRatio);
    const auto window = DesignSpace::atScale (scale);
    setSize (window.getWidth(), window.getHeight());
}

void KorvelEditor::resized()
{
    if (getWidth() < 1)
        return;

    const auto space = DesignSpace::of (*this);
    const double s = space.scale();
    // A resize from outside applyWindowScale(), such as dragging the window's corner, becomes the
    // new scale and is stored with the processor's state.
    if (! applyingScale)
    {
        scale = juce::jlimit (layout::minScale, layout::maxScale, s);
        uisettings::write (processor, uisettings::uiScale, s);
    }

    // The content's bounds stay at the design size whatever the window measures; the transform
    // alone carries the scale, so placeControls() can use fixed boxes.
    contentComponent.setTransform ({});
    contentComponent.setBounds (0, 0, layout::designWidth, layout::designHeight);
    contentComponent.setTransform (space.designToPixels());
    placeControls();
    barButton (bar::scale).setButtonText (juce::String (scalemenu::percentOf (s)) + " %");
}

void KorvelEditor::placeControls()
{
    using namespace layout;
    for (auto& strip : strips)
        strip.place();

    output.slider.setBounds (outputSliderBox.toRect());
    output.caption.setBounds (outputCaptionBox.toRect());
    for (size_t i = 0; i < globals.size(); ++i)
        globals[i].button.setBounds (bar::switches[i].box.toRect());
    for (size_t i = 0; i < barButtons.size(); ++i)
        barButtons[i].setBounds (bar::buttons[i].box.toRect());

    presetSelector.setBounds (presetBox.toRect());
    listenLabel.setBounds (listenLabelBox.toRect());
}

void KorvelEditor::keyCurveChanged()
{
    // keyEditChannel must already hold its new value when this is called, because it decides
    // whether the curve is computed again or just forgotten.
    curves.forgetKeyCurve();
    if (keyEditChannel >= 0)
        updateKeyCurve (processor.snapshotSettings());
}

void KorvelEditor::clearDotFocus()
{
    dots.clear();
}

void KorvelEditor::paint (juce::Graphics& g)
{
    // The panel image is requested in physical pixels and drawn back at window size to stay sharp
    // on scaled displays. A window 940 wide at factor 2 asks for 1880 pixels, and an image of that
    // width is then drawn at 0.5.
    const float p = g.getInternalContext().getPhysicalPixelScaleFactor();
    StaticPanel::Inputs inputs;
    inputs.pixelWidth = juce::roundToInt ((float) getWidth() * p);
    inputs.pixelHeight = juce::roundToInt ((float) getHeight() * p);
    inputs.dbRange = dbRange;
    inputs.dotsView = dotsView;
    inputs.mode = shownMode();
    const auto& background = staticPanel.get (inputs, strips);
    g.drawImageTransformed (background, juce::AffineTransform::scale ((float) getWidth() / (float) background.getWidth(), (float) getHeight() / (float) background.getHeight()));
    paintCurveView (g);
    paintBarDisplays (g);
}

void KorvelEditor::setDotsView (bool on)
{
    // This has to come before updateChannelLabels(), which shows or hides the channel buttons by
    // it.
    dotsView = on;
    uisettings::write (processor, uisettings::dots, on);
    // Dropping the hovered and dragged dot keeps a gesture from carrying over into the other view.
    clearDotFocus();
    barButton (bar::dots).setToggleState (on, juce::dontSendNotification);
    updateChannelLabels();
    resized();
    repaintEverything();
}

void KorvelEditor::setDbRange (double range)
{
    dbRange = range;
    uisettings::write (processor, uisettings::dbRange, range);
    barButton (bar::dbRange).setButtonText (dbRangeText (range));
    repaintEverything();
}

void KorvelEditor::updateChannelLabels()
{
    // Labels follow the mode the panel was last set up for, so a mode change in the processor
    // shows here once frameUpdate() has recorded it.
    const auto mode = shownMode();
    const bool midSide = mode == RoutingMode::midSide, linked = modes::isLinked (mode);
    barButton (bar::left).setButtonText (midSide ? "MID" : "LEFT");
    barButton (bar::right).setButtonText (midSide ? "SIDE" : "RIGHT");
    barButton (bar::left).setVisible (dotsView && ! linked);
    barButton (bar::right).setVisible (dotsView && ! linked);
    barButton (bar::left).setToggleState (selectedChannel == 0, juce::dontSendNotification);
    barButton (bar::right).setToggleState (selectedChannel == 1, juce::dontSendNotification);
    barButton (bar::link).setToggleState (linked, juce::dontSendNotification);

    const auto titles = StaticPanel::stripTitles (mode);
    for (size_t t = 0; t < strips.size(); ++t)
    {
        auto& strip = strips[t];
        // Each strip names the other one: strip 0 takes titles[1] and strip 1 takes titles[0]. The
        // index works for exactly two strips.
        strip.copyTo.setButtonText ("COPY TO " + titles[1 - t]);
        strip.copyTo.setVisible (! linked);
        // The lookup returns a pointer that may be null, in which case there is nothing to dim.
        // Where the switch exists, it is usable only in a linked mode.
        if (auto* link = strip.findSwitch (cp::fetLink))
        {
            link->button.setEnabled (linked);
            link->button.setAlpha (linked ? 1.0f : 0.4f);
        }
    }
}

RoutingMode KorvelEditor::shownMode() const
{
    return lastMode.has_value() ? *lastMode : channelsets::currentMode (processor);
}

void KorvelEditor::repaintEverything()
{
    // A repaint alone could reuse the kept panel image, as its inputs may be unchanged.
    staticPanel.invalidate();
    repaint();
}

void KorvelEditor::resyncSettings()
{
    // Each stored setting is compared with what the panel shows and applied only on a difference,
    // so an undo step or loaded state that leaves the view settings alone causes no relayout.
    const auto state = processor.copyStateProperties();
    presets.refreshShownName();
    if (uisettings::readDots (state) != dotsView)
        setDotsView (! dotsView);
    if (uisettings::readSteps (state) != barButton (bar::steps).getToggleState())
    {
        barButton (bar::steps).setToggleState (! barButton (bar::steps).getToggleState(), juce::dontSendNotification);
        applySteps();
    }
    const double range = uisettings::readDbRange (state);
    if (range != dbRange)
        setDbRange (range);
    const bool analyzerOn = uisettings::readAnalyzer (state);
    if (analyzerOn != barButton (bar::analyzer).getToggleState())
    {
        barButton (bar::analyzer).setToggleState (analyzerOn, juce::dontSendNotification);
        processor.getMeters().analyzerEnabled.store (analyzerOn);
    }
    // A loaded state's size applies at once, not only when the window opens again.
    const double restoredScale = uisettings::readScale (state);
    // The tolerance keeps rounding noise from resizing the window, while a real change such as 1.0
    // to 0.75 passes. scale is set first because applyWindowScale() sizes the window from it.
    if (std::abs (restoredScale - scale) > 1.0e-9)
    {
        scale = restoredScale;
        applyWindowScale();
    }
}

void KorvelEditor::frameUpdate (double dt)
{
    // Both counters are read before the resync, so a change that arrives while it runs still
    // differs from the seen values and is picked up next frame.
    const auto stateVersion = processor.stateVersion.load();
    const auto historyVersion = processor.historyVersion.load();
    if (stateVersion != seenStateVersion || historyVersion != seenHistoryVersion)
    {
        seenStateVersion = stateVersion;
        seenHistoryVersion = historyVersion;
        resyncSettings();
    }

    const auto mode = channelsets::currentMode (processor);
    // lastMode is empty at first, and an empty optional differs from any mode, so the first frame
    // always goes through this setup.
    if (mode != lastMode)
    {
        // In a linked mode both strips edit set 0, so a selection of set 1 cannot stay.
        if (modes::isLinked (mode))
            selectedChannel = 0;
        // KEY mode survives the change but follows the selection. Going from set 1 in an unlinked
        // mode to a linked one moves both the key editing and the analyzer's source to 0.
        if (keyEditChannel >= 0)
        {
            keyEditChannel = selectedChannel;
            processor.getMeters().analyzerSource.store (keyEditChannel);
        }
        // Recorded before the labels and the repaint, which read it through shownMode() and would
        // otherwise show the previous mode.
        lastMode = mode;
        updateModeButtons (mode);
        bindControls();
        updateChannelLabels();
        updateKeyButtons();
        repaintEverything();
    }

    presets.refreshShownName();
    updateBarButtons();
    updateMeters (dt);
    updateStatusText();
    updateCurveView (dt);
}

void KorvelEditor::onVerticalBlank (double displayTime)
{
    // The test is for an empty result, not for zero: a step of 0.0 still runs a frame.
    if (const auto dt = frameClock.onVerticalBlank (displayTime, nowSeconds()))
        frameUpdate (*dt);
}

void KorvelEditor::timerCallback()
{
    if (const auto dt = frameClock.onTimer (nowSeconds()))
        frameUpdate (*dt);
}

// Defined with the editor so the processor's layer needs nothing from the editor's.
juce::AudioProcessorEditor* KorvelProcessor::createEditor()
{
    // The caller takes ownership of the returned editor.
    return new KorvelEditor (*this);
}

} // namespace korvel
