#pragma once

#include "core/plugin/KorvelProcessor.h"
#include "editor/bar/BarControls.h"
#include "editor/bar/MeterDisplay.h"
#include "editor/bar/PresetControls.h"
#include "editor/bar/StatusText.h"
#include "editor/controls/ChannelStrip.h"
#include "editor/controls/ControlDirectory.h"
#include "editor/controls/ParamControls.h"
#include "editor/display/AnalyzerView.h"
#include "editor/display/CurveFeed.h"
#include "editor/dots/DotEditing.h"
#include "editor/frame/DesignLayout.h"
#include "editor/frame/FrameClock.h"
#include "editor/look/PanelLaf.h"
#include "editor/look/StaticPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvel
{

// The plug-in's window: one panel drawn at 1880 x 1044 design units inside a content component
// that is scaled as a whole to the window.
class KorvelEditor : public juce::AudioProcessorEditor,
                     private juce::Timer,
                     private juce::FocusChangeListener
{
public:
    explicit KorvelEditor (KorvelProcessor&);
    ~KorvelEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, Tab starts the walk through the controls; other
    // keys go on to the host (EditorKeys.cpp).
    bool keyPressed (const juce::KeyPress&) override;
    // The window taking the keyboard back (from the host, say) hands it to the control that last
    // had it, so Tab and the arrows go on from there.
    void focusGained (FocusChangeType) override;
    // Tab walks the controls alone (ControlWalk.h).
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    // The curve view's dots and the logo link (EditorMouse.cpp).
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    // Tests and the screenshot tool reach the panel's insides through it alone.
    friend class EditorTestAccess;

    // Opens the maker's site; replaceable so that nothing launches a browser unasked.
    std::function<bool (const juce::URL&)> openSite = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };
    static constexpr const char* siteAddress = "https://brellow.audio";
    static constexpr int numGlobalSwitches = (int) bar::switches.size();

    // The host's menu for a control's parameter where the host has one, else the panel's own
    // ("Set to default", and "Enter value..." on knobs). `at` is in the control's coordinates.
    void showParameterMenu (juce::Component& control, juce::Point<float> at);

    // (Re)attaches every control; the mode decides which set the second strip moves.
    void bindControls();
    // Sizes the window to the current scale within the limits.
    void applyWindowScale();
    // One display frame: picks up loaded states and mode changes.
    void frameUpdate (double dt);

    void setDotsView (bool on);
    void setDbRange (double range);
    void applySteps();
    void updateChannelLabels();

    // Stereo / Dual / Mid/Side as one undo step; leaving Stereo starts R/S equal to L/M.
    void setMode (RoutingMode mode);
    // The set the curve view edits (and, in KEY mode, whose key equaliser).
    void selectChannel (int set);
    // The scale menu's answer: an item ID, or 0 when it was dismissed.
    void chooseScale (int itemId);

    juce::TextButton& barButton (bar::Button b) noexcept { return barButtons[(size_t) b]; }
    const juce::TextButton& barButton (bar::Button b) const noexcept { return barButtons[(size_t) b]; }
    // What the display shows right now, and what the dots see of it.
    DisplayRecord displayRecord() const;
    DotView dotView() const;

    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override;
    void rebuildControlDirectory();
    void setHoveredControl (juce::Component*);
    // A press on a control gives it the keyboard, as in any window, so the keys go on from there.
    void takeKeyboardForPress (juce::Component*);
    // Tab or Shift+Tab while the panel holds the keyboard itself: the first or the last control
    // takes it.
    bool startTabWalk (bool forwards);
    void onVerticalBlank (double displayTime);
    void placeControls();
    void resyncSettings();
    void repaintEverything();
    // The mode the panel was last set up for, the processor's before the first frame.
    RoutingMode shownMode() const;
    void updateModeButtons (RoutingMode);
    void updateListenButtons();
    // Curve view: posting requests, picking up results, the key curve, the analyzer, painting.
    void updateCurveView (double dt);
    void updateKeyCurve (const EngineSettings& settings);
    DisplayRecord displayRecord (const EngineSettings& settings) const;
    DotView dotView (const DisplayRecord& record) const;
    void paintCurveView (juce::Graphics& g);
    void repaintDesignArea (const layout::Box&);

    void wireBarButtons();
    void wireStripButtons();
    void wireParameterMenus();
    void pressLink();
    void pressKey (int strip);
    void showScaleMenu();
    void updateKeyButtons();
    // Per frame: A/B, UNDO/REDO, listen and solo buttons follow the processor.
    void updateBarButtons();
    void updateMeters (double dt);
    void updateStatusText();
    // The meters and the MATCH/LATENCY lines, in design units over the static panel.
    void paintBarDisplays (juce::Graphics&);
    // The key curve's inputs changed (KEY mode entered, left or moved to the other set): forget
    // them and, in KEY mode, compute the curve again.
    void keyCurveChanged();
    // Drops the curve view's hovered and dragged dot.
    void clearDotFocus();
    juce::Point<float> toDesignUnits (const juce::MouseEvent&) const;
    void repaintDots();

    KorvelProcessor& processor;

    PanelLaf laf;
    juce::Component contentComponent;

    int selectedChannel = 0;
    int keyEditChannel = -1; // the set whose key equaliser the curve view edits, -1 outside KEY mode
    DisplayRecord shownRecord;
    int displayRepaints = 0;
    AnalyzerView analyzer;
    std::optional<RoutingMode> lastMode; // the mode the panel was last set up for
    DotEditing dots { processor.getState() };
    bool overLogo = false;

    // Tells the editor which control the mouse is over, for the help line, and which one it
    // pressed, for the keyboard.
    struct HoverWatch : juce::MouseListener
    {
        std::function<void (juce::Component*)> onHover;
        std::function<void (juce::Component*)> onPress;
        void mouseEnter (const juce::MouseEvent& e) override { onHover (e.eventComponent); }
        void mouseExit (const juce::MouseEvent&) override { onHover (nullptr); }
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (! e.mods.isPopupMenu())
                onPress (e.eventComponent);
        }
    };
    ControlDirectory controls;
    HoverWatch hoverWatch;
    juce::Component::SafePointer<juce::Component> hoveredControl;
    juce::Rectangle<int> focusMarkArea;
    juce::Component::SafePointer<juce::Component> lastFocusedControl;
    juce::Component::SafePointer<juce::Component> pressedControl; // keyboard from a press: no mark

    std::array<ChannelStrip, 2> strips { ChannelStrip (0), ChannelStrip (1) };

    ParamKnob output;
    std::array<ParamSwitch, numGlobalSwitches> globals;

    std::array<juce::TextButton, bar::count> barButtons;
    double dbRange = curve::defaultDbRange;
    PresetSelector presetSelector;
    PresetControls presets;
    juce::Label listenLabel { {}, "LISTEN" };

    bool dotsView = false;
    double scale = layout::defaultScale;
    bool applyingScale = false;
    StaticPanel staticPanel;
    MeterDisplay meterDisplay;
    StatusText statusText;
    FrameClock frameClock;
    int32_t seenStateVersion = -1;
    int32_t seenHistoryVersion = -1;
    juce::VBlankAttachment verticalBlank;
    CurveFeed curves; // last, so its worker stops before anything it could be handed goes away

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvelEditor)
};

} // namespace korvel
