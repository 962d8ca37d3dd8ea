// The editor's curve view: what it asks the curve thread for, what it picks up, and its painting.

#include "editor/frame/KorvelEditor.h"

#include "core/engine/solo/SoloBand.h"
#include "editor/bar/ChannelSetEdits.h"
#include "editor/display/CurveView.h"
#include "editor/frame/DesignLayout.h"
#include "editor/frame/DesignSpace.h"

namespace korvel
{

// Takes one settings snapshot and hands it to the curves, the key curve and the display record, so
// all three are compared against the same state. A repaint is requested only where something
// reports a change.
void KorvelEditor::updateCurveView (double dt)
{
    const auto settings = processor.snapshotSettings();
    if (curves.update (settings, processor.getCurrentSampleRate()))
        repaintDesignArea (layout::curveArea);

    if (keyEditChannel >= 0)
        updateKeyCurve (settings);

    // The toggle is tested first, so with the analyzer off its update does not run at all.
    if (barButton (bar::analyzer).getToggleState() && analyzer.update (processor, dt))
        repaintDesignArea (layout::curveArea);

    auto record = displayRecord (settings);
    if (record != shownRecord)
    {
        // Kept for the comparison in the next call; without it, one changed field would cause a
        // repaint on every later call. The counter covers record changes only, not the curve or
        // analyzer repaints above.
        shownRecord = record;
        ++displayRepaints;
        repaintDesignArea (layout::dotRepaintBox);
    }
}

DisplayRecord KorvelEditor::displayRecord() const
{
    return displayRecord (processor.snapshotSettings());
}

DisplayRecord KorvelEditor::displayRecord (const EngineSettings& settings) const
{
    auto& state = processor.getState();
    const float soloRaw = state.getRawParameterValue (engineParamSpecs[ep::solo].id)->load();
    const float modeRaw = state.getRawParameterValue (engineParamSpecs[ep::mode].id)->load();

    DisplayRecord record;
    record.mode = channelsets::currentMode (processor);
    record.channel = selectedChannel;
    record.keyEditChannel = keyEditChannel;
    // Outside KEY mode, or with the internal key chosen, keyFeed keeps its default of internal.
    if (keyEditChannel >= 0 && settings.channels[(size_t) juce::jlimit (0, 1, keyEditChannel)].fetKey.externalKey)
        record.keyFeed = processor.isKeyConnected() ? KeyFeed::external : KeyFeed::externalMissing;
    record.dbRange = dbRange;
    record.dotsView = dotsView;
    record.steps = barButton (bar::steps).getToggleState();
    record.bypass = settings.bypass;
    record.analyzer = barButton (bar::analyzer).getToggleState();
    record.solo = (int) choiceIndex (soloRaw, engineParamSpecs[ep::solo]);
    record.soloSection = settings.soloSection;
    record.soloBand = soloBand (soloRaw, modeRaw, settings.channels, selectedChannel);
    record.sampleRate = processor.getCurrentSampleRate();
    record.help = controls.helpLine (hoveredControl.getComponent());
    return record;
}

DotView KorvelEditor::dotView() const
{
    return dotView (displayRecord());
}

DotView KorvelEditor::dotView (const DisplayRecord& record) const
{
    DotView view;
    // Assigns only the base part. The curve pointers set below refer to storage held by `curves`,
    // so a view is for immediate use, not for keeping.
    static_cast<DisplayRecord&> (view) = record;
    view.response = &curves.responses()[selectedChannel == 1 ? 1 : 0];
    view.keyCurve = &curves.keyCurve();
    return view;
}

void KorvelEditor::updateKeyCurve (const EngineSettings& settings)
{
    const auto& inputs = settings.channels[(size_t) juce::jlimit (0, 1, keyEditChannel)].fetKey;
    if (curves.updateKeyCurve (inputs, processor.getCurrentSampleRate()))
        repaintDesignArea (layout::curveArea);
}

void KorvelEditor::paintCurveView (juce::Graphics& g)
{
    const auto space = DesignSpace::of (*this);
    // The clip is still in pixels here, so the design rectangle is converted before the test.
    // Repaints elsewhere in the window skip the record and the scene.
    if (! g.getClipBounds().toFloat().intersects (space.toPixels (layout::curveArea)))
        return;

    const auto record = displayRecord();
    CurveViewFrame frame;
    static_cast<DisplayRecord&> (frame) = record;
    frame.responses = &curves.responses();
    frame.keyCurve = &curves.keyCurve();
    frame.analyzerView = &analyzer;
    // The captured view is built from the same record as the frame, so the dots and the labels of
    // one paint agree.
    frame.paintDots = [this, view = dotView (record)] (juce::Graphics& dotGraphics) { paintDotScene (dotGraphics, dots.scene (view)); };

    // Has to precede addTransform, so that leaving the function takes the design transform off
    // again.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (space.designToPixels());
    curveview::paint (g, frame);
}

} // namespace korvel
